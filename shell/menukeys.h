#pragma once

#include <QList>
#include <utility>

class QMainWindow;
class QMenu;

namespace tesselvo {

// The menu bar's keys, for menus whose texts carry no "&": Alt with each
// given key opens its menu, from any window of the program, bringing
// `window` forward first.
void openMenusWithAlt(QMainWindow &window, const QList<std::pair<QMenu *, int>> &keyed);

// The items of `menus` answer to their keys from every window of the
// program (the preview, the handbook, the problems), not only from the one
// that holds the menus.
void keysFromEveryWindow(const QList<QMenu *> &menus);

} // namespace tesselvo
