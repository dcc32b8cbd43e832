#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace tesselvo {

// 查看 → 可调整窗口大小, kept between runs: the window keeps the fixed outer
// size it is laid out for, or it can be resized and maximised and opens
// again at the place and size it had when it was last closed.
class WindowSizing : public QObject
{
public:
    // As the user left it at the last run.
    WindowSizing(QWidget *window, QSize outer);

    bool resizable() const { return m_resizable; }
    // At start, before the window is shown: where and as large as the user
    // left it, when it may be resized.
    void restoreGeometry();
    void setResizable(bool on);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSize m_outer;
    bool m_resizable = false;
};

} // namespace tesselvo
