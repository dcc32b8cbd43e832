/*
 * Places each registered rect at its laid-out position, moved and grown by shares of how far the
 * window's frame exceeds the laid-out outer size. Every add places all entries at once, and each
 * resize of the client repeats it.
 */
#include "shell/growingplaces.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace tesselvo {

GrowingPlaces::GrowingPlaces(QWidget *window, QWidget *client, QSize outer)
    : QObject(client), m_window(window), m_client(client), m_outer(outer)
{
    client->installEventFilter(this);
}

void GrowingPlaces::add(QWidget *control, Share share)
{
    add(control->geometry(), share, [control](QRect rect) { control->setGeometry(rect); });
}

void GrowingPlaces::add(QRect laidOut, Share share, std::function<void(QRect)> place)
{
    m_entries.push_back({laidOut, share, std::move(place)});
    // Placing everything here puts a newly added entry in place at once, even if the window has
    // already grown.
    placeAll();
}

bool GrowingPlaces::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        placeAll();
    return false;
}

void GrowingPlaces::placeAll()
{
    // The frame is known once the window is on screen; until then the
    // window's own size stands for its outer size.
    const QSize outer = m_window->frameGeometry().size();
    // Extra space is clamped at zero, so a window at or below the laid-out size leaves every rect
    // as laid out. Example: 900 wide against 800 with moveX 0.5 moves a control 50 pixels right.
    const int wider = qMax(0, outer.width() - m_outer.width());
    const int taller = qMax(0, outer.height() - m_outer.height());
    const auto part = [](int extra, double share) { return int(std::lround(extra * share)); };
    for (const Entry &entry : m_entries) {
        const QRect &r = entry.laidOut;
        entry.place(QRect(r.x() + part(wider, entry.share.moveX),
                          r.y() + part(taller, entry.share.moveY),
                          r.width() + part(wider, entry.share.growX),
                          r.height() + part(taller, entry.share.growY)));
    }
}

} // namespace tesselvo
