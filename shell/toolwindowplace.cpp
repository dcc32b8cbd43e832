#include "shell/toolwindowplace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tesselvo {

namespace {

// The part of `wanted` that fits from `corner` into the room, and no more.
QRect fitted(QPoint corner, QSize wanted, const QRect &room)
{
    QRect place(corner, wanted);
    place.setRight(std::min(place.right(), room.right()));
    place.setBottom(std::min(place.bottom(), room.bottom()));
    if (place.left() < room.left() || place.top() < room.top())
        return {};
    return place;
}

qint64 area(const QRect &r)
{
    return r.isValid() ? qint64(r.width()) * r.height() : 0;
}

} // namespace

QRect toolWindowPlace(const QRect &owner, const QList<QRect> &shown, QSize wanted, QSize least,
                      const QRect &room)
{
    const int gap = 4;
    QList<QRect> candidates;
    // Left of a window: as wide as there is room, up to what is wanted.
    const auto leftOf = [&](const QRect &r) {
        const int width = std::min(wanted.width(), r.left() - gap - room.left());
        return fitted(QPoint(r.left() - gap - width, std::max(r.top(), room.top())),
                      QSize(width, wanted.height()), room);
    };
    candidates << fitted(QPoint(owner.right() + 1 + gap, std::max(owner.top(), room.top())), wanted,
                         room)
               << fitted(QPoint(std::max(owner.left(), room.left()), owner.bottom() + 1 + gap),
                         wanted, room)
               << leftOf(owner);
    for (const QRect &other : shown) {
        candidates << fitted(QPoint(other.right() + 1 + gap, std::max(other.top(), room.top())),
                             wanted, room)
                   << fitted(QPoint(std::max(other.left(), room.left()), other.bottom() + 1 + gap),
                             wanted, room);
    }
    QList<QRect> taken = shown;
    taken << owner;
    const auto covered = [&](const QRect &place) {
        qint64 sum = 0;
        for (const QRect &t : taken)
            sum += area(place.intersected(t));
        return sum;
    };
    for (const QRect &place : candidates) {
        if (place.width() >= least.width() && place.height() >= least.height() && covered(place) == 0)
            return place;
    }
    // No free place: at the room's right edge, covering as little as can be.
    QRect best = fitted(QPoint(room.right() + 1 - std::min(wanted.width(), room.width()),
                               std::max(owner.top(), room.top())),
                        wanted.boundedTo(room.size()), room);
    for (const QRect &place : candidates) {
        if (place.width() >= least.width() && place.height() >= least.height()
            && covered(place) < covered(best))
            best = place;
    }
    return best;
}

void placeToolWindow(QWidget &tool, const QWidget &owner, QSize wanted, QSize least)
{
    const QScreen *screen = owner.screen() ? owner.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QList<QRect> shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != &tool && window != &owner && window->isVisible()
            && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup)
            shown << window->frameGeometry();
    }
    // The frame the window manager adds is not known before the first
    // show: the place is for the frame, the size asked for the inside.
    const QRect frame = tool.frameGeometry();
    const QSize decoration = tool.isVisible() ? frame.size() - tool.size() : QSize(0, 30);
    const QRect place = toolWindowPlace(owner.frameGeometry(), shown, wanted + decoration,
                                        least + decoration, screen->availableGeometry());
    tool.resize(place.size() - decoration);
    tool.move(place.topLeft());
}

} // namespace tesselvo
