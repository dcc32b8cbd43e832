#include "preview/livepreview.h"

#include "document/sourcedocument.h"
#include "shell/appsettings.h"
#include "shell/platform.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>

namespace tesselvo {

namespace {

// A new window's size when the screen has room for it.
constexpr int kWidth = 640;
constexpr int kHeight = 600;
constexpr int kNarrowest = 480; // narrower, a page is hard to read

} // namespace

LivePreview::LivePreview(QPlainTextEdit *editor, SourceDocument &document, Platform &platform,
                         QWidget *owner)
    : QObject(owner), m_editor(editor), m_document(document), m_platform(platform),
      m_owner(owner),
      m_maker(new LivePageMaker(editor->document(), document.pageSettings(), this))
{
    m_follow = new QTimer(this);
    m_follow->setSingleShot(true);
    m_follow->setInterval(kFollowMs);
    connect(m_follow, &QTimer::timeout, this, &LivePreview::followCaret);
    connect(m_maker, &LivePageMaker::pageReady, this, &LivePreview::onPageReady);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (m_window) {
            m_follow->start();
            m_caretMovedForPage = true;
        }
    });
    // A folder of its own once the text is saved elsewhere: the page
    // changes with it, and what the person allowed for the file before
    // does not follow it there.
    connect(&m_document, &SourceDocument::stateChanged, this, [this] {
        if (m_trustedPath != m_document.path())
            forgetTrust();
        if (m_window && m_window->property("folder").toString() != folder())
            m_maker->makeNow();
    });
    // Another file, or the same name read anew, is another page.
    connect(&m_document, &SourceDocument::textReplaced, this, &LivePreview::forgetTrust);
}

LivePreview::~LivePreview() = default;

void LivePreview::setWindowMaker(WindowMaker maker)
{
    m_makeWindow = std::move(maker);
}

void LivePreview::open()
{
    if (!m_makeWindow)
        return;
    if (!m_window) {
        m_window = m_makeWindow(m_owner);
        m_window->setWindowFlag(Qt::Window);
        connect(m_window, &PreviewWindow::closed, this, &LivePreview::close);
        connect(m_window, &PreviewWindow::textClicked, this, &LivePreview::showInSource);
        connect(m_window, &PreviewWindow::scriptsAllowedChosen, this, [this](bool allowed) {
            m_trust.scripts = allowed;
            m_trustedPath = m_document.path();
        });
        connect(m_window, &PreviewWindow::webShownChosen, this, [this] {
            m_trust.web = true;
            m_trustedPath = m_document.path();
        });
        m_window->setScriptsAllowed(m_trust.scripts);
        m_window->setWebShown(m_trust.web);
        placeWindow();
        // The person goes on writing.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->show();
        m_maker->start();
        m_maker->makeNow();
        return;
    }
    m_window->show();
    m_window->raise();
}

// Its work stops with it; the window goes, and with it the engine's
// process.
void LivePreview::close()
{
    m_maker->stop();
    m_follow->stop();
    m_shown.reset();
    if (!m_window)
        return;
    saveWindowPlace();
    PreviewWindow *window = m_window;
    m_window = nullptr;
    window->disconnect(this);
    window->hide();
    window->deleteLater();
}

// Where it was last time; a new one stands to the right of the owner,
// narrowed to the room there when that leaves it wide enough to read (so it
// covers nothing of the owner on a 1280-pixel screen), else to its left,
// else as far right as it goes.
void LivePreview::placeWindow()
{
    const QByteArray saved = AppSettings().previewGeometry();
    if (!saved.isEmpty() && m_window->restoreGeometry(saved))
        return;
    const QRect owner = m_owner->frameGeometry();
    QScreen *screen = m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    int width = std::min(kWidth, room.width());
    const int height = std::min(std::max(kHeight, owner.height()), room.height());
    int x = owner.right() + 1;
    if (x + width > room.right() + 1) {
        const int beside = room.right() + 1 - x;
        if (beside >= kNarrowest)
            width = beside;
        else
            x = owner.left() - width >= room.left() ? owner.left() - width
                                                    : room.right() + 1 - width;
    }
    const int y = std::clamp(owner.top(), room.top(), room.bottom() + 1 - height);
    m_window->resize(width, height);
    m_window->move(std::max(x, room.left()), y);
}

void LivePreview::saveWindowPlace()
{
    AppSettings().setPreviewGeometry(m_window->saveGeometry());
}

