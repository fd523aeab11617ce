#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a fixed time on its seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-15}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON \
  -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_GAME=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  name=${name#fuzz_}
  work=$(mktemp -d)
  mkdir -p "$build/artifacts"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  # fuzz/<name>.samples lists sample files (under build-samples/) that join the seeds when present.
  if [ -f "fuzz/$name.samples" ]; then
    while read -r sample; do cp "build-samples/$sample" "$work/" 2>/dev/null || true; done < "fuzz/$name.samples"
  fi
  # fuzz/<name>.sources lists files of this repository (the demo's own data) that join the seeds.
  if [ -f "fuzz/$name.sources" ]; then
    while read -r source; do cp "$source" "$work/"; done < "fuzz/$name.sources"
  fi
  options=()
  if [ -f "fuzz/$name.dict" ]; then options=(-dict="fuzz/$name.dict"); fi
  # fuzz/<name>.options holds further libFuzzer flags of a target, on one line.
  if [ -f "fuzz/$name.options" ]; then read -r -a extra < "fuzz/$name.options"; options+=("${extra[@]}"); fi
  # The image readers' run-length, interlaced and progressive roads need whole files of some
  # size: their seeds are mutated at full length rather than grown from short inputs.
  case "$name" in
    image_fuzz | pixmap_loaders) options+=(-len_control=0 -max_len=8192) ;;
  esac
  echo "fuzz: $name for ${seconds}s"
  "$bin" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "${options[@]}" \
    -artifact_prefix="$build/artifacts/$name-" "$work" 2>"$work.log" \
    || { tail -n 60 "$work.log"; echo "fuzz: $name FAILED"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "fuzz: all targets ran clean"
