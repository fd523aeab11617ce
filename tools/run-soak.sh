#!/usr/bin/env bash
# Builds the demo in release mode and runs its soak: the real frame loop on castle1 for many frames
# under seeded input in a virtual X server, sound on OpenAL's null output. Arguments go to the soak:
#   tools/run-soak.sh [frames=100000] [seed=12345] [width=800] [height=600]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
SKIP_SAMPLES=1 bash tools/setup.sh
build=build-soak
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target demo_soak
export ALSOFT_DRIVERS=null
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/tools/soak/demo_soak" "$@"
