#!/usr/bin/env bash
# tesselvo-compile making a new page file from MEGABYTES of generated pages,
# against cat copying the same text to a new file: the median wall time of 7
# runs of each, taken in turn, the output of the run before removed outside
# the timing (a program that replaces a file pays for the file system's
# freeing of the old one). Each run is timed by this shell's own clock
# around the program's start and end, so no other program's start is in it.
#
# Usage: bash bench/cli_vs_cat.sh [MEGABYTES] [BIN_DIR]
#   MEGABYTES  default 50
#   BIN_DIR    where tesselvo-compile and tesselvo-corpus are; default build/bin
# Exit status 1 when tesselvo-compile takes more than 3 times what cat takes.
set -euo pipefail
megabytes=${1:-50}
bin=${2:-$(dirname "$0")/../build/bin}
runs=7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/tesselvo-corpus" "$megabytes" "$work/pages.rrr"
cat "$work/pages.rrr" >/dev/null # read once, so every run finds it in memory

# Microseconds of one run of a command that writes $work/out.htm.
time_once() { # command...
    rm -f "$work/out.htm"
    local start=$EPOCHREALTIME
    "$@"
    local end=$EPOCHREALTIME
    echo $((10#${end//[.,]/} - 10#${start//[.,]/}))
}
run_cat() { cat "$work/pages.rrr" >"$work/out.htm"; }
run_compile() { "$bin/tesselvo-compile" "$work/pages.rrr" -o "$work/out.htm"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_us=()
compile_us=()
for ((r = 0; r < runs; r++)); do
    cat_us+=("$(time_once run_cat)")
    compile_us+=("$(time_once run_compile)")
done
cat_median=$(printf '%s\n' "${cat_us[@]}" | median)
compile_median=$(printf '%s\n' "${compile_us[@]}" | median)
ratio=$(awk -v a="$compile_median" -v b="$cat_median" 'BEGIN { printf "%.2f", a / b }')
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
echo "${megabytes} MiB of pages to a new file, median of $runs ($(nproc) processors)"
echo "cat:               $(ms "$cat_median") ms   (runs: $(printf '%s ' "${cat_us[@]}")us)"
echo "tesselvo-compile:  $(ms "$compile_median") ms   (runs: $(printf '%s ' "${compile_us[@]}")us)"
echo "tesselvo-compile / cat: ${ratio}  (target at most 3)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 3) }'
