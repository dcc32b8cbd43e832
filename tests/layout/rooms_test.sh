#!/usr/bin/env bash
# Each room includes only its own headers and those of the rooms below it,
# always by room ("compiler/page.h"):
#   gbk/, shell/                nothing but themselves
#   compiler/, files/           gbk/ (code page 936)
#   document/                   compiler/, files/, shell/ and gbk/
#   editor/, preview/           document/ and what it may use
#   notice/                     shell/, files/
#   app/                        all of the above
#   cli/                        compiler/
# The build refuses most wrong includes by itself (a room's headers are
# found only by the targets that link it); this also catches one that a
# link lets through, and a header named without its room.
set -euo pipefail
top=${1:?usage: rooms_test.sh SOURCE_DIR}
cd "$top"

declare -A may=(
    [gbk]="gbk"
    [compiler]="compiler gbk"
    [files]="files gbk"
    [shell]="shell"
    [document]="document compiler files shell gbk"
    [editor]="editor document compiler files shell gbk"
    [preview]="preview document compiler files shell gbk"
    [notice]="notice shell files"
    [app]="app editor preview document notice compiler files shell gbk"
    [cli]="cli compiler gbk"
)
rooms="${!may[*]}"

# Every header a room holds, by its bare name, to catch one named without
# its room.
declare -A home=()
for room in $rooms; do
    for h in "$room"/*.h "$room"/*.h.in; do
        [ -e "$h" ] || continue
        home[$(basename "$h" .in)]=$room
    done
done

wrong=0
for room in $rooms; do
    for f in "$room"/*.h "$room"/*.cpp; do
        [ -e "$f" ] || continue
        while IFS= read -r name; do
            case "$name" in
            */*) owner=${name%%/*} ;;
            *)
                if [ -n "${home[$name]:-}" ]; then
                    echo "$f includes $name without its room (\"${home[$name]}/$name\")" >&2
                    wrong=1
                fi
                continue
                ;;
            esac
            [ -n "${may[$owner]:-}" ] || continue
            case " ${may[$room]} " in
            *" $owner "*) ;;
            *)
                echo "$f includes $name from $owner/, which $room/ may not use" >&2
                wrong=1
                ;;
            esac
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
    done
done
[ $wrong -eq 0 ] && echo "every room includes only from the rooms below it, by room"
exit $wrong
