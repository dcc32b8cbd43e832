#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace tesselvo {

// Where a tool window (the handbook, the problems, the preview) goes: beside
// the main window, never over it nor over the other tool windows shown,
// shrunk to fit the screen. Tried in turn: right of the main window, below
// it, left of it, then right of or below each window shown; the first place
// where at least `least` fits wins. Where none does, the place that covers
// least of the others. All rectangles are frames, in screen coordinates.
QRect toolWindowPlace(const QRect &owner, const QList<QRect> &shown, QSize wanted, QSize least,
                      const QRect &room);

// Places `tool` so, beside `owner`, away from the other visible top-level
// windows of the program.
void placeToolWindow(QWidget &tool, const QWidget &owner, QSize wanted,
                     QSize least = QSize(320, 240));

} // namespace tesselvo
