// The image library alone, PNG only, compiled a second time (kept static) for the image fuzz
// target to hold the engine's decoder against: what the library gives for a PNG without any of
// the engine's checks around it, and without the zeroed memory the engine gives it: its allocations
// go through codecs/decoder_memory.h's painted ones, and the stack is painted before each call, so
// that an image of it that depends on what memory held shows.
#pragma once

#include <cstddef>
#include <vector>

#include "codecs/decoder_memory.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STBI_MALLOC(bytes) decoder_memory::Allocate(bytes)
#define STBI_REALLOC_SIZED(p, old_bytes, new_bytes) decoder_memory::Reallocate(p, old_bytes, new_bytes)
#define STBI_FREE(p) decoder_memory::Free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace bare_png {

struct Image {
  bool refused = true;
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

// The image's size as the library's size query gives it; false when it refuses the file.
inline bool Size(const unsigned char* data, size_t size, int& width, int& height) {
  int n = 0;
  decoder_memory::PaintStack();
  return stbi_info_from_memory(data, int(size), &width, &height, &n) != 0;
}

inline Image Decode(const unsigned char* data, size_t size, int channels) {
  Image image;
  int n = 0;
  decoder_memory::PaintStack();
  unsigned char* pixels = stbi_load_from_memory(data, int(size), &image.width, &image.height, &n, channels);
  if (!pixels) return {};
  image.refused = false;
  image.pixels.assign(pixels, pixels + size_t(image.width) * size_t(image.height) * size_t(channels));
  stbi_image_free(pixels);
  return image;
}

}  // namespace bare_png
