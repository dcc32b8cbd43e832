#!/usr/bin/env bash
# Measures tesselvo-compile against the same 65 replacements done by sed and
# against cat, which only copies the bytes (the memory-speed limit), and
# prints the speed ratios, how the cost grows with the input, the peak memory
# of a translation from a pipe, and what a keystroke costs the editor.
#
# Usage: bash bench/compare.sh [MEGABYTES]   (default 50; the scaling runs
# compare MEGABYTES/10 with MEGABYTES, the memory run pipes 4 x MEGABYTES)
# Exit status 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-50}

bash tools/setup.sh
bash tools/build.sh >/dev/null
bin=$PWD/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
missed=0

# Wall time in nanoseconds of one run of a command. Each run writes a new
# file: the outputs of the run before are removed first, outside the
# timing, so that no program pays for the file system's freeing of an old
# output (which grows and shrinks with its write-back of it).
time_once() { # command...
    local start end
    rm -f "$work"/*.htm
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $((end - start))
}
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
# Best wall time in seconds of several runs of a command.
best_of() { # runs, command...
    local runs=$1 best="" t
    shift
    for ((r = 0; r < runs; r++)); do
        t=$(time_once "$@")
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    seconds "$best"
}
# Prints whether a target is met. It runs inside $(...), so a miss is
# remembered in a file rather than in a variable of the subshell.
verdict() { # condition text
    if awk "BEGIN { exit !($1) }"; then echo "met"; else echo "MISSED"; echo "$1" >>"$work/missed"; fi
}
run_sed() { LC_ALL=C sed -f "$work/table.sed" "$work/pages.rrr" >"$work/sed.htm"; }
run_cat() { cat "$work/pages.rrr" >"$work/cat.htm"; }
run_compile() { "$bin/tesselvo-compile" "$1" -o "$work/page.htm"; }
# Over the page of the run before, which the program replaces whole.
replace_page() {
    "$bin/tesselvo-compile" "$work/pages.rrr" -o "$work/page.htm"
    local start end
    start=$(date +%s%N)
    "$bin/tesselvo-compile" "$work/pages.rrr" -o "$work/page.htm"
    end=$(date +%s%N)
    seconds $((end - start))
}

echo "== Throughput: ${megabytes} MiB of pages, side by side with sed"
echo "(in $work; $(nproc) processors; each run writes a new file)"
"$bin/tesselvo-corpus" --sed-script "$work/table.sed"
"$bin/tesselvo-corpus" "$megabytes" "$work/pages.rrr"
sed_s=$(best_of 3 run_sed)
mv "$work/sed.htm" "$work/sed.page" # kept for the comparison below
# cat and tesselvo-compile in turn, so that both meet the machine as it is.
cat_ns=""
compile_ns=""
for ((r = 0; r < 11; r++)); do
    t=$(time_once run_cat)
    if [ -z "$cat_ns" ] || [ "$t" -lt "$cat_ns" ]; then cat_ns=$t; fi
    t=$(time_once run_compile "$work/pages.rrr")
    if [ -z "$compile_ns" ] || [ "$t" -lt "$compile_ns" ]; then compile_ns=$t; fi
done
cat_s=$(seconds "$cat_ns")
compile_s=$(seconds "$compile_ns")
ratio=$(awk -v a="$sed_s" -v b="$compile_s" 'BEGIN { printf "%.1f", a / b }')
to_cat=$(awk -v a="$compile_s" -v b="$cat_s" 'BEGIN { printf "%.1f", a / b }')
echo "sed -f (LC_ALL=C):  ${sed_s} s"
echo "cat:                ${cat_s} s"
echo "tesselvo-compile:   ${compile_s} s"
echo "against sed:        ${ratio} x faster  (target at least 50: $(verdict "$ratio >= 50"))"
echo "against cat:        ${to_cat} x slower  (target at most 3: $(verdict "$to_cat <= 3"))"
cpu=$( { /usr/bin/time -f '%U %S' "$bin/tesselvo-compile" "$work/pages.rrr" -o "$work/page.htm"; } 2>&1 |
    tail -n 1 | awk '{ printf "%.3f", $1 + $2 }')
echo "processor time:     ${cpu} s, user and system, over all its threads (for information)"
if cmp -s "$work/sed.page" "$work/page.htm"; then
    echo "(on this corpus both give the same page)"
fi
best_replace=""
for ((r = 0; r < 5; r++)); do
    t=$(replace_page)
    if [ -z "$best_replace" ] || awk -v a="$t" -v b="$best_replace" 'BEGIN { exit !(a < b) }'; then
        best_replace=$t
    fi
done
echo "replacing the page of the run before: ${best_replace} s (for information: the old"
echo "  page is freed, and a file system such as ext4 writes the new one out when it"
echo "  is renamed over an old one)"
rm -f "$work/pages.rrr" "$work/sed.page" "$work"/*.htm

echo
echo "== Linear cost: time for 10 x the input, by input shape"
small=$((megabytes / 10 > 0 ? megabytes / 10 : 1))
big=$((small * 10))
for shape in pages keywords no-keywords one-line ascii; do
    "$bin/tesselvo-corpus" --shape "$shape" "$small" "$work/small.rrr"
    "$bin/tesselvo-corpus" --shape "$shape" "$big" "$work/big.rrr"
    small_s=$(best_of 5 run_compile "$work/small.rrr")
    big_s=$(best_of 3 run_compile "$work/big.rrr")
    growth=$(awk -v a="$big_s" -v b="$small_s" 'BEGIN { printf "%.2f", a / b }')
    printf '%-12s %4d MiB %7s s   %4d MiB %7s s   x%s  (target at most 11: %s)\n' \
        "$shape" "$small" "$small_s" "$big" "$big_s" "$growth" "$(verdict "$growth <= 11")"
    rm -f "$work/small.rrr" "$work/big.rrr" "$work/page.htm"
done

echo
echo "== Memory: $((megabytes * 4)) MiB of pages through a pipe"
peak_kb=$( { "$bin/tesselvo-corpus" $((megabytes * 4)) - |
    /usr/bin/time -f '%M' "$bin/tesselvo-compile" | wc -c >"$work/piped"; } 2>&1 | tail -n 1)
peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
echo "peak resident size: ${peak_mb} MiB  (target at most 32: $(verdict "$peak_mb <= 32"))"

echo
echo "== Editor: the suggestion handler on a 1 KiB and a 10 MiB text"
"$bin/bench-keystroke" --benchmark_format=csv 2>/dev/null >"$work/keys.csv"
cost() { awk -F, -v name="\"$1\"" '$1 == name { print $3 }' "$work/keys.csv"; }
for handler in sourceChanged typeAtEnd; do
    small_us=$(cost "$handler/1024")
    big_us=$(cost "$handler/10485760")
    growth=$(awk -v a="$big_us" -v b="$small_us" 'BEGIN { printf "%.2f", a / b }')
    if [ "$handler" = sourceChanged ]; then
        target="(target at most 2: $(verdict "$growth <= 2"))"
    else
        target="(a whole keystroke, Qt's editor included; for information)"
    fi
    printf '%-14s %8.2f us   %8.2f us   x%s  %s\n' "$handler" "$small_us" "$big_us" "$growth" "$target"
done


# ---- The editor at scale ---------------------------------------------------
# Opening generated pages of 1, 10 and 50 MiB in the real window (offscreen),
# each in a process of its own: the time until the text shows and takes keys,
# the longest wait between turns of the event loop until the whole text is
# checked, the peak resident size, a keystroke in the middle of the text, and
# the longest wait while typing goes on past the first recovery-file write.
echo
echo "== Editor: opening 1, 10 and 50 MiB of pages"
QT_QPA_PLATFORM=offscreen "$bin/bench-open" 1 10 50 2>/dev/null >"$work/open.csv"
open_field() { # MiB, column name
    awk -F, -v mib="$1" -v name="$2" '
        NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
        $1 + 0 == mib + 0 { print $col[name] }' "$work/open.csv"
}
printf '%-8s %9s %14s %10s %10s %12s %12s\n' size open_s longest_freeze checked_s peak_MiB key_median key_max
for mib in 1 10 50; do
    printf '%-8s %9s %11s ms %10s %10s %9s ms %9s ms\n' "$mib MiB" "$(open_field $mib open_s)" \
        "$(open_field $mib longest_freeze_ms)" "$(open_field $mib checked_s)" \
        "$(open_field $mib peak_mib)" "$(open_field $mib key_median_ms)" "$(open_field $mib key_max_ms)"
done
open10=$(open_field 10 open_s)
open50=$(open_field 50 open_s)
freeze=$(awk -F, 'NR > 1 { if ($3 > m) m = $3; if ($9 > m) m = $9 } END { print m + 0 }' \
    "$work/open.csv")
peak50=$(open_field 50 peak_mib)
file50=$(open_field 50 file_mib)
key50=$(open_field 50 key_max_ms)
echo "open to editable, 10 MiB: ${open10} s  (target at most 1: $(verdict "$open10 <= 1"))"
echo "open to editable, 50 MiB: ${open50} s  (target at most 2.5: $(verdict "$open50 <= 2.5"))"
echo "longest freeze after the text shows, typing included: ${freeze} ms  (target at most 100: $(verdict "$freeze <= 100"))"
echo "peak resident size, 50 MiB: ${peak50} MiB  (target at most 4 x the file: $(verdict "$peak50 <= 4 * $file50"))"
echo "slowest keystroke at 50 MiB: ${key50} ms  (target at most 16: $(verdict "$key50 <= 16"))"

if [ -s "$work/missed" ]; then
    echo
    echo "Targets missed: $(tr '\n' ';' <"$work/missed")"
    missed=1
fi
exit $missed
