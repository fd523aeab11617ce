#!/usr/bin/env bash
# The figures in one place: builds the release tree with the benchmarks (build-report/), runs
# every benchmark in bench/ (Google Benchmark's JSON output), the collision and picking
# comparison with the peer engine under callgrind and a short soak of the demo, and prints one
# table: each measure, its figure, its baseline or peer and the ratio, both sides measured in the
# same run. The table also goes to build-report/report.md; the raw results stay in
# build-report/report/.
#   tools/report.sh [soak-frames=12000]      (JOBS=n limits the build's parallel jobs)
# 12,000 frames: 5,000 frames of warm-up, then a memory trend through seven windows of 1,000
# frames (10,000 frames, five windows, is the shortest soak that judges memory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
frames=${1:-12000}
started=$(date +%s)
build=build-report
run=$build/report

bash tools/setup.sh  # the benchmarks read the sample packages' files
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -rf "$run"
mkdir -p "$run"

for bench in "$build"/bench/bench_*; do
  name=$(basename "$bench")
  [ -x "$bench" ] && [ "$name" != bench_collision_peer ] || continue
  echo "report: $name"
  # The level benchmark's peer draws through its OpenGL driver in a window: a virtual X display.
  display=()
  if [ "$name" = bench_level_bench ]; then display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"); fi
  "${display[@]}" "$bench" --benchmark_out="$run/$name.json" --benchmark_out_format=json >"$run/$name.txt" 2>&1 ||
    echo "report: $name failed (exit $?); see $run/$name.txt"
done
if [ -x "$build/bench/bench_collision_peer" ]; then
  echo "report: bench_collision_peer (callgrind)"
  "$build/bench/bench_collision_peer" >"$run/collision_peer.txt" 2>&1 || echo "report: bench_collision_peer failed"
fi
echo "report: demo_soak, $frames frames"
ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/tools/soak/demo_soak" "$frames" 12345 320 240 \
  >"$run/soak.txt" 2>&1 || echo "report: the soak failed; see $run/soak.txt"

elapsed=$(($(date +%s) - started))
{
  echo "# Figures"
  echo
  echo "Commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores."
  echo "Times are wall times on this machine; each ratio compares two figures measured side by side in this run"
  echo "(figure / baseline: above 1 is slower than the baseline). Collision and picking count instructions"
  echo "under callgrind. The bare draws send every triangle in one call without culling, so a frame that culls"
  echo "can beat them. The soak ran $frames frames at 320x240 (the full soak is tools/run-soak.sh)."
  echo
  python3 tools/report_table.py "$run"
  echo
  echo "The report took $((elapsed / 60)) min $((elapsed % 60)) s, build included."
} >"$build/report.md"
cat "$build/report.md"
