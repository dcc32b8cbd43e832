#pragma once

class QWidget;

namespace tesselvo {

// A window that blocks the main window while it is open: it can be closed
// but not minimised, since a minimised one would leave the main window
// blocked with nothing on screen to bring it back. Window managers that
// offer minimising all the same have it undone.
void keepBlockingWindowInView(QWidget *window, bool resizable = false);

} // namespace tesselvo
