#!/usr/bin/env bash
# Makes docs/images/window.png again: the editor's window with a small page,
# and the live preview (Ctrl+F5) beside it, on a virtual X display of its own
# (Xvfb, 1280x680) with a window manager (openbox); keys are sent with
# xdotool and the whole screen is taken with scrot. Settings, recovery files
# and caches go to a temporary folder, so the picture shows a first start.
#
# Usage: bash tools/screenshot.sh
# TESSELVO=PATH takes the editor from another build (default
# build/bin/tesselvo, built with tools/build.sh when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
tesselvo=${TESSELVO:-build/bin/tesselvo}
[ -x "$tesselvo" ] || bash tools/build.sh
tesselvo=$(realpath "$tesselvo")
out=$PWD/docs/images/window.png

work=$(mktemp -d)
pids=()
finish() {
    # The editor first (its browser engine's processes end with it), then
    # the window manager and the display.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap finish EXIT

# A display number of Xvfb's own choosing, told once the server listens.
Xvfb -displayfd 3 -screen 0 1280x680x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for ((i = 0; i < 100; i++)); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
[ -e "$work/wm-ready" ] || { cat "$work/openbox.log" >&2; exit 1; }
xsetroot -solid '#4a6a8a'

# A home and settings of its own: no recovery offer, no kept window places.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$work/page"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
# As root the browser engine runs only without its sandbox.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

# The example page, written in UTF-8 here and kept in GBK as the editor does.
iconv -f UTF-8 -t GBK >"$work/page/我的小店.rrr" <<'EOF'
<开始>
<头部><标题>我的小店</标题></头部>
<身体 背景颜色=#FFFFCC>
<居中><字体 颜色=#CC3300 大小=6>
欢迎光临我的小店</字体></居中>
<标尺>
<分段>本店出售<加粗>新鲜水果</加粗>
和<倾斜>自家做的点心</倾斜>。
<表格 框线粗细=1 宽度=300>
<加行><加列>苹果</加列>
<加列>五元一斤</加列></加行>
<加行><加列>月饼</加列>
<加列>十元一盒</加列></加行>
</表格>
<分段><下划线>每天早上八点开门</下划线>
</身体>
<结束>
EOF

# The first shown window whose title matches, within a minute. (A window that
# goes away while xdotool looks through them makes it fail: it looks again.)
shown_window() { # title pattern
    local id
    for ((i = 0; i < 120; i++)); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    cat "$work/tesselvo.log" >&2
    echo "screenshot.sh: no window \"$1\" shown" >&2
    return 1
}

"$tesselvo" "$work/page/我的小店.rrr" >"$work/tesselvo.log" 2>&1 &
pids+=($!)
window=$(shown_window '^TesselvoV')
# Below the top edge with its title bar; the preview opens to its right.
xdotool windowmove --sync "$window" 8 30 || true
xdotool windowactivate --sync "$window"
sleep 2
xdotool key --window "$window" --clearmodifiers ctrl+F5
shown_window '网页预览' >/dev/null
# The browser engine starts its processes and draws the page; the editor's
# window is brought to the front again, so its caret shows.
sleep 8
xdotool windowactivate --sync "$window"
sleep 1

mkdir -p "$(dirname "$out")"
scrot --overwrite --quality 1 "$work/window.png"
cp "$work/window.png" "$out"
echo "screenshot.sh: wrote $out ($(stat -c %s "$out") bytes)"
