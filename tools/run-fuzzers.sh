#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a fixed time on its seeds,
# as many targets at once as there are cores (JOBS=n sets it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-15}
jobs=${JOBS:-$(nproc)}
build=build-fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
# Line tables only (-g1) are enough for a finding's stack; only the fuzz targets are built.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_GAME=OFF "${launcher[@]}" >/dev/null
targets=()
for source in fuzz/*.cpp; do targets+=("fuzz_$(basename "$source" .cpp)"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
mkdir -p "$build/artifacts"

# Runs one target on its seeds; prints the end of its log and fails when it finds something.
run_target() {
  local bin=$1 name work
  name=$(basename "$bin")
  name=${name#fuzz_}
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  # fuzz/<name>.samples lists sample files (under build-samples/) that join the seeds when present.
  if [ -f "fuzz/$name.samples" ]; then
    while read -r sample; do cp "build-samples/$sample" "$work/" 2>/dev/null || true; done < "fuzz/$name.samples"
  fi
  # fuzz/<name>.sources lists files of this repository (the demo's own data) that join the seeds.
  if [ -f "fuzz/$name.sources" ]; then
    while read -r source; do cp "$source" "$work/"; done < "fuzz/$name.sources"
  fi
  local options=()
  if [ -f "fuzz/$name.dict" ]; then options=(-dict="fuzz/$name.dict"); fi
  # fuzz/<name>.options holds further libFuzzer flags of a target, on one line.
  if [ -f "fuzz/$name.options" ]; then
    local extra
    read -r -a extra < "fuzz/$name.options"
    options+=("${extra[@]}")
  fi
  # The image readers' run-length, interlaced and progressive roads need whole files of some
  # size: their seeds are mutated at full length rather than grown from short inputs.
  case "$name" in
    image_fuzz | pixmap_loaders) options+=(-len_control=0 -max_len=8192) ;;
  esac
  echo "fuzz: $name for ${seconds}s"
  if ! "$bin" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
      "${options[@]}" -artifact_prefix="$build/artifacts/$name-" "$work" 2>"$work.log"; then
    tail -n 60 "$work.log"
    echo "fuzz: $name FAILED"
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work" "$work.log"
}

failed=0
running=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$bin" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" != 0 ]; then
  echo "fuzz: a target FAILED (inputs in $build/artifacts/)"
  exit 1
fi
echo "fuzz: all targets ran clean"
