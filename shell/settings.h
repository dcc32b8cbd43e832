#pragma once

#include <QSettings>

#include <memory>

namespace tesselvo {

// Where the program keeps the user's few choices between runs (colouring,
// page options, recent files, the dialogs' last folders).
std::unique_ptr<QSettings> programSettings();

} // namespace tesselvo
