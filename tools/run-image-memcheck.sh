#!/usr/bin/env bash
# Runs the image decoders' memory check (tools/image_memcheck) under valgrind's memcheck: the
# engine's decoder and the framework's pixmap loaders over the image fuzz corpora, over the
# damaged files of the decoders' tests, and over every file directly inside each FOLDER given
# (what a fuzz run kept). Fails when any decoded image holds a byte its decoder never wrote, or on
# any other error memcheck reports; each such file is listed on a line "undefined: DECODER FILE".
# The check is built without sanitizers, which valgrind cannot run alongside, in a build of its own
# (MEMCHECK_BUILD, default build-memcheck) that compiles only what it needs.
#   tools/run-image-memcheck.sh [FOLDER...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${MEMCHECK_BUILD:-build-memcheck}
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
# One process for the tests' files and one for each slice of at most 100 files of a folder, as
# many at once as there are cores: a folder a long fuzz run kept would take minutes in one.
folders=(fuzz/corpus/image_fuzz fuzz/corpus/pixmap_loaders "$@")
printf '%s\n' --table >"$logs/0.args"
labels=("the tests' damaged files")
runs=1
for folder in "${folders[@]}"; do
  if [ ! -d "$folder" ]; then
    echo "image memcheck: no folder $folder"
    exit 2
  fi
  find "$folder" -maxdepth 1 -type f | sort | split -l 100 -d -a 6 - "$logs/slice."
  for slice in "$logs"/slice.*; do
    [ -e "$slice" ] || continue
    mv "$slice" "$logs/$runs.args"
    labels+=("$folder")
    runs=$((runs + 1))
  done
done

# Runs slice i, leaving its output, memcheck's log and its exit status in the log folder.
run_slice() {
  local i=$1 args status=0
  mapfile -t args <"$logs/$i.args"
  valgrind --tool=memcheck --error-exitcode=99 --num-callers=30 --log-file="$logs/$i.log" \
    "$check" "${args[@]}" >"$logs/$i.out" || status=$?
  echo "$status" >"$logs/$i.status"
}
jobs=$(nproc)
for ((i = 0; i < runs; i++)); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_slice "$i" &
done
wait

# Each folder's files and memcheck's errors, added up over its slices.
declare -A files=() undefined=() errors=()
failed_logs=()
for ((i = 0; i < runs; i++)); do
  label=${labels[$i]}
  n=0 u=0
  read -r n u < <(sed -n 's/^image_memcheck: \([0-9]*\) files, \([0-9]*\) with undefined bytes$/\1 \2/p' "$logs/$i.out") || true
  e=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$logs/$i.log")
  files[$label]=$((${files[$label]:-0} + ${n:-0}))
  undefined[$label]=$((${undefined[$label]:-0} + ${u:-0}))
  errors[$label]=$((${errors[$label]:-0} + ${e:-0}))
  status=$(cat "$logs/$i.status")
  if [ "$status" -ne 0 ]; then
    grep '^undefined:' "$logs/$i.out" || true
    failed_logs+=("$logs/$i.log (exit $status)")
  fi
done
declare -A shown=()
for label in "${labels[@]}"; do
  [ -n "${shown[$label]:-}" ] && continue
  shown[$label]=1
  echo "image memcheck: $label: ${files[$label]} files, ${undefined[$label]} with undefined bytes; memcheck errors: ${errors[$label]}"
done
if [ ${#failed_logs[@]} -ne 0 ]; then
  echo "image memcheck: FAILED; memcheck's reports in: ${failed_logs[*]}"
  exit 1
fi
rm -rf "$logs"
echo "image memcheck: every decoded byte was written by its decoder"
