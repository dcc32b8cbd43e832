/*
 * Builds the highlighter, structure marker, completion and problem list over the editor's one
 * document, then wires the three panes together. A word activated in the tree is appended to the
 * end of the text. Each text change refills the suggestion list, and taking a suggestion replaces
 * the text's last character. The structure marker's findings go to the highlighter's marks, and
 * are spoken only when the user asked for the check.
 */
#include "editor/sourcepane.h"

#include "editor/commandtree.h"
#include "editor/completion.h"
#include "editor/problemlist.h"
#include "editor/sourceeditor.h"
#include "editor/sourcehighlighter.h"
#include "editor/structuremarker.h"
#include "editor/suggestions.h"
#include "shell/announce.h"

#include <QListWidget>
#include <QShortcut>
#include <QTextCursor>
#include <QToolTip>

#include <algorithm>

namespace tesselvo {

// The problem list is handed *m_highlighter, which is built first only because the header declares
// m_highlighter before m_problems; reordering those members would pass it an unset pointer.
SourcePane::SourcePane(CommandTree *tree, SourceEditor *editor, QListWidget *suggestions,
                       const PageSettings &settings, QObject *parent)
    : QObject(parent), m_tree(tree), m_editor(editor), m_suggestions(suggestions),
      m_highlighter(new SourceHighlighter(editor->document())),
      m_structure(new StructureMarker(editor->document())), m_completion(new Completion(editor)),
      m_problems(new ProblemList(editor, *m_highlighter, this))
{
    // Screen readers otherwise say only "tree", "text" and "list": each pane
    // says what it is and how it is used.
    m_tree->setAccessibleName(QStringLiteral("命令树"));
    m_tree->setAccessibleDescription(
        QStringLiteral("双击或按回车把命令加到代码末尾；拖到代码里，在放下的地方写入"));
    m_editor->setAccessibleName(QStringLiteral("代码编辑框"));
    m_editor->setAccessibleDescription(QStringLiteral("网页的源代码，用中文命令写成"));
    m_suggestions->setAccessibleName(QStringLiteral("选择框"));
    m_suggestions->setAccessibleDescription(
        QStringLiteral("以代码最后一个字开头的命令；双击一项，用它换掉这个字"));

    m_highlighter->setView(m_editor);
    // The highlighter gets the palette's Text and Base colours, so a kind whose colour does not
    // read well on the background falls back to the text colour.
    m_highlighter->setTextColours(m_editor->palette().color(QPalette::Text),
                                  m_editor->palette().color(QPalette::Base));
    m_highlighter->follow(settings);
    m_structure->follow(settings);

    connect(m_tree, &QTreeWidget::itemActivated, this, &SourcePane::onCommandItemChosen);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &SourcePane::onTextChanged);
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, &SourcePane::onSuggestionChosen);
    // Return and keypad Enter both take the current suggestion; as widget shortcuts they fire only
    // while the list has focus.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), m_suggestions, nullptr, nullptr,
                              Qt::WidgetShortcut),
                &QShortcut::activated, this, &SourcePane::onSuggestionChosen);

    connect(m_structure, &StructureMarker::marksReady, this,
            [this](const QList<StructureMark> &marks, bool requested) {
                m_highlighter->setStructureMarks(marks);
                // Back in automatic checking, the notice that a long text is checked only on
                // request may be told again the next time the marker waits.
                if (m_structure->automatic())
                    m_toldStructureOnRequest = false;
                const auto stopped = std::find_if(marks.begin(), marks.end(), [](const auto &m) {
                    return m.kind == StructureKind::Stopped;
                });
                // A Stopped mark means the check did not finish, so its message is told instead of
                // a count that would be incomplete.
                if (requested && stopped != marks.end()) {
                    tell(stopped->message);
                } else if (requested) {
                    tell(marks.isEmpty()
                             ? QStringLiteral("网页结构没有发现问题。")
                             : QStringLiteral("网页结构有 %1 处问题，已在代码里用紫色底纹和下划线标出；"
                                                  "按 F8 逐个查看。")
                                   .arg(marks.size()));
                }
            });
    connect(m_structure, &StructureMarker::waitingForRequest, this, [this] {
        // Told once until automatic checking resumes, not at every pause in typing.
        if (m_toldStructureOnRequest)
            return;
        m_toldStructureOnRequest = true;
        tell(QStringLiteral("代码很长，网页结构只在按 F7（文件→检查网页结构）时检查。"));
    });
}

void SourcePane::setFont(const QFont &font, const QColor &colour)
{
    m_editor->setFont(font);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, colour);
    m_editor->setPalette(palette);
    // The highlighter's colours are recomputed from the new text colour, since which kinds keep
    // their own colour depends on it.
    m_highlighter->setTextColours(palette.color(QPalette::Text), palette.color(QPalette::Base));
}

// Checked after each pause in typing anyway; a long text only this way.
void SourcePane::checkStructure()
{
    m_structure->checkNow();
}

void SourcePane::tell(const QString &message)
{
    // The tooltip stands at the editor's top-left corner for 5000 ms.
    QToolTip::showText(m_editor->mapToGlobal(QPoint(0, 0)), message, m_editor, QRect(), 5000);
    announce(*m_editor->window(), message);
}

void SourcePane::onCommandItemChosen()
{
    if (const QTreeWidgetItem *item = m_tree->currentItem()) {
        appendToSource(item->text(0));
        announce(*m_editor->window(), QStringLiteral("已插入“%1”").arg(item->text(0)));
    }
}

void SourcePane::onTextChanged()
{
    m_suggestions->clear();
    // This also runs for the insertion in onSuggestionChosen, which refills the list from the
    // chosen word's last character.
    m_suggestions->addItems(suggestionsFor(*m_tree, lastCharacter(*m_editor->document())));
}

// The chosen word takes the place of the character it was offered for.
void SourcePane::onSuggestionChosen()
{
    const QListWidgetItem *item = m_suggestions->currentItem();
    if (!item)
        return;
    const QString word = item->text();
    QTextDocument *document = m_editor->document();
    // characterCount() counts the closing paragraph separator, so the text "ab" gives 3 and end is
    // 2.
    const int end = document->characterCount() - 1;
    QTextCursor cursor(document);
    // With "ab" and a one-character last character, the selection is 1..2 and "b" is replaced; if
    // lastCharacter is empty, the word is simply inserted at the end.
    cursor.setPosition(end - lastCharacter(*document).size());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(word);
    // Clears what the insertion's own textChanged just put in the list.
    m_suggestions->clear();
    // Typing goes on after the word, in the editor.
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
    m_editor->setFocus(Qt::OtherFocusReason);
    announce(*m_editor->window(), QStringLiteral("已换成“%1”").arg(word));
}

// Appends at the very end of the text, wherever the caret stands, with
// nothing added around the text; the user goes on typing after the word,
// which is scrolled into view.
void SourcePane::appendToSource(const QString &text)
{
    QTextCursor cursor(m_editor->document());
    // A cursor of its own, so the user's selection is left untouched until the caret is moved
    // after the inserted text.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
    m_editor->setFocus(Qt::OtherFocusReason);
}

} // namespace tesselvo