void LivePreview::onPageReady()
{
    std::unique_ptr<LivePage> made = m_maker->takePage();
    if (!m_window || !made)
        return;
    const QString largeNote = m_maker->large()
        ? QStringLiteral("文本超过 %1 MB：停止输入 %2 秒后才更新预览。")
              .arg(LivePageMaker::kLargeText / (1024 * 1024))
              .arg(LivePageMaker::kLargePauseMs / 1000)
        : QString();
    if (made->refusal) {
        // The page before stays, and with it what finds places in it.
        m_window->setNote(largeNote.isEmpty() ? *made->refusal : largeNote + u'\n' + *made->refusal);
        return;
    }
    const QString shownFolder = folder();
    m_window->setProperty("folder", shownFolder);
    m_window->showPage(made->page, made->charset, shownFolder);
    m_window->setNote(largeNote);
    m_shown = std::move(made);
    // The caret moved while this page was being made (a large paste): its
    // place in the new page. Otherwise the page keeps its scroll position.
    if (m_caretMovedForPage) {
        m_caretMovedForPage = false;
        m_follow->start();
    }
    emit pageShown();
}

// The text of the page at or after what the caret's place made.
void LivePreview::followCaret()
{
    if (!m_window || !m_shown)
        return;
    const std::uint64_t page
        = m_shown->map.pageOffset(sourceOffset(m_editor->textCursor().position()));
    // Past the page's last text (the caret on the last line), the last one.
    std::optional<PageTexts::Text> text = m_shown->texts.atOrAfter(page);
    if (!text && !m_shown->texts.texts().empty())
        text = m_shown->texts.texts().back();
    if (text)
        m_window->showText(m_shown->texts.place(*text));
}

// The clicked text, selected in the editor, which takes the focus so that
// the person can go on writing there.
void LivePreview::showInSource(const PageTextPlace &place)
{
    if (!m_shown)
        return;
    const std::optional<PageTexts::Text> text = m_shown->texts.find(place);
    if (!text)
        return;
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(position(m_shown->map.sourceOffset(text->start)));
    cursor.setPosition(position(m_shown->map.sourceOffset(text->end)), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
    m_owner->activateWindow();
    m_editor->setFocus(Qt::OtherFocusReason);
}

// The byte of the shown page's source that the editor's `position` stands
// at, by its line and the bytes of the line before it.
std::uint64_t LivePreview::sourceOffset(int position) const
{
    const QTextBlock block = m_editor->document()->findBlock(position);
    const auto line = static_cast<std::size_t>(block.blockNumber());
    if (!block.isValid() || line >= m_shown->lineStarts.size())
        return static_cast<std::uint64_t>(m_shown->source.size());
    std::vector<qsizetype> unitOfByte;
    const QByteArray bytes = encodeGbkLine(block.text(), unitOfByte);
    const qsizetype column = position - block.position();
    qsizetype byte = 0;
    while (byte < bytes.size() && unitOfByte[static_cast<std::size_t>(byte)] < column)
        ++byte;
    return std::min<std::uint64_t>(m_shown->lineStarts[line] + static_cast<std::uint64_t>(byte),
                                   static_cast<std::uint64_t>(m_shown->source.size()));
}

// The editor's position of the shown page's source byte at `offset`.
int LivePreview::position(std::uint64_t offset) const
{
    const std::vector<std::uint64_t> &starts = m_shown->lineStarts;
    const auto line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
    QTextDocument *document = m_editor->document();
    const QTextBlock block = document->findBlockByNumber(static_cast<int>(line));
    if (!block.isValid())
        return document->characterCount() - 1;
    std::vector<qsizetype> unitOfByte;
    encodeGbkLine(block.text(), unitOfByte);
    const auto byte = static_cast<std::size_t>(offset - starts[static_cast<std::size_t>(line)]);
    const qsizetype unit = byte < unitOfByte.size() ? unitOfByte[byte] : block.length() - 1;
    return block.position() + static_cast<int>(unit);
}

// What the person allowed lasts while the file stays open, in this run
// only: a file saved later under the same name, by anyone, is not the one
// the person trusted.
void LivePreview::forgetTrust()
{
    m_trustedPath = m_document.path();
    if (!m_trust.scripts && !m_trust.web)
        return;
    m_trust = {};
    if (m_window) {
        m_window->setScriptsAllowed(false);
        m_window->setWebShown(false);
    }
}

// Relative addresses lead where the source file stands; a new text's lead
// nowhere, for a page pasted in from elsewhere would show the documents
// folder's files.
QString LivePreview::folder() const
{
    const QString path = m_document.path();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace tesselvo
