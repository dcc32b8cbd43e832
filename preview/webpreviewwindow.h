#pragma once

#include "preview/previewwindow.h"

#include <QDateTime>
#include <QUrl>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace tesselvo {

class Platform;
class PreviewPage;
class PreviewRequests;
class PreviewSchemeHandler;

// 网页预览: the live preview drawn by the browser engine (Qt WebEngine). It
// has a browser profile of its own that keeps nothing on disk; the page
// comes from memory through PreviewSchemeHandler. A page may come from
// anyone, so it is held as a browser holds a file opened from disk, and
// more: its scripts run only when the person says so, it cannot read the
// folder's files as data (PreviewSchemeHandler), nothing it does sends
// anything out and nothing of the web is fetched until the person says so
// (PreviewRequests), and only a person's own click on a link's drawn text
// or picture leads to the source or, once the person has seen the address,
// opens a link. The engine draws in a process of its own:
// when that process dies the window says so and offers to load the page
// again; when it stops answering while scripts run, it is ended and the
// page shown again without them.
class WebPreviewWindow : public PreviewWindow
{
    Q_OBJECT

public:
    // A process that has not answered for this long, with a page waiting
    // to be shown, is taken to be held by a script that does not end.
    static constexpr int kAnswerWaitMs = 2000;

    explicit WebPreviewWindow(Platform &platform, QWidget *parent = nullptr);
    ~WebPreviewWindow() override;

    void showPage(const QByteArray &page, const QByteArray &charset,
                  const QString &folder) override;
    void showText(const PageTextPlace &place) override;
    void setNote(const QString &note) override;
    void setScriptsAllowed(bool allowed) override;
    void setWebShown(bool shown) override;

    QWebEngineView *view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onRenderProcessEnded();
    void reload();
    void onLoaded();
    void load();
    void onScriptsClicked(bool allowed);
    void applyScripts(bool allowed);
    void applyWeb();
    void loadAgain();
    void showHeld(int count);
    void checkAnswer();
    void dropUnanswering();
    void onConsoleMessage(const QString &message);
    void openLink(const QUrl &url);
    void showFolderPage(const QUrl &url);
    void setEvent(const QString &text);
    bool onPage() const;
    bool takeClick(QDateTime &click);

    Platform &m_platform;
    QWebEngineProfile *m_profile = nullptr;
    PreviewSchemeHandler *m_scheme = nullptr;
    PreviewPage *m_page = nullptr;
    PreviewRequests *m_requests = nullptr;
    QWebEngineView *m_view = nullptr;
    QCheckBox *m_scripts = nullptr;
    QLabel *m_webHeld = nullptr; // what the page shows from the web, held back
    QPushButton *m_showWeb = nullptr;
    bool m_webShown = false;
    QLabel *m_note = nullptr;
    QLabel *m_event = nullptr; // what the window itself did and why
    QLabel *m_failure = nullptr;
    QPushButton *m_reload = nullptr;
    QString m_noteText;
    // A page that came while the one before was still loading waits for
    // it, or for kLoadWaitMs, so that quick changes to a large page never
    // keep it from being drawn at all.
    static constexpr int kLoadWaitMs = 2000;
    QTimer *m_loadWait = nullptr;
    QTimer *m_answerWait = nullptr;
    bool m_loading = false;
    bool m_waiting = false; // a page was given that has not been loaded
    bool m_moved = false; // ... and it leads into another folder
    bool m_answered = true; // the process answered since the last load
    bool m_dropping = false; // the process is being ended for not answering
    int m_asked = 0; // counts the questions put to the process
    QByteArray m_token; // marks the clicks the window's own script reports
    bool m_shown = false; // a page was loaded at least once
    // A person's own click on the page, not yet matched with a report of
    // the window's script: each click leads to the source, or opens a
    // link, at most once.
    QDateTime m_textClick;
    QDateTime m_linkClick;
};

} // namespace tesselvo
