#!/usr/bin/env bash
# tesselvo-compile on files and pipes, and its failures.
# Usage: cli_test.sh PATH/TO/tesselvo-compile DATA_DIR
set -u
compile=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() { # name, condition...
    local name=$1
    shift
    if "$@"; then
        passes=$((passes + 1))
    else
        echo "FAIL: $name"
        failures=$((failures + 1))
    fi
}
lines() { wc -l <"$1" | tr -d ' '; }

# File to file: the page bytes exactly, no extension added.
"$compile" "$data/page.rrr" -o "$work/out"
check "file to file exits 0" test $? -eq 0
check "file to file bytes" cmp -s "$work/out" "$data/page.htm"
check "no extension added" test ! -e "$work/out.htm"

# Over an existing, longer file: nothing of the old content is left.
head -c 100000 /dev/zero | tr '\0' 'x' >"$work/long.htm"
"$compile" "$data/page.rrr" -o "$work/long.htm"
check "overwrite longer file" cmp -s "$work/long.htm" "$data/page.htm"

# Pipe to pipe, with and without "-".
cat "$data/page.rrr" | "$compile" >"$work/piped"
check "stdin to stdout" cmp -s "$work/piped" "$data/page.htm"
cat "$data/page.rrr" | "$compile" - -o - >"$work/dashes"
check "dash means stdin and stdout" cmp -s "$work/dashes" "$data/page.htm"
"$compile" </dev/null >"$work/empty"
check "empty input gives empty page" test ! -s "$work/empty"

# A missing input: one line on stderr, status 1, no output file.
"$compile" "$work/missing.rrr" -o "$work/never.htm" 2>"$work/err"
status=$?
check "missing input exits 1" test $status -eq 1
check "missing input says so in one line" test "$(lines "$work/err")" -eq 1
check "missing input names the file" grep -q "missing.rrr" "$work/err"
check "missing input leaves no output" test ! -e "$work/never.htm"

# An input that is a directory cannot be read.
"$compile" "$work" -o "$work/never.htm" 2>"$work/err"
check "unreadable input exits 1" test $? -eq 1
check "unreadable input leaves no output" test ! -e "$work/never.htm"

# An output that cannot be written: status 1, nothing left behind.
"$compile" "$data/page.rrr" -o "$work/no/such/dir/page.htm" 2>"$work/err"
check "unwritable output exits 1" test $? -eq 1
check "unwritable output says so in one line" test "$(lines "$work/err")" -eq 1
mkdir "$work/target.htm"
"$compile" "$data/page.rrr" -o "$work/target.htm" 2>"$work/err"
check "output that is a directory exits 1" test $? -eq 1
check "no temporary file left" test "$(ls "$work" | grep -c tmp)" -eq 0
if [ -w /dev/full ]; then
    "$compile" "$data/page.rrr" >/dev/full 2>"$work/err"
    check "full standard output exits 1" test $? -eq 1
fi

# A zero byte ends the text, with a note on stderr.
{ printf '<\xbf\xaa\xca\xbc>'; printf '\0<\xbd\xe1\xca\xf8>'; } >"$work/zero.rrr"
"$compile" "$work/zero.rrr" -o "$work/zero.htm" 2>"$work/err"
check "zero byte exits 0" test $? -eq 0
check "zero byte cuts the text" test "$(cat "$work/zero.htm")" = "<html>"
check "zero byte is noted with its offset" grep -q "offset 6" "$work/err"

# A text longer than the pieces the compiler reads, from a pipe: the same
# page as its parts give, and the zero byte found far into the text.
for i in $(seq 400); do cat "$data/page.rrr"; done >"$work/big.rrr"
for i in $(seq 400); do cat "$data/page.htm"; done >"$work/big.expected"
cat "$work/big.rrr" | "$compile" >"$work/big.htm"
check "long text from a pipe" cmp -s "$work/big.htm" "$work/big.expected"
{ head -c 70000 /dev/zero | tr '\0' 'x'; printf '\0'; head -c 99999 /dev/zero; } >"$work/farzero.rrr"
"$compile" "$work/farzero.rrr" -o "$work/farzero.htm" 2>"$work/err"
check "far zero byte cuts the text" test "$(wc -c <"$work/farzero.htm")" -eq 70000
check "far zero byte is noted with its offset and the rest" \
    grep -q "offset 70000; the 100000 bytes" "$work/err"

# Help and wrong arguments.
"$compile" --help >"$work/help"
check "help exits 0" test $? -eq 0
check "help names the output option" grep -q -- "-o OUTPUT" "$work/help"
"$compile" --bogus 2>/dev/null
check "unknown option exits 2" test $? -eq 2
"$compile" a b 2>/dev/null
check "two inputs exit 2" test $? -eq 2

echo "$passes passed, $failures failed"
test $failures -eq 0
