// Uncompressed palette BMP decoding: the rows' indices (put bottom row first, whichever way the file
// stores them), painted with the palette's colours (codecs/bmp_palette.h).
#include "codecs/bmp_short_palette.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "codecs/bmp_format.h"
#include "codecs/bmp_palette.h"

namespace {

// An uncompressed palette file with a pixel header the image library reads.
bool UncompressedPalette(const bmp::PixelHeader& h) {
  return bmp::KnownHeaderSize(h.header_size) && h.planes == 1 && h.compression == bmp::kRgb &&
         (h.bit_count == 1 || h.bit_count == 4 || h.bit_count == 8);
}

// The index of pixel x in a stored row.
uint8_t IndexAt(const unsigned char* row, int64_t x, uint32_t bit_count) {
  switch (bit_count) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default: return row[x];
  }
}

}  // namespace

bool HasShortPalette(const unsigned char* data, size_t size) {
  bmp::PixelHeader h;
  if (!bmp::ReadPixelHeader(data, size, h) || !UncompressedPalette(h)) return false;
  // The library reads the offset as a signed 32-bit value and refuses it when negative.
  if (h.pixel_data > uint32_t(std::numeric_limits<int32_t>::max())) return false;
  // Its count of entries: 3-byte entries from 12 bytes past the core header's end, rounded toward
  // zero; 4-byte entries from the end of a larger header, rounded down. At zero it refuses the file.
  const int64_t headers_end = int64_t(bmp::kFileHeaderSize + h.header_size);
  const int64_t count = h.header_size == bmp::kCoreHeaderSize ? (int64_t(h.pixel_data) - headers_end - 12) / 3
                                                              : (int64_t(h.pixel_data) - headers_end) >> 2;
  return count != 0 && count < (int64_t(1) << h.bit_count);
}

unsigned char* DecodeShortPaletteBmp(const unsigned char* data, size_t size, int channels, long long max_pixels,
                                     int max_side, int* width, int* height) {
  bmp::PixelHeader h;
  if (channels < 1 || channels > 4 || !bmp::ReadPixelHeader(data, size, h) || !UncompressedPalette(h)) return nullptr;
  if (!bmp::WithinLimits(h, max_pixels, max_side)) return nullptr;
  const size_t palette_at = bmp::kFileHeaderSize + h.header_size;
  const size_t entry_size = h.header_size == bmp::kCoreHeaderSize ? bmp::kCorePaletteEntrySize : bmp::kPaletteEntrySize;
  if (h.pixel_data < palette_at || h.pixel_data > size) return nullptr;
  const size_t entries = std::min<size_t>((h.pixel_data - palette_at) / entry_size, 256);
  const uint64_t row_bytes = bmp::RowBytes(uint64_t(h.width), h.bit_count);
  const int64_t rows = bmp::Rows(h.height);
  if (entries == 0 || size - h.pixel_data < bmp::PixelBytes(uint64_t(h.width), uint64_t(rows), h.bit_count))
    return nullptr;

  const bmp::Palette palette = bmp::ReadPalette(data, size, palette_at, entries, entry_size);
  std::vector<uint8_t> indices(size_t(h.width * rows));
  for (int64_t y = 0; y < rows; ++y) {
    const unsigned char* row = data + h.pixel_data + size_t(y) * row_bytes;
    // The indices go bottom row first, the order a positive height stores them in.
    const int64_t bottom_up = h.height < 0 ? rows - 1 - y : y;
    for (int64_t x = 0; x < h.width; ++x) indices[size_t(bottom_up * h.width + x)] = IndexAt(row, x, h.bit_count);
  }
  unsigned char* out = bmp::PaintIndices(palette, indices, h.width, rows, channels);
  if (!out) return nullptr;
  *width = int(h.width);
  *height = int(rows);
  return out;
}
