/*
 * Gives a blocking window title-bar buttons without a minimise button, and installs an event
 * filter that restores, raises and activates the window whenever it ends up minimised all the
 * same.
 */
#include "shell/blockingwindow.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tesselvo {

namespace {

class UndoMinimising : public QObject
{
public:
    explicit UndoMinimising(QWidget *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The restore is deferred with a zero-length timer so the state is changed after the
        // window has handled this state change, not from inside it; the filter returns false, so
        // the window still sees the event.
        if (watched == m_window && event->type() == QEvent::WindowStateChange
            && m_window->isMinimized())
            QTimer::singleShot(0, m_window, [window = m_window] {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->raise();
                window->activateWindow();
            });
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void keepBlockingWindowInView(QWidget *window, bool resizable)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    window->setWindowFlags(flags);
    window->installEventFilter(new UndoMinimising(window));
}

} // namespace tesselvo
