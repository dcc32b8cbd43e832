/*
 * Extends QPlainTextEdit to read the highlighter's marks back from each line's layout formats:
 * tooltips come from their tooltip property, and the context menu's replacement words come from
 * kMeantWords. Pasted text with over-long lines is broken before it goes in and reported through
 * linesBroken. A drop takes one of three routes: a command-tree word is inserted at the drop point
 * with the caret placed inside it, a local .rrr file is passed on through sourceFileDropped, and
 * anything else goes to the base class.
 */
#include "editor/sourceeditor.h"

#include "document/longlines.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace tesselvo {

QString droppedSourceFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    // Only local files count; the first URL ending in .rrr, in any letter case, is taken and the
    // rest are ignored.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(u".rrr", Qt::CaseInsensitive))
            return url.toLocalFile();
    }
    return QString();
}

SourceEditor::SourceEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    // A mark's tooltip speaks of the text under it: once that changes, it
    // may be wrong.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Only a tooltip this editor put up is hidden; one shown by another widget stays.
        if (m_markTipShown && QToolTip::isVisible())
            QToolTip::hideText();
        m_markTipShown = false;
    });
}

QString SourceEditor::toolTipAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !block.layout())
        return QString();
    const int offset = position - block.position();
    // These are the ranges the highlighter set on the layout; the first one with a tooltip that
    // covers the offset wins, with its end excluded.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (offset >= range.start && offset < range.start + range.length
            && range.format.hasProperty(QTextFormat::TextToolTip))
            return range.format.toolTip();
    }
    return QString();
}

MeantWords SourceEditor::meantAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !block.layout())
        return {};
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        // Unlike toolTipAt, the end is included, so a click just after the word's last character
        // still finds it.
        if (offset >= range.start && offset <= range.start + range.length
            && range.format.hasProperty(kMeantWords))
            return {block.position() + range.start, range.length,
                    range.format.stringProperty(kMeantWords).split(u'\n', Qt::SkipEmptyParts)};
    }
    return {};
}

// A mark that knows the word likely meant offers it first, one click away.
QMenu *SourceEditor::contextMenuAt(const QPoint &pos)
{
    QMenu *menu = createStandardContextMenu(pos);
    const MeantWords meant = meantAt(cursorForPosition(pos).position());
    // New actions go before the first standard one, in the words' order; with an empty menu first
    // is null and they are appended.
    QAction *first = menu->actions().value(0);
    for (const QString &word : meant.words) {
        auto *replace = new QAction(QStringLiteral("换成“%1”").arg(word), menu);
        // meant is captured by value, so the range replaced is the one found when the menu was
        // built.
        connect(replace, &QAction::triggered, this, [this, meant, word] {
            QTextCursor cursor(document());
            cursor.setPosition(meant.position);
            cursor.setPosition(meant.position + meant.length, QTextCursor::KeepAnchor);
            cursor.insertText(word);
            setTextCursor(cursor);
        });
        menu->insertAction(first, replace);
    }
    if (!meant.words.isEmpty())
        menu->insertSeparator(first);
    return menu;
}

// Such a line would hold the window at every key from now on, as an opened
// one would.
void SourceEditor::insertFromMimeData(const QMimeData *source)
{
    // Read-only editors, data without text, and text without a long line take the usual path.
    if (isReadOnly() || !source || !source->hasText() || !hasLongLine(source->text())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    LineBreaks breaks;
    const int start = cursor.selectionStart();
    // The line number of the insertion start is given from 1, along with whether that point lies
    // inside a command.
    const QString text = breakLongLines(source->text(), insideCommand(*document(), start),
                                        document()->findBlock(start).blockNumber() + 1, breaks);
    // insertText replaces any selection with the broken text.
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
    emit linesBroken(breaks.summary(), breaks.message(QStringLiteral("粘贴的文字里")));
}

void SourceEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // exec blocks until the menu closes, and unique_ptr then deletes it, since contextMenuAt
    // leaves ownership to the caller.
    const std::unique_ptr<QMenu> menu(contextMenuAt(event->pos()));
    menu->exec(event->globalPos());
}

bool SourceEditor::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QPlainTextEdit::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    // The caret place nearest the mouse lies before or after the character
    // under it.
    const int position = cursorForPosition(help->pos()).position();
    QString tip = toolTipAt(position);
    if (tip.isEmpty() && position > 0)
        tip = toolTipAt(position - 1);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    m_markTipShown = !tip.isEmpty();
    // Returning true keeps the base class from handling the tooltip event itself.
    return true;
}

void SourceEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting a source-file drag here lets dropEvent receive it; other drags behave as usual.
    if (droppedSourceFile(event->mimeData()).isEmpty())
        QPlainTextEdit::dragEnterEvent(event);
    else
        event->acceptProposedAction();
}

void SourceEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedSourceFile(event->mimeData()).isEmpty())
        QPlainTextEdit::dragMoveEvent(event);
    else
        event->acceptProposedAction();
}

void SourceEditor::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // The tree word is tested before files, so its data never takes the file route.
    if (data && data->hasFormat(QString::fromLatin1(kWordMimeType))) {
        // A tree word goes where it is dropped, the caret where the user
        // writes next.
        QTextCursor cursor = cursorForPosition(event->position().toPoint());
        cursor.insertText(data->text());
        // The offset is clamped to the inserted length: with "<b></b>" and an offset of 4 the
        // caret lands after "<b>", and data that reads as no number gives 0, leaving the caret at
        // the end.
        cursor.setPosition(cursor.position()
                           - std::clamp(data->data(QString::fromLatin1(kWordMimeType)).toInt(), 0,
                                        static_cast<int>(data->text().size())));
        setTextCursor(cursor);
        setFocus(Qt::MouseFocusReason);
        event->acceptProposedAction();
        return;
    }
    const QString path = droppedSourceFile(data);
    if (path.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit sourceFileDropped(path);
}

} // namespace tesselvo
