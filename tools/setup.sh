#!/usr/bin/env bash
# Installs the Debian packages that building, testing, packaging and running
# Tesselvo need, when any is missing. Safe to run again.
#   bash tools/setup.sh           everything
#   bash tools/setup.sh editor    only what building and starting the editor needs
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n libcurl4-openssl-dev
    libgtest-dev libbenchmark-dev time
    fonts-wqy-microhei fonts-arphic-ukai fonts-arphic-uming xdg-utils
)
# Making the Debian package and checking it as the test suite does.
if [ "${1:-}" != editor ]; then
    packages+=(dpkg-dev file lintian appstream desktop-file-utils groff-base man-db
               shared-mime-info)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo to install packages." >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
