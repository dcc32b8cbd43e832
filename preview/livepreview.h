#pragma once

#include "document/livepagemaker.h"
#include "preview/previewwindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QTimer;

namespace tesselvo {

class Platform;
class SourceDocument;

// 实时预览: the page the compile would write, shown beside the editor while
// the text is written, in a window the program makes (the browser engine
// is the program's affair). The pages come from a LivePageMaker. Moving the
// caret scrolls the preview to what the caret's line made; a click on a
// text of the preview selects that text in the editor. Closing the window
// ends all of it.
class LivePreview : public QObject
{
    Q_OBJECT

public:
    using WindowMaker = std::function<PreviewWindow *(QWidget *owner)>;

    // The caret is followed this long after it stops moving.
    static constexpr int kFollowMs = 100;

    LivePreview(QPlainTextEdit *editor, SourceDocument &document, Platform &platform,
                QWidget *owner);
    ~LivePreview() override;

    void setWindowMaker(WindowMaker maker);
    bool available() const { return bool(m_makeWindow); }
    bool isOpen() const { return m_window != nullptr; }

    // Opens the window beside the owner, or brings it to the front.
    void open();
    void close();
    PreviewWindow *window() const { return m_window; }
    // The page last shown, or nothing.
    const LivePage *shown() const { return m_shown.get(); }

signals:
    // A page was handed to the window.
    void pageShown();

private:
    void placeWindow();
    void saveWindowPlace();
    void onPageReady();
    void followCaret();
    void showInSource(const PageTextPlace &place);
    std::uint64_t sourceOffset(int position) const;
    int position(std::uint64_t sourceOffset) const;
    QString folder() const;
    void forgetTrust();

    QPlainTextEdit *m_editor;
    SourceDocument &m_document;
    Platform &m_platform;
    QWidget *m_owner;
    LivePageMaker *m_maker;
    WindowMaker m_makeWindow;
    QPointer<PreviewWindow> m_window;
    QTimer *m_follow = nullptr;
    bool m_caretMovedForPage = false; // since the page shown was asked for
    std::unique_ptr<LivePage> m_shown;
    // What the person let the open file's page do; kept for no other file.
    struct Trust
    {
        bool scripts = false; // 运行网页里的脚本
        bool web = false; // 显示 what it shows from the web
    };
    Trust m_trust;
    QString m_trustedPath; // the file it was given for
};

} // namespace tesselvo
