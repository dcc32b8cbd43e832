#include "preview/previewscheme.h"

#include "preview/previewfiles.h"

#include <QBuffer>
#include <QLoggingCategory>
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

// Each page and file of the scheme is an origin of its own, as a browser
// treats files opened from disk: the page shows the folder's pictures,
// sounds and pages in frames, but its scripts cannot read any of them (no
// XMLHttpRequest or fetch of a file, no frame's document, no picture's
// pixels). No page from the web can load them either, while the preview's
// own page may still show pictures from the web.
void PreviewSchemeHandler::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The pictures the scheme serves do not taint a canvas as pictures of
    // another origin do (the engine leaves that to the web's own schemes),
    // so no canvas of the engine may be read back at all: a page's script
    // could otherwise copy a picture of the folder into one and read its
    // pixels. Told before the engine starts, which reads it once.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-reading-from-canvas"))
        flags.append(" --disable-reading-from-canvas");
    // The engine's own log (a machine without a graphics card has it print
    // errors about it) is not the person's business; fatal errors still
    // show, and QTWEBENGINE_CHROMIUM_FLAGS can ask for more.
    if (!flags.contains("--log-level"))
        flags.append(" --log-level=3");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // Nor is the list of the engine's start-up parameters; QT_LOGGING_RULES
    // brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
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
        buffer->setData(m_page);
        buffer->open(QIODevice::ReadOnly);
        job->reply(m_contentType, buffer);
        return;
    }
    m_files->serve(job);
}

} // namespace tesselvo
