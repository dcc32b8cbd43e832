#pragma once

#include <QFont>
#include <QString>

namespace tesselvo {

// The font a window names, by its Windows face name, with a face of the same
// style to fall back on where that face is not installed: a kai face for the
// brush and script faces, a song face for 宋体. Sizes are in pixels.
QFont namedFont(const QString &face, int pixelSize, bool bold = false);

} // namespace tesselvo
