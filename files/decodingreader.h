#pragma once

#include "gbktext.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace tesselvo {

// Reads a GBK file and decodes it a piece at a time on a thread of its own,
// which keeps a few pieces ahead of the caller: reading and decoding a long
// text overlap with what the caller does with the pieces (putting them into
// the editor), instead of adding to it. The pieces join up to the text
// GbkDecoder gives the whole file's first `limit` bytes.
class DecodingReader
{
public:
    DecodingReader(const QString &path, LineEnd lineEnd, qsizetype limit, qsizetype pieceSize);
    // Stops reading, if it has not ended, and waits for the thread.
    ~DecodingReader();
    DecodingReader(const DecodingReader &) = delete;
    DecodingReader &operator=(const DecodingReader &) = delete;

    // The next piece of text; nothing once all is taken or reading failed.
    std::optional<QString> next();
    // The system's reason, once next() gave nothing after a failed read.
    std::optional<QString> error();

private:
    void run(const QString &path, LineEnd lineEnd, qsizetype limit, qsizetype pieceSize);
    bool hand(QString text);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_ready;
    bool m_done = false; // no piece follows those ready
    bool m_stop = false; // the caller wants no more
    std::optional<QString> m_error;
    std::thread m_thread; // last: starts once the rest is made
};

} // namespace tesselvo
