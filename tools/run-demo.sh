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
echo "The demo is not built yet; the sample renderer runs instead."
for sample in build/tools/*/sample_*; do
  [ -x "$sample" ] && exec "$sample" "$@"
done
echo "No sample program is built yet."
