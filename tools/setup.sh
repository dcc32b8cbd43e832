#!/usr/bin/env bash
# Installs the Debian packages that building, testing, packaging and running
# Tesselvo need, when any is missing. Safe to run again.
#   bash tools/setup.sh           everything
#   bash tools/setup.sh editor    only what building and starting the editor needs
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev qt6-translations-l10n
    # 实时预览 draws the page with the browser engine, which runs in a
    # process of its own (libqt6webenginecore6-bin).
    qt6-webengine-dev libqt6webenginecore6-bin
    libcurl4-openssl-dev libtidy-dev
    libgtest-dev libbenchmark-dev time
    # The fuzz targets (tests/fuzz): clang, with libFuzzer's runtime.
    clang libclang-rt-dev
    fonts-wqy-microhei fonts-arphic-ukai fonts-arphic-uming xdg-utils
)
# Making the Debian package and checking it as the test suite does.
if [ "${1:-}" != editor ]; then
    packages+=(dpkg-dev file lintian appstream desktop-file-utils groff-base man-db
               shared-mime-info)
    # xdg-mime tells a file's type by the desktop's MIME database only with
    # mimetype (xdg-utils merely recommends it); without it, by file(1).
    packages+=(libfile-mimeinfo-perl)
    # bench/open_window.sh and tools/screenshot.sh: the editor's window on a
    # display of its own (scrot takes the picture, xsetroot paints the
    # background).
    packages+=(xvfb openbox xdotool scrot x11-xserver-utils)
fi

# One question to dpkg for all of them: each start of the editor asks.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$NF == "installed" && $(NF-1) == "ok" {print $1}' || true)
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# sudo starts apt-get with a fresh environment, so DEBIAN_FRONTEND is handed
# to it on sudo's command line; otherwise debconf would try its dialogs and
# a question could stop the install.
apt_get() {
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get "$@"
    else
        sudo DEBIAN_FRONTEND=noninteractive apt-get "$@"
    fi
}
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo to install packages." >&2; exit 1; }
fi
apt_get update -q
# What the packages merely recommend (systemd, gpg-agent, a terminal, GTK)
# neither the build nor the tests use: a fifth fewer packages to fetch.
apt_get install -y -q --no-install-recommends "${missing[@]}"
