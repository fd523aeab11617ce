#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a fixed time on its seeds,
# as many targets at once as there are cores (JOBS=n sets it). The image targets keep the inputs
# their run added in build-fuzz/kept/<target>/ (emptied at the start of each run), which the test
# command's image memory check reads after them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/fuzz-common.sh
seconds=${1:-15}
jobs=${JOBS:-$(nproc)}
build=$fuzz_build_dir
fuzz_build
fuzz_environment
mkdir -p "$build/artifacts"
for name in "${fuzz_image_targets[@]}"; do
  rm -rf "$build/kept/$name"
  mkdir -p "$build/kept/$name"
done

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
  fuzz_target_options "$name"
  # libFuzzer writes the inputs it adds into the first folder it is given.
  local folders=("$work")
  if [ -d "$build/kept/$name" ]; then folders=("$build/kept/$name" "$work"); fi
  echo "fuzz: $name for ${seconds}s"
  if ! "$bin" -seed=1 -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
      "${fuzz_options[@]}" -artifact_prefix="$build/artifacts/$name-" "${folders[@]}" 2>"$work.log"; then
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
