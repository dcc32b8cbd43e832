#!/usr/bin/env bash
# The Debian package made from this build: its fields and files, an install
# into a scratch root (never the real system), the installed programs, and
# what lintian, desktop-file-validate, appstreamcli, groff and the desktop's
# MIME tools say about it.
# Usage: package_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
work=$(mktemp -d "$build/package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
# Ends the test here, with its closing line.
stop() {
    finish
    exit
}
empty() { [ ! -s "$1" ] || { sed 's/^/    /' "$1"; false; }; }
# No error or warning tag in a tool's report (information lines may stay).
no_errors_or_warnings() { ! grep -E '^[EW]: ' "$1"; }
# Runs a tool with what it says kept in a file; when it fails, its own words
# are shown, since the file goes with the scratch folder.
logged() { # log, command...
    local log=$1 status
    shift
    "$@" >"$log" 2>&1
    status=$?
    if [ $status -ne 0 ]; then
        echo "$* ended with status $status; it said:"
        sed 's/^/    /' "$log"
    fi
    return $status
}

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli \
    groff man update-mime-database update-desktop-database xdg-mime; do
    check "$tool is installed (tools/setup.sh)" command -v "$tool" >/dev/null
done
[ "$failures" -eq 0 ] || stop

# The package, as tools/package.sh makes it, but into a folder of its own.
deb=$work/out/tesselvo_${version}_$(dpkg --print-architecture).deb
logged "$work/cpack.log" cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out"
check "cpack makes $(basename "$deb")" test -f "$deb"
[ -f "$deb" ] || stop

# Control fields. Every dependency must name a package installed here at a
# version that satisfies it: the build machine is the system it was made for.
dpkg-deb -f "$deb" >"$work/control"
field() { dpkg-deb -f "$deb" "$1"; }
check "package name" test "$(field Package)" = tesselvo
check "package version is the project's" test "$(field Version)" = "$version"
check "maintainer is named" grep -q '^Maintainer: .* <.*@.*>$' "$work/control"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6core6 libc6 libtidy5deb1 fonts-arphic-ukai fonts-arphic-uming \
    fonts-wqy-microhei libqt6webenginewidgets6 libqt6webenginecore6-bin; do
    check "depends on $needed" grep -Eq "(^|, )$needed( |,|$)" <<<"$depends"
done
satisfied() { # one relation: "name" or "name (op version)"
    local name op wanted installed
    read -r name op wanted <<<"$(sed -E 's/[()]//g' <<<"$1")"
    installed=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || return 1
    [ -z "$op" ] || dpkg --compare-versions "$installed" "$op" "$wanted"
}
IFS=',' read -ra relations <<<"$depends"
for relation in "${relations[@]}"; do
    relation=$(sed -E 's/^ +| +$//g' <<<"$relation")
    check "dependency $relation is satisfied here" satisfied "$relation"
done

# The files: the programs, what the desktop reads, the manual and the papers
# Debian asks for.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for path in usr/bin/tesselvo usr/bin/tesselvo-compile \
    usr/share/applications/tesselvo.desktop \
    usr/share/mime/packages/tesselvo.xml \
    usr/share/metainfo/io.github.tesselvo.Tesselvo.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/tesselvo.png \
    usr/share/icons/hicolor/256x256/apps/tesselvo.png \
    usr/share/man/man1/tesselvo.1.gz usr/share/man/man1/tesselvo-compile.1.gz \
    usr/share/doc/tesselvo/copyright usr/share/doc/tesselvo/changelog.gz; do
    check "package holds /$path" grep -qx "./$path" "$work/contents"
done

# lintian keeps its cache of the binaries (mldbm-elf-*) in the temporary
# folder and does not always remove it: here that is the scratch folder.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian "$deb" >"$work/lintian" 2>&1
check "lintian finds no error and no warning" no_errors_or_warnings "$work/lintian"

# Installed with dpkg into a scratch root with its own database. Only this
# package is in that database, so its dependencies are forced (they were
# checked against the system above). A user who is not root owns the scratch
# root, and dpkg is told so.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
not_root=()
[ "$(id -u)" -eq 0 ] || not_root=(--force-not-root)
logged "$work/dpkg-install" env PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" \
    --log="$work/dpkg.log" --force-depends "${not_root[@]}" -i "$deb"
check "dpkg installs the package" test $? -eq 0
# Nothing below can pass without the installed files.
[ "$failures" -eq 0 ] || stop
check "dpkg records it installed" test \
    "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tesselvo)" \
    = "install ok installed"
share=$root/usr/share

# The installed programs run against the system's libraries. --version and
# --help need no display.
headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
check "installed tesselvo-compile names the version" \
    grep -qF "$version" <<<"$("${headless[@]}" "$root/usr/bin/tesselvo-compile" --version 2>&1)"
check "installed tesselvo --version without a display" \
    test "$("${headless[@]}" "$root/usr/bin/tesselvo" --version 2>&1)" = "tesselvo $version"
check "installed tesselvo --help without a display" \
    grep -q '^Usage: .*tesselvo .*\[FILE\]' <<<"$("${headless[@]}" "$root/usr/bin/tesselvo" --help)"
check "installed tesselvo-compile translates" \
    test "$(printf '<\xbf\xaa\xca\xbc>' | "$root/usr/bin/tesselvo-compile")" = "<html>"

# The editor itself, on Qt's offscreen screen with private settings folders.
mkdir -m 700 "$work/home" "$work/runtime"
printf '<\xbf\xaa\xca\xbc>\r\n<\xbd\xe1\xca\xf8>\r\n' >"$work/page.rrr"
gui=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen)
"${gui[@]}" "$root/usr/bin/tesselvo" --no-such-option 2>"$work/err"
check "unknown option exits 2" test $? -eq 2
check "unknown option prints the usage" grep -q '^Usage: tesselvo' "$work/err"
"${gui[@]}" "$root/usr/bin/tesselvo" "$work/page.rrr" "$work/page.rrr" 2>"$work/err"
check "two files exit 2" test $? -eq 2
# Still running after a few seconds with a file named: it started from the
# installed files and did not fall over opening it. The time-out only ends it.
"${gui[@]}" timeout 4 "$root/usr/bin/tesselvo" "$work/page.rrr" >"$work/gui.log" 2>&1
status=$?
check "installed tesselvo starts with a file and keeps running" test $status -eq 124
[ $status -eq 124 ] || sed 's/^/    /' "$work/gui.log"

