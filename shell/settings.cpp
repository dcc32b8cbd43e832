/*
 * Each call returns a new QSettings, owned by the caller, for the same organisation and
 * application.
 */
#include "settings.h"

namespace tesselvo {

std::unique_ptr<QSettings> programSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo"));
}

} // namespace tesselvo
