#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Widget
# tests run on Qt's offscreen platform, so no display is needed. Then the
# page compiler and tesselvo-compile are built once more with AddressSanitizer
# and UndefinedBehaviorSanitizer and their tests run again, so a memory fault
# of the core fails the suite; and once with ThreadSanitizer for the tests of
# pages made on several threads, so a data race there fails it too. Last,
# the fuzz targets of tests/fuzz are built with clang into build-fuzz/ and
# each run for a fixed time from its seed corpus: a crash, a finding out of
# place or a translation that differs fails the suite.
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

# The fuzz targets: every one CMake makes (tests/fuzz/CMakeLists.txt, one
# line each), from a copy of its seeds (tests/fuzz/corpus/NAME) so the tree
# stays as it is, with a fixed seed and time, and the scratch folder as
# their temporary folder (the GBK target writes a file). What fails is kept in
# build-fuzz/crashes/ to be run again: build-fuzz/bin/NAME FILE.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTESSELVO_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz --parallel "$jobs"
mkdir -p build-fuzz/crashes
for fuzzer in build-fuzz/bin/fuzz_*; do
    name=$(basename "$fuzzer")
    mkdir -p "$scratch/$name"
    [ -d "tests/fuzz/corpus/$name" ] && cp tests/fuzz/corpus/"$name"/* "$scratch/$name/"
    if ! TMPDIR="$scratch" "$fuzzer" -seed=1 -max_total_time=30 -timeout=60 -max_len=65536 -rss_limit_mb=4096 \
        -artifact_prefix="build-fuzz/crashes/$name-" "$scratch/$name" >"$scratch/$name.log" 2>&1; then
        tail -n 40 "$scratch/$name.log"
        echo "FAIL: $name (what failed is in build-fuzz/crashes/)"
        exit 1
    fi
    echo "$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$scratch/$name.log"), nothing found"
done