# The desktop entry, the AppStream description and the MIME type.
desktop-file-validate "$share/applications/tesselvo.desktop" >"$work/desktop" 2>&1
check "desktop-file-validate passes the desktop entry" empty "$work/desktop"
check "desktop entry declares the source type" \
    grep -qx 'MimeType=application/x-tesselvo-source;' "$share/applications/tesselvo.desktop"
check "desktop entry hands over the file" \
    grep -qx 'Exec=tesselvo %f' "$share/applications/tesselvo.desktop"
logged "$work/appstream" appstreamcli validate --no-net \
    "$share/metainfo/io.github.tesselvo.Tesselvo.metainfo.xml"
check "appstreamcli validate passes" test $? -eq 0
check "appstreamcli finds no error and no warning" no_errors_or_warnings "$work/appstream"
check "AppStream release is the project's version" \
    grep -q "<release version=\"$version\"" "$share/metainfo/io.github.tesselvo.Tesselvo.metainfo.xml"
check "MIME type globs *.rrr" grep -q '<glob pattern="\*\.rrr"/>' "$share/mime/packages/tesselvo.xml"

# What a desktop makes of it, with databases built in the scratch root and
# searched through private XDG folders.
xdg=(env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_DATA_HOME="$work/home/.local/share" XDG_DATA_DIRS="$share" XDG_CONFIG_DIRS="$work/etc")
logged "$work/mime.log" "${xdg[@]}" update-mime-database "$share/mime"
check "update-mime-database takes the type" test $? -eq 0
logged "$work/desktop-db.log" "${xdg[@]}" update-desktop-database "$share/applications"
check "update-desktop-database takes the entry" test $? -eq 0
check "a .rrr file is a Tesselvo source file" test \
    "$("${xdg[@]}" xdg-mime query filetype "$work/page.rrr")" = application/x-tesselvo-source
check "Tesselvo opens Tesselvo source files" test \
    "$("${xdg[@]}" xdg-mime query default application/x-tesselvo-source)" = tesselvo.desktop

# The manual pages: found where they were installed, rendered without a
# warning, and naming this version. They are UTF-8 (the program's Chinese
# menu words) and are rendered as man does in a UTF-8 locale.
for page in tesselvo tesselvo-compile; do
    check "man finds $page(1) in the installed tree" test \
        "$(MANPATH="$share/man" man -w "$page")" = "$share/man/man1/$page.1.gz"
    zcat "$share/man/man1/$page.1.gz" | groff -k -Tutf8 -ww -z -man >"$work/groff" 2>&1
    check "groff -ww renders $page(1) without a warning" empty "$work/groff"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" \
        >"$work/man.txt" 2>"$work/man.err"
    check "man -l renders $page(1) without a warning" empty "$work/man.err"
    check "$page(1) names version $version" grep -q "Tesselvo $version" "$work/man.txt"
done

finish
