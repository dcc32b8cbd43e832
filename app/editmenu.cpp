/*
 * Builds the 编辑 menu, whose items all act on one QPlainTextEdit. Each item is made by item(),
 * which sets its shortcuts and connects its trigger to a functor. Undo, redo, cut and copy start
 * disabled and then follow the editor's availability signals. The four find items share one
 * FindReplaceDialog, which findReplace() makes on first use and then keeps.
 */
#include "app/editmenu.h"

#include "editor/findreplace.h"

#include <QAction>
#include <QKeySequence>
#include <QPlainTextEdit>

namespace tesselvo {

EditMenu::EditMenu(QPlainTextEdit *editor, QWidget *parent)
    : QMenu(QStringLiteral("编辑"), parent), m_editor(editor), m_owner(parent)
{
    QAction *undo = item(QStringLiteral("撤销"), QKeySequence::keyBindings(QKeySequence::Undo),
                         [this] { m_editor->undo(); });
    // Ctrl+Y as well, as on the desktop most people learned on; nothing else
    // in the window answers to it.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // Added only when the platform's redo bindings lack it, so the list holds Ctrl+Y once.
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QAction *redo = item(QStringLiteral("重做"), redoKeys, [this] { m_editor->redo(); });
    // The editor signals availability only when it changes, so a fresh editor with no history
    // would otherwise leave these enabled.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(m_editor, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(m_editor, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    addSeparator();
    QAction *cut = item(QStringLiteral("剪切"), QKeySequence::keyBindings(QKeySequence::Cut),
                        [this] { m_editor->cut(); });
    QAction *copy = item(QStringLiteral("复制"), QKeySequence::keyBindings(QKeySequence::Copy),
                         [this] { m_editor->copy(); });
    cut->setEnabled(false);
    copy->setEnabled(false);
    // copyAvailable reports whether text is selected, so cut and copy turn on and off together.
    connect(m_editor, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(m_editor, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    item(QStringLiteral("粘贴"), QKeySequence::keyBindings(QKeySequence::Paste),
         [this] { m_editor->paste(); });
    item(QStringLiteral("全选"), QKeySequence::keyBindings(QKeySequence::SelectAll),
         [this] { m_editor->selectAll(); });
    addSeparator();
    item(QStringLiteral("查找…"), {QKeySequence(Qt::CTRL | Qt::Key_F)},
         [this] { findReplace()->showFind(); });
    item(QStringLiteral("替换…"), {QKeySequence(Qt::CTRL | Qt::Key_H)},
         [this] { findReplace()->showReplace(); });
    item(QStringLiteral("查找下一个"), {QKeySequence(Qt::Key_F3)},
         [this] { findReplace()->findNext(); });
    item(QStringLiteral("查找上一个"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         [this] { findReplace()->findPrevious(); });
}

QAction *EditMenu::item(const QString &text, const QList<QKeySequence> &keys,
                        const std::function<void()> &does)
{
    QAction *action = addAction(text);
    action->setShortcuts(keys);
    // The menu is the connection's context, so the functor is no longer called once the menu is
    // destroyed.
    connect(action, &QAction::triggered, this, does);
    return action;
}

FindReplaceDialog *EditMenu::findReplace()
{
    // Parented to m_owner rather than the menu, and the pointer is kept, so every later call
    // returns this same dialog.
    if (!m_findReplace)
        m_findReplace = new FindReplaceDialog(m_editor, m_owner);
    return m_findReplace;
}

void EditMenu::closeFindReplace()
{
    // Does nothing when the dialog was never made.
    if (m_findReplace)
        m_findReplace->close();
}

} // namespace tesselvo
