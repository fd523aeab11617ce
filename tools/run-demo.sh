#!/usr/bin/env bash
# Builds the demo and its generated data in release mode and starts it: the launcher opens, and
# "Launch Demo" switches to full screen at the chosen resolution.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
SKIP_SAMPLES=1 bash tools/setup.sh  # the demo needs no sample files
build=build-demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quellmoor
exec "$build/game/quellmoor" "$@"
