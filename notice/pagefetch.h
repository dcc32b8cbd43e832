#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QAbstractSocket;

namespace tesselvo {

struct FetchLimits
{
    std::chrono::milliseconds timeout {5000};
    qsizetype maxBytes = 64 * 1024;
};

// Fetches one page over HTTP on the window's own thread, without waiting:
// the socket is read as its data comes, a bounded piece at a time, so a
// server that never stops talking cannot hold the program, and the time-out
// closes the connection at once. (Qt's network manager reads on a thread of
// its own that a server sending endless headers keeps busy: neither the
// time-out nor the program's exit could stop it.)
class PageFetch : public QObject
{
    Q_OBJECT

public:
    PageFetch(const QUrl &url, const FetchLimits &limits, QObject *parent = nullptr);
    ~PageFetch() override;

    // Connects and asks for the page; finished() follows once, from the
    // event loop.
    void start();

    // The page once finished: nothing when the connection failed, the
    // time-out passed or the server answered with anything but 200; a page
    // longer than the limit comes back cut to it.
    const std::optional<QByteArray> &page() const { return m_page; }

signals:
    void finished();

private:
    enum class Stage { Header, Sized, UntilClosed, ChunkSize, ChunkData, ChunkEnd };

    void sendRequest();
    void onReadyRead();
    void onClosed();
    void consume();
    bool readHeader(const QByteArray &header);
    void take(qsizetype count);
    void finish(std::optional<QByteArray> page);

    QUrl m_url;
    FetchLimits m_limits;
    QAbstractSocket *m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_received; // read from the socket, not yet parsed
    Stage m_stage = Stage::Header;
    qint64 m_left = 0; // bytes of the sized body or of the current chunk
    QByteArray m_body;
    bool m_full = false;
    bool m_done = false;
    std::optional<QByteArray> m_page;
};

} // namespace tesselvo
