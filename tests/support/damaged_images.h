// Small image files with one fault each, made in code for the image decoders' tests and for the
// image memory check (tools/image_memcheck): TGA and BMP files cut inside their headers, BMP files
// whose data offset lies inside the headers or whose compression code the format does not define,
// which both decoders must refuse; PNG files whose deflate stream copies from a distance the format
// leaves undefined, which the engine's decoder reads as zeros and the pixmap loader refuses; whole
// palette BMP and PNG files whose palette names fewer colours than their pixels index, which load
// with every pixel's colour from the file's palette, black past it; and BMP files stored top row
// first beside the same pictures stored bottom row first, which load alike. EveryFile gathers them all for the checks that only ask whether a decode used bytes
// nobody wrote.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "codecs/bmp_format.h"
#include "support/png_files.h"

namespace damaged_images {

using Data = std::vector<unsigned char>;
using Rgb = std::array<unsigned char, 3>;

inline void Put(Data& d, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) d.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The 18-byte header of a TGA of w x h pixels without a colour map: type 2 (true colour) or 3
// (grey), bits per pixel, rows stored bottom first.
inline Data TgaHeader(int type, int bits, int w, int h) {
  Data d = {0, 0, static_cast<unsigned char>(type)};
  d.insert(d.end(), 9, 0);  // colour map fields and the origin
  Put(d, uint32_t(w), 2);
  Put(d, uint32_t(h), 2);
  d.push_back(static_cast<unsigned char>(bits));
  d.push_back(0);  // the descriptor
  return d;
}

// The file header and a pixel header of header_size bytes (12, or 40 and more with every field past
// the first 40 bytes zero) of a BMP whose pixels start at pixels_at and take image_bytes.
inline Data BmpHeaders(uint32_t header_size, int bits, int w, int h, uint32_t compression, uint32_t colours,
                       uint32_t pixels_at, uint32_t image_bytes) {
  const bool core = header_size == bmp::kCoreHeaderSize;
  Data d = {'B', 'M'};
  Put(d, pixels_at + image_bytes, 4);
  Put(d, 0, 4);
  Put(d, pixels_at, 4);
  Put(d, header_size, 4);
  Put(d, uint32_t(w), core ? 2 : 4);
  Put(d, uint32_t(h), core ? 2 : 4);
  Put(d, 1, 2);  // planes
  Put(d, uint32_t(bits), 2);
  if (core) return d;
  Put(d, compression, 4);
  Put(d, image_bytes, 4);
  Put(d, 0, 4), Put(d, 0, 4);  // resolution
  Put(d, colours, 4), Put(d, 0, 4);  // colours used, colours important
  d.resize(bmp::kFileHeaderSize + header_size, 0);
  return d;
}

// An uncompressed BMP of 1, 4 or 8 bits per pixel with a pixel header of header_size bytes (the
// 12-byte core header's palette entries are 3 bytes), the palette's entries and the pixels'
// palette indices (rows top first in indices, stored bottom first).
inline Data PaletteBmp(int bits, int w, int h, const std::vector<Rgb>& palette, const std::vector<int>& indices,
                       uint32_t header_size = bmp::kInfoHeaderSize) {
  const size_t row = size_t(bmp::RowBytes(uint64_t(w), uint32_t(bits)));
  const bool core = header_size == bmp::kCoreHeaderSize;
  const size_t entry = core ? bmp::kCorePaletteEntrySize : bmp::kPaletteEntrySize;
  const uint32_t pixels_at = uint32_t(bmp::kFileHeaderSize + header_size + palette.size() * entry);
  Data d = BmpHeaders(header_size, bits, w, h, bmp::kRgb, uint32_t(palette.size()), pixels_at,
                      uint32_t(row * size_t(h)));
  for (const Rgb& c : palette) {
    d.insert(d.end(), {c[2], c[1], c[0]});
    if (!core) d.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    Data stored(row, 0);
    for (int x = 0; x < w; ++x) {
      const auto index = static_cast<unsigned char>(indices[size_t(y * w + x)]);
      if (bits == 8) stored[size_t(x)] = index;
      if (bits == 4) stored[size_t(x / 2)] |= static_cast<unsigned char>(index << (x % 2 ? 0 : 4));
      if (bits == 1) stored[size_t(x / 8)] |= static_cast<unsigned char>(index << (7 - x % 8));
    }
    d.insert(d.end(), stored.begin(), stored.end());
  }
  return d;
}

// A BMP of 16, 24 or 32 bits per pixel with a 40-byte header, uncompressed or, when masks (red,
// green, blue) are given, with them after the header as bitfields; each pixel's value (rows top
// first in values, stored bottom first) takes bits / 8 bytes, least significant first.
inline Data TrueColourBmp(int bits, int w, int h, const std::vector<uint32_t>& masks,
                          const std::vector<uint32_t>& values) {
  const size_t row = size_t(bmp::RowBytes(uint64_t(w), uint32_t(bits)));
  const uint32_t pixels_at = uint32_t(bmp::kFileHeaderSize + bmp::kInfoHeaderSize + masks.size() * 4);
  Data d = BmpHeaders(bmp::kInfoHeaderSize, bits, w, h, masks.empty() ? bmp::kRgb : bmp::kBitfields, 0, pixels_at,
                      uint32_t(row * size_t(h)));
  for (uint32_t mask : masks) Put(d, mask, 4);
  for (int y = h - 1; y >= 0; --y) {
    const size_t start = d.size();
    for (int x = 0; x < w; ++x) Put(d, values[size_t(y * w + x)], bits / 8);
    d.resize(start + row, 0);
  }
  return d;
}

// The file with the 32-bit field at offset set to value.
inline Data WithField(Data d, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) d[offset + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
  return d;
}

// The file with its data offset (the file header's pixel data field) set to offset.
inline Data WithPixelDataAt(Data d, uint32_t offset) { return WithField(std::move(d), bmp::kOffsetPixelData, offset); }

// The same picture stored top row first: a BMP with a header of 40 bytes or more whose height is
// negated and whose rows are stored the other way round.
inline Data TopDown(Data d) {
  bmp::PixelHeader h;
  bmp::ReadPixelHeader(d.data(), d.size(), h);
  const size_t row = size_t(bmp::RowBytes(uint64_t(h.width), h.bit_count)), rows = size_t(h.height);
  const Data stored(d.begin() + long(h.pixel_data), d.begin() + long(h.pixel_data + row * rows));
  for (size_t y = 0; y < rows; ++y)
    std::copy_n(stored.begin() + long(y * row), row, d.begin() + long(h.pixel_data + (rows - 1 - y) * row));
  return WithField(std::move(d), bmp::kOffsetHeight, uint32_t(-int32_t(rows)));
}

inline Data Cut(const Data& d, size_t keep) { return Data(d.begin(), d.begin() + long(keep)); }

// Indices 0 to count - 1 over and over, w x h of them.
inline std::vector<int> Counting(int w, int h, int count) {
  std::vector<int> indices;
  for (int i = 0; i < w * h; ++i) indices.push_back(i % count);
  return indices;
}

// 256 colours, each entry its own.
inline const std::vector<Rgb> kRamp = [] {
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  return palette;
}();

struct Damaged {
  std::string what;
  Data bytes;
};

// A 4x4 grey PNG (8 or 16 bits a sample) whose every row is a filter byte, the row's first byte
// (10 + 40 times the row's number) and a copy of the rest of the row from the given distance
// symbol: 30 and 31 are the two the format leaves undefined. The block uses the fixed codes, or
// codes of its own (every literal and length symbol 9 bits long, every distance symbol 5 bits, all
// 32 of them present).
inline Data GreyPngCopyingFromNowhere(int depth, int distance_symbol, bool own_codes) {
  const int row_bytes = 4 * depth / 8;
  png_files::Bits bits;
  bits.LastBlock(own_codes);
  Data raw;  // what the stream holds where the copies read zeros, for its check value
  for (int y = 0; y < 4; ++y) {
    const int first = 10 + 40 * y;
    bits.Literal(0), bits.Literal(first);
    bits.Literal(257 + row_bytes - 4);  // lengths 3 to 10 have symbols of their own, 257 to 264
    bits.Distance(distance_symbol);
    raw.push_back(0), raw.push_back(static_cast<unsigned char>(first));
    raw.insert(raw.end(), size_t(row_bytes - 1), 0);
  }
  bits.Literal(256);
  return png_files::File(png_files::Header(4, 4, depth, 0, false), {}, bits.Zlib(raw));
}

// PNG files whose image data copies from a distance code the format leaves undefined, which the
// image library takes as a copy of its own output onto itself before anything wrote it: each row
// of these 4x4 grey pictures reads 10 + 40 times the row's number, then three zeros (for 16-bit
// samples, in their high bytes).
inline std::vector<Damaged> CopiesFromNowhere() {
  return {
      {"8-bit grey PNG copying from distance code 30", GreyPngCopyingFromNowhere(8, 30, false)},
      {"16-bit grey PNG copying from distance code 31", GreyPngCopyingFromNowhere(16, 31, false)},
      {"8-bit grey PNG copying from distance code 30 in a block with codes of its own",
       GreyPngCopyingFromNowhere(8, 30, true)},
  };
}

// Files that end inside their headers, whose pixels would come from a palette the decoder never
// read, or whose height no decoder takes: no decoder may give an image for them. The image library reads a BMP's compression code as a
// signed value, so the codes from 2^31 up would pass for uncompressed, here with a palette of two
// entries under indices up to 3.
inline std::vector<Damaged> Refused() {
  const std::vector<Rgb> two(kRamp.begin(), kRamp.begin() + 2), sixteen(kRamp.begin(), kRamp.begin() + 16);
  const Data one_bit = PaletteBmp(1, 9, 2, two, Counting(9, 2, 2));
  const uint32_t inside_headers = uint32_t(bmp::kFileHeaderSize + 16);
  std::vector<Damaged> cases = {
      {"24-bit TGA header cut to 17 bytes", Cut(TgaHeader(2, 24, 4, 3), 17)},
      {"32-bit TGA header cut to 17 bytes", Cut(TgaHeader(2, 32, 4, 3), 17)},
      {"8-bit grey TGA header cut to 17 bytes", Cut(TgaHeader(3, 8, 4, 3), 17)},
      {"16-bit grey TGA header cut to 17 bytes", Cut(TgaHeader(3, 16, 4, 3), 17)},
      {"1-bit BMP cut inside its 40-byte header", Cut(one_bit, bmp::kFileHeaderSize + 26)},
      {"4-bit BMP whose data offset lies inside its headers",
       WithPixelDataAt(PaletteBmp(4, 4, 4, sixteen, Counting(4, 4, 16)), inside_headers)},
      {"8-bit BMP whose data offset lies inside its headers",
       WithPixelDataAt(PaletteBmp(8, 4, 4, kRamp, Counting(4, 4, 256)), inside_headers)},
      {"24-bit BMP whose height is -2^31",
       WithField(TrueColourBmp(24, 2, 2, {}, {1, 2, 3, 4}), bmp::kOffsetHeight, 0x80000000u)},
      {"24-bit BMP stored top row first, 16385 rows",
       TopDown(TrueColourBmp(24, 1, 16385, {}, std::vector<uint32_t>(16385, 0x336699)))},
      {"8-bit BMP with a 2-entry palette stored top row first, 16385 rows",
       TopDown(PaletteBmp(8, 1, 16385, two, Counting(1, 16385, 2)))},
  };
  for (const uint32_t header : {40u, 56u, 124u})
    for (const int bits : {8, 4})
      for (const uint32_t code : {0x80000000u, 0xFFFFFFFFu}) {
        char what[96];
        std::snprintf(what, sizeof what, "%d-bit BMP with a %u-byte header and compression code 0x%08X", bits, header,
                      code);
        cases.push_back({what, WithField(PaletteBmp(bits, 4, 3, two, Counting(4, 3, 4), header),
                                         bmp::kOffsetCompression, code)});
      }
  return cases;
}

// A whole palette BMP that the image library reads with a short palette: indices past the
// palette in the file, or, after a core header, in its last four entries (the library counts four
// fewer than there are). Pixels whose index has a colour in the file take it; the others are black.
struct ShortPalette {
  std::string what;
  Data bytes;
  int width, height;
  std::vector<Rgb> colours;  // of every pixel, rows top first
};

// Two rows of pixels with these indices.
inline ShortPalette ShortPaletteBmp(const std::string& what, int bits, const std::vector<Rgb>& palette,
                                    const std::vector<int>& indices, bool core = false) {
  const int w = int(indices.size()) / 2;
  std::vector<Rgb> colours;
  for (int index : indices) colours.push_back(size_t(index) < palette.size() ? palette[size_t(index)] : Rgb{0, 0, 0});
  return {what, PaletteBmp(bits, w, 2, palette, indices, core ? bmp::kCoreHeaderSize : bmp::kInfoHeaderSize), w, 2,
          colours};
}

inline std::vector<ShortPalette> ShortPalettes() {
  const std::vector<Rgb> two = {{200, 30, 60}, {10, 220, 90}};
  const std::vector<Rgb> three = {{200, 30, 60}, {10, 220, 90}, {40, 50, 250}};
  return {
      ShortPaletteBmp("4-bit BMP, indices past a 2-entry palette", 4, two, {0, 1, 2, 15, 1, 0, 7, 3}),
      ShortPaletteBmp("8-bit BMP, indices past a 3-entry palette", 8, three, {0, 1, 2, 3, 200, 255, 2, 1, 0, 128}),
      ShortPaletteBmp("1-bit BMP with a core header", 1, two, {0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0},
                      true),
      ShortPaletteBmp("8-bit BMP with a core header, indices in its last four entries", 8, kRamp,
                      {0, 251, 252, 253, 254, 255, 9, 200}, true),
  };
}

// Whole palette BMP files whose last row stops at its last pixel, without the padding every other
// row has: the decoders skip that padding, so these load with every pixel, as whole files do.
inline std::vector<ShortPalette> LastRowsUnpadded() {
  const std::vector<Rgb> two = {{200, 30, 60}, {10, 220, 90}};
  const std::vector<Rgb> three = {{200, 30, 60}, {10, 220, 90}, {40, 50, 250}};
  auto unpadded = [](ShortPalette c, size_t padding) {
    c.what += ", its last row's padding left out";
    c.bytes.resize(c.bytes.size() - padding);
    return c;
  };
  return {
      unpadded(ShortPaletteBmp("8-bit BMP 5 wide", 8, three, {0, 1, 2, 1, 0, 2, 2, 1, 0, 0}), 3),
      unpadded(ShortPaletteBmp("4-bit BMP 5 wide, indices past a 2-entry palette", 4, two, {0, 1, 2, 15, 1, 0, 7, 3, 1, 0}),
               1),
      unpadded(ShortPaletteBmp("1-bit BMP 9 wide", 1, two, {0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0}), 2),
  };
}

// A whole palette PNG whose palette holds fewer entries than its pixels index: pixels whose index
// has a colour in the file take it (and the transparency chunk's alpha, 255 past it); the others
// are black, opaque.
struct ShortPalettePng {
  std::string what;
  Data bytes;
  int width, height;
  bool alpha;  // a transparency chunk: the pixels have an alpha channel
  std::vector<std::array<unsigned char, 4>> colours;  // of every pixel, rows top first
};

inline ShortPalettePng PalettePng(const std::string& what, int depth, int w, int h, const std::vector<Rgb>& palette,
                                  const std::vector<unsigned char>& alphas, const std::vector<int>& indices,
                                  bool interlaced = false) {
  Data plte;
  for (const Rgb& c : palette) plte.insert(plte.end(), c.begin(), c.end());
  std::vector<Data> chunks = {png_files::Chunk("PLTE", plte)};
  if (!alphas.empty()) chunks.push_back(png_files::Chunk("tRNS", alphas));
  const Data raw = png_files::Scanlines(w, h, depth, 1, indices, interlaced);
  ShortPalettePng c{what, png_files::File(png_files::Header(w, h, depth, 3, interlaced), chunks,
                                          png_files::StoredZlib(raw)),
                    w, h, !alphas.empty(), {}};
  for (int index : indices) {
    const size_t i = size_t(index);
    const Rgb rgb = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
    c.colours.push_back({rgb[0], rgb[1], rgb[2], i < alphas.size() ? alphas[i] : static_cast<unsigned char>(255)});
  }
  return c;
}

inline std::vector<ShortPalettePng> ShortPalettePngs() {
  const std::vector<Rgb> seven(kRamp.begin() + 40, kRamp.begin() + 47);
  std::vector<int> nine_by_nine;
  for (int i = 0; i < 81; ++i) nine_by_nine.push_back((i * 7) % 23);
  return {
      PalettePng("8-bit palette PNG, indices 0 to 15 past a 2-entry palette", 8, 4, 4, {{200, 30, 60}, {10, 220, 90}},
                 {}, Counting(4, 4, 16)),
      PalettePng("1-bit palette PNG with one entry", 1, 9, 2, {{200, 30, 60}}, {}, Counting(9, 2, 2)),
      PalettePng("2-bit palette PNG, indices past a 3-entry palette", 2, 5, 2, {{200, 30, 60}, {10, 220, 90}, {1, 2, 3}},
                 {}, Counting(5, 2, 4)),
      PalettePng("4-bit palette PNG, indices past a 5-entry palette", 4, 6, 3,
                 std::vector<Rgb>(kRamp.begin() + 100, kRamp.begin() + 105), {}, Counting(6, 3, 16)),
      PalettePng("interlaced 8-bit palette PNG 9x9, indices past a 7-entry palette", 8, 9, 9, seven, {}, nine_by_nine,
                 true),
      PalettePng("interlaced 2-bit palette PNG 5x5, indices past a 2-entry palette", 2, 5, 5,
                 {{200, 30, 60}, {10, 220, 90}}, {}, Counting(5, 5, 4), true),
      PalettePng("8-bit palette PNG with a transparency chunk, indices past the palette", 8, 6, 2,
                 {{200, 30, 60}, {10, 220, 90}, {40, 50, 250}}, {0, 128}, Counting(6, 2, 6)),
  };
}

// A BMP stored top row first (a negative height) and its twin stored bottom row first: one picture,
// which both must load as.
struct TopDownTwin {
  std::string what;
  Data top_down, bottom_up;
};

// Every way a BMP is decoded that allows rows stored top first, at widths whose rows are padded.
inline std::vector<TopDownTwin> TopDownTwins() {
  const std::vector<Rgb> one = {{200, 30, 60}}, two = {{200, 30, 60}, {10, 220, 90}};
  const std::vector<Rgb> three = {{200, 30, 60}, {10, 220, 90}, {40, 50, 250}};
  const std::vector<Rgb> sixteen(kRamp.begin(), kRamp.begin() + 16);
  // 5 x 3 pixel values of every byte, alpha (the top byte of 32-bit ones) included.
  std::vector<uint32_t> values;
  for (uint32_t i = 1; i <= 15; ++i) values.push_back(i * 0x9E3779B9u);
  // Indices whose rows all differ: 9 x 3 of one bit, 5 x 3 of a byte.
  std::vector<int> bits, bytes;
  for (int i = 0; i < 27; ++i) bits.push_back(i / 4 % 2);
  for (int i = 0; i < 15; ++i) bytes.push_back(i * 37 % 256);
  const auto twin = [](std::string what, const Data& bottom_up) {
    return TopDownTwin{std::move(what), TopDown(bottom_up), bottom_up};
  };
  return {
      twin("24-bit BMP", TrueColourBmp(24, 5, 3, {}, values)),
      twin("32-bit BMP with alpha", TrueColourBmp(32, 5, 3, {}, values)),
      twin("16-bit BMP with 5-6-5 colour masks", TrueColourBmp(16, 5, 3, {0xF800, 0x07E0, 0x001F}, values)),
      twin("32-bit BMP with colour masks, red lowest", TrueColourBmp(32, 5, 3, {0xFF, 0xFF00, 0xFF0000}, values)),
      twin("1-bit BMP with a full palette", PaletteBmp(1, 9, 3, two, bits)),
      twin("4-bit BMP with a full palette", PaletteBmp(4, 5, 3, sixteen, Counting(5, 3, 16))),
      twin("8-bit BMP with a full palette", PaletteBmp(8, 5, 3, kRamp, bytes)),
      twin("1-bit BMP with a 1-entry palette", PaletteBmp(1, 9, 3, one, bits)),
      twin("4-bit BMP with a 3-entry palette", PaletteBmp(4, 5, 3, three, Counting(5, 3, 16))),
      twin("8-bit BMP with a 3-entry palette", PaletteBmp(8, 5, 3, three, bytes)),
  };
}

// Every file above, each named after its case.
inline std::vector<Damaged> EveryFile() {
  std::vector<Damaged> files = Refused();
  for (Damaged& c : CopiesFromNowhere()) files.push_back(std::move(c));
  for (std::vector<ShortPalette> group : {ShortPalettes(), LastRowsUnpadded()})
    for (ShortPalette& c : group) files.push_back({std::move(c.what), std::move(c.bytes)});
  for (ShortPalettePng& c : ShortPalettePngs()) files.push_back({std::move(c.what), std::move(c.bytes)});
  for (TopDownTwin& c : TopDownTwins()) {
    files.push_back({c.what + ", stored top row first", std::move(c.top_down)});
    files.push_back({c.what + ", stored bottom row first", std::move(c.bottom_up)});
  }
  return files;
}

}  // namespace damaged_images
