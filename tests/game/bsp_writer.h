// Builds level files in memory for the tests: the smallest file the game reads, with records
// added one by one and any directory entry or byte open to damage.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/bsp_format.h"

// Records are kept as the public vectors, which a test may edit directly; Bytes writes them to a
// file, and SetLump can replace any directory entry.
class TinyBsp {
 public:
  // Held without its closing zero byte, which Bytes appends.
  std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  std::vector<bsp::DiskTexture> textures;
  std::vector<bsp::DiskModel> models;
  std::vector<bsp::DiskVertex> vertices;
  std::vector<int32_t> mesh_vertices;
  std::vector<bsp::DiskFace> faces;
  // Only the first four bytes are written; a shorter magic leaves the rest of the four as zeros.
  std::string magic = "IBSP";
  int32_t version = bsp::kVersion;

  // The name is cut to the field's size, and the rest stays zero from the value-initialised
  // record, so a name that fills the field has no closing zero. Returns the new texture's number.
  int AddTexture(const std::string& name, int flags = 0, int contents = 1) {
    bsp::DiskTexture t{};
    std::memcpy(t.name, name.data(), std::min(name.size(), sizeof t.name));
    t.flags = flags;
    t.contents = contents;
    textures.push_back(t);
    return static_cast<int>(textures.size()) - 1;
  }
  // A model over faces [first, first + count); bounds in the file's z-up frame.
  void AddModel(int first, int count, const float mins[3], const float maxs[3]) {
    bsp::DiskModel m{};
    std::memcpy(m.mins, mins, sizeof m.mins);
    std::memcpy(m.maxs, maxs, sizeof m.maxs);
    m.first_face = first;
    m.face_count = count;
    models.push_back(m);
  }
  // A square face of two triangles at height z in the file's frame; returns its number.
  int AddQuad(int texture, int lightmap, float x0, float y0, float size, float z = 0) {
    const int first = static_cast<int>(vertices.size());
    const float xs[4] = {x0, x0 + size, x0 + size, x0}, ys[4] = {y0, y0, y0 + size, y0 + size};
    for (int k = 0; k < 4; ++k) {
      bsp::DiskVertex v{};
      v.position[0] = xs[k];
      v.position[1] = ys[k];
      v.position[2] = z;
      v.texture[0] = static_cast<float>(k & 1);
      v.texture[1] = static_cast<float>(k >> 1);
      v.lightmap[0] = 0.25f * k;
      v.lightmap[1] = 0.5f;
      v.normal[2] = 1;
      v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
      vertices.push_back(v);
    }
    const int first_mesh = static_cast<int>(mesh_vertices.size());
    for (int m : {0, 1, 2, 0, 2, 3}) mesh_vertices.push_back(m);
    bsp::DiskFace f{};
    f.texture = texture;
    f.type = bsp::kPolygon;
    f.first_vertex = first;
    f.vertex_count = 4;
    f.first_mesh_vertex = first_mesh;
    f.mesh_vertex_count = 6;
    f.lightmap = lightmap;
    faces.push_back(f);
    return static_cast<int>(faces.size()) - 1;
  }

  // The file. Directory entries given in lump_override replace the computed ones.
  std::vector<uint8_t> Bytes() const {
    // Lumps with no vector here are written empty.
    std::vector<std::vector<uint8_t>> lumps(bsp::kLumpCount);
    lumps[bsp::kEntities].assign(entities.begin(), entities.end());
    lumps[bsp::kEntities].push_back(0);
    Put(lumps[bsp::kTextures], textures);
    Put(lumps[bsp::kModels], models);
    Put(lumps[bsp::kVertices], vertices);
    Put(lumps[bsp::kMeshVertices], mesh_vertices);
    Put(lumps[bsp::kFaces], faces);
    // The header is 8 bytes (magic and version) followed by one zeroed 8-byte directory entry for
    // each lump.
    std::vector<uint8_t> out(8 + bsp::kLumpCount * 8, 0);
    std::memcpy(out.data(), magic.data(), std::min<size_t>(magic.size(), 4));
    std::memcpy(out.data() + 4, &version, 4);
    for (int i = 0; i < bsp::kLumpCount; ++i) {
      // Each computed offset is the file's size so far, so lumps follow each other in directory
      // order. An override changes only its own entry; the lump's bytes are still appended, so
      // every other offset stays as computed.
      bsp::DiskLump d{static_cast<int32_t>(out.size()), static_cast<int32_t>(lumps[i].size())};
      if (overrides_[i].set) d = overrides_[i].lump;
      std::memcpy(out.data() + 8 + i * 8, &d, 8);
      out.insert(out.end(), lumps[i].begin(), lumps[i].end());
    }
    return out;
  }
  void SetLump(int lump, int32_t offset, int32_t length) { overrides_[lump] = {true, {offset, length}}; }
  void Write(const std::string& path) const {
    const auto bytes = Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

 private:
  template <class T>
  static void Put(std::vector<uint8_t>& out, const std::vector<T>& records) {
    out.resize(records.size() * sizeof(T));
    // The copy is skipped for an empty vector, whose data() need not point anywhere.
    if (!records.empty()) std::memcpy(out.data(), records.data(), out.size());
  }
  struct Override {
    bool set = false;
    bsp::DiskLump lump{};
  };
  Override overrides_[bsp::kLumpCount];
};
