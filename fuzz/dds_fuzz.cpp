// Feeds arbitrary bytes to the DDS reader, with and without the vertical flip, and touches every
// byte of every level it describes so that a level reaching outside the file buffer is caught.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/dds.h"

namespace {

unsigned Touch(const DDSImage& image) {
  unsigned sum = 0;
  if (image.pixels)
    for (int32_t i = 0; i < image.size; ++i) sum += image.pixels[i];
  for (const DDSImage& sub : image.sub_images) sum += Touch(sub);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  for (bool flip : {false, true}) {
    if (DDSImage* image = LoadDDSFromMemory(bytes, flip)) {
      volatile unsigned sink = Touch(*image);
      (void)sink;
      image->Free();
    }
  }
  return 0;
}
