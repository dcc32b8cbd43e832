#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace tesselvo {

// Serves the preview from memory: the page itself at pageUrl(), of any
// size, and under it the files of the source's folder, so that the page's
// relative addresses find its pictures and sounds. Nothing outside that
// folder can be reached through it: a path climbs no higher than the
// folder, and a link that leads out of it is refused.
class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static const QByteArray kScheme;

    // Makes the scheme known to the browser engine; before its first use.
    static void registerScheme();
    static QUrl pageUrl();

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The page, with its content type ("text/html;charset=GBK").
    void setPage(const QByteArray &page, const QByteArray &contentType);
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    // The file an address of the scheme stands for; empty when it leads
    // to nothing that may be served.
    QString localFile(const QUrl &url) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QByteArray m_page;
    QByteArray m_contentType;
    QString m_folder;
};

} // namespace tesselvo
