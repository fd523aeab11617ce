// The preparation of png_guard.h: a survey of the chunks the library reads (up to the end chunk),
// then either the copy with the image data inflated by zlib and stored, or, where zlib refuses the
// stream, the walk and the file itself (with the palette copy where its palette is short).
#include "codecs/png_guard.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "codecs/inflate_walk.h"
#include "codecs/png_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What the library reads of the file, in the order it reads it.
struct Survey {
  bool header = false;
  uint32_t width = 0, height = 0;
  unsigned depth = 0, colour = 0, interlace = 0;
  size_t first_palette = 0;    // file offset of the first palette chunk; 0: none
  size_t palette_entries = 0;  // the most entries one palette chunk gives
  size_t first_data = 0;       // file offset of the first data chunk; 0: none
  std::vector<std::span<const unsigned char>> data;  // every data chunk's data
  bool raw_deflate = false;
  bool transparency = false;  // a transparency chunk
  size_t end = 0;             // file offset of the end chunk; 0: none
};

Survey Read(const unsigned char* data, size_t size) {
  Survey s;
  png::ChunkReader chunks(data, size);
  png::Chunk chunk;
  while (chunks.Next(chunk)) {
    if (chunk.type == png::kHeader && !s.header && chunk.length == png::kHeaderSize) {
      s.header = true;
      s.width = png::ReadBe32(chunk.data);
      s.height = png::ReadBe32(chunk.data + 4);
      s.depth = chunk.data[png::kHeaderBitDepth];
      s.colour = chunk.data[png::kHeaderColourType];
      s.interlace = chunk.data[png::kHeaderInterlace];
    } else if (chunk.type == png::kPalette) {
      if (s.first_palette == 0) s.first_palette = chunks.ChunkStart();
      // A chunk whose length is no whole palette is refused by the library, whatever comes first.
      if (chunk.length % png::kPaletteEntrySize == 0)
        s.palette_entries = std::max<size_t>(s.palette_entries, chunk.length / png::kPaletteEntrySize);
    } else if (chunk.type == png::kData) {
      if (s.first_data == 0) s.first_data = chunks.ChunkStart();
      s.data.emplace_back(chunk.data, chunk.length);
    } else if (chunk.type == png::kRawDeflate) {
      s.raw_deflate = true;
    } else if (chunk.type == png::kTransparency) {
      s.transparency = true;
    } else if (chunk.type == png::kEnd) {
      s.end = chunks.ChunkStart();
    }
  }
  return s;
}

// Samples a pixel of the stored rows holds, as the library counts them, for a header it takes
// (bit depths the format leaves out for some colour types included); 0 for any other.
unsigned SamplesPerPixel(const Survey& s) {
  const bool palette = s.colour == png::kColourPalette;
  if (!s.header || s.width == 0 || s.height == 0 || s.interlace > 1) return 0;
  if (s.depth != 1 && s.depth != 2 && s.depth != 4 && s.depth != 8 && s.depth != 16) return 0;
  if (s.colour > 6 || (s.colour & 1 && !palette) || (palette && s.depth == 16)) return 0;
  return palette ? 1 : (s.colour & 2 ? 3 : 1) + (s.colour & 4 ? 1 : 0);
}

// Bytes the image's rows take in the inflated data, each row after its filter byte: for an
// interlaced image, the rows of each of the seven passes that has pixels.
uint64_t RowBytes(const Survey& s, unsigned samples) {
  const auto rows = [&](uint64_t w, uint64_t h) { return h * (1 + (w * samples * s.depth + 7) / 8); };
  if (!s.interlace) return rows(s.width, s.height);
  static constexpr int kX[7] = {0, 4, 0, 2, 0, 1, 0}, kY[7] = {0, 0, 4, 0, 2, 0, 1};
  static constexpr int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const uint64_t w = (uint64_t(s.width) + kDx[p] - 1 - kX[p]) / kDx[p];
    const uint64_t h = (uint64_t(s.height) + kDy[p] - 1 - kY[p]) / kDy[p];
    if (s.width > unsigned(kX[p]) && s.height > unsigned(kY[p])) total += rows(w, h);
  }
  return total;
}

