/*
 * Drives a popup word list for a source editor. The editor's keys pass through eventFilter first,
 * then its textChanged and cursorPositionChanged signals reach onTextChanged and onCaretMoved, and
 * both of those call refresh. refresh reads the text before the caret and gets offers from
 * completionContext and completionOffers, or from commandOffers after Ctrl+Space. It then fills
 * m_list and places it under the caret. take turns the chosen offer into an edit through
 * replaceTyped, which overwrites from m_typedFrom to the caret, or runs a colour or file dialog
 * through the platform. The flags m_typing, m_inserting, m_composing and m_forced carry state
 * between these steps, so the filter must see a key before the text change that key causes.
 */
#include "editor/completion.h"

#include "editor/handbook.h"
#include "editor/sourceeditor.h"
#include "shell/platform.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeWidget>

namespace tesselvo {

namespace {

// How far back the caret's command is looked for: a command is never
// near this long, and a long text costs nothing per key.
constexpr int kLookBack = 4096;
// Rows visible at once. It is also the Page Up and Page Down step and caps the list's height in
// refresh.
constexpr int kRowsShown = 10;
// 1 << 20 is also how far openCommands walks back. The extra kLookBack covers the command being
// typed, so the text handed to it is not shorter than that walk.
constexpr int kLookBackOpen = (1 << 20) + kLookBack;

QString explanation(int treeIndex)
{
    // Offers with a negative tree index get an empty second column.
    if (treeIndex < 0)
        return QString();
    return handbookEntry(static_cast<std::size_t>(treeIndex)).meaning.toString();
}

// A file's place as a page names it: relative to the source's folder, with
// "/" between folders, in quotes when it holds what ends a value.
QString placeOf(const QString &path, const QString &folder)
{
    // Example: folder "/site" and path "/site/img/my cat.png" give img/my cat.png, which the space
    // puts in quotes. With no folder, the whole path is written with "/" separators.
    QString place = folder.isEmpty() ? QDir::fromNativeSeparators(path)
                                     : QDir(folder).relativeFilePath(path);
    if (place.contains(u' ') || place.contains(u'>') || place.contains(u'\''))
        place = u'"' + place + u'"';
    return place;
}

} // namespace

// m_list is made with no parent so it can be a window of its own, which is why the destructor
// deletes it.
Completion::Completion(SourceEditor *editor)
    : QObject(editor), m_editor(editor), m_list(new QTreeWidget)
{
    // A tooltip-like window: it never takes the focus from the editor, so
    // typing and the input method stay there.
    m_list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setAccessibleName(QStringLiteral("可写的词"));
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QPalette palette = m_list->palette();
    // The list never becomes active because it never takes the focus. Without copying the active
    // colours, the selected row would be drawn in the inactive highlight.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(palette);
    // A click goes through the same take() that Enter uses, and take() reads the list's current
    // item.
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { take(); });

    // The filter sees each key before the editor does. That lets the list claim arrows and Enter,
    // and it sets m_typing before the textChanged that the key causes.
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &Completion::onTextChanged);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &Completion::onCaretMoved);
}

Completion::~Completion()
{
    delete m_list;
}

void Completion::open()
{
    if (isOpen())
        return; // Ctrl+Space again keeps what is shown
    refresh(true, true);
}

bool Completion::isOpen() const
{
    return m_list->isVisible();
}

QStringList Completion::shownWords() const
{
    QStringList words;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        words << m_list->topLevelItem(i)->text(0);
    return words;
}

void Completion::close()
{
    m_list->hide();
    // Clearing m_forced means a later refresh outside any command closes the list, rather than
    // filtering from an old Ctrl+Space position.
    m_forced = false;
}

void Completion::take()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // Rows are built one per offer, in order, so row i is m_offers[i].
    if (row < 0 || row >= m_offers.size())
        return;
    // A copy, because take(offer) may call refresh, and refresh replaces m_offers.
    const CompletionOffer offer = m_offers[row];
    close();
    take(offer);
}

bool Completion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor)
        return false;
    switch (event->type()) {
    case QEvent::InputMethod:
        // A non-empty preedit means a composition is open; an empty one ends it. While it is open,
        // the list keys below are skipped.
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        break;
    case QEvent::FocusOut:
        close();
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Space is always consumed; when the list is already open, open() does nothing.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
            open();
            return true;
        }
        if (isOpen() && !m_composing) {
            const int rows = m_list->topLevelItemCount();
            const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
            const auto select = [&](int to) {
                // Example: with 4 rows and row 2, Page Down asks for 12 and gets row 3. With no
                // current row (-1), Up asks for -2 and gets row 0.
                m_list->setCurrentItem(m_list->topLevelItem(std::clamp(to, 0, rows - 1)));
            };
            switch (key->key()) {
            case Qt::Key_Up:
                select(row - 1);
                return true;
            case Qt::Key_Down:
                select(row + 1);
                return true;
            case Qt::Key_PageUp:
                select(row - kRowsShown);
                return true;
            case Qt::Key_PageDown:
                select(row + kRowsShown);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
                take();
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            default:
                break;
            }
        }
        // Keys handled above return before this line, so only keys left to the editor set
        // m_typing. onTextChanged reads it for the change this key makes.
        m_typing = !key->text().isEmpty();
        break;
    }
    default:
        break;
    }
    return false;
}

