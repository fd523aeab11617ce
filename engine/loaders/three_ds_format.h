// On-disk layout of a 3DS model file: a tree of chunks, little-endian throughout. Every chunk
// starts with a 6-byte header (id, then the whole chunk's length, header included); its own data
// follows, then its sub-chunks. This header holds the chunk ids the engine reads, the records
// inside them, and a bounded cursor that reads those records from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace three_ds {

// ---- Chunk ids ----

inline constexpr uint16_t kMain = 0x4D4D;              // the whole file
inline constexpr uint16_t kEditor = 0x3D3D;            // the 3D editor data
inline constexpr uint16_t kNamedObject = 0x4000;       // name string, then the object's chunks
inline constexpr uint16_t kTriangleMesh = 0x4100;
inline constexpr uint16_t kVertexList = 0x4110;        // count, DiskVertex[count]
inline constexpr uint16_t kFaceList = 0x4120;          // count, DiskFace[count], sub-chunks
inline constexpr uint16_t kFaceMaterialList = 0x4130;  // name string, count, face number[count]
inline constexpr uint16_t kMappingCoords = 0x4140;     // count, DiskMapping[count]
inline constexpr uint16_t kMaterial = 0xAFFF;
inline constexpr uint16_t kMaterialName = 0xA000;      // string
inline constexpr uint16_t kAmbientColour = 0xA010;     // colour sub-chunks
inline constexpr uint16_t kDiffuseColour = 0xA020;     // colour sub-chunks
inline constexpr uint16_t kSpecularColour = 0xA030;    // colour sub-chunks
inline constexpr uint16_t kShininess = 0xA040;         // percentage sub-chunk
inline constexpr uint16_t kTextureMap1 = 0xA200;       // map sub-chunks
inline constexpr uint16_t kTextureMap2 = 0xA33A;       // map sub-chunks
inline constexpr uint16_t kMapFileName = 0xA300;       // string
inline constexpr uint16_t kMapVScale = 0xA354;         // float
inline constexpr uint16_t kMapUScale = 0xA356;         // float
inline constexpr uint16_t kMapUOffset = 0xA358;        // float
inline constexpr uint16_t kMapVOffset = 0xA35A;        // float
inline constexpr uint16_t kMapRotation = 0xA35C;       // float
inline constexpr uint16_t kColourFloats = 0x0010;      // DiskColourFloats
inline constexpr uint16_t kColourBytes = 0x0011;       // DiskColourBytes
inline constexpr uint16_t kColourBytesGamma = 0x0012;  // DiskColourBytes
inline constexpr uint16_t kColourFloatsGamma = 0x0013; // DiskColourFloats
inline constexpr uint16_t kPercentInt = 0x0030;        // int16
inline constexpr uint16_t kPercentFloat = 0x0031;      // float

// ---- Records ----

struct ChunkHeader {
  static constexpr size_t kSize = 6;
  uint16_t id = 0;
  uint32_t length = 0;  // the whole chunk, these 6 bytes included
};

struct DiskVertex {
  static constexpr size_t kSize = 12;
  float x = 0, y = 0, z = 0;
};

struct DiskFace {
  static constexpr size_t kSize = 8;
  uint16_t a = 0, b = 0, c = 0;  // vertex indices, in drawing order
  uint16_t flags = 0;            // edge visibility; not used
};

struct DiskMapping {
  static constexpr size_t kSize = 8;
  float u = 0, v = 0;
};

struct DiskColourBytes {
  static constexpr size_t kSize = 3;
  uint8_t red = 0, green = 0, blue = 0;
};

struct DiskColourFloats {
  static constexpr size_t kSize = 12;
  float red = 0, green = 0, blue = 0;  // 0 to 1
};

// Counts of the lists are unsigned 16-bit, as are face numbers.
inline constexpr size_t kCountSize = 2;

// ---- Reading ----

// A little-endian cursor over the bytes [0, limit) of a buffer. A read that would pass the limit
// reads nothing, leaves the position alone and answers false.
class Cursor {
 public:
  Cursor(std::span<const std::byte> data, size_t pos = 0) : data_(data), pos_(pos < data.size() ? pos : data.size()) {}
  // A cursor over the same buffer from pos, ending at limit (at most this cursor's own end).
  Cursor Sub(size_t pos, size_t limit) const {
    return Cursor(data_.first(limit < data_.size() ? limit : data_.size()), pos);
  }

  size_t pos() const { return pos_; }
  size_t limit() const { return data_.size(); }
  size_t remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Seek(size_t pos) { pos_ = pos < data_.size() ? pos : data_.size(); }

  bool Read(uint8_t& v) { return Raw(&v, 1); }
  bool Read(uint16_t& v) {
    uint8_t b[2];
    if (!Raw(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool Read(uint32_t& v) {
    uint8_t b[4];
    if (!Raw(b, 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool Read(float& v) {
    uint32_t bits;
    if (!Read(bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }
  bool Read(ChunkHeader& h) { return Whole(h.kSize) && Read(h.id) && Read(h.length); }
  bool Read(DiskVertex& r) { return Whole(r.kSize) && Read(r.x) && Read(r.y) && Read(r.z); }
  bool Read(DiskFace& r) { return Whole(r.kSize) && Read(r.a) && Read(r.b) && Read(r.c) && Read(r.flags); }
  bool Read(DiskMapping& r) { return Whole(r.kSize) && Read(r.u) && Read(r.v); }
  bool Read(DiskColourBytes& r) { return Whole(r.kSize) && Read(r.red) && Read(r.green) && Read(r.blue); }
  bool Read(DiskColourFloats& r) { return Whole(r.kSize) && Read(r.red) && Read(r.green) && Read(r.blue); }

  // Bytes up to a zero byte (consumed) or the limit, whichever comes first.
  std::string ReadString() {
    std::string s;
    while (pos_ < data_.size()) {
      const char c = static_cast<char>(data_[pos_++]);
      if (c == '\0') break;
      s.push_back(c);
    }
    return s;
  }

 private:
  bool Whole(size_t n) const { return remaining() >= n; }
  bool Raw(uint8_t* out, size_t n) {
    if (!Whole(n)) return false;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }

  std::span<const std::byte> data_;
  size_t pos_;
};

}  // namespace three_ds
