// On-disk layout of a PNG file as our own checks use it: the 8-byte signature, then chunks of a
// 4-byte length, a 4-byte type, the data and a 4-byte check value, all big-endian. The image data
// is one zlib stream cut across the data chunks, which the end chunk closes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace png {

inline constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr size_t kSignatureSize = 8;
inline constexpr size_t kChunkHeaderSize = 8;  // length, type
inline constexpr size_t kChunkCheckSize = 4;   // the check value after the data

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint32_t(uint8_t(name[3]));
}
inline constexpr uint32_t kHeader = ChunkType("IHDR");
inline constexpr uint32_t kPalette = ChunkType("PLTE");
inline constexpr uint32_t kData = ChunkType("IDAT");
inline constexpr uint32_t kEnd = ChunkType("IEND");
inline constexpr uint32_t kTransparency = ChunkType("tRNS");
// A chunk some writers put first, whose image data is a raw deflate stream with no zlib header.
inline constexpr uint32_t kRawDeflate = ChunkType("CgBI");

// Offsets inside the header chunk's data.
inline constexpr size_t kHeaderBitDepth = 8;
inline constexpr size_t kHeaderColourType = 9;
inline constexpr size_t kHeaderInterlace = 12;
inline constexpr size_t kHeaderSize = 13;

inline constexpr uint8_t kColourPalette = 3;
inline constexpr size_t kPaletteEntrySize = 3;  // red, green, blue
inline constexpr size_t kMaxPaletteEntries = 256;

inline uint32_t ReadBe32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// One chunk as found in the file: its type, and its data, which lies wholly inside the file.
struct Chunk {
  uint32_t type = 0;
  const unsigned char* data = nullptr;
  uint32_t length = 0;
};

// Walks the chunks of a file that starts with the signature, in file order, up to and including
// the end chunk, whose data need not be in the file (the image library never reads it). Stops
// early (Next gives false) where the file ends, and at any other chunk whose data runs past the
// file's end.
class ChunkReader {
 public:
  ChunkReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  bool Next(Chunk& chunk) {
    if (ended_ || pos_ > size_ || size_ - pos_ < kChunkHeaderSize) return false;
    const uint32_t type = ReadBe32(data_ + pos_ + 4);
    uint32_t length = ReadBe32(data_ + pos_);
    if (size_ - pos_ - kChunkHeaderSize < length) {
      // The end chunk's data is never read: only what its length claims of the file is given.
      cut_short_ = type != kEnd;
      if (cut_short_) return false;
      length = uint32_t(size_ - pos_ - kChunkHeaderSize);
    }
    chunk = {type, data_ + pos_ + kChunkHeaderSize, length};
    at_ = pos_;
    pos_ += kChunkHeaderSize + size_t(length) + kChunkCheckSize;
    ended_ = chunk.type == kEnd;
    return true;
  }
  // The file offset of the chunk Next gave last (its length field).
  size_t ChunkStart() const { return at_; }
  // True once Next has stopped at a chunk (not the end chunk) whose data runs past the file's end.
  bool CutShort() const { return cut_short_; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = kSignatureSize;
  size_t at_ = 0;
  bool ended_ = false;
  bool cut_short_ = false;
};

inline bool IsPng(const unsigned char* data, size_t size) {
  if (size < kSignatureSize) return false;
  for (size_t i = 0; i < kSignatureSize; ++i)
    if (data[i] != kSignature[i]) return false;
  return true;
}

}  // namespace png
