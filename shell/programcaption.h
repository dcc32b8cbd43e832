#pragma once

#include <QString>

namespace tesselvo {

// The caption of the main window and of every message box, and the title
// of 关于.
inline QString programCaption()
{
    return QStringLiteral("TesselvoV1.31");
}

} // namespace tesselvo
