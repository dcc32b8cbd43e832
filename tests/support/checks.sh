# Sourced by the shell tests: counts checks and closes with the line the
# test runners read.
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

finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}
