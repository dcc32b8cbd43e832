/*
 * Switches a window between its fixed outer size and free resizing, and keeps the choice and the
 * last geometry in AppSettings. The constructor installs this object as the window's event filter,
 * pins the outer size, and then applies the stored choice. restoreGeometry is meant to be called
 * after that, and on Close the filter saves the geometry while the window is resizable.
 */
#include "shell/windowsizing.h"

#include "shell/appsettings.h"
#include "shell/outersize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tesselvo {

WindowSizing::WindowSizing(QWidget *window, QSize outer)
    : QObject(window), m_window(window), m_outer(outer)
{
    window->installEventFilter(this);
    keepOuterSize(window, outer);
    if (AppSettings().resizableWindow())
        setResizable(true);
}

void WindowSizing::restoreGeometry()
{
    if (!m_resizable)
        return;
    const QByteArray geometry = AppSettings().windowGeometry();
    if (!geometry.isEmpty())
        m_window->restoreGeometry(geometry);
}

// Below the size it is laid out for, the controls would lie over each other.
void WindowSizing::setResizable(bool on)
{
    // The choice is stored even when it is unchanged, so the constructor's own call rewrites the
    // same value.
    AppSettings().setResizableWindow(on);
    if (on == m_resizable)
        return;
    m_resizable = on;
    if (on) {
        const QSize inner = m_window->size();
        releaseOuterSize(m_window);
        // The current size, capped at the outer size, becomes the minimum. For example, a 640×480
        // inside with an 800×600 outer size gives a 640×480 minimum.
        m_window->setMinimumSize(inner.boundedTo(m_outer));
        return;
    }
    // A maximised or full-screen state is cleared before the fixed size is pinned again.
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        m_window->setWindowState(m_window->windowState()
                                 & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    keepOuterSize(m_window, m_outer);
}

bool WindowSizing::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed, so the window still closes.
    if (watched == m_window && event->type() == QEvent::Close && m_resizable)
        AppSettings().setWindowGeometry(m_window->saveGeometry());
    return false;
}

} // namespace tesselvo
