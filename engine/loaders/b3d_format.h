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

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/loaders/byte_cursor.h"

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
inline VertexChunkHeader ReadVertexChunkHeader(ByteCursor& in) {
  VertexChunkHeader h;
  h.flags = in.Int();
  h.tc_sets = in.Int();
  h.tc_size = in.Int();
  return h;
}

// The whole records of `record` bytes from the cursor on, each starting where at_record() holds
// (no tag starts there): counted, and the cursor left where it was.
template <class AtRecord>
size_t CountRecords(ByteCursor& in, size_t record, AtRecord at_record) {
  const size_t start = in.Pos();
  size_t count = 0;
  while (at_record() && in.Has(record)) {
    in.Skip(record);
    ++count;
  }
  in.Seek(start);
  return count;
}
// Where the last "TRIS" bytes of the file start; the file's size when there are none. Every TRIS
// chunk starts there or before.
inline size_t LastTris(std::span<const uint8_t> bytes) {
  for (size_t end = bytes.size(); end >= 4;) {
    const void* t = memrchr(bytes.data(), 'T', end - 3);
    if (!t) break;
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(t) - bytes.data());
    if (std::memcmp(bytes.data() + at, "TRIS", 4) == 0) return at;
    end = at + 3;
  }
  return bytes.size();
}

// A VRTS chunk's record layout: the fixed part (position, then a normal and a colour when the
// flags say), then sets x comps floats. A record too long for the address space fits no file
// (record is SIZE_MAX).
struct VertexLayout {
  explicit VertexLayout(const VertexChunkHeader& h)
      : sets(static_cast<size_t>(h.tc_sets > 0 ? h.tc_sets : 0)),
        comps(static_cast<size_t>(h.tc_size > 0 ? h.tc_size : 0)),
        normals(h.flags & kVertexNormal),
        colours(h.flags & kVertexColour),
        fixed(12 + (normals ? 12 : 0) + (colours ? 16 : 0)),
        set_bytes(4 * comps),
        record(sets == 0 || comps == 0 || (comps <= SIZE_MAX / 4 / sets && sets * set_bytes <= SIZE_MAX - fixed)
                   ? fixed + sets * set_bytes
                   : SIZE_MAX) {}
  size_t sets, comps;
  bool normals, colours;
  size_t fixed, set_bytes, record;
};

// Where decoded vertices go, count values of each kind, as a surface stores them.
struct VertexArrays {
  float* coords;   // x, y, -z
  float* normals;  // x, y, -z
  float* colours;  // red, green, blue 0 to 1, alpha
  float* uv[2];    // u, v of the first two coordinate sets (0 for a set the file lacks)
};

// Decodes count whole records from `at`. A vertex without normals or colours takes the last
// ones read (in this chunk or before: normal, colour and uvw carry that state, colour on the 0
// to 255 scale), and a coordinate set with fewer than two components keeps the rest from the
// last set read; only the first two sets are stored, and components past w are passed over.
inline void DecodeVertices(const uint8_t* at, size_t count, const VertexLayout& layout, float normal[3],
                           float colour[4], float uvw[3], const VertexArrays& out) {
  constexpr double kInv255 = 0.00392156862745098;  // as Surface::VertexColor scales a colour
  const size_t kept = layout.comps < 3 ? layout.comps : 3, used = layout.sets < 2 ? layout.sets : 2;
  const size_t sets = layout.sets, set_bytes = layout.set_bytes, fixed = layout.fixed, record = layout.record;
  const auto read = [](const uint8_t* from, float* to, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint32_t w;
      std::memcpy(&w, from + 4 * i, 4);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
      std::memcpy(to + i, &w, 4);
    }
  };
  // One loop for each mix of normals and colours; without colours every vertex takes the same
  // stored colour, worked out once.
  const auto write = [&](auto with_normals, auto with_colours) {
    float stored[4] = {static_cast<float>(colour[0] * kInv255), static_cast<float>(colour[1] * kInv255),
                       static_cast<float>(colour[2] * kInv255), colour[3]};
    for (size_t i = 0; i < count; ++i, at += record) {
      float xyz[3];
      read(at, xyz, 3);
      if constexpr (with_normals) read(at + 12, normal, 3);
      if constexpr (with_colours) {
        read(at + (with_normals ? 24 : 12), colour, 4);
        for (int k = 0; k < 3; ++k) colour[k] *= 255;
        for (int k = 0; k < 3; ++k) stored[k] = static_cast<float>(colour[k] * kInv255);
        stored[3] = colour[3];
      }
      out.coords[3 * i] = xyz[0], out.coords[3 * i + 1] = xyz[1], out.coords[3 * i + 2] = -xyz[2];
      out.normals[3 * i] = normal[0], out.normals[3 * i + 1] = normal[1], out.normals[3 * i + 2] = -normal[2];
      std::memcpy(out.colours + 4 * i, stored, sizeof stored);
      const uint8_t* set = at + fixed;
      for (size_t k = 0; k < 2; ++k) {
        if (k < used) read(set + k * set_bytes, uvw, kept);
        out.uv[k][2 * i] = k < used ? uvw[0] : 0.0f;
        out.uv[k][2 * i + 1] = k < used ? uvw[1] : 0.0f;
      }
      // Later sets are not stored; only the last one's values carry over to the next vertex.
      if (sets > used) read(set + (sets - 1) * set_bytes, uvw, kept);
    }
  };
  using Yes = std::true_type;
  using No = std::false_type;
  if (layout.normals)
    layout.colours ? write(Yes{}, Yes{}) : write(Yes{}, No{});
  else
    layout.colours ? write(No{}, Yes{}) : write(No{}, No{});
}

