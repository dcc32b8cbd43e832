#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it. Only the editor
# is built: the tests and the measuring programs wait for tools/test.sh.
# When nothing has changed since the last start, it starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."

# Qt ends with an abort and a misleading hint when there is no screen to
# open a window on; say why first. (QT_QPA_PLATFORM names one explicitly,
# e.g. offscreen or vnc.)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ] && [ "$(uname -s)" = Linux ]; then
    echo "tesselvo: the editor needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set);" \
        "tesselvo-compile works without one (bash tools/build.sh builds it)." >&2
    exit 1
fi

bash tools/setup.sh editor
# The sources the editor is built from; a start after none of them changed
# needs no build. CMake itself re-runs its configure when a CMakeLists.txt
# changed, so it is configured here only once.
stamp=build/.tesselvo-started
sources=(CMakeLists.txt cmake app editor files shell notice compiler resources tools/setup.sh)
if [ ! -x build/bin/tesselvo ] || [ ! -f "$stamp" ] ||
    [ -n "$(find "${sources[@]}" -newer "$stamp" -print -quit)" ]; then
    # Configured as tools/build.sh does, so both share build/.
    [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --target tesselvo --parallel "$(nproc 2>/dev/null || echo 2)"
    touch "$stamp"
fi
exec build/bin/tesselvo "$@"
