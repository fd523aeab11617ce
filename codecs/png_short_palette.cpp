// The palette of a PNG as the image library reads it, and the file read with a black palette beneath.
#include "codecs/png_short_palette.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/png_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Palette {
  unsigned depth = 0;      // bits a pixel, for a palette image the library takes
  size_t first_chunk = 0;  // file offset of the first palette chunk; 0: none
  size_t entries = 0;      // the most entries one palette chunk gives
};

// Reads the header and the palette chunks, up to the end chunk.
Palette Survey(const unsigned char* data, size_t size) {
  Palette p;
  if (!png::IsPng(data, size)) return p;
  png::ChunkReader chunks(data, size);
  png::Chunk chunk;
  bool header = false;
  while (chunks.Next(chunk)) {
    if (chunk.type == png::kHeader && !header && chunk.length == png::kHeaderSize) {
      header = true;
      const unsigned depth = chunk.data[png::kHeaderBitDepth];
      const bool palette = chunk.data[png::kHeaderColourType] == png::kColourPalette;
      if (palette && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) p.depth = depth;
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

bool HasShortPngPalette(const unsigned char* data, size_t size) { return Short(Survey(data, size)); }

PngWithBlackPalette::PngWithBlackPalette(const unsigned char* data, size_t size)
    : data_(data), black_at_(size), size_(size) {
  const Palette p = Survey(data, size);
  if (!Short(p)) return;
  const Bytes& black = BlackPaletteChunk(p.depth);
  black_ = black.data();
  black_size_ = black.size();
  black_at_ = p.first_chunk;
  size_ += black_size_;
}

size_t PngWithBlackPalette::Read(unsigned char* out, size_t bytes) {
  const size_t start = at_;
  while (bytes > 0 && at_ < size_) {
    // The piece at_ lies in: the file before the black chunk, the black chunk, or the file after it.
    const unsigned char* from;
    size_t left;
    if (at_ < black_at_) {
      from = data_ + at_, left = black_at_ - at_;
    } else if (at_ < black_at_ + black_size_) {
      from = black_ + (at_ - black_at_), left = black_at_ + black_size_ - at_;
    } else {
      from = data_ + (at_ - black_size_), left = size_ - at_;
    }
    const size_t n = std::min(left, bytes);
    std::memcpy(out, from, n);
    out += n, bytes -= n, at_ += n;
  }
  return at_ - start;
}

void PngWithBlackPalette::Skip(int64_t bytes) {
  if (bytes < 0)
    at_ -= size_t(std::min<uint64_t>(at_, uint64_t(0) - uint64_t(bytes)));
  else
    at_ += size_t(std::min<uint64_t>(size_ - at_, uint64_t(bytes)));
}
