// Small writers of B3D and MD2 files for tests and fuzz seeds. They write through the format
// records of the engine's readers, and let a test write anything the format can hold, broken
// files included (chunks are closed by hand, counts are whatever the test gives).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loaders/b3d_format.h"
#include "engine/loaders/md2_format.h"

namespace model_writer {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  ByteWriter& Int(int32_t v) { return Raw(&v, 4); }
  ByteWriter& Float(float v) { return Raw(&v, 4); }
  ByteWriter& Short(int16_t v) { return Raw(&v, 2); }
  ByteWriter& Byte(uint8_t v) { return Raw(&v, 1); }
  ByteWriter& Floats(std::initializer_list<float> values) {
    for (float f : values) Float(f);
    return *this;
  }
  ByteWriter& String(std::string_view s) {
    Raw(s.data(), s.size());
    return Byte(0);
  }
  ByteWriter& Tag(std::string_view tag) { return Raw(tag.data(), 4); }
  ByteWriter& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  // Overwrites 4 bytes at pos with v.
  void PatchInt(size_t pos, int32_t v) { std::memcpy(&bytes[pos], &v, 4); }

  Bytes bytes;
};

struct Vertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float r = 1, g = 1, b = 1, a = 1;
  std::vector<float> tc;  // tc_sets x tc_size floats
};

struct Key {
  int frame = 0;
  float px = 0, py = 0, pz = 0;
  float sx = 1, sy = 1, sz = 1;
  float qw = 1, qx = 0, qy = 0, qz = 0;
};

// Writes B3D chunks. Begin opens a chunk, End closes the last one open and fills in its length;
// Header opens the "BB3D" chunk with its version, Finish closes whatever is still open.
class B3DWriter : public ByteWriter {
 public:
  B3DWriter& Begin(std::string_view tag) {
    Tag(tag);
    open_.push_back(bytes.size());
    Int(0);
    return *this;
  }
  B3DWriter& End() {
    const size_t at = open_.back();
    open_.pop_back();
    PatchInt(at, static_cast<int32_t>(bytes.size() - at - 4));
    return *this;
  }
  B3DWriter& Header(int version = 1) {
    Begin(b3d::kHeaderTag);
    Int(version);
    return *this;
  }
  Bytes Finish() {
    while (!open_.empty()) End();
    return bytes;
  }

