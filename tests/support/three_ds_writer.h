// A small 3DS writer for tests and fuzz seeds: chunks are built as a tree and written with their
// lengths worked out, so a test states only what it means to break (a length, a count, a name).
//
//   const auto bytes = Main({Editor({Object("box", {TriMesh({Vertices(v), Faces(f)})})})}).ToBytes();
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/loaders/three_ds_format.h"

namespace three_ds_writer {

using Bytes = std::vector<std::byte>;

struct Chunk {
  uint16_t id = 0;
  Bytes data;                     // the chunk's own data
  std::vector<Chunk> children;    // sub-chunks, after the data
  std::optional<uint32_t> length; // written in place of the true length when set

  Bytes ToBytes() const {
    Bytes out;
    Write(out);
    return out;
  }
  void Write(Bytes& out) const {
    const size_t start = out.size();
    PutU16(out, id);
    PutU32(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    for (const Chunk& c : children) c.Write(out);
    const uint32_t n = length ? *length : static_cast<uint32_t>(out.size() - start);
    for (int i = 0; i < 4; ++i) out[start + 2 + i] = std::byte(n >> (8 * i));
  }
  // The same chunk claiming another length.
  Chunk WithLength(uint32_t n) const {
    Chunk c = *this;
    c.length = n;
    return c;
  }

  static void PutU8(Bytes& out, uint8_t v) { out.push_back(std::byte(v)); }
  static void PutU16(Bytes& out, uint16_t v) {
    out.push_back(std::byte(v & 0xFF));
    out.push_back(std::byte(v >> 8));
  }
  static void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::byte(v >> (8 * i)));
  }
  static void PutFloat(Bytes& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
  }
  static void PutString(Bytes& out, const std::string& s) {
    for (char c : s) out.push_back(std::byte(c));
    out.push_back(std::byte{0});
  }
};

struct Vec3 {
  float x, y, z;
};
struct Face {
  uint16_t a, b, c;
};
struct UV {
  float u, v;
};

inline Chunk Make(uint16_t id, Bytes data = {}, std::vector<Chunk> children = {}) {
  return Chunk{id, std::move(data), std::move(children), std::nullopt};
}

inline Chunk Main(std::vector<Chunk> children) { return Make(three_ds::kMain, {}, std::move(children)); }
inline Chunk Editor(std::vector<Chunk> children) { return Make(three_ds::kEditor, {}, std::move(children)); }

inline Chunk Object(const std::string& name, std::vector<Chunk> children) {
  Bytes d;
  Chunk::PutString(d, name);
  return Make(three_ds::kNamedObject, d, std::move(children));
}
inline Chunk TriMesh(std::vector<Chunk> children) { return Make(three_ds::kTriangleMesh, {}, std::move(children)); }

// count is the count written; by default the number of records given.
inline Chunk Vertices(const std::vector<Vec3>& v, std::optional<uint16_t> count = {}) {
  Bytes d;
  Chunk::PutU16(d, count ? *count : static_cast<uint16_t>(v.size()));
  for (const Vec3& p : v) {
    Chunk::PutFloat(d, p.x);
    Chunk::PutFloat(d, p.y);
    Chunk::PutFloat(d, p.z);
  }
  return Make(three_ds::kVertexList, d);
}
inline Chunk Faces(const std::vector<Face>& f, std::vector<Chunk> children = {}, std::optional<uint16_t> count = {}) {
  Bytes d;
  Chunk::PutU16(d, count ? *count : static_cast<uint16_t>(f.size()));
  for (const Face& t : f) {
    Chunk::PutU16(d, t.a);
    Chunk::PutU16(d, t.b);
    Chunk::PutU16(d, t.c);
    Chunk::PutU16(d, 7);
  }
  return Make(three_ds::kFaceList, d, std::move(children));
}
inline Chunk FaceMaterials(const std::string& material, const std::vector<uint16_t>& faces,
                           std::optional<uint16_t> count = {}) {
  Bytes d;
  Chunk::PutString(d, material);
  Chunk::PutU16(d, count ? *count : static_cast<uint16_t>(faces.size()));
  for (uint16_t f : faces) Chunk::PutU16(d, f);
  return Make(three_ds::kFaceMaterialList, d);
}
inline Chunk Mapping(const std::vector<UV>& uv, std::optional<uint16_t> count = {}) {
  Bytes d;
  Chunk::PutU16(d, count ? *count : static_cast<uint16_t>(uv.size()));
  for (const UV& p : uv) {
    Chunk::PutFloat(d, p.u);
    Chunk::PutFloat(d, p.v);
  }
  return Make(three_ds::kMappingCoords, d);
}

