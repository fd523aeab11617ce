// Feeds arbitrary bytes to the engine's image decoder, as textures (4 channels) and as height maps
// (1 channel) decode them, into fresh images and one after the other into the same image, each
// twice: over memory painted with one byte and over memory painted with another
// (tests/support/painted_decodes.h). Two decodes that differ in anything (refusal, size, any
// pixel byte) mean the decoder handed back a byte nobody wrote: the target prints what differed
// and traps. The comparison reads every decoded pixel.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "engine/render/decoded_image.h"
#include "tests/support/painted_decodes.h"

// Large images are legal but slow to decode under the sanitizers; a smaller bound keeps every
// input well inside the per-input time limit without hiding any decoding path.
constexpr long long kFuzzMaxPixels = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  const std::string difference = painted::EngineDifference(bytes, kFuzzMaxPixels);
  if (!difference.empty()) {
    std::fprintf(stderr, "two paints, two images: %s\n", difference.c_str());
    __builtin_trap();
  }
  return 0;
}
