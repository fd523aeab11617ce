#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# builds the fuzz targets with clang and runs each briefly on its seed corpus (SKIP_FUZZ=1 skips
# them), then runs the image decoders under valgrind's memcheck over their fuzz corpora and what
# the image targets' runs kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started=$(date +%s)
last=$started
# Prints how long the stage that just ended took.
stage() {
  local now
  now=$(date +%s)
  echo "run-tests: $1 took $((now - last)) s ($((now - started)) s in all)"
  last=$now
}
bash tools/setup.sh
stage "set-up"

jobs=$(nproc)
build=build-asan
# A compiler cache, where installed, serves objects built before from the same sources (paths are
# taken relative to the checkout, so another clone of the tree hits it too); CCACHE_DISABLE=1 turns it off.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
# Line tables only (-g1: sanitizer reports still name file and line) and unoptimised test sources
# halve the build on a two-core machine; the code under test is built at -O1 as before.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON -DBUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" -DTEST_CODE_OPTIONS="-O0" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
stage "sanitizer build"

# intercept_tls_get_addr=0: the software GL driver loads its code generator (libLLVM) with dlopen,
# so that library's thread-locals live in a dynamic TLS block that glibc allocates on first use
# with malloc, here the sanitizer's: a 24-byte heap chunk, on the main thread when shaders are
# compiled. The runtime's __tls_get_addr hook (this compiler's libasan) guesses the block's extent:
# when the block's address is 16 past a page boundary it takes the 16 bytes before it for glibc's
# header of a page-sized allocation, but they are the sanitizer's own chunk header, so it records
# a range such as 0xfad + 100 GB. At exit the leak check scans that range as the thread's TLS and
# its tracer dies on SIGSEGV ("LeakSanitizer has encountered a fatal error"), reporting nothing.
# Whether it happens depends only on where that chunk lands, which the number of driver threads
# shifts: one test with LP_NUM_THREADS=1 or 2 failed every time, any heap change moves it.
# Nothing of ours causes it, and tearing the GL context down before exit would not help: the
# block belongs to the main thread and the runtime keeps its recorded range until that thread
# ends. No leak is hidden: without the hook the block is still reached through glibc's thread
# vector from static TLS, and a deliberate leak is still reported with the option on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test that cannot make its GL context or window fails here; only a developer may opt into skips.
unset ALLOW_MISSING_GRAPHICS
# Each test binary runs in a few shards (tests/CMakeLists.txt); a shard's output is shown when it
# fails, and the cases that skipped (sample packages not available) are listed after each pass.
results=$build/test-output/results
run_suite() {
  rm -rf "$results"
  local status=0
  # Windowed tests need an X display; everything else ignores it. The server keeps running as
  # it is when its last client leaves (no reset that could cut a test's connection as it opens).
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$build" -j "$jobs" --output-on-failure || status=$?
  python3 - "$results" <<'PY'
import glob, sys, xml.etree.ElementTree as ET
ran = skipped = 0
names = []
for path in sorted(glob.glob(sys.argv[1] + "/*.xml")):
    for case in ET.parse(path).iter("testcase"):
        ran += 1
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
            names.append(case.get("classname") + "." + case.get("name"))
print(f"test cases: {ran} run, {skipped} skipped" + "".join("\n  skipped: " + n for n in names))
PY
  return $status
}
run_suite
stage "tests"
# Once more with the software renderer on two threads, as a two-core machine runs it.
LP_NUM_THREADS=2 run_suite
stage "tests, renderer on two threads"

# The fuzz targets run before the image memory check, which reads again what the image targets'
# runs kept (build-fuzz/kept/<target>/): memcheck sees bytes nobody wrote wherever they sit, where
# the targets' two painted decodes see those that paint can reach. A fuzz failure is reported
# after the memory check has run too.
memcheck_folders=()
fuzz_status=0
if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  bash tools/run-fuzzers.sh "${FUZZ_SECONDS:-15}" || fuzz_status=$?
  stage "fuzz targets, built and run"
  for kept in build-fuzz/kept/*/; do
    if [ -d "$kept" ]; then memcheck_folders+=("${kept%/}"); fi
  done
fi

# No byte of a decoded image may be one its decoder never wrote: memcheck sees such bytes, the
# sanitizers do not.
bash tools/run-image-memcheck.sh "${memcheck_folders[@]}"
stage "image memory check"
if [ "$fuzz_status" != 0 ]; then
  echo "run-tests: the fuzz targets FAILED (see above)"
  exit "$fuzz_status"
fi
