// Palette colours and the painting of indices with them, for the BMP readers.
#include "codecs/bmp_palette.h"

#include "codecs/decoder_memory.h"

namespace bmp {

// Each side is at most max_side, an int, so width times rows stays far below the int64 limit. A
// height of -2^31 gives 0 rows and fails.
bool WithinLimits(const PixelHeader& h, long long max_pixels, int max_side) {
  const int64_t rows = Rows(h.height);
  return h.width > 0 && rows > 0 && h.width <= max_side && rows <= max_side && h.width * rows <= max_pixels;
}

Palette ReadPalette(const unsigned char* data, size_t size, size_t at, size_t entries, size_t entry_size) {
  Palette palette{};
  // Checking at <= size first keeps size - at from wrapping. For example, with size 60, at 54 and
  // 4-byte entries, entry 0 fits (4 <= 6) but entry 1 does not (8 > 6).
  for (size_t i = 0; i < entries && i < palette.size() && at <= size && (i + 1) * entry_size <= size - at; ++i) {
    const unsigned char* e = data + at + i * entry_size;
    palette[i] = {e[2], e[1], e[0]};
  }
  return palette;
}

unsigned char* PaintIndices(const Palette& palette, const std::vector<uint8_t>& indices, int64_t width, int64_t height,
                            int channels) {
  auto* out = static_cast<unsigned char*>(decoder_memory::Allocate(indices.size() * size_t(channels)));
  if (!out) return nullptr;
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x) {
      // Output row y reads stored row height-1-y. With height 3, output row 0 reads stored row 2.
      const Rgb& c = palette[indices[size_t((height - 1 - y) * width + x)]];
      unsigned char* o = out + size_t(y * width + x) * size_t(channels);
      // The weights sum to 256, so white gives 255*256 >> 8 = 255.
      const auto grey = static_cast<unsigned char>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
      switch (channels) {
        case 1: o[0] = grey; break;
        case 2: o[0] = grey, o[1] = 255; break;
        default:
          o[0] = c.r, o[1] = c.g, o[2] = c.b;
          if (channels == 4) o[3] = 255;
      }
    }
  return out;
}

}  // namespace bmp
