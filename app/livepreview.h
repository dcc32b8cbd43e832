#pragma once

#include "gbktext.h"
#include "compile.h"
#include "pagemap.h"
#include "pagepreview.h"
#include "pagetexts.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QThreadPool;
class QTimer;
template <typename T> class QFutureWatcher;

namespace tesselvo {

class PageActions;
class Platform;
class SourceDocument;

// A page made for the preview, away from the typing, with what it takes to
// find a place of the source in it and back.
struct PreviewMade
{
    QByteArray source; // the GBK bytes the page was made from
    std::optional<QString> refusal; // why no page could be made
    QByteArray page;
    QByteArray charset;
    PageMap map;
    PageTexts texts;
    std::vector<std::uint64_t> lineStarts; // the source byte each line starts at
};

// 实时预览: the page the compile would write, shown beside the editor while
// the text is written. The page is made on a thread of its own a moment
// after typing pauses, and at least once a second while it goes on (less
// often for a large text); the editor waits for none of it. Moving the
// caret scrolls the preview to what the caret's line made; a click on a
// text of the preview selects that text in the editor. Closing the window
// ends all of it.
class LivePreview : public QObject
{
    Q_OBJECT

public:
    // The window is made by the program, which links the browser engine.
    using WindowMaker = std::function<PagePreview *(QWidget *owner)>;

    // The page is made this long after the last change, so that it is
    // drawn within a third of a second of the pause.
    static constexpr int kPauseMs = 150;
    // While typing goes on, it never waits longer than this.
    static constexpr int kLongestWaitMs = 1000;
    // Above this many bytes of source the page waits for a longer pause,
    // and only for that: taking the text from the editor, which only the
    // window's thread may do, then holds a key up by 15 ms or more.
    static constexpr qsizetype kLargeText = 2 * 1024 * 1024;
    static constexpr int kLargePauseMs = 2000;
    // The caret is followed this long after it stops moving.
    static constexpr int kFollowMs = 100;

    LivePreview(QPlainTextEdit *editor, SourceDocument &document, PageActions &pages,
                Platform &platform, QWidget *owner);
    ~LivePreview() override;

    void setWindowMaker(WindowMaker maker);
    bool available() const { return bool(m_makeWindow); }

    // Opens the window beside the owner, or brings it to the front.
    void open();
    void close();
    PagePreview *window() const { return m_window; }
    // The page last shown, or nothing.
    const PreviewMade *shown() const { return m_shown.get(); }

    // The made page of `source` under `options`, ready to show.
    static PreviewMade make(const QString &text, LineEnd lineEnd, const PageOptions &options);

signals:
    // A page was handed to the window.
    void pageShown();

private:
    void placeWindow();
    void saveWindowPlace();
    void onTextChanged();
    void update();
    void onMade();
    void followCaret();
    void showInSource(const PageTextPlace &place);
    std::uint64_t sourceOffset(int position) const;
    int position(std::uint64_t sourceOffset) const;
    QString folder() const;
    bool large() const;
    bool scriptsAllowed();
    void rememberScripts(bool allowed);

    QPlainTextEdit *m_editor;
    SourceDocument &m_document;
    PageActions &m_pages;
    Platform &m_platform;
    QWidget *m_owner;
    WindowMaker m_makeWindow;
    QPointer<PagePreview> m_window;
    QTimer *m_pause = nullptr;
    QTimer *m_longest = nullptr;
    QTimer *m_follow = nullptr;
    QFutureWatcher<PreviewMade> *m_making = nullptr;
    QThreadPool *m_thread = nullptr;
    bool m_again = false; // the text changed while a page was being made
    std::unique_ptr<PreviewMade> m_shown;
    qsizetype m_sourceSize = 0; // of the last page made
    QString m_scriptsPath; // the source file the scripts' choice was told for
    bool m_newTextScripts = false; // chosen for a text not saved yet
};

} // namespace tesselvo
