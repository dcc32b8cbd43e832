#include "notice/pagefetch.h"

#include <QSocketNotifier>

#include <curl/curl.h>

namespace tesselvo {

namespace {

// More header than a notice page and the redirects before it come with.
// libcurl bounds one header line, not how many lines a server sends.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// A page that announces more than this many times the limit is not a
// notice, so the fetch fails at once rather than reading into it. The bound
// stays well above the limit itself: a page a little longer than the limit
// still comes back cut to it, as a page of unknown length does.
constexpr curl_off_t kAnnouncedTimesLimit = 16;

// libcurl's global state, set up at the first fetch and kept for the
// program's life: fetches may still be let go of while the program ends.
bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace

// libcurl calls these from inside its own calls, where it must not be
// called again: they only note what it asks for (sockets to watch, when to
// wake it, the page's bytes). Anything that ends the fetch waits until
// libcurl has returned.
struct PageFetch::Curl
{
    static int socket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        auto *fetch = static_cast<PageFetch *>(self);
        if (what == CURL_POLL_REMOVE)
            fetch->unwatch(socket);
        else
            fetch->watch(socket, what & CURL_POLL_IN, what & CURL_POLL_OUT);
        return 0;
    }

    static int timer(CURLM *, long milliseconds, void *self)
    {
        auto *fetch = static_cast<PageFetch *>(self);
        if (milliseconds < 0)
            fetch->m_curlTimer.stop();
        else // 0 too: libcurl is not to be called from here, only soon after
            fetch->m_curlTimer.start(std::chrono::milliseconds(milliseconds));
        return 0;
    }

    static size_t header(char *, size_t size, size_t count, void *self)
    {
        auto *fetch = static_cast<PageFetch *>(self);
        fetch->m_headerBytes += qsizetype(size * count);
        // A short count makes libcurl give up the transfer.
        return fetch->m_headerBytes > kMaxHeaderBytes ? 0 : size * count;
    }

    // Keeps the page's bytes up to the limit, then refuses the rest, which
    // stops the transfer; the page, cut, is then whole.
    static size_t body(char *data, size_t size, size_t count, void *self)
    {
        auto *fetch = static_cast<PageFetch *>(self);
        const qsizetype length = qsizetype(size * count);
        long status = 0;
        curl_easy_getinfo(fetch->m_easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) // not the page: no need to read on
            return 0;
        const qsizetype taken
            = qBound(qsizetype(0), fetch->m_limits.maxBytes - fetch->m_body.size(), length);
        fetch->m_body.append(data, taken);
        if (taken < length) {
            fetch->m_full = true;
            return size_t(taken);
        }
        return size_t(length);
    }
};

PageFetch::PageFetch(const QUrl &url, const FetchLimits &limits, QObject *parent)
    : QObject(parent), m_url(url), m_limits(limits)
{
    m_curlTimer.setSingleShot(true);
    connect(&m_curlTimer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    // libcurl keeps the time-out too; this one, on the window's clock, ends
    // the fetch then whatever state libcurl's transfer is in.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

PageFetch::~PageFetch()
{
    release();
}

void PageFetch::start()
{
    if (m_multi || m_done)
        return;
    const QString scheme = m_url.scheme().toLower();
    bool ready = m_url.isValid() && !m_url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && curlReady();
    if (ready) {
        m_multi = curl_multi_init();
        m_easy = curl_easy_init();
        ready = m_multi && m_easy;
    }
    if (ready) {
        const QByteArray address = m_url.toEncoded(QUrl::RemoveFragment);
        const auto announced
            = kAnnouncedTimesLimit * curl_off_t(qMax<qsizetype>(m_limits.maxBytes, 1));
        const long timeout = long(qMax<qint64>(m_limits.timeout.count(), 1));
        // Proxies stay as the environment names them (http_proxy,
        // https_proxy, no_proxy): libcurl reads them itself while no proxy
        // is set here.
        const CURLcode options[] = {
            curl_easy_setopt(m_easy, CURLOPT_URL, address.constData()),
            curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https"),
            curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
            curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L),
            curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, 3L),
            curl_easy_setopt(m_easy, CURLOPT_ACCEPT_ENCODING, ""),
            curl_easy_setopt(m_easy, CURLOPT_USERAGENT, "Tesselvo"),
            curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, timeout),
            curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L),
            curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, announced),
            // Letting go of a fetch does not wait for a host name look-up
            // still under way.
            curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L),
            curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Curl::header),
            curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this),
            curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Curl::body),
            curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this),
        };
        const CURLMcode multiOptions[] = {
            curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Curl::socket),
            curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this),
            curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Curl::timer),
            curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this),
        };
        for (const CURLcode option : options)
            ready = ready && option == CURLE_OK;
        for (const CURLMcode option : multiOptions)
            ready = ready && option == CURLM_OK;
    }
    // Adding the transfer only asks, through the timer, to be started from
    // the event loop.
    if (ready && curl_multi_add_handle(m_multi, m_easy) == CURLM_OK) {
        m_timer.start(m_limits.timeout);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
}

void PageFetch::watch(qintptr socket, bool reading, bool writing)
{
    Watch &watch = m_watches[socket];
    watchFor(watch.read, socket, reading, false);
    watchFor(watch.write, socket, writing, true);
}

void PageFetch::watchFor(QSocketNotifier *&notifier, qintptr socket, bool wanted, bool forWriting)
{
    if (!notifier && wanted) {
        notifier = new QSocketNotifier(
            socket, forWriting ? QSocketNotifier::Write : QSocketNotifier::Read, this);
        const int events = forWriting ? CURL_CSELECT_OUT : CURL_CSELECT_IN;
        connect(notifier, &QSocketNotifier::activated, this,
                [this, socket, events] { act(socket, events); });
    }
    if (notifier)
        notifier->setEnabled(wanted);
}

// libcurl is about to close the socket: its notifiers stop at once, so that
// none fires for it, or for a new socket given the same number; they are
// deleted later, as one of them may be what called libcurl.
void PageFetch::unwatch(qintptr socket)
{
    const Watch watch = m_watches.take(socket);
    for (QSocketNotifier *notifier : {watch.read, watch.write}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
}

// A watched socket is ready, or libcurl's timer is due: libcurl goes on with
// the transfer, then tells whether it ended.
void PageFetch::act(qintptr socket, int events)
{
    if (m_done || !m_multi || (socket != CURL_SOCKET_TIMEOUT && !m_watches.contains(socket)))
        return;
    int running = 0;
    curl_multi_socket_action(m_multi, curl_socket_t(socket), events, &running);
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode result = message->data.result;
        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        // A page the limit cut short ended with its rest refused.
        const bool whole = result == CURLE_OK || (result == CURLE_WRITE_ERROR && m_full);
        finish(whole && status == 200 ? std::optional(m_body) : std::nullopt);
        return;
    }
}

void PageFetch::finish(std::optional<QByteArray> page)
{
    if (m_done)
        return;
    m_done = true;
    release();
    m_page = std::move(page);
    // Queued, so that whoever hears it may delete the fetch with nothing of
    // libcurl's or of a notifier's still under way; a fetch deleted first
    // says nothing.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}

// Ends the transfer and closes its connections; libcurl has each socket's
// notifiers stopped before it closes the socket.
void PageFetch::release()
{
    m_timer.stop();
    if (m_easy) {
        if (m_multi)
            curl_multi_remove_handle(m_multi, m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    if (m_multi) {
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }
    // libcurl tells of each socket it closes; none is left watched.
    for (const qintptr socket : m_watches.keys())
        unwatch(socket);
    m_curlTimer.stop();
}

} // namespace tesselvo