  B3DWriter& Texs(std::initializer_list<b3d::TextureRecord> records) {
    Begin("TEXS");
    for (const auto& r : records) {
      String(r.file).Int(r.flags).Int(r.blend);
      Floats({r.x_pos, r.y_pos, r.x_scale, r.y_scale, r.rotation});
    }
    return End();
  }
  // One brush record with its texture indices (n_texs is written by Brus).
  struct BrushEntry {
    b3d::BrushRecord record;
    std::vector<int32_t> textures;
  };
  B3DWriter& Brus(int32_t n_texs, std::initializer_list<BrushEntry> brushes) {
    Begin("BRUS");
    Int(n_texs);
    for (const auto& e : brushes) {
      const auto& r = e.record;
      String(r.name).Floats({r.red, r.green, r.blue, r.alpha, r.shininess}).Int(r.blend).Int(r.fx);
      for (int32_t t : e.textures) Int(t);
    }
    return End();
  }
  // Opens a NODE chunk and writes its record; close it with End after its contents.
  B3DWriter& Node(std::string_view name, std::initializer_list<float> pos = {0, 0, 0},
                  std::initializer_list<float> scale = {1, 1, 1}, std::initializer_list<float> rot = {1, 0, 0, 0}) {
    Begin("NODE");
    String(name);
    for (float f : pos) Float(f);
    for (float f : scale) Float(f);
    for (float f : rot) Float(f);
    return *this;
  }
  // Opens a MESH chunk; close it with End after its VRTS and TRIS.
  B3DWriter& Mesh(int32_t brush_id = -1) {
    Begin("MESH");
    Int(brush_id);
    return *this;
  }
  B3DWriter& Vrts(int32_t flags, int32_t tc_sets, int32_t tc_size, const std::vector<Vertex>& vertices) {
    Begin("VRTS");
    Int(flags).Int(tc_sets).Int(tc_size);
    for (const Vertex& v : vertices) {
      Floats({v.x, v.y, v.z});
      if (flags & b3d::kVertexNormal) Floats({v.nx, v.ny, v.nz});
      if (flags & b3d::kVertexColour) Floats({v.r, v.g, v.b, v.a});
      // Exactly tc_sets x tc_size floats, whatever the vertex holds (0 where it holds fewer).
      const size_t n = static_cast<size_t>(std::max(tc_sets, 0)) * static_cast<size_t>(std::max(tc_size, 0));
      for (size_t i = 0; i < n; ++i) Float(i < v.tc.size() ? v.tc[i] : 0.0f);
    }
    return End();
  }
  B3DWriter& Tris(int32_t brush_id, const std::vector<int32_t>& corners) {
    Begin("TRIS");
    Int(brush_id);
    for (int32_t c : corners) Int(c);
    return End();
  }
  B3DWriter& Anim(int32_t frames, float fps = 30, int32_t flags = 0) {
    Begin("ANIM");
    Int(flags).Int(frames).Float(fps);
    return End();
  }
  B3DWriter& Bone(const std::vector<std::pair<int32_t, float>>& weights) {
    Begin("BONE");
    for (const auto& [v, w] : weights) Int(v).Float(w);
    return End();
  }
  B3DWriter& Keys(int32_t flags, const std::vector<Key>& keys) {
    Begin("KEYS");
    Int(flags);
    for (const Key& k : keys) {
      Int(k.frame);
      if (flags & b3d::kKeyPosition) Floats({k.px, k.py, k.pz});
      if (flags & b3d::kKeyScale) Floats({k.sx, k.sy, k.sz});
      if (flags & b3d::kKeyRotation) Floats({k.qw, k.qx, k.qy, k.qz});
    }
    return End();
  }

 private:
  std::vector<size_t> open_;
};

// A quad in the x-y plane at z 0 from (0, 0) to (1, 1), facing -z, with normals and one
// texture-coordinate set of two components.
inline std::vector<Vertex> QuadVertices() {
  std::vector<Vertex> v(4);
  const float xy[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xy[i][0], v[i].y = xy[i][1];
    v[i].nz = -1;
    v[i].tc = {xy[i][0], 1 - xy[i][1]};
  }
  return v;
}
inline const std::vector<int32_t> kQuadCorners = {0, 1, 2, 0, 2, 3};

// The smallest useful file: one node with a quad mesh.
inline Bytes QuadB3D() {
  B3DWriter w;
  w.Header().Node("quad").Mesh().Vrts(b3d::kVertexNormal, 1, 2, QuadVertices()).Tris(-1, kQuadCorners);
  return w.Finish();
}