void Completion::onTextChanged()
{
    // Read and cleared first, so a change that no key caused, such as a paste or an undo, never
    // sees a stale flag.
    const bool typing = m_typing;
    m_typing = false;
    // The list's own replaceTyped edit must not reopen or refilter the list over the text it has
    // just written.
    if (m_inserting)
        return;
    if (typing) {
        // The character just typed, read alone: a line may be megabytes.
        const int caret = m_editor->textCursor().position();
        const QChar typed = caret > 0 ? m_editor->document()->characterAt(caret - 1) : QChar();
        // "<" starts a command, "/" a closing one, "=" a value and a space a method. refresh(true)
        // may open a closed list, but whether anything shows depends on completionContext.
        if (typed == u'<' || typed == u'/' || typed == u'=' || typed == u' ') {
            refresh(true);
            return;
        }
    }
    // Any other change only keeps an open list up to date; a closed list stays closed.
    if (isOpen())
        refresh(false);
}

void Completion::onCaretMoved()
{
    // Moving the caret by keys or clicks refilters or closes an open list. The caret moves made by
    // replaceTyped are ignored.
    if (isOpen() && !m_inserting)
        refresh(false);
}

// The text before the caret, as far back as a command reaches.
QString Completion::contextText() const
{
    const int caret = m_editor->textCursor().position();
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(std::max(0, caret - kLookBack));
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // selectedText marks block breaks with U+2029. Turning them into "\n" lets completionContext
    // treat line breaks as spaces.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool Completion::refresh(bool opening, bool forced)
{
    // A closed list that is not being opened has nothing to keep up to date.
    if (!opening && !isOpen())
        return false;
    // No list is opened during a composition, but one that is already open is still refreshed.
    if (m_composing && !isOpen())
        return false;
    const int caret = m_editor->textCursor().position();
    const QString before = contextText();
    // start is the document position of the first character of before; it turns context offsets
    // into document positions. Example: caret 5000 and a 4096-character before give start 904, so
    // a typedFrom of 10 becomes 914.
    const int start = caret - static_cast<int>(before.size());
    const CompletionContext context = completionContext(before);
    if (context.kind == CompletionContext::Kind::None) {
        // Ctrl+Space in visible text: the commands, brackets and all, for
        // what is typed since.
        if (forced) {
            m_forced = true;
            m_typedFrom = caret;
        }
        // In forced mode, the offers are filtered by what has been typed since Ctrl+Space. Moving
        // the caret back before that point closes the list.
        if (!m_forced || caret < m_typedFrom) {
            close();
            return false;
        }
        // What is typed since, read alone: the text may be megabytes.
        QTextCursor typed(m_editor->document());
        typed.setPosition(static_cast<int>(m_typedFrom));
        typed.setPosition(caret, QTextCursor::KeepAnchor);
        // The bracket is included because no "<" has been typed here.
        m_offers = commandOffers(typed.selectedText(), true);
    } else {
        // A real command context ends forced mode.
        m_forced = false;
        m_typedFrom = start + context.typedFrom;
        if (context.kind == CompletionContext::Kind::Closing) {
            // The open commands are read from further back (as far as
            // openCommands looks).
            const int from = std::max(0, caret - kLookBackOpen);
            QTextCursor cursor(m_editor->document());
            cursor.setPosition(from);
            cursor.setPosition(caret, QTextCursor::KeepAnchor);
            QString further = cursor.selectedText();
            further.replace(QChar::ParagraphSeparator, u'\n');
            CompletionContext furtherContext = context;
            // typedFrom is rebased onto further. Example: caret 2,000,000 gives from 947,328, so
            // an m_typedFrom of 1,999,990 becomes 1,052,662.
            furtherContext.typedFrom = m_typedFrom - from;
            m_offers = completionOffers(furtherContext, further);
        } else {
            m_offers = completionOffers(context, before);
        }
    }
    if (m_offers.isEmpty()) {
        close();
        return false;
    }
    m_list->clear();
    for (const CompletionOffer &offer : m_offers) {
        // The word goes in the first column and its handbook meaning in the second, drawn in the
        // placeholder colour.
        auto *item = new QTreeWidgetItem(m_list, {offer.word, explanation(offer.treeIndex)});
        item->setForeground(1, m_list->palette().color(QPalette::PlaceholderText));
        item->setToolTip(1, item->text(1));
    }
    // The first row is selected so Enter takes it right away.
    m_list->setCurrentItem(m_list->topLevelItem(0));
    // Below the caret, inside the screen.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height());
    const int rows = std::min(static_cast<int>(m_offers.size()), kRowsShown);
    int words = 0, explained = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        words = std::max(words, m_list->fontMetrics().horizontalAdvance(item->text(0)));
        explained = std::max(explained, m_list->fontMetrics().horizontalAdvance(item->text(1)));
    }
    // Width is the widest word plus the widest meaning, 40 pixels of padding and a scroll bar,
    // capped at 560.
    const int width = std::min(words + explained + 40 + m_list->verticalScrollBar()->sizeHint().width(),
                               560);
    const QSize size(width, rowHeight * rows + 2 * m_list->frameWidth() + 2);
    const QRect caretRect = m_editor->cursorRect();
    QPoint at = m_editor->viewport()->mapToGlobal(caretRect.bottomLeft());
    if (const QScreen *screen = m_editor->screen()) {
        const QRect room = screen->availableGeometry();
        // If the list would run past the bottom of the screen's free area, it goes above the caret
        // line instead.
        if (at.y() + size.height() > room.bottom())
            at.setY(m_editor->viewport()->mapToGlobal(caretRect.topLeft()).y() - size.height());
        // The std::max keeps the upper bound no smaller than the lower one when the list is wider
        // than the screen.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    }
    m_list->setGeometry(QRect(at, size));
    m_list->show();
    // Rows are as high as the style makes them, known once shown.
    const int shownRow = m_list->visualItemRect(m_list->topLevelItem(0)).height();
    // The list is only ever made taller here, never shorter.
    if (shownRow > rowHeight)
        m_list->resize(size.width(), shownRow * rows + 2 * m_list->frameWidth() + 2);
    return true;
}

void Completion::replaceTyped(const QString &text, int caretBack)
{
    // The flag covers the whole edit, so the text and caret signals it emits are ignored.
    m_inserting = true;
    QTextCursor cursor = m_editor->textCursor();
    const int caret = cursor.position();
    // If the caret has moved before m_typedFrom, nothing is replaced and the text goes in at the
    // caret.
    cursor.setPosition(static_cast<int>(std::min<qsizetype>(m_typedFrom, caret)));
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // Example: inserting "<W></W>" with caretBack 4 leaves the caret between the pair.
    cursor.setPosition(cursor.position() - caretBack);
    m_editor->setTextCursor(cursor);
    m_inserting = false;
    m_editor->ensureCursorVisible();
}

void Completion::take(const CompletionOffer &offer)
{
    switch (offer.action) {
    case CompletionOffer::Action::Insert:
        replaceTyped(offer.insert, offer.caretBack);
        // A method's "=" asks for its value next.
        if (offer.insert.endsWith(u'='))
            refresh(true);
        return;
    case CompletionOffer::Action::PickColour: {
        // Without a platform no dialog is run, and taking the offer has only closed the list.
        if (!m_platform)
            return;
        QColorDialog dialog(m_editor->window());
        dialog.setWindowTitle(QStringLiteral("选择颜色"));
        if (m_platform->runDialog(dialog) != QDialog::Accepted)
            return;
        // Written as uppercase "#RRGGBB"; HexRgb drops the alpha.
        replaceTyped(dialog.currentColor().name(QColor::HexRgb).toUpper(), 0);
        return;
    }
    case CompletionOffer::Action::PickFile: {
        if (!m_platform)
            return;
        // With no folder callback, the folder is empty and the full path is written.
        const QString folder = m_folder ? m_folder() : QString();
        QFileDialog dialog(m_editor->window(), QStringLiteral("选择文件"), folder);
        dialog.setObjectName(QStringLiteral("placeDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const std::optional<QString> path = m_platform->runFileDialog(dialog);
        // Cancelling the dialog, or getting an empty path, leaves the text unchanged.
        if (!path || path->isEmpty())
            return;
        replaceTyped(placeOf(*path, folder), 0);
        if (folder.isEmpty()) {
            emit said(QStringLiteral("这段文字还没有保存成文件，所以写入了完整路径；"
                                     "保存后再选，写入的是相对于源文件的路径。"));
        }
        return;
    }
    }
}

} // namespace tesselvo
