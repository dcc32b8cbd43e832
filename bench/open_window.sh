#!/usr/bin/env bash
# Opens generated pages in the editor's own window, through Qt's file dialog,
# as a person does (bench-open --window): on a virtual X display of its own
# (Xvfb) with a window manager (openbox), the keys sent by xdotool. Prints
# bench-open's CSV rows: the time from the dialog's Return to the paint that
# shows the file, the memory the open adds, and when the whole text is
# checked.
#
# Usage: bash bench/open_window.sh [MIB...]   (default 10 50: the 50 MiB
# text opened over the 10 MiB one, in one window)
# BIN=DIR takes the programs from another build (default build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-$PWD/build/bin}
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || {
        echo "open_window.sh: $tool is missing (bash tools/setup.sh installs it)" >&2
        exit 1
    }
done
work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# A display number of Xvfb's own choosing, told once the server listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for ((i = 0; i < 100; i++)); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
[ -e "$work/wm-ready" ] || { cat "$work/openbox.log" >&2; exit 1; }

mkdir -m 700 "$work/runtime"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 50)
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb "$bin/bench-open" --window "${sizes[@]}"
