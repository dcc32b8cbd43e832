#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tesselvo {

// Why the browser engine may not be started in this process, in words for
// the person; nothing when it may. Run as root, the engine starts only
// without its sandbox, and otherwise ends the whole program at once (with
// whatever was typed): it is not started then, unless the person asked for
// it to run without the sandbox (QTWEBENGINE_DISABLE_SANDBOX, or
// --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS). A page from elsewhere is
// never drawn without the sandbox quietly.
std::optional<QString> browserEngineRefusal();
std::optional<QString> browserEngineRefusal(bool root, bool sandboxDisabled,
                                            const QByteArray &chromiumFlags);

} // namespace tesselvo
