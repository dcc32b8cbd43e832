/*
 * Fetches things of the web with libcurl on a small shared thread pool and keeps each body in
 * memory under its address, so that a later request for the same address is answered without
 * fetching again. serve() records a Copy holding the jobs that wait for it before the fetch
 * starts; the worker fills the Copy and queues fetched() onto the application's thread, which
 * marks it done and answers each waiting job still alive. clear() replaces the shared dropped
 * flag, so fetches started before it give up early and their results are thrown away.
 */
#include "preview/webcopies.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>

#include <curl/curl.h>

#include <vector>

namespace tesselvo {

namespace {

// Fetches run here, never on the window's thread; the pool is not waited
// for on quitting, a fetch that goes on is abandoned with the process.
QThreadPool *fetchPool()
{
    // Made on first use and never deleted; at most four fetches run at once, the rest queue.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    return pool;
}

struct Transfer
{
    QByteArray body;
    QByteArray contentType;
    std::shared_ptr<std::atomic_bool> dropped;
    bool tooLong = false;

    static size_t write(char *data, size_t size, size_t count, void *self)
    {
        auto *transfer = static_cast<Transfer *>(self);
        const size_t bytes = size * count;
        // Example: with 32 MiB less 10 bytes held, a chunk of 16 bytes would pass kMostBytes, so
        // returning 0 makes curl end the transfer with an error and fetch() gives nothing.
        if (transfer->body.size() + qint64(bytes) > WebCopies::kMostBytes) {
            transfer->tooLong = true;
            return 0;
        }
        transfer->body.append(data, qsizetype(bytes));
        return bytes;
    }

    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A nonzero answer aborts the transfer; this is how clear() or the destructor stops a
        // fetch under way.
        return static_cast<Transfer *>(self)->dropped->load() ? 1 : 0;
    }
};

// The body of `address`, or nothing when it could not be had whole.
std::optional<Transfer> fetch(const QByteArray &address,
                              const std::shared_ptr<std::atomic_bool> &dropped)
{
    CURL *easy = curl_easy_init();
    if (!easy)
        return std::nullopt;
    Transfer transfer;
    transfer.dropped = dropped;
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // An empty string accepts every encoding curl knows, and write() receives the body already
    // decoded.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, WebCopies::kTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An HTTP status of 400 or more counts as a failure, so an error page is not kept as the copy.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(WebCopies::kMostBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_easy_perform(easy);
    char *type = nullptr;
    if (result == CURLE_OK && curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK
        && type)
        transfer.contentType = QByteArray(type).trimmed();
    curl_easy_cleanup(easy);
    if (result != CURLE_OK)
        return std::nullopt;
    return transfer;
}

} // namespace

struct WebCopies::Copy
{
    bool done = false;
    bool failed = false;
    QByteArray body;
    QByteArray contentType;
    std::vector<QPointer<QWebEngineUrlRequestJob>> waiting;
};

WebCopies::WebCopies(QObject *parent)
    : QObject(parent), m_dropped(std::make_shared<std::atomic_bool>(false))
{}

WebCopies::~WebCopies()
{
    m_dropped->store(true);
}

void WebCopies::clear()
{
    m_dropped->store(true);
    m_dropped = std::make_shared<std::atomic_bool>(false);
    for (const std::shared_ptr<Copy> &copy : std::as_const(m_copies))
        for (const QPointer<QWebEngineUrlRequestJob> &job : copy->waiting)
            if (job)
                job->fail(QWebEngineUrlRequestJob::RequestAborted);
    m_copies.clear();
    m_kept = 0;
}

void WebCopies::serve(QWebEngineUrlRequestJob *job, const QUrl &url, bool mayFetch)
{
    // The fragment is dropped, so addresses that differ only in it share one copy; the same text
    // is the address fetched.
    const QString key = url.toString(QUrl::FullyEncoded | QUrl::RemoveFragment);
    auto found = m_copies.constFind(key);
    if (found != m_copies.constEnd()) {
        Copy &copy = **found;
        // A fetch is under way: the job waits, held by QPointer because the engine may delete it
        // first.
        if (!copy.done)
            copy.waiting.emplace_back(job);
        else
            answer(job, copy);
        return;
    }
    // m_kept counts only finished bodies, so fetches still running do not count against kMostKept.
    if (!mayFetch || m_kept >= kMostKept) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto copy = std::make_shared<Copy>();
    copy->waiting.emplace_back(job);
    m_copies.insert(key, copy);
    const QByteArray address = key.toLatin1();
    // The lambda keeps the flag of its own generation: after clear() this one stays set even
    // though m_dropped is new.
    const std::shared_ptr<std::atomic_bool> dropped = m_dropped;
    QPointer<WebCopies> self(this);
    fetchPool()->start([address, dropped, self, key, copy] {
        std::optional<Transfer> got = fetch(address, dropped);
        // A dropped fetch neither fills the copy nor posts back.
        if (dropped->load())
            return;
        if (got) {
            copy->body = std::move(got->body);
            copy->contentType = std::move(got->contentType);
        } else {
            copy->failed = true;
        }
        // Queued to the application object so fetched() runs on the window's thread; self is null
        // when WebCopies is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, copy] {
                if (self)
                    self->fetched(key, copy);
            },
            Qt::QueuedConnection);
    });
}

void WebCopies::fetched(const QString &key, const std::shared_ptr<Copy> &copy)
{
    // Forgotten meanwhile: another file is open.
    if (m_copies.value(key) != copy)
        return;
    copy->done = true;
    m_kept += copy->body.size();
    // The list is emptied before answering, so each job is answered once.
    for (const QPointer<QWebEngineUrlRequestJob> &job : std::exchange(copy->waiting, {}))
        if (job)
            answer(job, *copy);
}

void WebCopies::answer(QWebEngineUrlRequestJob *job, const Copy &copy) const
{
    if (copy.failed) {
        // A failed copy stays kept, so later requests for it fail at once without fetching again
        // until clear().
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(copy.body);
    buffer->open(QIODevice::ReadOnly);
    // A reply without a content type is sent as plain bytes.
    job->reply(copy.contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream")
                                          : copy.contentType,
               buffer);
}

} // namespace tesselvo
