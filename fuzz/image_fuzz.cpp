// Feeds arbitrary bytes to the engine's image decoder, as textures (4 channels) and as height maps
// (1 channel) decode them, one after the other into the same image, and reads every decoded pixel.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/decoded_image.h"

// Large images are legal but slow to decode under the sanitizers; a smaller bound keeps every
// input well inside the per-input time limit without hiding any decoding path.
constexpr long long kFuzzMaxPixels = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  // One image for both decodes, as the texture loaders keep one from load to load: the height
  // map's decode writes over the memory the texture's decode left.
  DecodedImage image;
  for (int channels : {4, 1}) {
    DecodedImage::Decode(bytes, channels, kFuzzMaxPixels, image);
    if (image.Empty()) continue;
    const size_t count = size_t(image.width) * size_t(image.height) * size_t(channels);
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i) sum += image.Pixels()[i];
    volatile unsigned sink = sum;
    (void)sink;
  }
  return 0;
}
