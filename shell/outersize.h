#pragma once

#include <QSize>

class QWidget;

namespace tesselvo {

// Gives a top-level window a fixed outer size, frame included, as the
// program's windows are laid out. The frame is known only once the window
// is on screen, so the inner size is corrected whenever the window is shown,
// moved or resized; a platform without a frame leaves the whole size to the
// window.
void keepOuterSize(QWidget *window, QSize outer);
// Lets the window be resized again, from the size it has.
void releaseOuterSize(QWidget *window);

} // namespace tesselvo
