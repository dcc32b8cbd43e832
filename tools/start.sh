#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it. Only the editor
# is built: the tests and the measuring programs wait for tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh editor
# Configured as tools/build.sh does, so both share build/.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tesselvo --parallel "$(nproc 2>/dev/null || echo 2)"
exec build/bin/tesselvo "$@"
