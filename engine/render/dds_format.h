// On-disk layout of a DDS file: the 128-byte header fields the reader uses, their flags, and the
// four-character codes of the compressed formats. Little-endian throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dds {

inline constexpr size_t kHeaderSize = 128;  // pixel data starts here

// Byte offsets of the header fields that are read.
inline constexpr size_t kOffsetHeight = 12;
inline constexpr size_t kOffsetWidth = 16;
inline constexpr size_t kOffsetDepth = 24;
inline constexpr size_t kOffsetMipMapCount = 28;
inline constexpr size_t kOffsetPixelFlags = 80;
inline constexpr size_t kOffsetFourCC = 84;
inline constexpr size_t kOffsetRgbBitCount = 88;
inline constexpr size_t kOffsetRedMask = 92;
inline constexpr size_t kOffsetGreenMask = 96;
inline constexpr size_t kOffsetBlueMask = 100;
inline constexpr size_t kOffsetAlphaMask = 104;
inline constexpr size_t kOffsetCaps2 = 112;

// Pixel-format flags.
inline constexpr uint32_t kPixelAlpha = 0x1;
inline constexpr uint32_t kPixelFourCC = 0x4;
inline constexpr uint32_t kPixelRgb = 0x40;

// Caps 2 flags.
inline constexpr uint32_t kCaps2CubeMap = 0x200;
inline constexpr uint32_t kCaps2Volume = 0x200000;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
inline constexpr uint32_t kDXT1 = FourCC('D', 'X', 'T', '1');
inline constexpr uint32_t kDXT3 = FourCC('D', 'X', 'T', '3');
inline constexpr uint32_t kDXT5 = FourCC('D', 'X', 'T', '5');

// The header fields as stored.
struct DiskHeader {
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t depth = 0;
  uint32_t mip_map_count = 0;
  uint32_t pixel_flags = 0;
  uint32_t four_cc = 0;
  uint32_t rgb_bit_count = 0;
  uint32_t red_mask = 0;
  uint32_t green_mask = 0;
  uint32_t blue_mask = 0;
  uint32_t alpha_mask = 0;
  uint32_t caps2 = 0;
};

// Where each header field lies in the file.
struct HeaderField {
  size_t offset;
  uint32_t DiskHeader::*member;
};
inline constexpr HeaderField kHeaderFields[] = {
    {kOffsetHeight, &DiskHeader::height},
    {kOffsetWidth, &DiskHeader::width},
    {kOffsetDepth, &DiskHeader::depth},
    {kOffsetMipMapCount, &DiskHeader::mip_map_count},
    {kOffsetPixelFlags, &DiskHeader::pixel_flags},
    {kOffsetFourCC, &DiskHeader::four_cc},
    {kOffsetRgbBitCount, &DiskHeader::rgb_bit_count},
    {kOffsetRedMask, &DiskHeader::red_mask},
    {kOffsetGreenMask, &DiskHeader::green_mask},
    {kOffsetBlueMask, &DiskHeader::blue_mask},
    {kOffsetAlphaMask, &DiskHeader::alpha_mask},
    {kOffsetCaps2, &DiskHeader::caps2},
};

inline uint32_t ReadU32(std::span<const std::byte> bytes, size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
         uint32_t(bytes[offset + 3]) << 24;
}

// The header, or nothing when the file is shorter than a header or its magic is not "DDS " in
// some letter case.
inline std::optional<DiskHeader> ReadHeader(std::span<const std::byte> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const char magic[4] = {'D', 'D', 'S', ' '};
  for (int i = 0; i < 4; ++i) {
    char c = char(bytes[i]);
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != magic[i]) return std::nullopt;
  }
  DiskHeader h;
  for (const HeaderField& field : kHeaderFields) h.*field.member = ReadU32(bytes, field.offset);
  return h;
}

}  // namespace dds
