#pragma once

#include <QString>

namespace tesselvo {

// The program's one global: its name and version without the point, from
// which the notice page names are made. Set by the notice check.
QString &appName();

// Runs when the program ends; releases the global name.
void onProgramExit();

} // namespace tesselvo
