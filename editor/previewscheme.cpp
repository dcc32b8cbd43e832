#include "previewscheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tesselvo {

const QByteArray PreviewSchemeHandler::kScheme = QByteArrayLiteral("tesselvo-preview");

namespace {

constexpr char16_t kHost[] = u"page";

} // namespace

// A local scheme: no page from the web can load the folder's files, while
// the preview's own page may still show pictures from the web.
void PreviewSchemeHandler::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl PreviewSchemeHandler::pageUrl()
{
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(QString::fromUtf16(kHost));
    url.setPath(QStringLiteral("/"));
    return url;
}

void PreviewSchemeHandler::setPage(const QByteArray &page, const QByteArray &contentType)
{
    m_page = page;
    m_contentType = contentType;
}

void PreviewSchemeHandler::setFolder(const QString &folder)
{
    m_folder = folder;
}

QString PreviewSchemeHandler::localFile(const QUrl &url) const
{
    if (url.scheme().toLatin1() != kScheme || url.host() != QString::fromUtf16(kHost)
        || m_folder.isEmpty())
        return QString();
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    // A link may lead through another name to a file elsewhere.
    const QString path = QFileInfo(QDir::cleanPath(folder + u'/' + url.path())).canonicalFilePath();
    if (path.isEmpty() || !path.startsWith(folder + u'/'))
        return QString();
    return path;
}

void PreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QUrl url = job->requestUrl();
    if (url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) == pageUrl()) {
        auto *buffer = new QBuffer(job);
        buffer->setData(m_page);
        buffer->open(QIODevice::ReadOnly);
        job->reply(m_contentType, buffer);
        return;
    }
    const QString path = localFile(url);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(QMimeDatabase().mimeTypeForFile(path).name().toLatin1(), buffer);
}

} // namespace tesselvo
