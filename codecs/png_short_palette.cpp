// The palette of a PNG as the image library reads it, and the copy with a black palette beneath.
#include "codecs/png_short_palette.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/png_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Palette {
  unsigned depth = 0;          // bits a pixel, for a palette image the library takes
  size_t first_chunk = 0;      // file offset of the first palette chunk; 0: none
  size_t entries = 0;          // the most entries one palette chunk gives
};

// Reads the header and the palette chunks, up to the end chunk.
Palette Read(const unsigned char* data, size_t size) {
  Palette p;
  if (!png::IsPng(data, size)) return p;
  png::ChunkReader chunks(data, size);
  png::Chunk chunk;
  bool header = false;
  while (chunks.Next(chunk)) {
    if (chunk.type == png::kHeader && !header && chunk.length == png::kHeaderSize) {
      header = true;
      const unsigned depth = chunk.data[png::kHeaderBitDepth];
      if (chunk.data[png::kHeaderColourType] == png::kColourPalette && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
        p.depth = depth;
    } else if (chunk.type == png::kPalette) {
      if (p.first_chunk == 0) p.first_chunk = chunks.ChunkStart();
      // A chunk whose length is no whole palette is refused by the library, whatever comes first.
      if (chunk.length % png::kPaletteEntrySize == 0)
        p.entries = std::max<size_t>(p.entries, chunk.length / png::kPaletteEntrySize);
    }
  }
  return p;
}

bool Short(const Palette& p) { return p.depth != 0 && p.first_chunk != 0 && p.entries < (size_t(1) << p.depth); }

void PutBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A palette chunk of 2^depth black entries, whole: length, type, data, check value.
const Bytes& BlackPaletteChunk(unsigned depth) {
  static const std::array<Bytes, 9> kChunks = [] {
    std::array<Bytes, 9> chunks;
    for (unsigned d : {1u, 2u, 4u, 8u}) {
      const size_t data = (size_t(1) << d) * png::kPaletteEntrySize;
      Bytes& c = chunks[d];
      c.assign(png::kChunkHeaderSize + data + png::kChunkCheckSize, 0);
      PutBe32(c.data(), uint32_t(data));
      PutBe32(c.data() + 4, png::kPalette);
      PutBe32(c.data() + png::kChunkHeaderSize + data, uint32_t(crc32(0, c.data() + 4, uInt(4 + data))));
    }
    return chunks;
  }();
  return kChunks[depth];
}

}  // namespace

bool HasShortPngPalette(const unsigned char* data, size_t size) { return Short(Read(data, size)); }

std::vector<unsigned char> WithBlackPalette(const unsigned char* data, size_t size) {
  const Palette p = Read(data, size);
  if (!Short(p)) return {};
  const Bytes& black = BlackPaletteChunk(p.depth);
  Bytes copy;
  copy.reserve(size + black.size());
  copy.insert(copy.end(), data, data + p.first_chunk);
  copy.insert(copy.end(), black.begin(), black.end());
  copy.insert(copy.end(), data + p.first_chunk, data + size);
  return copy;
}
