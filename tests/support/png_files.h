// PNG files made byte by byte for the image decoders' tests, so a test can hold any chunk or
// deflate code it needs, damaged ones included: chunks with their check values, scanlines of
// samples of any bit depth (Adam7 passes too), zlib streams of stored blocks, and a bit writer
// for deflate blocks coded by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace png_files {

using Data = std::vector<unsigned char>;

inline void PutBe32(Data& d, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<unsigned char>(v >> shift));
}

inline uint32_t Crc32(const unsigned char* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline uint32_t Adler32(const Data& d) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : d) a = (a + c) % 65521, b = (b + a) % 65521;
  return b << 16 | a;
}

// One chunk: length, type, data and check value.
inline Data Chunk(const std::string& type, const Data& data) {
  Data d;
  PutBe32(d, uint32_t(data.size()));
  d.insert(d.end(), type.begin(), type.end());
  d.insert(d.end(), data.begin(), data.end());
  PutBe32(d, Crc32(d.data() + 4, d.size() - 4));
  return d;
}

inline Data Header(int w, int h, int depth, int colour, bool interlaced) {
  Data d;
  PutBe32(d, uint32_t(w));
  PutBe32(d, uint32_t(h));
  d.insert(d.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colour), 0, 0,
                     static_cast<unsigned char>(interlaced)});
  return d;
}

// A whole file: the header chunk, the chunks given (a palette, transparency), one data chunk
// holding the zlib stream, and the end chunk.
inline Data File(const Data& header, const std::vector<Data>& chunks, const Data& zlib) {
  Data d = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Data ihdr = Chunk("IHDR", header);
  d.insert(d.end(), ihdr.begin(), ihdr.end());
  for (const Data& c : chunks) d.insert(d.end(), c.begin(), c.end());
  const Data idat = Chunk("IDAT", zlib), iend = Chunk("IEND", {});
  d.insert(d.end(), idat.begin(), idat.end());
  d.insert(d.end(), iend.begin(), iend.end());
  return d;
}

// A zlib stream of stored blocks holding raw.
inline Data StoredZlib(const Data& raw) {
  Data d = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    d.push_back(at + n == raw.size() ? 1 : 0);
    d.insert(d.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
    d.insert(d.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  PutBe32(d, Adler32(raw));
  return d;
}

// The scanlines of an image of samples (channels per pixel, rows top first, each sample of
// depth bits, 16-bit ones big-endian), every row with filter 0; for an interlaced image, the seven
// passes' rows one pass after the other.
inline Data Scanlines(int w, int h, int depth, int channels, const std::vector<int>& samples, bool interlaced) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                 : std::vector<Pass>{{0, 0, 1, 1}};
  Data d;
  for (const Pass& p : passes) {
    if (p.x0 >= w || p.y0 >= h) continue;  // a pass with no pixels has no rows
    for (int y = p.y0; y < h; y += p.dy) {
      d.push_back(0);
      int bits = 0, acc = 0;
      for (int x = p.x0; x < w; x += p.dx)
        for (int c = 0; c < channels; ++c) {
          const int v = samples[size_t((y * w + x) * channels + c)];
          if (depth == 16) {
            d.insert(d.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
            continue;
          }
          acc = acc << depth | v;
          bits += depth;
          if (bits == 8) d.push_back(static_cast<unsigned char>(acc)), bits = acc = 0;
        }
      if (bits) d.push_back(static_cast<unsigned char>(acc << (8 - bits)));
    }
  }
  return d;
}

// Deflate bits, least significant first; Huffman codes go most significant bit first.
class Bits {
 public:
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit(value >> i & 1);
  }
  void Code(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Bit(code >> i & 1);
  }
  // The fixed code of a literal or length symbol, and of a distance symbol.
  void Fixed(int symbol) {
    if (symbol < 144) Code(uint32_t(0x30 + symbol), 8);
    else if (symbol < 256) Code(uint32_t(0x190 + symbol - 144), 9);
    else if (symbol < 280) Code(uint32_t(symbol - 256), 7);
    else Code(uint32_t(0xC0 + symbol - 280), 8);
  }
  void FixedDistance(int symbol) { Code(uint32_t(symbol), 5); }
  // Starts the last block: with the fixed codes, or with codes of its own in which each of the
  // first `literals` literal and length symbols is 9 bits long and all 32 distance symbols 5 bits
  // (the code lengths' own code gives lengths 5 and 9 one bit each). Literal and Distance then
  // write the block's symbols.
  void LastBlock(bool own_codes, int literals = 286) {
    own_codes_ = own_codes;
    Put(1, 1);
    Put(own_codes ? 2 : 1, 2);
    if (!own_codes) return;
    Put(uint32_t(literals - 257), 5), Put(32 - 1, 5), Put(10 - 4, 4);
    // Code length code lengths in their stored order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5.
    for (int length : {0, 0, 0, 0, 0, 0, 1, 0, 0, 1}) Put(uint32_t(length), 3);
    for (int i = 0; i < literals; ++i) Code(1, 1);
    for (int i = 0; i < 32; ++i) Code(0, 1);
  }
  void Literal(int symbol) { own_codes_ ? Code(uint32_t(symbol), 9) : Fixed(symbol); }
  void Distance(int symbol) { own_codes_ ? Code(uint32_t(symbol), 5) : FixedDistance(symbol); }
  // The stream so far as a zlib stream whose check value is that of `raw`.
  Data Zlib(const Data& raw) const {
    Data d = {0x78, 0x01};
    d.insert(d.end(), bytes_.begin(), bytes_.end());
    if (count_ % 8) d.push_back(static_cast<unsigned char>(partial_));
    PutBe32(d, Adler32(raw));
    return d;
  }

 private:
  void Bit(uint32_t b) {
    partial_ |= b << (count_ % 8);
    if (++count_ % 8 == 0) bytes_.push_back(static_cast<unsigned char>(partial_)), partial_ = 0;
  }
  Data bytes_;
  uint32_t partial_ = 0;
  size_t count_ = 0;
  bool own_codes_ = false;
};

}  // namespace png_files
