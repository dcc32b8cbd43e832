#pragma once

#include <QString>

#include <optional>

namespace tesselvo {

// Where a write to `path` lands: the file it replaces or makes, with every
// link on the way followed, so that a file written again without asking can
// be checked to be the one written before. What stands at `path` is looked
// at, never opened: a FIFO or a device is refused before anything waits on
// it, and so is a folder, a link that leads nowhere, or a folder that is gone.
struct WriteTarget
{
    QString reached; // from the root, links followed; empty when refused
    std::optional<QString> refusal; // why no file is written there
};
WriteTarget writeTarget(const QString &path);

} // namespace tesselvo
