#include "preview/previewscheme.h"

#include "preview/previewfiles.h"
#include "preview/webcopies.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace tesselvo {

const QByteArray PreviewSchemeHandler::kScheme = QByteArrayLiteral("tesselvo-preview");

namespace {

constexpr char16_t kHost[] = u"page";
constexpr char16_t kWebHost[] = u"web";

} // namespace

PreviewSchemeHandler::PreviewSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_files(new PreviewFiles(this)),
      m_web(new WebCopies(this))
{}

// Each page and file of the scheme is an origin of its own, as a browser
// treats files opened from disk: the page shows the folder's pictures,
// sounds and pages in frames, but its scripts cannot read any of them (no
// XMLHttpRequest or fetch of a file, no frame's document, no picture's
// pixels). The scheme takes no part in CORS, so no answer of it is ever
// open to a script: a script or style of the folder runs or applies, but
// its words stay closed (its errors read "Script error.", its rules cannot
// be listed), and no module (a script's, JSON's or a style's) loads at all.
// No page from the web can load them either.
void PreviewSchemeHandler::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme)
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The pictures the scheme serves do not taint a canvas as pictures of
    // another origin do (the engine leaves that to the web's own schemes),
    // so no canvas of the engine may be read back at all: a page's script
    // could otherwise copy a picture of the folder into one and read its
    // pixels. Told before the engine starts, which reads it once.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-reading-from-canvas"))
        flags.append(" --disable-reading-from-canvas");
    // WebCodecs reads a picture's pixels without a canvas (a VideoFrame
    // made of a picture copies them out); the modules of JSON and of styles
    // read a file whole. None is needed to show a page.
    constexpr char kOff[] = "--disable-blink-features=";
    constexpr char kFeatures[] = "WebCodecs,JSONModules,CSSModules";
    if (!flags.contains(kFeatures)) {
        if (flags.contains(kOff))
            flags.replace(kOff, QByteArray(kOff) + kFeatures + ',');
        else
            flags.append(QByteArray(" ") + kOff + kFeatures);
    }
    // The engine itself never needs the network: what a page shows from the
    // web comes as the copies the editor takes (WebCopies). Its connections
    // go to a proxy that is not there, so that a peer connection of a
    // page's script (WebRTC, which goes around the requests the window
    // sees) reaches no host either, this machine included (the engine
    // would go straight to it): it may use no UDP but through a proxy, and
    // its TCP goes through the proxy too.
    if (!flags.contains("--proxy-server") && !flags.contains("--no-proxy-server"))
        flags.append(" --proxy-server=127.0.0.1:1 --proxy-bypass-list=<-loopback>");
    if (!flags.contains("--force-webrtc-ip-handling-policy"))
        flags.append(" --force-webrtc-ip-handling-policy=disable_non_proxied_udp");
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

QString PreviewSchemeHandler::webCopiesHost()
{
    return QString::fromUtf16(kWebHost);
}

QUrl PreviewSchemeHandler::webCopyUrl(const QUrl &web)
{
    QUrl copy;
    copy.setScheme(QString::fromLatin1(kScheme));
    copy.setHost(webCopiesHost());
    copy.setPath(QLatin1Char('/') + web.scheme().toLower() + QLatin1Char('/')
                     + web.authority(QUrl::FullyEncoded) + web.path(QUrl::FullyEncoded),
                 QUrl::StrictMode);
    copy.setQuery(web.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return copy;
}

QUrl PreviewSchemeHandler::webUrl(const QUrl &copy)
{
    if (copy.scheme().toLatin1() != kScheme || copy.host() != webCopiesHost())
        return QUrl();
    const QString path = copy.path(QUrl::FullyEncoded);
    const qsizetype schemeEnd = path.indexOf(QLatin1Char('/'), 1);
    if (schemeEnd < 0)
        return QUrl();
    const QString scheme = path.mid(1, schemeEnd - 1);
    if (scheme != u"http" && scheme != u"https")
        return QUrl();
    const qsizetype authorityEnd = path.indexOf(QLatin1Char('/'), schemeEnd + 1);
    QString address = scheme + QStringLiteral("://")
        + (authorityEnd < 0 ? path.mid(schemeEnd + 1) : path.mid(schemeEnd + 1, authorityEnd - schemeEnd - 1))
        + (authorityEnd < 0 ? QStringLiteral("/") : path.mid(authorityEnd));
    if (copy.hasQuery())
        address += QLatin1Char('?') + copy.query(QUrl::FullyEncoded);
    const QUrl web(address, QUrl::StrictMode);
    return web.isValid() && !web.host().isEmpty() ? web : QUrl();
}

void PreviewSchemeHandler::setWeb(bool shown, bool mayFetch)
{
    m_webShown = shown;
    m_webFetched = shown && mayFetch;
}

void PreviewSchemeHandler::forgetWeb()
{
    m_web->clear();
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
    if (url.host() == webCopiesHost()) {
        const QUrl web = webUrl(url);
        if (!m_webShown || !web.isValid()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        m_web->serve(job, web, m_webFetched);
        return;
    }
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
