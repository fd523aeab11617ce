#!/usr/bin/env bash
# Builds the demo and its generated data in release mode and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/game/quellmoor ]; then
  exec build/game/quellmoor "$@"
fi
echo "The demo is not built yet; the sample renderer draws the reference scene instead."
if [ -x build/tools/sample/sample_render ]; then
  picture=${1:-$root/sample_render.png}
  build/tools/sample/sample_render "$picture"
  echo "Reference scene written to $picture"
  exit 0
fi
echo "No sample program is built yet."
