#!/usr/bin/env bash
# Runs the image decoders' memory check (tools/image_memcheck) under valgrind's memcheck: the
# engine's decoder and the framework's pixmap loaders over the image fuzz corpora and over the
# damaged files of the decoders' tests. Fails when any decoded image holds a byte its decoder never
# wrote, or on any other error memcheck reports. The check is built without sanitizers, which
# valgrind cannot run alongside, in a build of its own that compiles only what it needs.
#   tools/run-image-memcheck.sh [build-dir=build-memcheck]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build-memcheck}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
# Unoptimised, so that each decoder function has a stack frame of its own: inlined into its caller,
# a palette nothing wrote may sit where an earlier step wrote bytes, which memcheck takes for
# defined.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -g" -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_GAME=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target image_memcheck
check=$build/tools/image_memcheck/image_memcheck

# The JPEG library's vector code converts colours a whole vector at a time, running into the
# padding past a row's last pixel, and memcheck cannot keep those lanes apart: it reports pixels
# whose bytes do not depend on the padding. The library's plain code gives the same bytes.
export JSIMD_FORCENONE=1
logs=$(mktemp -d /tmp/run-image-memcheck.XXXXXX)
# One process a corpus, all at once.
runs=("--table" "fuzz/corpus/image_fuzz" "fuzz/corpus/pixmap_loaders")
pids=()
for i in "${!runs[@]}"; do
  valgrind --tool=memcheck --error-exitcode=99 --num-callers=30 --log-file="$logs/$i.log" \
    "$check" "${runs[$i]}" >"$logs/$i.out" &
  pids+=($!)
done
failed=0
for i in "${!runs[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  summary=$(grep -h 'ERROR SUMMARY' "$logs/$i.log" | sed 's/^==[0-9]*== *//')
  echo "image memcheck: ${runs[$i]}: $(tail -n 1 "$logs/$i.out" | sed 's/^image_memcheck: //'); $summary"
  if [ "$status" -ne 0 ]; then
    failed=1
    grep '^undefined:' "$logs/$i.out" || true
    echo "image memcheck: FAILED (exit $status); memcheck's report in $logs/$i.log"
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
rm -rf "$logs"
echo "image memcheck: every decoded byte was written by its decoder"
