// The level file's records as they lie on disk: a little-endian file that starts with the magic
// "IBSP", the version 46 and a directory of 17 lumps, each an array of one record type (the
// entities lump is text, the lightmaps lump whole pages, the visibility lump a header and its
// bits). The asset builder writes the file through these records, the game and the data tests
// read it through them.
#pragma once

#include <bit>
#include <cstdint>

namespace bsp {

static_assert(std::endian::native == std::endian::little, "records are read by copying bytes");

constexpr char kMagic[4] = {'I', 'B', 'S', 'P'};
constexpr int32_t kVersion = 46;

enum Lump : int {
  kEntities = 0,
  kTextures = 1,
  kPlanes = 2,
  kNodes = 3,
  kLeafs = 4,
  kLeafFaces = 5,
  kLeafBrushes = 6,
  kModels = 7,
  kBrushes = 8,
  kBrushSides = 9,
  kVertices = 10,
  kMeshVertices = 11,
  kEffects = 12,
  kFaces = 13,
  kLightmaps = 14,
  kLightVolumes = 15,
  kVisData = 16,
  kLumpCount = 17,
};
// The directory entries the game reads: 0 to 15 (the visibility lump is left alone).
constexpr int kReadLumps = 16;

struct DiskLump {
  int32_t offset;
  int32_t length;
};

struct DiskHeader {
  char magic[4];
  int32_t version;
};
constexpr int kDirectoryOffset = sizeof(DiskHeader);

struct DiskTexture {
  char name[64];  // zero-padded
  int32_t flags;
  int32_t contents;
};

struct DiskPlane {
  float normal[3];
  float dist;
};

// A node of the tree; a negative child -(n + 1) names leaf n.
struct DiskNode {
  int32_t plane;
  int32_t children[2];
  int32_t mins[3];
  int32_t maxs[3];
};

struct DiskLeaf {
  int32_t cluster;  // -1 outside the level
  int32_t area;
  int32_t mins[3];
  int32_t maxs[3];
  int32_t first_leaf_face;
  int32_t leaf_face_count;
  int32_t first_leaf_brush;
  int32_t leaf_brush_count;
};

struct DiskLeafFace {
  int32_t face;
};

struct DiskModel {
  float mins[3];
  float maxs[3];
  int32_t first_face;
  int32_t face_count;
  int32_t first_brush;
  int32_t brush_count;
};

struct DiskVertex {
  float position[3];
  float texture[2];   // s, t of the colour texture
  float lightmap[2];  // s, t on the face's lightmap page
  float normal[3];
  uint8_t color[4];   // r, g, b, alpha
};

struct DiskMeshVertex {
  int32_t offset;  // added to the face's first vertex
};

// Face types.
enum FaceType : int32_t { kPolygon = 1, kPatch = 2, kMesh = 3, kBillboard = 4 };

struct DiskFace {
  int32_t texture;
  int32_t effect;
  int32_t type;
  int32_t first_vertex;
  int32_t vertex_count;
  int32_t first_mesh_vertex;
  int32_t mesh_vertex_count;
  int32_t lightmap;  // page number, -1 for none
  int32_t lightmap_start[2];
  int32_t lightmap_size[2];
  float lightmap_origin[3];
  float lightmap_axes[2][3];
  float normal[3];
  int32_t patch_size[2];
};

// The visibility lump: this header, then vector_count vectors of vector_size bytes each.
struct DiskVisHeader {
  int32_t vector_count;
  int32_t vector_size;
};

// One lightmap page of the lightmaps lump: 128 x 128 RGB.
constexpr int kLightmapSide = 128;
constexpr int kLightmapBytes = kLightmapSide * kLightmapSide * 3;

static_assert(sizeof(DiskLump) == 8);
static_assert(sizeof(DiskHeader) == 8);
static_assert(sizeof(DiskTexture) == 72);
static_assert(sizeof(DiskPlane) == 16);
static_assert(sizeof(DiskNode) == 36);
static_assert(sizeof(DiskLeaf) == 48);
static_assert(sizeof(DiskLeafFace) == 4);
static_assert(sizeof(DiskVisHeader) == 8);
static_assert(sizeof(DiskModel) == 40);
static_assert(sizeof(DiskVertex) == 44);
static_assert(sizeof(DiskMeshVertex) == 4);
static_assert(sizeof(DiskFace) == 104);

}  // namespace bsp
