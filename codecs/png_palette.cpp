// The palette copy of png_palette.h: one walk over the chunks to find the header's bit depth and
// colour type and the largest palette, then the copy with the black palette chunk put in.
#include "codecs/png_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/png_format.h"

namespace {

// The chunk check value (CRC-32 of the type and data), for the one chunk written here.
uint32_t ChunkCheck(const unsigned char* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// The chunk of `entries` black entries, whole: length, type, data, check value.
std::vector<unsigned char> BlackPaletteChunk(size_t entries) {
  std::vector<unsigned char> chunk;
  PutBe32(chunk, uint32_t(entries * png::kPaletteEntrySize));
  PutBe32(chunk, png::kPalette);
  chunk.resize(chunk.size() + entries * png::kPaletteEntrySize, 0);
  PutBe32(chunk, ChunkCheck(chunk.data() + 4, chunk.size() - 4));
  return chunk;
}

}  // namespace

std::vector<unsigned char> PngWithFullPalette(const unsigned char* data, size_t size) {
  if (!png::IsPng(data, size)) return {};
  png::ChunkReader chunks(data, size);
  png::Chunk chunk;
  bool header_seen = false;
  unsigned depth = 0, colour = 0;
  size_t first_palette = 0, entries = 0;
  while (chunks.Next(chunk)) {
    if (chunk.type == png::kHeader && !header_seen && chunk.length == png::kHeaderSize) {
      header_seen = true;
      depth = chunk.data[png::kHeaderBitDepth];
      colour = chunk.data[png::kHeaderColourType];
    } else if (chunk.type == png::kPalette) {
      if (first_palette == 0) first_palette = chunks.ChunkStart();
      // A chunk whose length is no whole palette is refused by the library, whatever comes first.
      if (chunk.length % png::kPaletteEntrySize == 0)
        entries = std::max<size_t>(entries, chunk.length / png::kPaletteEntrySize);
    }
  }
  if (!header_seen || colour != png::kColourPalette || first_palette == 0) return {};
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return {};
  const size_t indexable = size_t(1) << depth;
  if (entries >= indexable) return {};

  static const std::array<std::vector<unsigned char>, 9> kBlack = [] {
    std::array<std::vector<unsigned char>, 9> black;
    for (int d : {1, 2, 4, 8}) black[size_t(d)] = BlackPaletteChunk(size_t(1) << d);
    return black;
  }();
  const std::vector<unsigned char>& black = kBlack[depth];
  std::vector<unsigned char> out;
  out.reserve(size + black.size());
  out.insert(out.end(), data, data + first_palette);
  out.insert(out.end(), black.begin(), black.end());
  out.insert(out.end(), data + first_palette, data + size);
  return out;
}