// A bar from x = 0 to x = 4 (1 thick in y, at z 0 to 1), skinned to two bones: the first, at the
// origin, moves x 0 to 2, the second, at x = 2, moves x 2 to 4; vertices at x = 2 are shared half
// and half. The second bone turns 90 degrees about z (towards +y) from frame 0 to frame 10; the
// first has no rotation keys and holds its bind pose.
struct ArmParts {
  std::vector<Vertex> vertices;
  std::vector<int32_t> tris;
  std::vector<std::pair<int32_t, float>> first, second;  // the two bones' weights
  std::vector<Key> first_keys = {{0}, {10}};              // position keys
  std::vector<Key> second_keys = {{0}, {10, 0, 0, 0, 1, 1, 1, 0.70710677f, 0, 0, 0.70710677f}};  // rotation keys
};
inline ArmParts Arm() {
  ArmParts a;
  for (int i = 0; i <= 4; ++i) {  // columns at x = 0 .. 4
    for (int j = 0; j < 4; ++j) {  // corners of the cross-section
      Vertex p;
      p.x = static_cast<float>(i);
      p.y = (j == 1 || j == 2) ? 1.0f : 0.0f;
      p.z = (j >= 2) ? 1.0f : 0.0f;
      const int id = static_cast<int>(a.vertices.size());
      a.vertices.push_back(p);
      if (i < 2) a.first.emplace_back(id, 1.0f);
      if (i == 2) a.first.emplace_back(id, 0.5f), a.second.emplace_back(id, 0.5f);
      if (i > 2) a.second.emplace_back(id, 1.0f);
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int a0 = i * 4 + j, b = i * 4 + (j + 1) % 4, c = a0 + 4, d = b + 4;
      a.tris.insert(a.tris.end(), {a0, b, d, a0, d, c});
    }
  return a;
}

// The arm as one node whose mesh holds the bones: "upper" below the mesh, "lower" (at x = 2)
// below "upper". With a tag, an empty node (an attachment point) sits inside the upper bone
// before the lower one.
inline Bytes TwoBoneArm(bool tag = false) {
  const ArmParts a = Arm();
  B3DWriter w;
  w.Header().Node("arm").Mesh().Vrts(b3d::kVertexColour, 0, 0, a.vertices).Tris(-1, a.tris).End().Anim(10);
  w.Node("upper").Bone(a.first).Keys(b3d::kKeyPosition, a.first_keys);
  if (tag) w.Node("tag", {1, 1, 0}).End();
  w.Node("lower", {2, 0, 0}).Bone(a.second).Keys(b3d::kKeyRotation, a.second_keys);
  return w.Finish();
}

// The arm with its skeleton beside the skinned mesh under one scene node, as exporters write an
// armature: NODE scene { NODE body { MESH, ANIM }, NODE b1 { BONE, KEYS }, NODE b2 { BONE, KEYS } },
// b2 at x = 2.
inline Bytes SkeletonBesideItsMesh() {
  const ArmParts a = Arm();
  B3DWriter w;
  w.Header().Node("scene").Node("body").Mesh().Vrts(b3d::kVertexColour, 0, 0, a.vertices).Tris(-1, a.tris).End();
  w.Anim(10).End();
  w.Node("b1").Bone(a.first).Keys(b3d::kKeyPosition, a.first_keys).End();
  w.Node("b2", {2, 0, 0}).Bone(a.second).Keys(b3d::kKeyRotation, a.second_keys).End();
  return w.Finish();
}

// A quad skinned whole to one bone "b1" whose position keys rise from y 0 at frame 0 to y 3 at
// frame 10. Beside: NODE scene { NODE body { MESH, ANIM }, NODE b1 { BONE, KEYS } }; otherwise
// NODE body { MESH, ANIM, NODE b1 { BONE, KEYS } }.
inline Bytes RisingBone(bool beside) {
  const std::vector<std::pair<int32_t, float>> whole = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}};
  B3DWriter w;
  w.Header();
  if (beside) w.Node("scene");
  w.Node("body").Mesh().Vrts(b3d::kVertexNormal, 1, 2, QuadVertices()).Tris(-1, kQuadCorners).End().Anim(10);
  if (beside) w.End();
  w.Node("b1").Bone(whole).Keys(b3d::kKeyPosition, {{0}, {10, 0, 3, 0}});
  return w.Finish();
}

// Skinned quads with empty nodes (neither mesh nor bone) where exporters put them. Each file has
// one mesh named "body" holding bones "b1" and "b2", both weighting every vertex of the quad
// (0.75 and 0.25).
struct SkeletonCase {
  const char* what;
  Bytes bytes;
};
inline std::vector<SkeletonCase> SkeletonsWithEmptyNodes() {
  const std::vector<std::pair<int32_t, float>> w1 = {{0, 0.75f}, {1, 0.75f}, {2, 0.75f}, {3, 0.75f}};
  const std::vector<std::pair<int32_t, float>> w2 = {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}};
  auto body = [](B3DWriter& w) -> B3DWriter& {
    return w.Header().Node("body").Mesh().Vrts(b3d::kVertexNormal, 1, 2, QuadVertices()).Tris(-1, kQuadCorners).End().Anim(4);
  };
  std::vector<SkeletonCase> cases;
  B3DWriter leaf;
  body(leaf).Node("tag", {0, 2, 0}).End();
  leaf.Node("b1").Bone(w1).End().Node("b2").Bone(w2).End();
  cases.push_back({"a leaf node before the bones", leaf.Finish()});
  B3DWriter armature;
  body(armature).Node("armature");
  armature.Node("b1").Bone(w1).End().Node("b2").Bone(w2).End().End();
  cases.push_back({"bones under an armature node", armature.Finish()});
  B3DWriter inside;
  body(inside).Node("b1").Bone(w1).Node("tag", {0, 1, 0}).End();
  inside.Node("b2").Bone(w2).End().End();
  cases.push_back({"a tag node inside the skeleton", inside.Finish()});
  return cases;
}

