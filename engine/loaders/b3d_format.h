// The B3D model file format: tags, flag bits and the records that chunks hold.
//
// All numbers are little-endian; ints are 32-bit signed, floats IEEE single precision, strings
// the text's bytes followed by one zero byte. Coordinates are in the command frame (x right, y up,
// +z away from an unrotated camera), rotations unit quaternions (w, x, y, z) in the same frame,
// colours floats from 0 to 1.
//
// A chunk is a four-letter tag, an int length and that many bytes of contents. The file is one
// "BB3D" chunk whose contents start with an int version; the model's chunks follow. The reader
// walks the file by tags: a run of records ends where the next four bytes spell a known tag, so
// only NODE lengths matter (they decide which later NODEs are children).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace b3d {

// The known tags in the order of their numbers (1 to 9); PHYS is known and numbered 0.
inline constexpr std::array<std::string_view, 10> kTags = {"PHYS", "TEXS", "BRUS", "NODE", "ANIM",
                                                           "MESH", "VRTS", "TRIS", "BONE", "KEYS"};
enum TagId : int { kPhys = 0, kTexs = 1, kBrus = 2, kNode = 3, kAnim = 4, kMesh = 5, kVrts = 6,
                   kTris = 7, kBone = 8, kKeys = 9 };
inline constexpr std::string_view kHeaderTag = "BB3D";

// Texture record flags: the texture reads the second texture-coordinate set.
inline constexpr int kTextureSecondSet = 0x10000;
// Vertex chunk flags: records carry a normal, a colour.
inline constexpr int kVertexNormal = 1;
inline constexpr int kVertexColour = 2;
// Key chunk flags: records carry a position, a scale, a rotation.
inline constexpr int kKeyPosition = 1;
inline constexpr int kKeyScale = 2;
inline constexpr int kKeyRotation = 4;
// NODE chunks nest at most this deep (levels 0 to 99).
inline constexpr int kMaxNodeLevels = 100;

// Chunk header: tag and the length of the contents that follow.
struct ChunkHeader {
  char tag[4];
  int32_t length;
};
inline constexpr size_t kChunkHeaderSize = 8;

// TEXS: repeated.
struct TextureRecord {
  std::string file;
  int32_t flags = 0;
  int32_t blend = 0;
  float x_pos = 0, y_pos = 0;
  float x_scale = 1, y_scale = 1;
  float rotation = 0;  // radians
};
inline constexpr size_t kTextureRecordFixed = 7 * 4;  // bytes after the name

// BRUS: an int n_texs once, then repeated brush records, each followed by n_texs texture indices
// (into the TEXS list, negative for none).
struct BrushRecord {
  std::string name;
  float red = 1, green = 1, blue = 1, alpha = 1;
  float shininess = 0;
  int32_t blend = 0;
  int32_t fx = 0;
};
inline constexpr size_t kBrushRecordFixed = 7 * 4;  // bytes after the name, before the indices

// NODE: one record, then nested chunks.
struct NodeRecord {
  std::string name;
  float position[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
};
inline constexpr size_t kNodeRecordFixed = 10 * 4;

// ANIM: one record.
struct AnimRecord {
  int32_t flags = 0;
  int32_t frames = 0;
  float fps = 0;
};

// MESH: an int brush_id (into the BRUS list, -1 none), then a VRTS chunk and TRIS chunks.
// VRTS: this header, then repeated vertex records: x, y, z; a normal when flags has
// kVertexNormal; red, green, blue, alpha when it has kVertexColour; then tc_sets sets of tc_size
// floats (u, v, w; components past the third carry nothing the engine keeps).
struct VertexChunkHeader {
  int32_t flags = 0;
  int32_t tc_sets = 0;
  int32_t tc_size = 0;
};
// TRIS: an int brush_id, then repeated records of three vertex indices into the VRTS chunk.
struct TriangleRecord {
  int32_t v[3] = {0, 0, 0};
};
// BONE: repeated weight records.
struct WeightRecord {
  int32_t vertex_id = 0;
  float weight = 0;
};
// KEYS: an int flags, then repeated key records: the frame, then a position, a scale and a
// rotation (w, x, y, z) as the flags say.
struct KeyRecord {
  int32_t frame = 0;
  float position[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float rotation[4] = {1, 0, 0, 0};
};

}  // namespace b3d

// 1 when text is one of the ten known tags, "PHYS" included, else 0.
constexpr int IsB3DTag(std::string_view text) {
  for (std::string_view tag : b3d::kTags)
    if (text == tag) return 1;
  return 0;
}

// The number of a tag (b3d::TagId); 0 for "PHYS" and for any text that is no tag.
constexpr int B3DTagId(std::string_view text) {
  for (size_t i = 0; i < b3d::kTags.size(); ++i)
    if (text == b3d::kTags[i]) return static_cast<int>(i);
  return 0;
}
