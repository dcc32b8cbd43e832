/*
 * Sorts each request the preview's page makes into going through, refused, held back or redirected
 * to a copy: judge decides from the address, resource kind, method and the person's choices, and
 * interceptRequest acts on that verdict, counting distinct held addresses so the window can tell
 * of them; startCounting empties the count.
 */
#include "preview/previewrequests.h"

#include "preview/previewscheme.h"

namespace tesselvo {

namespace {

// Only the kinds of resource that drawing a page needs; every other kind, whatever its address, is
// refused.
bool toShow(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        return true;
    default:
        return false;
    }
}

bool endsWith(const QUrl &url, QLatin1String suffix)
{
    return url.path().endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

PreviewRequests::Verdict PreviewRequests::judge(const QUrl &url, Type type,
                                                const QByteArray &method, const Choices &choices)
{
    // Nothing but GET passes, so the page cannot post a form or send data anywhere.
    if (method != "GET" || !toShow(type))
        return Verdict::Refuse;
    const QString scheme = url.scheme().toLower();
    if (scheme.toLatin1() == PreviewSchemeHandler::kScheme) {
        // The host of web copies serves every kind but fonts.
        if (url.host() == PreviewSchemeHandler::webCopiesHost())
            return type == QWebEngineUrlRequestInfo::ResourceTypeFontResource ? Verdict::Refuse
                                                                              : Verdict::Go;
        if (url.host() != PreviewSchemeHandler::pageUrl().host())
            return Verdict::Refuse;
        // On the page's own host the extension must match the kind, case-insensitively: a Script
        // request for app.JS goes, one for app.txt is refused.
        if (type == QWebEngineUrlRequestInfo::ResourceTypeScript)
            return endsWith(url, QLatin1String(".js")) ? Verdict::Go : Verdict::Refuse;
        if (type == QWebEngineUrlRequestInfo::ResourceTypeStylesheet)
            return endsWith(url, QLatin1String(".css")) ? Verdict::Go : Verdict::Refuse;
        return Verdict::Go;
    }
    // What never leaves the engine.
    if (scheme == u"data" || scheme == u"blob")
        return Verdict::Go;
    if (scheme != u"http" && scheme != u"https")
        return Verdict::Refuse;
    // Web fonts and navigating the main frame to the web are always refused, whatever the choices.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeFontResource
        || type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return Verdict::Refuse;
    // Copied only when showing the web was chosen and scripts do not run; webShown with scriptsRun
    // true, or webShown false, gives Hold.
    return choices.webShown && !choices.scriptsRun ? Verdict::Copy : Verdict::Hold;
}

void PreviewRequests::startCounting()
{
    if (m_held.isEmpty())
        return;
    m_held.clear();
    emit heldChanged(0);
}

void PreviewRequests::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    switch (judge(url, info.resourceType(), info.requestMethod(), m_choices)) {
    case Verdict::Go:
        return;
    case Verdict::Refuse:
        info.block(true);
        return;
    case Verdict::Hold: {
        info.block(true);
        // The fragment is dropped so that pic.png#a and pic.png#b count as one held address.
        const QUrl bare = url.adjusted(QUrl::RemoveFragment);
        if (!m_held.contains(bare)) {
            m_held.insert(bare);
            emit heldChanged(held());
        }
        return;
    }
    case Verdict::Copy:
        info.redirect(PreviewSchemeHandler::webCopyUrl(url));
        return;
    }
}

} // namespace tesselvo
