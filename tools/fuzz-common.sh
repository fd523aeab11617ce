# The fuzz targets' build and run settings, shared by tools/run-fuzzers.sh and
# tools/run-image-campaign.sh. Sourced from the checkout's root, not run.

fuzz_build_dir=build-fuzz

# Builds the named fuzz targets (fuzz_<name>) with clang and libFuzzer into build-fuzz, every
# target when none is named, on as many cores as JOBS (default: all).
fuzz_build() {
  local launcher=() targets=("$@") source
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  fi
  # Line tables only (-g1) are enough for a finding's stack; only the fuzz targets are built.
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_GAME=OFF "${launcher[@]}" >/dev/null
  if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/*.cpp; do targets+=("fuzz_$(basename "$source" .cpp)"); done
  fi
  cmake --build "$fuzz_build_dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
}

# The sanitizers' settings for running a target.
fuzz_environment() {
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
}

# Sets fuzz_options to the libFuzzer flags of the target name (without fuzz_): its dictionary
# (fuzz/<name>.dict), the flags in fuzz/<name>.options (one line), and the image readers' lengths.
fuzz_target_options() {
  local name=$1 extra
  fuzz_options=()
  if [ -f "fuzz/$name.dict" ]; then fuzz_options=(-dict="fuzz/$name.dict"); fi
  if [ -f "fuzz/$name.options" ]; then
    read -r -a extra < "fuzz/$name.options"
    fuzz_options+=("${extra[@]}")
  fi
  # The image readers' run-length, interlaced and progressive roads need whole files of some
  # size: their seeds are mutated at full length rather than grown from short inputs.
  case "$name" in
    image_fuzz | pixmap_loaders) fuzz_options+=(-len_control=0 -max_len=8192) ;;
  esac
}

# The targets whose decodes the image memory check (tools/run-image-memcheck.sh) reads again.
fuzz_image_targets=(image_fuzz pixmap_loaders)
