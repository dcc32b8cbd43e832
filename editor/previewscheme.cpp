/*
 * Serves the preview under a scheme of its own: the bytes given by setPage at pageUrl(), and any
 * other address of the scheme through PreviewFiles for the folder set by setFolder. registerScheme
 * must run before the engine first uses the scheme, and requests other than GET are refused.
 */
#include "previewscheme.h"

#include "previewfiles.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tesselvo {

const QByteArray PreviewSchemeHandler::kScheme = QByteArrayLiteral("tesselvo-preview");

namespace {

constexpr char16_t kHost[] = u"page";

} // namespace

PreviewSchemeHandler::PreviewSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_files(new PreviewFiles(this))
{}

// A local scheme: no page from the web can load the folder's files, while
// the preview's own page may still show pictures from the web.
void PreviewSchemeHandler::registerScheme()
{
    // A scheme already known by this name is left as it is, so calling this for each new window
    // registers it only once.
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
    m_files->setFolder(folder);
}

QString PreviewSchemeHandler::folder() const
{
    return m_files->folder();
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
        // QByteArray shares its data, so a reply under way keeps the page it started with even if
        // setPage runs meanwhile.
        buffer->setData(m_page);
        buffer->open(QIODevice::ReadOnly);
        job->reply(m_contentType, buffer);
        return;
    }
    // Every other address of the scheme goes to PreviewFiles.
    m_files->serve(job);
}

} // namespace tesselvo
