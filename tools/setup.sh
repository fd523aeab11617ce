#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks, the fuzzers and the demo need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev libegl-mesa0 libgles-dev libglew-dev
  libstb-dev libpng-dev libjpeg-dev zlib1g-dev libogg-dev libvorbis-dev
  libsdl2-dev libfltk1.3-dev libopenal-dev libopenal1
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
  libassimp-dev assimp-utils unzip zip locales ccache
  libirrlicht-dev valgrind python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Sample files from Debian packages used by loader tests; unpacked, never installed.
here=$(cd "$(dirname "$0")/.." && pwd)
samples="$here/build-samples"
fetch_sample() {
  local pkg=$1
  [ -d "$samples/$pkg" ] && return 0
  local tmp
  tmp=$(mktemp -d)
  if (cd "$tmp" && apt-get download -qq "$pkg" >/dev/null 2>&1); then
    mkdir -p "$samples/$pkg"
    dpkg -x "$tmp"/*.deb "$samples/$pkg"
  else
    echo "setup: sample package $pkg not available; tests that need it will skip"
  fi
  rm -rf "$tmp"
}
if [ "${SKIP_SAMPLES:-0}" != 1 ]; then
  for p in allegro5-doc openmw-data minetest-data assimp-testmodels openarena-data openarena-081-maps \
           extremetuxracer-data; do
    fetch_sample "$p"
  done
fi

# A comma-decimal locale, for readers whose number parsing must not follow the process's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null 2>&1 || echo "setup: could not make the de_DE.UTF-8 locale; locale tests will skip"
  fi
fi
