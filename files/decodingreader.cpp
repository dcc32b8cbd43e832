#include "decodingreader.h"

#include "wholefile.h"

#include <algorithm>
#include <utility>

namespace tesselvo {

namespace {

// Pieces decoded ahead of the caller: enough that the caller never waits
// for the next, few enough to cost little memory.
constexpr std::size_t kAhead = 4;

} // namespace

DecodingReader::DecodingReader(const QString &path, LineEnd lineEnd, qsizetype limit,
                               qsizetype pieceSize)
    : m_thread(&DecodingReader::run, this, path, lineEnd, limit, pieceSize)
{}

DecodingReader::~DecodingReader()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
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
    m_changed.notify_all();
    return text;
}

std::optional<QString> DecodingReader::error()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

// Whether the caller still wants pieces.
bool DecodingReader::hand(QString text)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready.size() < kAhead || m_stop; });
    if (m_stop)
        return false;
    m_ready.push_back(std::move(text));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void DecodingReader::run(const QString &path, LineEnd lineEnd, qsizetype limit, qsizetype pieceSize)
{
    GbkDecoder decoder(lineEnd);
    qsizetype left = limit;
    bool wanted = true;
    std::optional<QString> error = readFileInPieces(path, pieceSize, [&](QByteArrayView bytes) {
        bytes = bytes.first(std::min(bytes.size(), left));
        left -= bytes.size();
        wanted = hand(decoder.decode(bytes, false));
        return wanted && left > 0;
    });
    if (wanted)
        hand(decoder.decode({}, true));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = std::move(error);
        m_done = true;
    }
    m_changed.notify_all();
}

} // namespace tesselvo
