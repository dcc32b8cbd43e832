/*
 * Keeps a top-level window at a fixed outer size through a named event filter that recomputes the
 * fixed inner size from the current frame margins. keepOuterSize first removes any earlier keeper,
 * so at most one runs per window, and releaseOuterSize deletes it and lifts the size limits.
 */
#include "shell/outersize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tesselvo {

namespace {

class OuterSizeKeeper : public QObject
{
public:
    OuterSizeKeeper(QWidget *window, QSize outer)
        : QObject(window), m_window(window), m_outer(outer)
    {
        setObjectName(QStringLiteral("outerSizeKeeper"));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                fit();
                break;
            default:
                break;
            }
        }
        return false;
    }

    void fit()
    {
        const QWindow *handle = m_window->windowHandle();
        // Without a native window there are no margins yet, so the whole outer size becomes the
        // inner size.
        const QMargins frame = handle ? handle->frameMargins() : QMargins();
        const QSize inner(m_outer.width() - frame.left() - frame.right(),
                          m_outer.height() - frame.top() - frame.bottom());
        // The check keeps a Resize caused by setFixedSize from setting the same size again when it
        // comes back through this filter.
        if (m_window->minimumSize() != inner || m_window->maximumSize() != inner)
            m_window->setFixedSize(inner);
    }

private:
    QWidget *m_window;
    QSize m_outer;
};

} // namespace

void keepOuterSize(QWidget *window, QSize outer)
{
    releaseOuterSize(window);
    auto *keeper = new OuterSizeKeeper(window, outer);
    window->installEventFilter(keeper);
    keeper->fit();
}

void releaseOuterSize(QWidget *window)
{
    delete window->findChild<OuterSizeKeeper *>(QStringLiteral("outerSizeKeeper"),
                                                Qt::FindDirectChildrenOnly);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace tesselvo
