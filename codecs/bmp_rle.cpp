// Run-length BMP decoding: the codes into palette indices per pixel (bottom row first, as stored),
// then the indices painted with the palette's colours (codecs/bmp_palette.h).
#include "codecs/bmp_rle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codecs/bmp_format.h"
#include "codecs/bmp_palette.h"

namespace {

// Walks the codes into indices (width x height, bottom row first). False when the data ends
// before the last row without an end-of-bitmap code.
bool DecodeIndices(const unsigned char* p, size_t size, bool four_bit, int64_t w, int64_t h, std::vector<uint8_t>& out) {
  size_t pos = 0;
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t index) {
    if (x < w && y < h) out[size_t(y * w + x)] = index;
    ++x;
  };
  while (y < h) {
    if (size - pos < 2) return false;
    const uint8_t count = p[pos], value = p[pos + 1];
    pos += 2;
    if (count > 0) {  // a run of one index, or of two alternating nibbles
      for (int i = 0; i < count; ++i) put(four_bit ? uint8_t(i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == bmp::kEndOfLine) {
      x = 0, ++y;
    } else if (value == bmp::kEndOfBitmap) {
      return true;
    } else if (value == bmp::kDelta) {
      if (size - pos < 2) return false;
      x += p[pos], y += p[pos + 1];
      pos += 2;
    } else {  // literal indices, padded to an even number of bytes
      const size_t bytes = four_bit ? (size_t(value) + 1) / 2 : value;
      const size_t padded = bytes + (bytes & 1);
      if (size - pos < bytes) return false;
      for (int i = 0; i < value; ++i) put(four_bit ? uint8_t(i % 2 ? p[pos + i / 2] & 0x0F : p[pos + i / 2] >> 4) : p[pos + i]);
      pos += std::min(padded, size - pos);
    }
  }
  return true;
}

bool RunLength(const bmp::PixelHeader& h) {
  return h.header_size >= bmp::kInfoHeaderSize &&
         ((h.compression == bmp::kRle8 && h.bit_count == 8) || (h.compression == bmp::kRle4 && h.bit_count == 4));
}

}  // namespace

bool IsRunLengthBmp(const unsigned char* data, size_t size) {
  bmp::PixelHeader h;
  return bmp::ReadPixelHeader(data, size, h) && RunLength(h);
}

unsigned char* DecodeRunLengthBmp(const unsigned char* data, size_t size, int channels, long long max_pixels,
                                  int max_side, int* width, int* height) {
  bmp::PixelHeader h;
  if (channels < 1 || channels > 4 || !bmp::ReadPixelHeader(data, size, h) || !RunLength(h)) return nullptr;
  // The format stores run-length rows bottom first only: a negative height is damage.
  if (h.height < 0 || !bmp::WithinLimits(h, max_pixels, max_side)) return nullptr;
  const bool four_bit = h.bit_count == 4;
  const size_t entries = h.colours_used == 0 ? size_t(1) << h.bit_count : std::min<size_t>(h.colours_used, 256);
  const size_t palette_at = bmp::kFileHeaderSize + h.header_size;
  if (palette_at > size || h.pixel_data > size) return nullptr;
  const bmp::Palette palette = bmp::ReadPalette(data, size, palette_at, entries, bmp::kPaletteEntrySize);
  std::vector<uint8_t> indices(size_t(h.width * h.height), 0);
  if (!DecodeIndices(data + h.pixel_data, size - h.pixel_data, four_bit, h.width, h.height, indices)) return nullptr;
  unsigned char* out = bmp::PaintIndices(palette, indices, h.width, h.height, channels);
  if (!out) return nullptr;
  *width = int(h.width);
  *height = int(h.height);
  return out;
}
