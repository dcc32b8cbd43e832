#include "files/colourchartfile.h"

#include "files/wholefile.h"

#include <QDir>

namespace tesselvo {

ChartFile writeColourChart(const QString &folder)
{
    ChartFile chart {QDir(folder).filePath(QStringLiteral("tubiao.bmp")), std::nullopt};
    QDir().mkpath(folder); // a failure shows in the write below, with its reason
    const ReadFile resource = readWholeFile(QStringLiteral(":/tubiao.bmp"));
    chart.error = resource.error ? resource.error : writeWholeFile(chart.path, resource.bytes);
    return chart;
}

} // namespace tesselvo
