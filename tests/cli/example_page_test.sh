#!/usr/bin/env bash
# An example page of 示例网页 as tesselvo-compile --check reads it: no
# warning but the ones named, each found once.
# Usage: example_page_test.sh PATH/TO/tesselvo-compile PAGE.rrr [EXPECTED]...
set -u
compile=$1
page=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"

LC_ALL=C.UTF-8 "$compile" --check "$page" >"$work/said" 2>&1
status=$?
if [ $# -eq 0 ]; then
    check "no warning" test $status -eq 0
else
    check "warns" test $status -eq 1
fi
check "as many warnings as named" test "$(grep -c ': warning: ' "$work/said")" -eq $#
for expected in "$@"; do
    check "warns: $expected" test "$(grep -cF -- "$expected" "$work/said")" -eq 1
done
[ "$failures" -eq 0 ] || cat "$work/said"
finish
