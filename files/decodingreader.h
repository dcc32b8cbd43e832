#pragma once

#include "files/gbktext.h"

#include <QString>

#include <memory>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

class QFile;

namespace tesselvo {

// Reads a GBK file and decodes it a piece at a time on a thread of its own,
// which keeps a few pieces ahead of the caller: reading and decoding a long
// text overlap with what the caller does with the pieces (putting them into
// the editor), instead of adding to it. The pieces join up to the text
// decodeGbk gives the whole file, and the file is read once, learning its
// line ends and first zero byte on the way: only a text whose first piece
// has no bare LF is read ahead, to its end or its first bare LF, as a bare LF
// anywhere makes every CR a byte of its own.
class DecodingReader
{
public:
    DecodingReader(const QString &path, qsizetype pieceSize);
    // Reads a recovery copy, in the escaped form with known line ends
    // (decodeGbkEscaped), from a file already opened for it: zero bytes are
    // escapes there and end nothing.
    DecodingReader(std::unique_ptr<QFile> opened, LineEnd lineEnd, qsizetype pieceSize);
    // Stops reading, if it has not ended, and waits for the thread.
    ~DecodingReader();
    DecodingReader(const DecodingReader &) = delete;
    DecodingReader &operator=(const DecodingReader &) = delete;

    // The text's line ends: waits until the first piece is read (and, for
    // some texts, the rest looked through).
    LineEnd lineEnd();
    // The next piece of text; nothing once all is taken or reading failed.
    std::optional<QString> next();
    // Once next() gave nothing: the system's reason when reading failed, and
    // where the first zero byte stands, which ends the text.
    std::optional<QString> error();
    std::optional<qsizetype> cutAt();
    // Once next() gave nothing, for a recovery copy: the zero bytes that
    // started no escaped form.
    UnreadableEscapes unreadable();

private:
    void run(const QString &path, qsizetype pieceSize);
    void runEscaped(LineEnd lineEnd, qsizetype pieceSize);
    bool hand(QString text);
    void learnt(LineEnd lineEnd);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_ready;
    std::optional<LineEnd> m_lineEnd;
    bool m_done = false; // no piece follows those ready
    bool m_stop = false; // the caller wants no more
    std::optional<QString> m_error;
    std::optional<qsizetype> m_cutAt;
    UnreadableEscapes m_unreadable;
    std::unique_ptr<QFile> m_opened; // the recovery copy, read on the thread
    std::thread m_thread; // last: starts once the rest is made
};

} // namespace tesselvo