// TRIS: an int brush_id, then repeated records of three vertex indices into the VRTS chunk.
struct TriangleRecord {
  int32_t v[3] = {0, 0, 0};
};
// Copies the triangles of `records` whole records from `first` whose three corners all lie below
// count (a negative corner reads as a number past every count) to out, and lowers least and
// raises most to the corners copied; returns the end of what was written.
inline int32_t* KeepTriangles(const uint8_t* first, size_t records, uint64_t count, int32_t* out, int32_t& least,
                              int32_t& most) {
  int32_t lo = least, hi = most;  // held apart from out, which may hold the same type
  for (size_t i = 0; i < records; ++i) {
    TriangleRecord r;
    std::memcpy(r.v, first + i * sizeof r.v, sizeof r.v);
    if constexpr (std::endian::native == std::endian::big)
      for (int32_t& v : r.v) v = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
    const auto& v = r.v;
    if (static_cast<uint64_t>(int64_t{v[0]}) >= count || static_cast<uint64_t>(int64_t{v[1]}) >= count ||
        static_cast<uint64_t>(int64_t{v[2]}) >= count)
      continue;
    std::memcpy(out, v, sizeof v);
    out += 3;
    lo = std::min({lo, v[0], v[1], v[2]}), hi = std::max({hi, v[0], v[1], v[2]});
  }
  least = lo, most = hi;
  return out;
}

// A surface's triangles reach at most this many vertices (16-bit corners).
inline constexpr int64_t kSurfaceVertexReach = 65536;

// Triangles of consecutive TRIS chunks with one brush_id, kept with the file's corner numbers
// until the run ends and is cut into surfaces. Corners: a vector of int32_t, three per triangle.
template <class Corners>
struct TriangleRun {
  bool active = false;
  int32_t brush_id = -1;
  Corners corners;
  int32_t least = INT32_MAX, most = -1;  // the lowest and highest corner kept (none: max, -1)
};

// Ends an active run: cuts its triangles, in order, into pieces whose corners span at most
// kSurfaceVertexReach vertices and calls cut(first, end, lo, hi) for each (triangles first to
// end - 1, corners lo to hi), then empties the run. A triangle wider than that alone is dropped;
// each piece's vertices come out of budget, and the first piece it cannot pay for ends the cutting.
template <class Corners, class Cut>
void FinishTriangleRun(TriangleRun<Corners>& run, int64_t& budget, Cut cut) {
  if (!run.active) return;
  run.active = false;
  const size_t tris = run.corners.size() / 3;
  size_t first = 0;
  // Most runs fit one surface: the corners' range, kept as they were read, says so.
  if (tris > 0 && int64_t{run.most} - run.least + 1 <= kSurfaceVertexReach) {
    const int64_t vertices = int64_t{run.most} - run.least + 1;
    if (vertices <= budget) {
      budget -= vertices;
      cut(size_t{0}, tris, run.least, run.most);
    }
    first = tris;
  }
  while (first < tris) {
    int32_t lo = INT32_MAX, hi = -1;
    size_t end = first;
    for (; end < tris; ++end) {
      const int32_t* c = &run.corners[end * 3];
      const int32_t nlo = std::min({lo, c[0], c[1], c[2]}), nhi = std::max({hi, c[0], c[1], c[2]});
      if (int64_t{nhi} - nlo + 1 > kSurfaceVertexReach) break;
      lo = nlo, hi = nhi;
    }
    if (end == first) {  // this triangle alone spans too many vertices
      ++first;
      continue;
    }
    const int64_t vertices = int64_t{hi} - lo + 1;
    if (vertices > budget) break;
    budget -= vertices;
    cut(first, end, lo, hi);
    first = end;
  }
  run.corners.clear();
  run.least = INT32_MAX, run.most = -1;
}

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
