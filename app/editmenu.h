#pragma once

#include <QMenu>

#include <functional>

class QPlainTextEdit;

namespace tesselvo {

class FindReplaceDialog;

// 编辑: the editing every text editor offers (undo, redo with Ctrl+Y too,
// cut, copy, paste, select all) and 查找 / 替换. Each item works on the code
// editor, wherever the focus stands.
class EditMenu : public QMenu
{
    Q_OBJECT

public:
    EditMenu(QPlainTextEdit *editor, QWidget *parent);

    // 查找 and 替换's window, made when first asked for.
    FindReplaceDialog *findReplace();
    // Closes the find window, when there is one.
    void closeFindReplace();

private:
    QAction *item(const QString &text, const QList<QKeySequence> &keys,
                  const std::function<void()> &does);

    QPlainTextEdit *m_editor;
    QWidget *m_owner; // of the find window
    FindReplaceDialog *m_findReplace = nullptr;
};

} // namespace tesselvo
