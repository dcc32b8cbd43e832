#pragma once

#include <QColor>

namespace tesselvo {

// The contrast of two colours as readability is measured, from 1 (the same
// brightness) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// Below this contrast small text becomes hard to read: a text colour is
// refused, and a command's colour gives way to the text's.
inline constexpr double kLeastContrast = 3.0;

} // namespace tesselvo
