#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace tesselvo {

// Serves the preview from memory: the page itself at pageUrl(), of any
// size, and under it the files of the source's folder (PreviewFiles), so
// that the page's relative addresses find its pictures and sounds.
class PreviewFiles;

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static const QByteArray kScheme;

    // Makes the scheme known to the browser engine; before its first use.
    static void registerScheme();
    static QUrl pageUrl();

    explicit PreviewSchemeHandler(QObject *parent = nullptr);

    // The page, with its content type ("text/html;charset=GBK").
    void setPage(const QByteArray &page, const QByteArray &contentType);
    void setFolder(const QString &folder);
    QString folder() const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QByteArray m_page;
    QByteArray m_contentType;
    PreviewFiles *m_files;
};

} // namespace tesselvo