inline Chunk MaterialName(const std::string& name) {
  Bytes d;
  Chunk::PutString(d, name);
  return Make(three_ds::kMaterialName, d);
}
// A material chunk: its name first, then the given chunks.
inline Chunk Material(const std::string& name, std::vector<Chunk> children = {}) {
  children.insert(children.begin(), MaterialName(name));
  return Make(three_ds::kMaterial, {}, std::move(children));
}
inline Chunk ColourBytes(uint8_t r, uint8_t g, uint8_t b, uint16_t id = three_ds::kColourBytes) {
  return Make(id, Bytes{std::byte(r), std::byte(g), std::byte(b)});
}
inline Chunk ColourFloats(float r, float g, float b, uint16_t id = three_ds::kColourFloats) {
  Bytes d;
  Chunk::PutFloat(d, r);
  Chunk::PutFloat(d, g);
  Chunk::PutFloat(d, b);
  return Make(id, d);
}
inline Chunk Diffuse(std::vector<Chunk> colours) { return Make(three_ds::kDiffuseColour, {}, std::move(colours)); }
inline Chunk FloatChunk(uint16_t id, float v) {
  Bytes d;
  Chunk::PutFloat(d, v);
  return Make(id, d);
}
inline Chunk MapFile(const std::string& file) {
  Bytes d;
  Chunk::PutString(d, file);
  return Make(three_ds::kMapFileName, d);
}
// A texture map chunk (kTextureMap1 or kTextureMap2) naming file, then the given parameters.
inline Chunk Map(uint16_t id, const std::string& file, std::vector<Chunk> params = {}) {
  params.insert(params.begin(), MapFile(file));
  return Make(id, {}, std::move(params));
}

// A square of two faces in the z = 0 plane, corners (0,0) (1,0) (1,1) (0,1).
inline std::vector<Vec3> SquareVertices() { return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}; }
inline std::vector<Face> SquareFaces() { return {{0, 1, 2}, {2, 3, 0}}; }

// A file of one closed object, about two faces per vertex as a modelled one has: a torus of
// columns x rows vertices and twice as many faces, with mapping coordinates, padded to `vertices`
// (unused ones) and `faces` (the first faces again) where those are larger. Its faces go in
// `lists` face-material lists of consecutive faces; list i names material i % materials, and
// each material is defined before the object.
inline Chunk TorusFile(int columns, int rows, int lists, int materials, int vertices = 0, int faces = 0) {
  std::vector<Vec3> v;
  std::vector<UV> uv;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float a = 6.2831853f * float(c) / float(columns), b = 6.2831853f * float(r) / float(rows);
      const float ring = 10.0f + 3.0f * std::cos(b);
      v.push_back({ring * std::cos(a), ring * std::sin(a), 3.0f * std::sin(b)});
      uv.push_back({float(c) / float(columns), float(r) / float(rows)});
    }
  while (v.size() < static_cast<size_t>(vertices)) v.push_back({0.0f, 0.0f, float(v.size())}), uv.push_back({0.0f, 0.0f});
  std::vector<Face> f;
  const auto at = [&](int c, int r) { return static_cast<uint16_t>((r % rows) * columns + c % columns); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      f.push_back({at(c, r), at(c + 1, r), at(c + 1, r + 1)});
      f.push_back({at(c + 1, r + 1), at(c, r + 1), at(c, r)});
    }
  for (size_t i = 0; f.size() < static_cast<size_t>(faces); ++i) f.push_back(f[i]);
  std::vector<Chunk> editor, in_faces;
  for (int m = 0; m < materials; ++m)
    editor.push_back(Material("torus_" + std::to_string(m), {Diffuse({ColourBytes(static_cast<uint8_t>(m), 180, 160)})}));
  for (int i = 0; i < lists; ++i) {
    std::vector<uint16_t> run;
    for (size_t t = f.size() * size_t(i) / size_t(lists); t < f.size() * size_t(i + 1) / size_t(lists); ++t)
      run.push_back(static_cast<uint16_t>(t));
    in_faces.push_back(FaceMaterials("torus_" + std::to_string(i % materials), run));
  }
  editor.push_back(Object("torus", {TriMesh({Vertices(v), Mapping(uv), Faces(f, std::move(in_faces))})}));
  return Main({Editor(std::move(editor))});
}

}  // namespace three_ds_writer
