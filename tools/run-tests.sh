#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# then builds the fuzz targets with clang and runs each briefly on its seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh

jobs=$(nproc)
build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON -DBUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build "$build" -j "$jobs"

# The sanitizer runtime's tracking of dynamically loaded TLS blocks can read a bogus range for a GL
# driver's thread and crash the leak check at exit; static TLS and every heap block are still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that cannot make its GL context or window fails here; only a developer may opt into skips.
unset ALLOW_MISSING_GRAPHICS
# Windowed tests need an X display; everything else ignores it.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" -j "$jobs" --output-on-failure
# Once more with the software renderer on two threads, as a two-core machine runs it.
LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" -j "$jobs" --output-on-failure

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  bash tools/run-fuzzers.sh "${FUZZ_SECONDS:-15}"
fi
