#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QSocketNotifier;

namespace tesselvo {

struct FetchLimits
{
    std::chrono::milliseconds timeout {5000};
    qsizetype maxBytes = 64 * 1024;
};

// Fetches one page over HTTP or HTTPS with libcurl, on the window's own
// thread and its event loop, without waiting: libcurl brings what a user's
// network needs (TLS, the proxies the environment names, redirects,
// compressed pages), and its multi interface tells which sockets to watch
// and when to wake it, so the window's event loop drives the transfer. No
// call waits and no thread of ours runs, so a server that never stops
// talking cannot hold the program, and the time-out or the window's going
// closes the connection at once. (Qt's network manager reads on a thread of
// its own that a server sending endless headers keeps busy: neither the
// time-out nor the program's exit could stop it.)
class PageFetch : public QObject
{
    Q_OBJECT

public:
    PageFetch(const QUrl &url, const FetchLimits &limits, QObject *parent = nullptr);
    // Lets go of a page still on its way, closing its connection.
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
    struct Curl; // libcurl's callbacks, which reach into the fetch

    // The notifiers of one socket libcurl asked us to watch.
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    void watch(qintptr socket, bool reading, bool writing);
    void watchFor(QSocketNotifier *&notifier, qintptr socket, bool wanted, bool forWriting);
    void unwatch(qintptr socket);
    void act(qintptr socket, int events);
    void finish(std::optional<QByteArray> page);
    void release();

    QUrl m_url;
    FetchLimits m_limits;
    // libcurl's multi and easy handles (CURLM and CURL, plain void in its
    // header), kept out of this one.
    void *m_multi = nullptr;
    void *m_easy = nullptr;
    QHash<qintptr, Watch> m_watches; // by socket
    QTimer m_curlTimer; // when libcurl asked to be woken
    QTimer m_timer; // the time-out, whatever libcurl's state
    qsizetype m_headerBytes = 0;
    QByteArray m_body;
    bool m_full = false; // the body reached the limit and the rest was refused
    bool m_done = false;
    std::optional<QByteArray> m_page;
};

} // namespace tesselvo
