#!/usr/bin/env bash
# Installs what is missing, builds what the Debian package holds and makes
# the package: build/tesselvo_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# Configured as tools/build.sh does, so both share build/.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tesselvo tesselvo-compile tesselvo-docs \
    --parallel "$(nproc 2>/dev/null || echo 2)"
cd build
cpack -G DEB
