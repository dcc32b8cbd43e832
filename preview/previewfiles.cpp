#include "preview/previewfiles.h"

#include "files/gbktext.h"
#include "files/pathbytes.h"
#include "preview/previewscheme.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace tesselvo {

namespace {

// Finding and opening files, on threads of their own: a file on a slow or
// hung disk holds neither the window nor, while another thread is free,
// the next file.
Q_GLOBAL_STATIC(QThreadPool, filePool)

// The bytes the content type is told from when the name does not tell it.
constexpr qint64 kSniffBytes = 4096;

// A file of the folder as the browser engine reads it: on the engine's own
// thread, from any byte on (it seeks to a Range's first byte itself), each
// read straight from the file at that offset. Nothing is shared with the
// window's thread once it is handed over, and reading never waits for more:
// a file that got shorter meanwhile ends the answer with an error.
class FileStream : public QIODevice
{
public:
    FileStream(int fd, qint64 size, QObject *parent) : QIODevice(parent), m_fd(fd), m_size(size)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~FileStream() override { ::close(m_fd); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 wanted = qMin(maxSize, m_size - at);
        if (wanted <= 0)
            return 0;
        for (;;) {
            const ssize_t got = ::pread(m_fd, data, size_t(wanted), off_t(at));
            if (got > 0)
                return got;
            if (got < 0 && errno == EINTR)
                continue;
            return -1;
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_fd;
    qint64 m_size;
};

// A request's file, found and opened on the files' thread, on its way back
// to the window's thread; closed if it never gets there. The job is looked
// at on the window's thread only.
struct Answer
{
    QPointer<QWebEngineUrlRequestJob> job;
    std::optional<qint64> lastBytes; // what a "bytes=-N" Range asked for
    int fd = -1;
    qint64 size = 0;
    QByteArray contentType;
    QWebEngineUrlRequestJob::Error error = QWebEngineUrlRequestJob::NoError;
    ~Answer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::optional<QByteArray> realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return std::nullopt;
    return QByteArray(resolved);
}

bool exists(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

// The GBK bytes of a name the address spells in UTF-8; nothing when it is
// not that, or all ASCII, or has no GBK form.
std::optional<QByteArray> gbkName(const QByteArray &name)
{
    const QString text = pathFromBytes(name);
    if (!qtNamesPath(text) || pathBytes(text) != name)
        return std::nullopt;
    EncodedText gbk = encodeGbk(text, LineEnd::Lf);
    if (gbk.error || gbk.bytes == name)
        return std::nullopt;
    return std::move(gbk.bytes);
}

// The suffix form "bytes=-N" (the last N bytes): the engine works out where
// it starts but does not seek there, so the stream starts there itself.
// Other forms the engine seeks to.
std::optional<qint64> lastBytesAsked(const QByteArray &range)
{
    const QByteArray value = range.trimmed();
    if (!value.startsWith("bytes=-") || value.contains(','))
        return std::nullopt;
    bool ok = false;
    const qint64 count = value.mid(7).trimmed().toLongLong(&ok);
    if (!ok || count <= 0)
        return std::nullopt;
    return count;
}

void openFile(const QString &folder, const QUrl &url, Answer &opened)
{
    const std::optional<QByteArray> path = PreviewFiles::localFile(folder, url);
    if (!path) {
        opened.error = QWebEngineUrlRequestJob::UrlNotFound;
        return;
    }
    const OpenedFile file = openRegularFile(*path);
    if (file.error) {
        struct stat info;
        opened.error = ::stat(path->constData(), &info) == 0 && !S_ISREG(info.st_mode)
            ? QWebEngineUrlRequestJob::UrlNotFound
            : QWebEngineUrlRequestJob::RequestDenied;
        return;
    }
    opened.fd = file.fd;
    opened.size = file.size;
    QByteArray head(qMin(kSniffBytes, file.size), Qt::Uninitialized);
    const ssize_t got = head.isEmpty() ? 0 : ::pread(file.fd, head.data(), size_t(head.size()), 0);
    head.truncate(qMax<qsizetype>(got, 0));
    const QString name = pathFromBytes(path->mid(path->lastIndexOf('/') + 1));
    opened.contentType = QMimeDatabase().mimeTypeForFileNameAndData(name, head).name().toLatin1();
}

} // namespace

std::optional<QByteArray> PreviewFiles::localFile(const QString &folder, const QUrl &url)
{
    if (url.scheme().toLatin1() != PreviewSchemeHandler::kScheme
        || url.host() != PreviewSchemeHandler::pageUrl().host() || folder.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> root = realPath(pathBytes(folder));
    if (!root)
        return std::nullopt;
    QByteArray path = *root;
    QList<QByteArray> names;
    for (const QByteArray &name :
         QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name.contains('\0'))
            return std::nullopt;
        if (name == "..") {
            // The address's path climbs no higher than its root.
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.append(name);
    }
    for (const QByteArray &name : names) {
        const QByteArray there = path + '/' + name;
        if (exists(there)) {
            path = there;
            continue;
        }
        const std::optional<QByteArray> gbk = gbkName(name);
        if (!gbk || !exists(path + '/' + *gbk))
            return std::nullopt;
        path += '/' + *gbk;
    }
    // A link may lead through another name to a file elsewhere.
    const std::optional<QByteArray> file = realPath(path);
    if (!file || !file->startsWith(*root + '/'))
        return std::nullopt;
    return file;
}

void PreviewFiles::serve(QWebEngineUrlRequestJob *job)
{
    const QString folder = m_folder;
    const QUrl url = job->requestUrl();
    auto answer = std::make_shared<Answer>();
    answer->job = job;
    answer->lastBytes = lastBytesAsked(job->requestHeaders().value("Range"));
    filePool()->start([folder, url, answer]() mutable {
        openFile(folder, url, *answer);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer = std::move(answer)] {
                // The engine may have let go of the request meanwhile.
                QWebEngineUrlRequestJob *job = answer->job;
                if (!job)
                    return;
                if (answer->error != QWebEngineUrlRequestJob::NoError) {
                    job->fail(answer->error);
                    return;
                }
                auto *stream = new FileStream(std::exchange(answer->fd, -1), answer->size, job);
                if (answer->lastBytes)
                    stream->seek(qMax<qint64>(0, answer->size - *answer->lastBytes));
                job->reply(answer->contentType, stream);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tesselvo
