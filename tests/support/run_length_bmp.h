// Run-length BMP files for tests: a writer for the smallest such file (a 40-byte pixel header and
// a palette of four colours, rows stored bottom first) around codes the test states, and one 4 x 3
// picture written both with 8-bit and with 4-bit codes, whose every escape and run kind shows up
// in the pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/bmp_format.h"

namespace run_length_bmp {

using Data = std::vector<unsigned char>;

// Palette indices of the four colours, in palette order.
enum Colour { kBlack, kRed, kGreen, kBlue };
// The palette as RGB, by index.
inline constexpr unsigned char kPaletteRgb[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// A file of w x h pixels (h negative: rows top first) with 8-bit or 4-bit codes.
inline Data Write(int32_t w, int32_t h, bool four_bit, const Data& codes) {
  Data palette;
  for (const auto& c : kPaletteRgb) palette.insert(palette.end(), {c[2], c[1], c[0], 0});
  const uint32_t pixels_at = uint32_t(bmp::kFileHeaderSize + bmp::kInfoHeaderSize + palette.size());
  Data d = {'B', 'M'};
  auto put = [&d](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(pixels_at + uint32_t(codes.size()), 4);
  put(0, 4);
  put(pixels_at, 4);
  put(uint32_t(bmp::kInfoHeaderSize), 4);
  put(uint32_t(w), 4);
  put(uint32_t(h), 4);
  put(1, 2);  // planes
  put(four_bit ? 4 : 8, 2);
  put(four_bit ? bmp::kRle4 : bmp::kRle8, 4);
  put(uint32_t(codes.size()), 4);
  put(0, 4), put(0, 4);  // resolution
  put(4, 4), put(0, 4);  // colours used, colours important
  d.insert(d.end(), palette.begin(), palette.end());
  d.insert(d.end(), codes.begin(), codes.end());
  return d;
}

// The 4 x 3 picture, stored bottom row first: a run, an end of line; a literal of three (padded)
// and one pixel more; a delta that skips a pixel, then the end of the bitmap.
inline const Data kPictureCodes8 = {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 3, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1};
// The same picture in nibbles: runs alternate two indices, literals pack two to a byte.
inline const Data kPictureCodes4 = {4, 0x11, 0, 0, 0, 3, 0x23, 0x20, 1, 0x33, 0, 0, 0, 2, 1, 0, 1, 0x22, 0, 1};
inline constexpr int kPictureWidth = 4, kPictureHeight = 3;
// Its palette indices, rows top first.
inline const std::vector<int> kPictureIndices = {kBlack, kGreen, kBlack, kBlack,  // the delta skipped x = 0
                                                 kGreen, kBlue,  kGreen, kBlue,   //
                                                 kRed,   kRed,   kRed,   kRed};

inline Data Picture(bool four_bit) {
  return Write(kPictureWidth, kPictureHeight, four_bit, four_bit ? kPictureCodes4 : kPictureCodes8);
}

}  // namespace run_length_bmp
