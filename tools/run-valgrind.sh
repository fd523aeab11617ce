#!/usr/bin/env bash
# Runs the demo's soak program (the real frame loop on castle1 under seeded input, ended through
# Esc) for a few hundred frames of the release build under valgrind's memcheck, with the
# suppressions of tools/valgrind.supp (system and driver libraries only). Fails on any error
# memcheck reports or any block definitely lost; prints the error and leak summary.
#   tools/run-valgrind.sh [build-dir=build-soak] [frames=300]
# A given build dir must be a release build without sanitizers; the soak target is built in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build-soak}
frames=${2:-300}
if [ $# -lt 1 ]; then
  SKIP_SAMPLES=1 bash tools/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
fi
if grep -q '^ENABLE_SANITIZERS:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "run-valgrind: $build is a sanitizer build; valgrind needs a plain release build" >&2
  exit 2
fi
cmake --build "$build" -j "$(nproc)" --target demo_soak

log=$(mktemp /tmp/run-valgrind.XXXXXX)
# Sound on OpenAL's null output; Mesa's shader disk cache off, as it compresses through libraries
# that memcheck would report at length and the soak gains nothing from a cache.
export ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
  --suppressions="$root/tools/valgrind.supp" --num-callers=40 --log-file="$log" \
  "$build/tools/soak/demo_soak" "$frames" 12345 320 240 >/dev/null || status=$?

# The log of the soak process itself (valgrind also follows the children it forks).
pid=$(grep -m1 -o '^==[0-9]*== Command: .*demo_soak' "$log" | grep -o '^==[0-9]*==' || true)
summary=$(grep -F -e "$pid ERROR SUMMARY" -e "$pid    definitely lost" -e "$pid    indirectly lost" \
  -e "$pid      possibly lost" -e "$pid    still reachable" -e "$pid         suppressed" "$log" | sed 's/^==[0-9]*== *//')
echo "run-valgrind: $frames frames of demo_soak at 320x240"
echo "$summary"
if [ "$status" -ne 0 ] || ! grep -q 'ERROR SUMMARY: 0 errors' <<<"$summary" \
   || grep -q 'definitely lost: [1-9]' <<<"$summary"; then
  echo "run-valgrind: FAILED (exit $status); full report in $log"
  exit 1
fi
echo "run-valgrind: clean; full report in $log"
