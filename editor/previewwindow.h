#pragma once

#include "pagepreview.h"

class QLabel;
class QPushButton;
class QTimer;
class QUrl;
class QWebEngineProfile;
class QWebEngineView;

namespace tesselvo {

class Platform;
class PreviewPage;
class PreviewSchemeHandler;

// 网页预览: the live preview drawn by the browser engine (Qt WebEngine). It
// has a browser profile of its own that keeps nothing on disk; the page
// comes from memory through PreviewSchemeHandler; a clicked link opens in
// the system browser. The engine draws in a process of its own: when that
// process dies the window says so and offers to load the page again.
class PreviewWindow : public PagePreview
{
    Q_OBJECT

public:
    explicit PreviewWindow(Platform &platform, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    void showPage(const QByteArray &page, const QByteArray &charset,
                  const QString &folder) override;
    void showText(const PageTextPlace &place) override;
    void setNote(const QString &note) override;

    QWebEngineView *view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onRenderProcessEnded();
    void reload();
    void onLoaded();
    void load();
    void onConsoleMessage(const QString &message);
    void openLink(const QUrl &url);

    Platform &m_platform;
    QWebEngineProfile *m_profile = nullptr;
    PreviewSchemeHandler *m_scheme = nullptr;
    PreviewPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_reload = nullptr;
    QString m_noteText;
    // A page that came while the one before was still loading waits for
    // it, or for kLoadWaitMs, so that quick changes to a large page never
    // keep it from being drawn at all.
    static constexpr int kLoadWaitMs = 2000;
    QTimer *m_loadWait = nullptr;
    bool m_loading = false;
    bool m_waiting = false; // a page was given that has not been loaded
    bool m_moved = false; // ... and it leads into another folder
    QByteArray m_token; // marks the clicks the window's own script reports
    bool m_shown = false; // a page was loaded at least once
};

} // namespace tesselvo
