#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Widget
# tests run on Qt's offscreen platform, so no display is needed. Then the
# page compiler and tesselvo-compile are built once more with AddressSanitizer
# and UndefinedBehaviorSanitizer and their tests run again, so a memory fault
# of the core fails the suite; and once with ThreadSanitizer for the tests of
# pages made on several threads, so a data race there fails it too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
bash tools/setup.sh
bash tools/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs")

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DTESSELVO_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
cmake --build build-sanitize --parallel "$jobs"
(cd build-sanitize &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure --parallel "$jobs")

threads="-fsanitize=thread"
cmake -S . -B build-threads -DTESSELVO_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$threads" -DCMAKE_EXE_LINKER_FLAGS="$threads"
cmake --build build-threads --parallel "$jobs" --target compiler_tests tesselvo-compile
(cd build-threads &&
    TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure --parallel "$jobs" -R 'PageOnThreads')
# tesselvo-compile itself on a text of many parts, against the first build.
# (Its checks with signals stay out: ThreadSanitizer holds a signal back
# while the thread it lands on waits for a lock.)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for ((n = 0; n < 400; n++)); do cat tests/compiler/golden/every-keyword.txt; done >"$scratch/text.rrr"
TSAN_OPTIONS=halt_on_error=1 build-threads/bin/tesselvo-compile "$scratch/text.rrr" -o "$scratch/page.htm"
build/bin/tesselvo-compile "$scratch/text.rrr" -o "$scratch/expected.htm"
cmp "$scratch/page.htm" "$scratch/expected.htm"
echo "tesselvo-compile under ThreadSanitizer: the same page"
