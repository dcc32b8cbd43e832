#pragma once

#include <QSet>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace tesselvo {

// What the preview lets a page ask for, whoever wrote it and whatever its
// scripts do: things to show (the page itself, frames, pictures, sounds,
// films, styles and scripts), each fetched with a plain GET. Nothing else
// leaves: no XMLHttpRequest or fetch, no beacon or <a ping>, no WebSocket,
// no prefetch, no worker, no form sent with POST, to any host, the folder's
// own address and this machine included.
//
// Of the folder, a script is only a .js file and a style only a .css file,
// as a browser takes them from a page opened from disk: any other file
// loaded as a script would give its words away in the error it raises.
//
// Nothing goes to the web by itself, for a page that fetches a picture or a
// font learns when it is shown, and so when the person types. What the web
// holds is shown only once the person says so, and then as a copy taken
// once (PreviewSchemeHandler): an edit fetches nothing again. While the
// page's scripts run, nothing reaches the web at all, for they read what
// the page shows, the person's text among it. Fonts never come from the
// web: each character typed could ask for one.
class PreviewRequests : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using Type = QWebEngineUrlRequestInfo::ResourceType;

    enum class Verdict {
        Go,
        Refuse,
        Hold, // a thing of the web that waits for the person's word
        Copy, // a thing of the web, shown as the copy the preview took
    };

    struct Choices
    {
        bool scriptsRun = false;
        bool webShown = false;
    };

    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    static Verdict judge(const QUrl &url, Type type, const QByteArray &method,
                         const Choices &choices);

    void setChoices(const Choices &choices) { m_choices = choices; }
    // A new page is loaded: what it holds back is counted anew.
    void startCounting();
    int held() const { return int(m_held.size()); }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

signals:
    // The things of the web the page shown asked for and did not get.
    void heldChanged(int count);

private:
    Choices m_choices;
    QSet<QUrl> m_held;
};

} // namespace tesselvo
