/*
 * Runs a thread that reads the file in pieces, decodes them and queues them for the caller, who
 * takes them with next(). One mutex and one condition variable guard the queue, the learnt line
 * end and the final results, and each change is followed by notify_all, so both the caller and the
 * thread wake. The thread starts in the constructor and is joined in the destructor, which sets
 * m_stop so that a thread blocked on a full queue returns. The error, the cut position and the
 * unreadable escapes are stored together with m_done, so they are read once next() has given
 * nothing.
 */
#include "files/decodingreader.h"

#include "files/wholefile.h"

#include <QFile>

#include <optional>
#include <utility>

namespace tesselvo {

namespace {

// Pieces decoded ahead of the caller: enough that the caller never waits
// for the next, few enough to cost little memory.
constexpr std::size_t kAhead = 3;

} // namespace

DecodingReader::DecodingReader(const QString &path, qsizetype pieceSize)
    : m_thread(&DecodingReader::run, this, path, pieceSize)
{}

DecodingReader::DecodingReader(std::unique_ptr<QFile> opened, LineEnd lineEnd, qsizetype pieceSize)
    : m_opened(std::move(opened)), m_thread(&DecodingReader::runEscaped, this, lineEnd, pieceSize)
{}

DecodingReader::~DecodingReader()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stopping under the lock makes hand() return false, so the thread ends its reading and
        // join() does not wait on a full queue.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

LineEnd DecodingReader::lineEnd()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Both run and runEscaped call learnt before handing on any piece, so this wait ends before
    // the first piece can be taken.
    m_changed.wait(lock, [this] { return m_lineEnd.has_value(); });
    return *m_lineEnd;
}

std::optional<QString> DecodingReader::next()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
    if (m_ready.empty())
        return std::nullopt;
    QString text = std::move(m_ready.front());
    m_ready.pop_front();
    lock.unlock();
    // Wakes a thread waiting in hand() for room in the queue.
    m_changed.notify_all();
    return text;
}

std::optional<QString> DecodingReader::error()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

std::optional<qsizetype> DecodingReader::cutAt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cutAt;
}

UnreadableEscapes DecodingReader::unreadable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unreadable;
}

// Whether the caller still wants pieces.
bool DecodingReader::hand(QString text)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With kAhead (three) pieces queued, the thread sleeps until next() takes one or the
    // destructor stops it.
    m_changed.wait(lock, [this] { return m_ready.size() < kAhead || m_stop; });
    if (m_stop)
        return false;
    m_ready.push_back(std::move(text));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void DecodingReader::learnt(LineEnd lineEnd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lineEnd = lineEnd;
    }
    m_changed.notify_all();
}

void DecodingReader::run(const QString &path, qsizetype pieceSize)
{
    std::optional<GbkDecoder> decoder; // once the line ends are known
    TextSurvey survey; // of the text until its line ends are known
    std::optional<QString> aheadError;
    std::optional<qsizetype> cutAt;
    qsizetype read = 0;
    bool wanted = true;
    std::optional<QString> error = readFileInPieces(path, pieceSize, [&](QByteArrayView bytes) {
        // The callback then returns false, so the file is read no further than its first zero;
        // cutAt counts from the file's start.
        if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
            cutAt = read + zero;
            bytes = bytes.first(zero);
        }
        read += bytes.size();
        if (!decoder) {
            // The first piece mostly tells; else the rest is read ahead
            // until it does, before the caller waits on a full queue.
            survey.feed(bytes);
            if (!survey.settled()) {
                // A second read from the bytes already seen feeds only the survey and stops once
                // it settles; its bytes are not handed on.
                aheadError = readFileInPieces(
                    path, pieceSize,
                    [&survey](QByteArrayView ahead) {
                        survey.feed(ahead);
                        return !survey.settled();
                    },
                    read);
                if (aheadError)
                    return false;
            }
            learnt(survey.lineEnd());
            decoder.emplace(survey.lineEnd());
        }
        wanted = hand(decoder->decode(bytes, false));
        return wanted && !cutAt;
    });
    // A failure of the main read wins over one of the read-ahead.
    if (!error)
        error = std::move(aheadError);
    // An empty file never reaches the callback, so the line end is learnt here, or lineEnd() would
    // wait forever.
    if (!decoder) {
        learnt(survey.lineEnd());
        decoder.emplace(survey.lineEnd());
    }
    // The last decode gives out a held lead byte or CR; it is skipped once the caller has stopped.
    if (wanted)
        hand(decoder->decode({}, true));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = std::move(error);
        m_cutAt = cutAt;
        m_done = true;
    }
    m_changed.notify_all();
}

// The line ends are known from the copy's info, so nothing is read ahead.
void DecodingReader::runEscaped(LineEnd lineEnd, qsizetype pieceSize)
{
    learnt(lineEnd);
    GbkEscapedDecoder decoder(lineEnd);
    bool wanted = true;
    std::optional<QString> error
        = readFileInPieces(*m_opened, pieceSize, [&](QByteArrayView bytes) {
              wanted = hand(decoder.decode(bytes, false));
              return wanted;
          });
    if (wanted)
        hand(decoder.decode({}, true));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = std::move(error);
        m_unreadable = decoder.unreadable();
        m_done = true;
    }
    m_changed.notify_all();
}

} // namespace tesselvo
