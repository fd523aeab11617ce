// A small DDS writer for tests: a header built field by field, the level bytes appended by the
// test, and helpers that make solid uncompressed levels and hand-built S3TC blocks whose decoded
// colours are known exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/dds_format.h"

namespace ddstest {

// RGB565 colours that decode to exact 8-bit values.
inline constexpr uint16_t kRed565 = 0xF800;
inline constexpr uint16_t kGreen565 = 0x07E0;
inline constexpr uint16_t kBlue565 = 0x001F;

// The header fields are those the reader reads (dds::DiskHeader), written where it reads them.
struct DdsWriter : dds::DiskHeader {
  char magic[4] = {'D', 'D', 'S', ' '};
  std::vector<uint8_t> payload;  // every level, in file order

  static DdsWriter Compressed(uint32_t four_cc, uint32_t w, uint32_t h, uint32_t mips = 0) {
    DdsWriter d;
    d.width = w, d.height = h, d.mip_map_count = mips;
    d.pixel_flags = dds::kPixelFourCC;
    d.four_cc = four_cc;
    return d;
  }
  // 32-bit BGRA (masks red 0x00FF0000 ... alpha 0xFF000000).
  static DdsWriter Bgra(uint32_t w, uint32_t h, uint32_t mips = 0) {
    DdsWriter d;
    d.width = w, d.height = h, d.mip_map_count = mips;
    d.pixel_flags = dds::kPixelRgb | dds::kPixelAlpha;
    d.rgb_bit_count = 32;
    d.red_mask = 0x00FF0000, d.green_mask = 0x0000FF00, d.blue_mask = 0x000000FF, d.alpha_mask = 0xFF000000;
    return d;
  }
  // 24-bit BGR.
  static DdsWriter Bgr(uint32_t w, uint32_t h, uint32_t mips = 0) {
    DdsWriter d = Bgra(w, h, mips);
    d.pixel_flags = dds::kPixelRgb;
    d.rgb_bit_count = 24;
    d.alpha_mask = 0;
    return d;
  }

  DdsWriter& Append(const std::vector<uint8_t>& bytes) {
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return *this;
  }

  std::vector<std::byte> Bytes() const {
    std::vector<std::byte> out(dds::kHeaderSize);
    for (int i = 0; i < 4; ++i) out[i] = std::byte(magic[i]);
    Put(out, 4, 124);  // header size
    Put(out, 76, 32);  // pixel-format size
    for (const dds::HeaderField& field : dds::kHeaderFields) Put(out, field.offset, this->*field.member);
    for (uint8_t b : payload) out.push_back(std::byte(b));
    return out;
  }

  void Save(const std::string& path) const {
    const std::vector<std::byte> bytes = Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

 private:
  static void Put(std::vector<std::byte>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::byte(v >> (8 * i));
  }
};

// w x h pixels of one colour, stored as the file would (pixel bytes in the given order).
inline std::vector<uint8_t> SolidLevel(int w, int h, std::vector<uint8_t> pixel) {
  std::vector<uint8_t> out;
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

// A colour block: c0 > c1 selects four-colour mode; indices hold 2 bits per pixel, row 0 in the
// low byte, pixel 0 of each row in the low bits.
inline std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
  return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
          uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

// Index rows (one byte each, 2 bits per pixel) packed into a colour block's index word.
inline uint32_t IndexRows(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
  return uint32_t(r0) | uint32_t(r1) << 8 | uint32_t(r2) << 16 | uint32_t(r3) << 24;
}

// DXT3: explicit 4-bit alpha, one 16-bit word per row, then a colour block.
inline std::vector<uint8_t> Dxt3Block(const uint16_t alpha_rows[4], std::vector<uint8_t> colour) {
  std::vector<uint8_t> out;
  for (int r = 0; r < 4; ++r) out.insert(out.end(), {uint8_t(alpha_rows[r]), uint8_t(alpha_rows[r] >> 8)});
  out.insert(out.end(), colour.begin(), colour.end());
  return out;
}

// DXT5: two alpha end points and sixteen 3-bit indices (pixel i at bit 3i, rows of four), then a
// colour block.
inline std::vector<uint8_t> Dxt5Block(uint8_t a0, uint8_t a1, const uint8_t index[16], std::vector<uint8_t> colour) {
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= uint64_t(index[i] & 7) << (3 * i);
  std::vector<uint8_t> out = {a0, a1};
  for (int b = 0; b < 6; ++b) out.push_back(uint8_t(bits >> (8 * b)));
  out.insert(out.end(), colour.begin(), colour.end());
  return out;
}

// count copies of a block.
inline std::vector<uint8_t> Repeat(const std::vector<uint8_t>& block, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace ddstest
