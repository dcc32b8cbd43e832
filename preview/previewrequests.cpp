#include "preview/previewrequests.h"

namespace tesselvo {

bool PreviewRequests::allowed(QWebEngineUrlRequestInfo::ResourceType type, const QByteArray &method)
{
    if (method != "GET")
        return false;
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

void PreviewRequests::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allowed(info.resourceType(), info.requestMethod()))
        info.block(true);
}

} // namespace tesselvo
