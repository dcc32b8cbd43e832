#pragma once

#include <QString>

class QWidget;

namespace tesselvo {

// Has screen readers say `message` now, as they say a notification, while
// nothing changes on screen. Meant for what a person would otherwise only
// see happen: a word put into the text, a page written.
void announce(QWidget &window, const QString &message);

} // namespace tesselvo
