// On-disk layout of a BMP file as our own readers and checks use it: the 14-byte file header, the
// pixel header that follows (12 bytes in the oldest files, 40 or more since), the palette and the
// codes of the run-length compressions. Little-endian throughout; rows are stored bottom first
// (top first when the height is negative), each padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kCoreHeaderSize = 12;  // the oldest pixel header: 16-bit sizes, no compression
inline constexpr size_t kInfoHeaderSize = 40;
// The pixel header sizes in use: the core header, the 40-byte one, and its later extensions by
// colour masks (56) and colour spaces (108, 124).
inline bool KnownHeaderSize(uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 56 || size == 108 || size == 124;
}

// Byte offsets in the file of the header fields that are read.
inline constexpr size_t kOffsetPixelData = 10;  // uint32: where the pixels start
inline constexpr size_t kOffsetHeaderSize = 14;  // uint32: the pixel header's size
inline constexpr size_t kOffsetWidth = 18;       // int32 (uint16 in a core header)
inline constexpr size_t kOffsetHeight = 22;      // int32, negative for rows top first (core: uint16 at 20)
inline constexpr size_t kOffsetCoreHeight = 20;
inline constexpr size_t kOffsetPlanes = 26;      // uint16, always 1 (core: at 22)
inline constexpr size_t kOffsetCorePlanes = 22;
inline constexpr size_t kOffsetBitCount = 28;    // uint16 (core: at 24)
inline constexpr size_t kOffsetCoreBitCount = 24;
inline constexpr size_t kOffsetCompression = 30; // uint32
inline constexpr size_t kOffsetColoursUsed = 46; // uint32: palette entries, 0 for 2^bits

// Compression codes.
inline constexpr uint32_t kRgb = 0;
inline constexpr uint32_t kRle8 = 1;
inline constexpr uint32_t kRle4 = 2;
inline constexpr uint32_t kBitfields = 3;  // 16 or 32 bits per pixel, with three colour masks
// Every code the format defines: the four above; a JPEG or PNG stream (4, 5) and bitfields with an
// alpha mask (6), which no decoder here reads; and the CMYK forms (11 to 13).
inline bool DefinedCompression(uint32_t code) { return code <= 6 || (code >= 11 && code <= 13); }

// A palette entry: blue, green, red and a byte that is not used; in a file with the core header
// only the first three. The palette runs from the end of the pixel header to the pixel data.
inline constexpr size_t kPaletteEntrySize = 4;
inline constexpr size_t kCorePaletteEntrySize = 3;

// Run-length data is pairs of bytes: a count and a value (a run), or 0 and an escape code below,
// where any other code n starts n literal indices padded to an even number of bytes.
inline constexpr uint8_t kEndOfLine = 0;
inline constexpr uint8_t kEndOfBitmap = 1;
inline constexpr uint8_t kDelta = 2;  // followed by the columns and rows to move right and up

// The pixel header fields the readers use, as stored.
struct PixelHeader {
  uint32_t pixel_data = 0;  // the file header's offset of the pixels
  uint32_t header_size = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: rows top first
  uint32_t planes = 0;
  uint32_t bit_count = 0;
  uint32_t compression = kRgb;
  uint32_t colours_used = 0;
};

// The rows a header's height declares, stored either way; 0 for a height of -2^31, whose rows no
// int can count.
inline int64_t Rows(int64_t height) { return height == INT32_MIN ? 0 : height < 0 ? -height : height; }

// Bytes of one stored row of pixels: padded to a multiple of 4.
inline uint64_t RowBytes(uint64_t width, uint32_t bit_count) { return (width * bit_count + 31) / 32 * 4; }

// Bytes the rows of pixels need in the file: every row padded but the last, whose padding the
// decoders skip and some writers leave out.
inline uint64_t PixelBytes(uint64_t width, uint64_t height, uint32_t bit_count) {
  return height == 0 ? 0 : RowBytes(width, bit_count) * (height - 1) + (width * bit_count + 7) / 8;
}

inline uint32_t ReadLe(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// The pixel header of a file that starts "BM"; false when the file is too short to hold the
// fields read (the first 40 bytes of a header that is not the core one).
inline bool ReadPixelHeader(const unsigned char* data, size_t size, PixelHeader& h) {
  if (size < kFileHeaderSize + kCoreHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
  h.pixel_data = ReadLe(data + kOffsetPixelData, 4);
  h.header_size = ReadLe(data + kOffsetHeaderSize, 4);
  if (h.header_size == kCoreHeaderSize) {
    h.width = ReadLe(data + kOffsetWidth, 2);
    h.height = ReadLe(data + kOffsetCoreHeight, 2);
    h.planes = ReadLe(data + kOffsetCorePlanes, 2);
    h.bit_count = ReadLe(data + kOffsetCoreBitCount, 2);
    return true;
  }
  if (size < kFileHeaderSize + kInfoHeaderSize) return false;
  h.width = int32_t(ReadLe(data + kOffsetWidth, 4));
  h.height = int32_t(ReadLe(data + kOffsetHeight, 4));
  h.planes = ReadLe(data + kOffsetPlanes, 2);
  h.bit_count = ReadLe(data + kOffsetBitCount, 2);
  h.compression = ReadLe(data + kOffsetCompression, 4);
  h.colours_used = ReadLe(data + kOffsetColoursUsed, 4);
  return true;
}

}  // namespace bmp
