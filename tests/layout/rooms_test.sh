#!/usr/bin/env bash
# Each room includes only its own headers and those of the rooms below it:
#   compiler/, shell/           nothing but themselves
#   files/                      compiler/ (its GBK code page)
#   editor/                     compiler/, files/, shell/
#   notice/                     shell/, files/
#   app/                        all of the above
#   cli/                        compiler/
# A header is known by the room that holds it; headers that no room holds
# (the system's, Qt's, generated ones of the room itself) are not judged.
set -euo pipefail
top=${1:?usage: rooms_test.sh SOURCE_DIR}
cd "$top"

declare -A may=(
    [compiler]="compiler"
    [files]="files compiler"
    [shell]="shell"
    [editor]="editor compiler files shell"
    [notice]="notice shell files"
    [app]="app editor notice compiler files shell"
    [cli]="cli compiler"
)
rooms="${!may[*]}"

# The room that holds a header, by its name (includes are by bare name).
declare -A home=()
for room in $rooms; do
    for h in "$room"/*.h "$room"/*.h.in; do
        [ -e "$h" ] || continue
        name=$(basename "$h" .in)
        if [ -n "${home[$name]:-}" ]; then
            echo "header $name is in both ${home[$name]}/ and $room/" >&2
            exit 1
        fi
        home[$name]=$room
    done
done

wrong=0
for room in $rooms; do
    for f in "$room"/*.h "$room"/*.cpp; do
        [ -e "$f" ] || continue
        while IFS= read -r name; do
            owner=${home[$name]:-}
            [ -z "$owner" ] && continue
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
[ $wrong -eq 0 ] && echo "every room includes only from the rooms below it"
exit $wrong
