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

// Chunks of the scene and the keyframer that the engine's reader skips and the binding's reads.
inline constexpr uint16_t kVersion = 0x0002;           // uint32
inline constexpr uint16_t kMasterScale = 0x0100;       // float
inline constexpr uint16_t kBackgroundColour = 0x1200;
inline constexpr uint16_t kAmbientLight = 0x2100;
inline constexpr uint16_t kSmoothingList = 0x4150;
inline constexpr uint16_t kTransformMatrix = 0x4160;   // DiskMatrix
inline constexpr uint16_t kLight = 0x4600;
inline constexpr uint16_t kSpotlight = 0x4610;
inline constexpr uint16_t kCamera = 0x4700;
inline constexpr uint16_t kBumpMap = 0xA230;
inline constexpr uint16_t kKeyframer = 0xB000;
inline constexpr uint16_t kMeshInfo = 0xB002;          // one object's node: the chunks below
inline constexpr uint16_t kFrames = 0xB008;
inline constexpr uint16_t kHierarchy = 0xB010;         // name string, DiskHierarchy
inline constexpr uint16_t kInstanceName = 0xB011;      // string
inline constexpr uint16_t kPivot = 0xB013;             // three floats
inline constexpr uint16_t kBoundBox = 0xB014;
inline constexpr uint16_t kPositionTrack = 0xB020;     // DiskTrackHeader, keys of DiskKeyHeader + 3 floats
inline constexpr uint16_t kRotationTrack = 0xB021;     // DiskTrackHeader, keys of DiskKeyHeader + 4 floats
inline constexpr uint16_t kScaleTrack = 0xB022;        // DiskTrackHeader, keys of DiskKeyHeader + 3 floats
inline constexpr uint16_t kHierarchyPosition = 0xB030; // uint16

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

// An object's local frame: the three axes, then the origin (column-major, no bottom row).
struct DiskMatrix {
  static constexpr size_t kSize = 48;
  float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// After a keyframer node's name: two flag words and the parent's node number (0xFFFF: none).
struct DiskHierarchy {
  static constexpr size_t kSize = 6;
  uint16_t flags1 = 0, flags2 = 0;
  uint16_t parent = 0xFFFF;
};
inline constexpr uint16_t kNoParent = 0xFFFF;

struct DiskTrackHeader {
  static constexpr size_t kSize = 14;
  uint16_t flags = 0;
  uint32_t unknown1 = 0, unknown2 = 0;
  uint16_t keys = 0;
  uint16_t unknown3 = 0;
};

struct DiskKeyHeader {
  static constexpr size_t kSize = 6;
  uint32_t frame = 0;
  uint16_t flags = 0;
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
  bool Read(DiskMatrix& r) {
    if (!Whole(r.kSize)) return false;
    for (float& f : r.m) Read(f);
    return true;
  }
  bool Read(DiskHierarchy& r) { return Whole(r.kSize) && Read(r.flags1) && Read(r.flags2) && Read(r.parent); }
  bool Read(DiskTrackHeader& r) {
    return Whole(r.kSize) && Read(r.flags) && Read(r.unknown1) && Read(r.unknown2) && Read(r.keys) && Read(r.unknown3);
  }
  bool Read(DiskKeyHeader& r) { return Whole(r.kSize) && Read(r.frame) && Read(r.flags); }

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
