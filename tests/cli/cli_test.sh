#!/usr/bin/env bash
# tesselvo-compile on files and pipes, and its failures.
# Usage: cli_test.sh PATH/TO/tesselvo-compile DATA_DIR MAN_PAGE
set -u
compile=$1
data=$2
manpage=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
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

# Output targets: the program writes to what -o names and never swaps it for
# something else. Each row: a name, how the target is made, the exit status,
# and what must hold afterwards. Targets are made in a folder of their own.
page=$data/page.htm
target_case() { # name, setup command, expected status, check command
    local name=$1 setup=$2 want=$3 verify=$4
    rm -rf "$work/t" && mkdir "$work/t"
    (cd "$work/t" && eval "$setup")
    (cd "$work/t" && "$compile" "$data/page.rrr" -o "$OUT" 2>"$work/err")
    local status=$?
    check "$name: exit $want (got $status: $(head -c 200 "$work/err" | tr -d "\\0"))" test $status -eq "$want"
    check "$name: afterwards" bash -c "cd '$work/t' && $verify"
    check "$name: at most one line on stderr" test "$(lines "$work/err")" -le 1
    check "$name: no temporary file left" test -z "$(find "$work/t" -name '.tesselvo-*')"
}
long=$(printf 'n%.0s' $(seq 246)).htm
OUT=no/such/dir/page.htm target_case "missing folder" "" 1 "test ! -e no"
OUT=page.htm target_case "folder in the way" "mkdir page.htm" 1 "test -d page.htm"
OUT=page.htm target_case "new file" "" 0 "cmp -s page.htm '$page'"
OUT=page.htm target_case "longer file" "head -c 100000 /dev/zero | tr '\\0' x >page.htm" 0 \
    "cmp -s page.htm '$page'"
OUT=link.htm target_case "symlink" "echo old >real.htm; ln -s real.htm link.htm" 0 \
    "test -L link.htm && test \"\$(readlink link.htm)\" = real.htm && cmp -s real.htm '$page'"
OUT=a/link.htm target_case "relative symlink into another folder" \
    "mkdir a b; echo old >b/real.htm; ln -s ../b/real.htm a/link.htm" 0 \
    "test -L a/link.htm && cmp -s b/real.htm '$page' && test -z \"\$(ls -A a | grep -v link.htm)\""
OUT=dangling.htm target_case "dangling symlink" "ln -s made.htm dangling.htm" 0 \
    "test -L dangling.htm && cmp -s made.htm '$page'"
OUT=page.htm target_case "hard link: the other name keeps the old page" \
    "echo old >page.htm; ln page.htm other.htm" 0 \
    "cmp -s page.htm '$page' && test \"\$(cat other.htm)\" = old"
OUT= target_case "empty name" "" 1 "test -z \"\$(ls -A)\" && grep -q 'cannot write \"\"' '$work/err'"
OUT=private.htm target_case "0600 file" "echo old >private.htm; chmod 600 private.htm" 0 \
    "test \"\$(stat -c %a private.htm)\" = 600 && cmp -s private.htm '$page'"
OUT=$long target_case "250-character name" "" 0 "cmp -s '$long' '$page'"
OUT=fifo target_case "FIFO" "mkfifo fifo; (timeout 10 cat fifo >got 2>/dev/null &)" 0 \
    "sleep 0.2; test -p fifo && cmp -s got '$page'"
OUT=$'new\nline' target_case "name with a line end" "mkdir \$'new\\nline'" 1 \
    "grep -q 'new\\\\x0Aline' '$work/err'"
if [ "$(id -u)" -eq 0 ]; then
    OUT=null target_case "character device that discards" "mknod null c 1 3" 0 "test -c null"
    OUT=full target_case "character device that is full" "mknod full c 1 7" 1 \
        "test -c full && grep -q 'cannot write full: No space left on device' '$work/err'"
else
    echo "SKIP: character devices need root to be made"
    OUT=readonly.htm target_case "file the user may not write" \
        "echo old >readonly.htm; chmod 444 readonly.htm" 1 "test \"\$(cat readonly.htm)\" = old"
fi
# Standard output on a full device, one made in the test's own folder.
if [ "$(id -u)" -eq 0 ] && mknod "$work/stdout-full" c 1 7; then
    "$compile" "$data/page.rrr" >"$work/stdout-full" 2>"$work/err"
    check "full standard output exits 1" test $? -eq 1
    rm -f "$work/stdout-full"
fi

