#pragma once

#include <QMenu>

class QPlainTextEdit;

namespace tesselvo {

class WindowSizing;

// 查看: how the code editor shows long lines (自动换行) and whether the window
// can be resized (可调整窗口大小); both kept between runs, both off until
// turned on.
class ViewMenu : public QMenu
{
    Q_OBJECT

public:
    ViewMenu(QPlainTextEdit *editor, WindowSizing &sizing, QWidget *parent);

    QAction *wrapAction() const { return m_wrap; }
    QAction *resizableAction() const { return m_resizable; }

private:
    void wrap(bool on);

    QPlainTextEdit *m_editor;
    QAction *m_wrap = nullptr;
    QAction *m_resizable = nullptr;
};

} // namespace tesselvo
