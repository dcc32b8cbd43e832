#!/bin/bash
# `tesselvo FILE` where FILE's folder has a name of GBK bytes (中文), as an
# archive made on Windows unpacks: the editor opens the file, which it
# shows by putting it first in the recent files (kept by the path's bytes).
# Usage: opens_bytes_name.sh TESSELVO
set -u
d=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$d"' EXIT
folder="$d/$(printf '\xd6\xd0\xce\xc4')"
mkdir "$folder"
printf '<\xbf\xaa\xca\xbc>' >"$folder/a.rrr"
XDG_CONFIG_HOME=$d XDG_DATA_HOME=$d "$1" "$folder/a.rrr" &
pid=$!
for _ in $(seq 300); do
    if grep -q 'recent=file://.*/%D6%D0%CE%C4/a.rrr' "$d/Tesselvo/Tesselvo.conf" 2>/dev/null; then
        exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
echo "the file was not opened"
cat "$d/Tesselvo/Tesselvo.conf" 2>/dev/null
exit 1
