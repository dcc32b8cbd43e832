#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace tesselvo {

// What the preview lets a page ask for, whoever wrote it and whatever its
// scripts do: things to show (the page itself, frames, pictures, sounds,
// films, styles, scripts and fonts), each fetched with a plain GET. Nothing
// else leaves: no XMLHttpRequest or fetch, no beacon or <a ping>, no
// WebSocket, no prefetch, no worker, no form sent with POST, to any host,
// the folder's own address and this machine included. A page's scripts
// could otherwise read what they are shown and send it anywhere.
class PreviewRequests : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Whether a request of this kind and method may go.
    static bool allowed(QWebEngineUrlRequestInfo::ResourceType type, const QByteArray &method);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

} // namespace tesselvo
