#include "pagefetch.h"

#include <QTcpSocket>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace tesselvo {

namespace {

// More header than any notice page comes with; a server that sends more is
// not serving one.
constexpr qsizetype kMaxHeaderBytes = 32 * 1024;
// What the socket takes in at one turn of the event loop, whatever the
// server pushes.
constexpr qint64 kReadPiece = 16 * 1024;
// A chunk-size line: a few hex digits, perhaps an extension.
constexpr qsizetype kMaxChunkLine = 1024;

} // namespace

PageFetch::PageFetch(const QUrl &url, const FetchLimits &limits, QObject *parent)
    : QObject(parent), m_url(url), m_limits(limits)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

// The socket is a child: it closes the connection as it goes.
PageFetch::~PageFetch() = default;

void PageFetch::start()
{
    const QString scheme = m_url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    bool supported = scheme == QLatin1String("http");
#if QT_CONFIG(ssl)
    supported = supported || secure;
#endif
    if (!m_url.isValid() || m_url.host().isEmpty() || !supported) {
        QMetaObject::invokeMethod(
            this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }

    m_timer.start(m_limits.timeout);
#if QT_CONFIG(ssl)
    if (secure) {
        auto *socket = new QSslSocket(this);
        connect(socket, &QSslSocket::encrypted, this, &PageFetch::sendRequest);
        m_socket = socket;
    }
#endif
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &PageFetch::sendRequest);
    }
    m_socket->setReadBufferSize(kReadPiece);
    connect(m_socket, &QAbstractSocket::readyRead, this, &PageFetch::onReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &PageFetch::onClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError)
                    onClosed();
                else
                    finish(std::nullopt);
            });

    const quint16 port = m_url.port(secure ? 443 : 80);
#if QT_CONFIG(ssl)
    if (secure) {
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(m_url.host(), port);
        return;
    }
#endif
    m_socket->connectToHost(m_url.host(), port);
}

void PageFetch::sendRequest()
{
    QByteArray target
        = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    const QByteArray host
        = m_url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    m_socket->write("GET " + target + " HTTP/1.1\r\n"
                    "Host: " + host + "\r\n"
                    "User-Agent: Tesselvo\r\n"
                    "Accept: */*\r\n"
                    "Connection: close\r\n\r\n");
}

void PageFetch::onReadyRead()
{
    m_received += m_socket->readAll();
    consume();
}

// The server closed the connection: the page is whole only when it was to
// end that way.
void PageFetch::onClosed()
{
    if (m_done)
        return;
    m_received += m_socket->readAll();
    consume();
    if (!m_done)
        finish(m_stage == Stage::UntilClosed ? std::optional(m_body) : std::nullopt);
}

// Parses what has arrived, as far as it goes.
void PageFetch::consume()
{
    while (!m_done) {
        switch (m_stage) {
        case Stage::Header: {
            qsizetype end = m_received.indexOf("\r\n\r\n");
            qsizetype separator = 4;
            const qsizetype bare = m_received.indexOf("\n\n");
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                separator = 2;
            }
            if ((end < 0 ? m_received.size() : end) > kMaxHeaderBytes) {
                finish(std::nullopt);
                return;
            }
            if (end < 0)
                return;
            const QByteArray header = m_received.left(end);
            m_received.remove(0, end + separator);
            if (!readHeader(header)) {
                finish(std::nullopt);
                return;
            }
            break;
        }
        case Stage::Sized:
        case Stage::ChunkData: {
            const qsizetype count = qsizetype(qMin<qint64>(m_left, m_received.size()));
            take(count);
            m_left -= count;
            if (m_full || (m_left == 0 && m_stage == Stage::Sized)) {
                finish(m_body);
                return;
            }
            if (m_left > 0)
                return;
            m_stage = Stage::ChunkEnd;
            break;
        }
        case Stage::UntilClosed:
            take(m_received.size());
            if (m_full)
                finish(m_body);
            return;
        case Stage::ChunkSize: {
            const qsizetype lineEnd = m_received.indexOf('\n');
            if ((lineEnd < 0 ? m_received.size() : lineEnd) > kMaxChunkLine) {
                finish(std::nullopt);
                return;
            }
            if (lineEnd < 0)
                return;
            QByteArray line = m_received.left(lineEnd);
            m_received.remove(0, lineEnd + 1);
            line.truncate(line.indexOf(';') < 0 ? line.size() : line.indexOf(';'));
            bool ok = false;
            m_left = line.trimmed().toLongLong(&ok, 16);
            if (!ok || m_left < 0) {
                finish(std::nullopt);
                return;
            }
            if (m_left == 0) { // the last chunk; trailers do not matter
                finish(m_body);
                return;
            }
            m_stage = Stage::ChunkData;
            break;
        }
        case Stage::ChunkEnd:
            if (m_received.startsWith("\r\n"))
                m_received.remove(0, 2);
            else if (m_received.startsWith('\n'))
                m_received.remove(0, 1);
            else if (m_received.isEmpty() || m_received == "\r")
                return;
            else {
                finish(std::nullopt);
                return;
            }
            m_stage = Stage::ChunkSize;
            break;
        }
    }
}

// The status line and the fields that say where the body ends; false for
// anything but a 200 answer.
bool PageFetch::readHeader(const QByteArray &header)
{
    const QList<QByteArray> lines = header.split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (!status.first().startsWith("HTTP/1.") || status.value(1) != "200")
        return false;

    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed().toLower();
        if (name == "content-length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok || length < 0)
                return false;
        } else if (name == "transfer-encoding") {
            chunked = value.contains("chunked");
        }
    }
    if (chunked) {
        m_stage = Stage::ChunkSize;
    } else if (length >= 0) {
        m_stage = Stage::Sized;
        m_left = length;
    } else {
        m_stage = Stage::UntilClosed;
    }
    return true;
}

// Moves body bytes from the received data to the page, up to the limit.
void PageFetch::take(qsizetype count)
{
    const qsizetype room = m_limits.maxBytes - m_body.size();
    m_body += m_received.left(qMin(count, room));
    m_received.remove(0, count);
    m_full = m_body.size() >= m_limits.maxBytes;
}

void PageFetch::finish(std::optional<QByteArray> page)
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_page = std::move(page);
    emit finished();
}

} // namespace tesselvo