# An empty output name is refused before the text is read: a text that
# never ends does not keep it waiting.
mkfifo "$work/endless"
exec 4<>"$work/endless" # a writer that never writes
(cd "$work" && timeout 10 "$compile" -o "" <"$work/endless" 2>/dev/null)
check "empty output name refused before reading" test $? -eq 1
exec 4>&-

# How the program `pid` writes its page into folder `dir`: "unnamed" for a
# file without a name there (which /proc shows as "DIR/#INODE (deleted)"),
# "named" for a temporary file with a name, nothing yet.
page_file_kind() { # pid, dir
    local fd
    for fd in /proc/"$1"/fd/*; do
        case "$(readlink "$fd" 2>/dev/null)" in "$2/#"*) echo unnamed && return ;; esac
    done
    [ -n "$(find "$2" -name '.tesselvo-*')" ] && echo named
}
wait_for_page_file() { # pid, dir
    for _ in $(seq 100); do [ -n "$(page_file_kind "$1" "$2")" ] && return; sleep 0.1; done
}

# Stopped while waiting for more text: the page file goes too. Job
# control gives the background program SIGINT as a terminal would.
set -m
for sig in INT TERM HUP; do
    rm -rf "$work/t" && mkdir "$work/t"
    mkfifo "$work/t/in"
    "$compile" "$work/t/in" -o "$work/t/page.htm" 2>/dev/null &
    pid=$!
    exec 3>"$work/t/in"
    printf '<\xbf\xaa\xca\xbc>' >&3
    wait_for_page_file "$pid" "$work/t"
    check "SIG$sig: the page file is there while the page is written" \
        test -n "$(page_file_kind "$pid" "$work/t")"
    kill -s "$sig" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    exec 3>&-
    check "SIG$sig: stopped by the signal" test $status -gt 128
    check "SIG$sig: no temporary file left" test -z "$(find "$work/t" -name '.tesselvo-*')"
    check "SIG$sig: no page" test ! -e "$work/t/page.htm"
done
set +m

# Killed outright halfway through a large page: a page file without a name
# leaves nothing beside the target, and an old page stays as it was. Each
# row: a name and how the target is made.
killed_case() { # name, setup command
    rm -rf "$work/t" && mkdir "$work/t"
    (cd "$work/t" && eval "$2")
    local before
    before=$(ls -A "$work/t" | tr '\n' ' ')
    mkfifo "$work/t/in"
    "$compile" "$work/t/in" -o "$work/t/page.htm" 2>/dev/null &
    local pid=$!
    exec 3>"$work/t/in"
    for i in $(seq 200); do cat "$data/page.rrr"; done >&3
    wait_for_page_file "$pid" "$work/t"
    local kind
    kind=$(page_file_kind "$pid" "$work/t")
    kill -s KILL "$pid"
    wait "$pid" 2>/dev/null
    exec 3>&-
    rm -f "$work/t/in"
    check "$1: the page was being written (got ${kind:-nothing})" test "$kind" = unnamed
    check "$1: nothing left beside the target" test "$(ls -A "$work/t" | tr '\n' ' ')" = "$before"
}
killed_case "SIGKILL, no page before" ""
killed_case "SIGKILL, an old page" "echo old >page.htm"
check "SIGKILL, an old page: the old page stays" test "$(cat "$work/t/page.htm")" = old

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
check "far zero byte is noted with its offset" grep -q "offset 70000;" "$work/err"
# Nothing after the zero byte is read: a text that never ends still does.
timeout 10 "$compile" /dev/zero -o "$work/zero-forever.htm" 2>/dev/null
check "endless zeros end at the first" test $? -eq 0
check "endless zeros give an empty page" test ! -s "$work/zero-forever.htm"

# Page options. Texts are written here in UTF-8 and made GBK.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
gbk '<开始>你好' >"$work/hello.rrr"
"$compile" --declare-charset "$work/hello.rrr" >"$work/declared"
check "declared charset starts the page" \
    test "$(cat "$work/declared")" = "<meta charset=\"gbk\">$(gbk '<html>你好')"
"$compile" --utf8 "$work/hello.rrr" -o "$work/utf8.htm"
check "UTF-8 page" test "$(cat "$work/utf8.htm")" = '<meta charset="utf-8"><html>你好'
{ gbk $'<开始>\n你好'; printf '\xff\n'; } >"$work/stray.rrr"
"$compile" --utf8 "$work/stray.rrr" >"$work/stray.out" 2>"$work/err"
check "UTF-8 refused for a stray byte" test $? -eq 1
check "UTF-8 refusal writes nothing to a direct target" test ! -s "$work/stray.out"
check "UTF-8 refusal names line and column" grep -q "stray.rrr:2:3:" "$work/err"
"$compile" --utf8 "$work/stray.rrr" -o "$work/stray.htm" 2>/dev/null
check "UTF-8 refusal leaves no page file" test ! -e "$work/stray.htm"

# A UTF-8 page for a direct target waits until the whole text is read: past
# 4 MiB in an unlinked file in $TMPDIR, so memory stays small and nothing is
# left there. Each row: a name, TMPDIR, MiB of text, the status, and what
# standard error says. Lines of 16 bytes make pages of 20.
line=$(gbk '<开始>你好世界x')
utf8line='<html>你好世界x'
page_sum() { { printf '<meta charset="utf-8">'; yes "$utf8line" | head -c $((($1 << 20) / 16 * 20)); } | cksum; }
held_case() { # name, TMPDIR, MiB, expected status, message
    local name=$1 tmp=$2 mib=$3 want=$4 says=$5 status
    rm -rf "$work/tmp" && mkdir "$work/tmp"
    yes "$line" | head -c $((mib << 20)) | TMPDIR=$tmp $measure "$compile" --utf8 2>"$work/err" |
        cksum >"$work/sum"
    status=${PIPESTATUS[2]}
    check "$name: exit $want (got $status: $(head -c 200 "$work/err"))" test "$status" -eq "$want"
    if [ "$want" -eq 0 ]; then
        check "$name: the page" test "$(cat "$work/sum")" = "$(page_sum "$mib")"
    else
        check "$name: nothing written" test "$(cat "$work/sum")" = "$(printf '' | cksum)"
        check "$name: says why" grep -qF "$says" "$work/err"
    fi
    check "$name: nothing left in the temporary folder" test -z "$(ls -A "$work/tmp")"
    # Peak memory in KiB, with room for the sanitizers: the page held in
    # memory would take 80 MiB or more.
    [ -z "$measure" ] ||
        check "$name: memory stays small (got $(tail -n 1 "$work/rss") KiB)" \
            test "$(tail -n 1 "$work/rss")" -lt 56000
}
measure=
[ -x /usr/bin/time ] && measure="/usr/bin/time -f %M -o $work/rss"
held_case "small UTF-8 page kept in memory" "$work/no-such" 1 0 ""
held_case "large UTF-8 page through a temporary file" "$work/tmp" 64 0 ""
held_case "missing temporary folder" "$work/no-such" 8 1 \
    "cannot hold the page back in $work/no-such: No such file or directory"
# A full temporary folder (here a limit on file size) stops the page at
# once: the text is no longer read, and nothing is written.
yes "$line" | head -c $((256 << 20)) |
    (ulimit -f 8192 && trap '' XFSZ && TMPDIR=$work/tmp exec "$compile" --utf8) 2>"$work/err" |
    cksum >"$work/sum"
statuses=("${PIPESTATUS[@]}")
check "full temporary folder exits 1" test "${statuses[2]}" -eq 1
check "full temporary folder says so" \
    grep -qF "cannot hold the page back in $work/tmp: File too large" "$work/err"
check "full temporary folder writes nothing" test "$(cat "$work/sum")" = "$(printf '' | cksum)"
check "full temporary folder stops the reading" test "${statuses[1]}" -ne 0
# A stray byte after the page went to the temporary file: still nothing.
{ yes "$line" | head -c $((8 << 20)); printf '\xff\n'; } | "$compile" --utf8 2>"$work/err" |
    wc -c >"$work/count"
check "UTF-8 refusal past 4 MiB writes nothing" test "$(cat "$work/count")" -eq 0
check "UTF-8 refusal past 4 MiB names line and column" \
    grep -q "^tesselvo-compile: standard input:524289:1:" "$work/err"

gbk '如果是硬链接<链接=a.htm>' | "$compile" --commands-only >"$work/commands"
check "commands only" test "$(cat "$work/commands")" = "$(gbk '如果是硬链接<a href=a.htm>')"

# Checks: one line per finding, where it stands; status 1 when there is any.
gbk $'<开始>\n<表格.. 方法>如果是硬链接<空格>\n<背景音乐 音乐位置=a.mid>' >"$work/findings.rrr"
LC_ALL=C.UTF-8 "$compile" --check "$work/findings.rrr" >"$work/check" 2>&1
check "check exits 1 on findings" test $? -eq 1
# The page has no 标题 either, found on 开始 (1:2).
check "check names each finding" test "$(cut -d: -f1-4 "$work/check" | tr '\n' ' ')" = \
    "$work/findings.rrr:1:2: warning $work/findings.rrr:2:4: warning $work/findings.rrr:2:7: warning $work/findings.rrr:2:14: warning $work/findings.rrr:2:16: warning $work/findings.rrr:3:2: warning "
check "check speaks Chinese in a UTF-8 locale" grep -q "分组标题" "$work/check"
gbk '<开始><头部><标题>你好</标题></头部><身体>你好</身体><结束>' >"$work/clean.rrr"
"$compile" --check "$work/clean.rrr" >"$work/check"
check "check exits 0 on a clean text" test $? -eq 0
check "a clean text has no findings" test ! -s "$work/check"
# <空格> that ends a command begun on the line before is no command of its
# own; one after a closed command is.
for options in "" --commands-only; do
    printf '<a\n<\xbf\xd5\xb8\xf1>\n' | "$compile" --check $options >"$work/check"
    check "no <空格> finding in a command from the line before ($options)" \
        test -z "$(grep '^<stdin>:2:' "$work/check")"
done
printf '<a>\n<\xbf\xd5\xb8\xf1>\n' | "$compile" --check >"$work/check"
check "<空格> after a closed command is found" test "$(grep '^<stdin>:2:' "$work/check" | cut -d: -f1-3)" = "<stdin>:2:1"
# Many findings on one line, each in its own column, counted in characters
# (a text without a single command has no structure to tell of).
for i in $(seq 3000); do gbk '你开始'; done >"$work/many.rrr"
"$compile" --check "$work/many.rrr" >"$work/check"
check "every finding of a long line" test "$(lines "$work/check")" -eq 3000
check "the last finding's column" test "$(tail -n 1 "$work/check" | cut -d: -f2-3)" = "1:8999"

# The page's structure, on the source as written: after the word findings
# of a line, by column; in GBK in a GBK locale; commands-only pages too.
page_head='<开始><头部><标题>网页</标题></头部><身体>'
gbk "$page_head"$'\n开始<加粗>粗<倾斜>斜</加粗></倾斜>文字</表格>\n<表格 颜色=红><加行><加列>甲</加列></加行>\n</身体><结束>' \
    >"$work/structure.rrr"
LC_ALL=C.UTF-8 "$compile" --check "$work/structure.rrr" >"$work/check"
check "structure findings exit 1" test $? -eq 1
check "structure findings after the words of their line, by column" \
    test "$(cut -d: -f2-3 "$work/check" | tr '\n' ' ')" = "2:1 2:9 2:27 3:2 3:5 "
check "crossed commands named in the user's words" \
    grep -qF "structure.rrr:2:9: warning: “倾斜”在这里打开，但在“</倾斜>”之前先写了“</加粗>”" "$work/check"
check "a stray closing command named in the user's words" \
    grep -qF "structure.rrr:2:27: warning: “</表格>”多余" "$work/check"
check "an unclosed command named in the user's words" \
    grep -qF "structure.rrr:3:2: warning: “表格”没有结束：在这里打开，但到“身体”结束时仍未写“</表格>”。" "$work/check"
LC_ALL=C.UTF-8 "$compile" --check --commands-only "$work/structure.rrr" >"$work/check"
check "commands-only pages are checked too" \
    test "$(cut -d: -f2-3 "$work/check" | tr '\n' ' ')" = "2:9 2:27 3:2 3:5 "
# A form feed, a vertical tab or ESC takes no column of Tidy's, but one of
# the source's: the finding stays on the keyword (FF1 <2 /3 表4; 文1 VT2 ESC3 <4 加5).
{ gbk "$page_head"$'\n'; printf '\f'; gbk $'</表格>\n'; gbk '文'; printf '\v\033';
  gbk $'<加粗>粗\n</身体><结束>'; } >"$work/control.rrr"
LC_ALL=C.UTF-8 "$compile" --check "$work/control.rrr" >"$work/check"
check "control bytes keep the findings' places" \
    test "$(cut -d: -f2-3 "$work/check" | tr '\n' ' ')" = "2:4 3:5 "
check "control bytes keep the findings' words" \
    grep -qF "control.rrr:3:5: warning: “加粗”没有结束" "$work/check"
# Nesting that overflowed Tidy's stack (exit 139 at about 30,600 nested
# tables, rows and cells, 105,000 <div>, 132,000 <加粗>) is one finding,
# on the command past the limit, and nothing else is checked.
deep_case() { # name, unit (UTF-8), times, expected place
    for ((n = 0; n < $3; n++)); do printf '%s' "$2"; done | iconv -f UTF-8 -t GBK >"$work/deep.rrr"
    LC_ALL=C.UTF-8 "$compile" --check "$work/deep.rrr" >"$work/check" 2>"$work/err"
    local status=$?
    check "$1: exit 1, no crash (got $status)" test $status -eq 1
    check "$1: one finding" test "$(lines "$work/check")" -eq 1
    check "$1: says so" test "$(cat "$work/check")" = \
        "$work/deep.rrr:$4: warning: 命令嵌套太深（超过 10000 层），没有检查网页结构。"
}
deep_case "32000 nested tables, rows and cells" '<表格><加行><加列>' 32000 1:40001
deep_case "110000 nested <div>" '<div>' 110000 1:50001
deep_case "140000 nested <加粗>" '<加粗>' 140000 1:40001
# A text too large to check whole says where the check stopped: 5,000 open
# <div> and <换行> at that depth cost Tidy about 4 ms a hundred.
# (One iconv for all the lines: one a line would take minutes.)
{ for ((n = 0; n < 5000; n++)); do printf '<div>'; done
  for ((n = 0; n < 30000; n++)); do printf '%s' $'<换行>\n'; done | iconv -f UTF-8 -t GBK; } >"$work/large.rrr"
LC_ALL=C.UTF-8 "$compile" --check "$work/large.rrr" >"$work/check"
check "too large a text exits 1" test $? -eq 1
check "too large a text says where the check stopped" \
    test "$(tail -n 1 "$work/check" | cut -d: -f4-)" = " warning: 网页太大，网页结构只检查到这里，从这里起没有检查。"
check "too large a text says it once" test "$(grep -c '网页太大' "$work/check")" -eq 1
# <字体><div> 3,200 times: Tidy would take twelve minutes and a gigabyte on
# it. The check is ended within its limits, and one finding on the first
# command says so. (timeout only keeps a broken check from holding the
# suite for those twelve minutes.)
for ((n = 0; n < 3200; n++)); do printf '<字体><div>'; done | iconv -f UTF-8 -t GBK >"$work/fonts.rrr"
LC_ALL=C.UTF-8 timeout 300 "$compile" --check "$work/fonts.rrr" >"$work/check" 2>"$work/err"
status=$?
check "a check that runs over exits 1 (got $status)" test $status -eq 1
check "a check that runs over says so in one finding" test "$(cat "$work/check")" = \
    "$work/fonts.rrr:1:1: warning: 网页结构检查在这个网页上用时太长（超过 5 秒），已停止，没有检查网页结构。"
check "a check that runs over says nothing else" test ! -s "$work/err"
if locale -a 2>/dev/null | grep -qix 'zh_CN.gbk'; then
    LC_ALL=zh_CN.GBK "$compile" --check "$work/structure.rrr" >"$work/check"
    check "structure findings in GBK in a GBK locale" \
        grep -qF "$(gbk '“表格”没有结束')" "$work/check"
fi

# Help and wrong arguments.
"$compile" --help >"$work/help"
check "help exits 0" test $? -eq 0
"$compile" --version >"$work/version"
check "version exits 0 and names the program" grep -q "^tesselvo-compile [0-9]" "$work/version"
check "help names the output option" grep -q -- "-o OUTPUT" "$work/help"
# The manual says what the help says: its usage line and every option.
if command -v groff >/dev/null; then
    groff -man -Tascii -P-cbou "$manpage" >"$work/manual" 2>/dev/null
    check "the manual's synopsis is the help's usage" \
        grep -qF -- "$(sed -n 's/^Usage: //p' "$work/help")" "$work/manual"
    for option in $(grep -oE '^  -[^ ]+(, -[^ ]+)?' "$work/help" | grep -oE -- '-[-a-z0-9]+'); do
        check "the manual names $option" grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|$)" "$work/manual"
    done
else
    echo "SKIP: the manual needs groff to be read"
fi
"$compile" --bogus 2>/dev/null
check "unknown option exits 2" test $? -eq 2
"$compile" a b 2>/dev/null
check "two inputs exit 2" test $? -eq 2

# Nothing above may touch the system's own devices.
check "/dev/null is still a character device" test -c /dev/null

finish