bool ShortPalette(const Survey& s) {
  return s.colour == png::kColourPalette && s.first_palette != 0 && SamplesPerPixel(s) != 0 &&
         s.palette_entries < (size_t(1) << s.depth);
}

void PutBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// The chunk check value (CRC-32 of the type and data).
uint32_t ChunkCheck(const unsigned char* bytes, size_t size) { return uint32_t(crc32(0, bytes, uInt(size))); }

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
      PutBe32(c.data() + png::kChunkHeaderSize + data, ChunkCheck(c.data() + 4, 4 + data));
    }
    return chunks;
  }();
  return kChunks[depth];
}

// Appends bytes [from, to) of the file, with the black palette chunk put before the file's first
// palette chunk where that lies in the range and the palette is short.
void AppendFile(Bytes& out, const unsigned char* data, size_t from, size_t to, const Survey& s) {
  if (ShortPalette(s) && s.first_palette >= from && s.first_palette < to) {
    out.insert(out.end(), data + from, data + s.first_palette);
    const Bytes& black = BlackPaletteChunk(s.depth);
    out.insert(out.end(), black.begin(), black.end());
    from = s.first_palette;
  }
  out.insert(out.end(), data + from, data + to);
}

// The library's own test of the zlib header, which it makes before inflating.
bool HeaderTaken(const Survey& s) {
  if (s.data.empty() || s.data[0].size() < 3) return false;
  const uint32_t cmf = s.data[0][0], flg = s.data[0][1];
  return (cmf * 256 + flg) % 31 == 0 && !(flg & 32) && (cmf & 15) == 8;
}

// Stored blocks: a 5-byte header (the last-block bit, the length and its complement) and up to
// 65535 bytes.
constexpr size_t kStoredBlock = 65535;
constexpr size_t kStoredHeader = 5;

// Inflates the stream after its header into the `rows` bytes of the stored blocks laid out from
// out[at], dropping what comes past them. False unless zlib takes the whole stream, yields at
// least `rows` bytes and leaves at least 2 bytes of the data after the stream's end: the library
// reads ahead of what it decodes, and only then never meets the end of the data while it decodes,
// as zlib never does.
bool InflateStored(const Survey& s, Bytes& out, size_t at, uint64_t rows) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  std::array<unsigned char, 1 << 15> past;  // where the bytes past the rows go
  size_t piece = 0, block = 0;
  z.next_in = const_cast<unsigned char*>(s.data[0].data() + 2);
  z.avail_in = uInt(s.data[0].size() - 2);
  int result = Z_OK;
  for (;;) {
    if (z.avail_out == 0) {
      const uint64_t done = uint64_t(block) * kStoredBlock;
      if (done < rows) {
        z.next_out = out.data() + at + block * (kStoredHeader + kStoredBlock) + kStoredHeader;
        z.avail_out = uInt(std::min<uint64_t>(kStoredBlock, rows - done));
        ++block;
      } else {
        z.next_out = past.data();
        z.avail_out = uInt(past.size());
      }
    }
    while (z.avail_in == 0 && piece + 1 < s.data.size()) {
      ++piece;
      z.next_in = const_cast<unsigned char*>(s.data[piece].data());
      z.avail_in = uInt(s.data[piece].size());
    }
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK) break;
  }
  size_t left = z.avail_in;
  for (size_t p = piece + 1; p < s.data.size(); ++p) left += s.data[p].size();
  const bool taken = result == Z_STREAM_END && z.total_out >= rows && left >= 2;
  inflateEnd(&z);
  return taken;
}