// An MD2 file: n_vertices per frame, the frames' packed vertices given by make(frame, vertex).
struct MD2Model {
  int32_t skin_width = 256, skin_height = 256;
  std::vector<std::pair<int16_t, int16_t>> st;
  std::vector<md2::Triangle> tris;
  struct Frame {
    float scale[3] = {1, 1, 1};
    float translate[3] = {0, 0, 0};
    std::vector<md2::PackedVertex> vertices;
  };
  std::vector<Frame> frames;
  int32_t ident = md2::kIdent, version = md2::kVersion;
};

// The header's counts and offsets follow the lists unless a test overrides them after writing.
inline Bytes WriteMD2(const MD2Model& m) {
  ByteWriter w;
  const int32_t nv = m.frames.empty() ? 0 : static_cast<int32_t>(m.frames[0].vertices.size());
  const int32_t ofs_st = md2::kHeaderSize;
  const int32_t ofs_tris = ofs_st + static_cast<int32_t>(m.st.size()) * md2::kTexCoordSize;
  const int32_t ofs_frames = ofs_tris + static_cast<int32_t>(m.tris.size()) * md2::kTriangleSize;
  const int32_t frame_size = md2::kFrameHeaderSize + nv * md2::kPackedVertexSize;
  const int32_t ofs_end = ofs_frames + frame_size * static_cast<int32_t>(m.frames.size());
  md2::Header h{m.ident, m.version, m.skin_width, m.skin_height, frame_size, 0, nv,
                static_cast<int32_t>(m.st.size()), static_cast<int32_t>(m.tris.size()), 0,
                static_cast<int32_t>(m.frames.size()), ofs_end, ofs_st, ofs_tris, ofs_frames, ofs_end, ofs_end};
  w.Raw(&h, sizeof h);
  for (const auto& [s, t] : m.st) w.Short(s).Short(t);
  for (const md2::Triangle& t : m.tris) w.Raw(&t, sizeof t);
  for (const auto& f : m.frames) {
    w.Raw(f.scale, 12).Raw(f.translate, 12);
    char name[16] = "frame";
    w.Raw(name, 16);
    for (const md2::PackedVertex& v : f.vertices) w.Raw(&v, 4);
  }
  return w.bytes;
}

// Header field k (0 ident ... 16 ofs_end) of a written MD2 file set to v.
inline Bytes WithMD2Field(Bytes b, int k, int32_t v) {
  std::memcpy(&b[static_cast<size_t>(k) * 4], &v, 4);
  return b;
}

// A tetrahedron-ish model of 4 vertices, 2 triangles and the given number of frames; frame f moves
// every vertex up by f.
inline MD2Model SmallMD2(int frames) {
  MD2Model m;
  m.st = {{0, 0}, {128, 0}, {128, 128}, {-64, 256}};
  m.tris = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}};
  for (int f = 0; f < frames; ++f) {
    MD2Model::Frame fr;
    fr.translate[1] = static_cast<float>(f);
    fr.vertices = {{{0, 0, 0}, 0}, {{10, 0, 0}, 1}, {{10, 10, 0}, 2}, {{0, 10, 5}, 161}};
    m.frames.push_back(fr);
  }
  return m;
}

// Writes bytes to a file under dir (made if needed) and returns its path.
inline std::string WriteFile(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path p = dir / name;
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

}  // namespace model_writer
