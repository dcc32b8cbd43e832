#pragma once

#include "compiler/pageoptions.h"
#include "files/gbktext.h"

#include <QObject>

namespace tesselvo {

// How the open text's page is made: the page options (文件 → 网页选项) and
// the line ends the text is written with, which decide how far a pass's
// resume point reaches into the next line. The one place both are kept:
// the marks, the structure check, the live preview and the compile read
// them here and follow changed().
class PageSettings : public QObject
{
    Q_OBJECT

public:
    // Whether the options are the ones kept between runs: loaded now and
    // stored at every change. Otherwise they start as the defaults.
    enum class Kept { No, BetweenRuns };

    explicit PageSettings(Kept kept = Kept::No, QObject *parent = nullptr);

    const PageOptions &options() const { return m_options; }
    LineEnd lineEnd() const { return m_lineEnd; }

    void setOptions(const PageOptions &options);
    void setLineEnd(LineEnd lineEnd);

signals:
    // The options or the line ends are not what they were.
    void changed();

private:
    Kept m_kept;
    PageOptions m_options;
    LineEnd m_lineEnd = LineEnd::Lf;
};

} // namespace tesselvo