// The file with its image data inflated and stored in one data chunk where the first stood;
// empty when zlib does not take the stream. The library checks neither the stream's check value
// nor the chunk's: both stay zero, sparing a pass over every byte.
Bytes WithStoredData(const unsigned char* data, const Survey& s, uint64_t rows) {
  const size_t blocks = std::max<size_t>(1, size_t((rows + kStoredBlock - 1) / kStoredBlock));
  const size_t stream = 2 + size_t(rows) + blocks * kStoredHeader + 4;  // header, blocks, check value
  Bytes out;
  // Room for every chunk of the file and the black palette, so the rows are never moved.
  out.reserve(s.end + png::kChunkHeaderSize + stream + png::kChunkCheckSize + BlackPaletteChunk(8).size());
  AppendFile(out, data, 0, s.first_data, s);
  const size_t chunk = out.size();
  out.resize(chunk + png::kChunkHeaderSize + stream + png::kChunkCheckSize);
  PutBe32(out.data() + chunk, uint32_t(stream));
  PutBe32(out.data() + chunk + 4, png::kData);
  unsigned char* z = out.data() + chunk + png::kChunkHeaderSize;
  z[0] = 0x78, z[1] = 0x01;
  for (size_t b = 0; b < blocks; ++b) {
    unsigned char* h = z + 2 + b * (kStoredHeader + kStoredBlock);
    const size_t length = size_t(std::min<uint64_t>(kStoredBlock, rows - uint64_t(b) * kStoredBlock));
    h[0] = b + 1 == blocks;
    h[1] = static_cast<unsigned char>(length), h[2] = static_cast<unsigned char>(length >> 8);
    h[3] = static_cast<unsigned char>(~length), h[4] = static_cast<unsigned char>(~length >> 8);
  }
  if (!InflateStored(s, out, chunk + png::kChunkHeaderSize + 2, rows)) return {};
  // The chunks after the first data chunk, but for the other data chunks, up to the end chunk.
  png::ChunkReader chunks(data, s.end + png::kChunkHeaderSize);
  png::Chunk c;
  while (chunks.Next(c)) {
    const size_t start = chunks.ChunkStart();
    if (start <= s.first_data || c.type == png::kData) continue;
    const size_t stop = c.type == png::kEnd ? start + png::kChunkHeaderSize
                                            : start + png::kChunkHeaderSize + c.length + png::kChunkCheckSize;
    AppendFile(out, data, start, stop, s);
  }
  return out;
}

}  // namespace

bool PngPaletteShort(const unsigned char* data, size_t size) {
  return png::IsPng(data, size) && ShortPalette(Read(data, size));
}

PngInput PreparePng(const unsigned char* data, size_t size) {
  if (!png::IsPng(data, size)) return {};
  const Survey s = Read(data, size);
  const unsigned samples = SamplesPerPixel(s);
  if (s.end == 0 || samples == 0) return {};  // the library refuses the file by itself
  const uint64_t rows = RowBytes(s, samples);
  if (rows <= uint64_t(1) << 30 && !s.raw_deflate && s.first_data != 0 && HeaderTaken(s))
    if (Bytes stored = WithStoredData(data, s, rows); !stored.empty()) return {false, std::move(stored)};

  // zlib refuses the stream (or the library will refuse the file): walk it as the library reads it.
  // A copy from nowhere past the bytes the image is made of never reaches it, and the image stays
  // as it always was. Those are the rows but, for 16-bit samples and no transparency chunk (whose
  // colour the library matches at 16 bits), their last byte: the low byte of the last sample,
  // which the 8-bit image drops and no filter carries on.
  Bytes joined;
  if (s.data.size() > 1)
    for (const auto& piece : s.data) joined.insert(joined.end(), piece.begin(), piece.end());
  const std::span<const unsigned char> stream = s.data.size() == 1 ? s.data[0] : std::span(joined);
  const uint64_t read = s.depth == 16 && !s.transparency ? rows - 1 : rows;
  if (InflateCopiesUnwritten(stream, !s.raw_deflate, read)) return {true, {}};
  if (!ShortPalette(s)) return {};
  Bytes copy;
  AppendFile(copy, data, 0, size, s);
  return {false, std::move(copy)};
}
