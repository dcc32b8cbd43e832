#pragma once

#include <QString>

#include <optional>

namespace tesselvo {

struct ChartFile
{
    QString path; // where the chart was (to be) written
    std::optional<QString> error; // the system's reason when it could not be
};

// Writes the colour chart built into the program to "tubiao.bmp" in
// `folder`, making the folder first when it is missing. An existing chart
// file is replaced whole.
ChartFile writeColourChart(const QString &folder);

} // namespace tesselvo
