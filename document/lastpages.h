#pragma once

#include <QString>

#include <optional>

namespace tesselvo {

// The page last written for each source file, kept between runs for
// 编译到上次的网页: the page's name and the file that write reached, so that
// writing it again without a dialog goes only where it went before. The
// latest sources are kept, up to kCount.
class LastPages
{
public:
    static constexpr int kCount = 50;

    struct Page
    {
        QString path;
        QString reached;
    };
    // The page last written for `source`; nothing for a text without a file
    // or a source whose page was never written.
    static std::optional<Page> of(const QString &source);
    static void remember(const QString &source, const Page &page);
};

} // namespace tesselvo
