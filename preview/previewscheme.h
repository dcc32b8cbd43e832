#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace tesselvo {

// Serves the preview from memory: the page itself at pageUrl(), of any
// size, and under it the files of the source's folder (PreviewFiles), so
// that the page's relative addresses find its pictures and sounds; and
// under a host of their own the copies of what the page shows from the web
// (WebCopies), once the person has let them be shown.
class PreviewFiles;
class WebCopies;

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static const QByteArray kScheme;

    // Makes the scheme known to the browser engine; before its first use.
    static void registerScheme();
    static QUrl pageUrl();
    // Where the copy of a web address is served: http://host/a/b?c is
    // <scheme>://web/http/host/a/b?c, so that the addresses a copied page
    // or style gives relative to its own lead to copies too.
    static QString webCopiesHost();
    static QUrl webCopyUrl(const QUrl &web);
    // The web address a copy's address stands for; an invalid one when it
    // stands for none.
    static QUrl webUrl(const QUrl &copy);

    explicit PreviewSchemeHandler(QObject *parent = nullptr);

    // The page, with its content type ("text/html;charset=GBK").
    void setPage(const QByteArray &page, const QByteArray &contentType);
    void setFolder(const QString &folder);
    QString folder() const;
    // Whether copies of the web are shown, and whether new ones may be
    // fetched (not while the page's scripts run).
    void setWeb(bool shown, bool mayFetch);
    // Forgets the copies taken: another file is open.
    void forgetWeb();

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QByteArray m_page;
    QByteArray m_contentType;
    PreviewFiles *m_files;
    WebCopies *m_web;
    bool m_webShown = false;
    bool m_webFetched = false;
};

} // namespace tesselvo
