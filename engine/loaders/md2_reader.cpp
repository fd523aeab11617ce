// The MD2 reader: checks the header's counts and offsets against the file, then builds the mesh
// from the texture coordinates, the triangles and the frames.
#include "engine/loaders/md2_reader.h"

#include <algorithm>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/byte_cursor.h"
#include "engine/loaders/md2_format.h"
#include "engine/scene/file.h"

namespace {

md2::Header ReadHeader(ByteCursor& in) {
  md2::Header h;
  int32_t* fields[] = {&h.ident, &h.version, &h.skin_width, &h.skin_height, &h.frame_size, &h.num_skins,
                       &h.num_vertices, &h.num_st, &h.num_tris, &h.num_glcmds, &h.num_frames, &h.ofs_skins,
                       &h.ofs_st, &h.ofs_tris, &h.ofs_frames, &h.ofs_glcmds, &h.ofs_end};
  for (int32_t* f : fields) *f = in.Int();
  return h;
}

// True when count records of size bytes starting at offset lie inside a file of file_size bytes.
// Divides rather than multiplies, so that no count overflows.
bool ListInside(int64_t offset, int64_t count, int64_t size, int64_t file_size) {
  return offset >= 0 && count >= 0 && offset <= file_size && count <= (file_size - offset) / size;
}

bool Acceptable(const md2::Header& h, int64_t file_size) {
  if (h.ident != md2::kIdent || h.version != md2::kVersion) return false;
  if (h.num_vertices < 0 || h.num_st < 0 || h.num_tris < 0 || h.num_frames < 1) return false;
  const int64_t frame_size = md2::kFrameHeaderSize + int64_t{h.num_vertices} * md2::kPackedVertexSize;
  return ListInside(h.ofs_st, h.num_st, md2::kTexCoordSize, file_size) &&
         ListInside(h.ofs_tris, h.num_tris, md2::kTriangleSize, file_size) &&
         ListInside(h.ofs_frames, h.num_frames, frame_size, file_size);
}

// The skin pairs, as texture coordinates: pixels over the skin size (0 on an axis of size 0).
std::vector<float> ReadTexCoords(ByteCursor& in, const md2::Header& h) {
  const float su = h.skin_width != 0 ? 1.0f / static_cast<float>(h.skin_width) : 0.0f;
  const float sv = h.skin_height != 0 ? 1.0f / static_cast<float>(h.skin_height) : 0.0f;
  std::vector<float> pairs;
  pairs.reserve(static_cast<size_t>(h.num_st) * 2);
  in.Seek(static_cast<size_t>(h.ofs_st));
  for (int32_t i = 0; i < h.num_st; ++i) {
    md2::TexCoord c;
    c.s = in.I16();
    c.t = in.I16();
    pairs.push_back(c.s * su);
    pairs.push_back(c.t * sv);
  }
  return pairs;
}

// Triangles go in with their corners reversed; each corner then takes its pair, a vertex shared
// by several triangles keeping the pair of its last use.
void ReadTriangles(ByteCursor& in, const md2::Header& h, const std::vector<float>& pairs, Surface& s) {
  in.Seek(static_cast<size_t>(h.ofs_tris));
  for (int32_t i = 0; i < h.num_tris; ++i) {
    md2::Triangle t;
    for (uint16_t& v : t.vertex) v = in.U16();
    for (uint16_t& v : t.st) v = in.U16();
    if (std::any_of(std::begin(t.vertex), std::end(t.vertex), [&](uint16_t v) { return v >= h.num_vertices; }))
      continue;
    s.AddTriangle(t.vertex[2], t.vertex[1], t.vertex[0]);
    for (int c = 0; c < 3; ++c) {
      if (t.st[c] >= h.num_st) continue;
      const size_t p = size_t{t.st[c]} * 2;
      s.VertexTexCoords(t.vertex[c], pairs[p], pairs[p + 1], 0, 0);
    }
  }
}

void ReadFrames(ByteCursor& in, const md2::Header& h, Surface& s, Surface& twin) {
  const size_t total = static_cast<size_t>(h.num_frames) * static_cast<size_t>(h.num_vertices);
  s.vert_coords.reserve(total * 3);
  s.vert_norm.reserve(total * 3);
  s.vert_col.assign(total * 4, 1.0f);
  s.vert_tex_coords1.assign(total * 2, 0.0f);
  in.Seek(static_cast<size_t>(h.ofs_frames));
  for (int32_t f = 0; f < h.num_frames; ++f) {
    md2::FrameHeader fh;
    for (float& v : fh.scale) v = in.Float();
    for (float& v : fh.translate) v = in.Float();
    in.Skip(sizeof fh.name);
    for (int32_t i = 0; i < h.num_vertices; ++i) {
      md2::PackedVertex pv;
      for (uint8_t& b : pv.v) b = in.Byte();
      pv.normal_index = in.Byte();
      const float x = pv.v[0] * fh.scale[0] + fh.translate[0];
      const float y = pv.v[1] * fh.scale[1] + fh.translate[1];
      const float z = pv.v[2] * fh.scale[2] + fh.translate[2];
      s.vert_coords.insert(s.vert_coords.end(), {x, y, -z});
      const float* n = pv.normal_index < md2::kNormalCount ? md2::kNormals[pv.normal_index] : kMD2FallbackNormal;
      s.vert_norm.insert(s.vert_norm.end(), {n[0], n[1], -n[2]});
    }
    twin.vert_weight4.push_back(static_cast<float>(f));
  }
}

}  // namespace

Mesh* ReadMD2(std::span<const uint8_t> bytes, Entity* parent) {
  ByteCursor in(bytes);
  if (!in.Has(md2::kHeaderSize)) return nullptr;
  const md2::Header h = ReadHeader(in);
  if (!Acceptable(h, static_cast<int64_t>(bytes.size()))) return nullptr;

  Mesh* mesh = Mesh::CreateMesh(parent);
  Surface* s = mesh->CreateSurface();
  s->no_verts = h.num_vertices;
  s->vert_tex_coords0.assign(static_cast<size_t>(h.num_vertices) * 2, 0.0f);
  Surface* twin = new Surface();
  twin->no_verts = h.num_vertices;
  twin->vert_coords.assign(static_cast<size_t>(h.num_vertices) * 3, 0.0f);
  mesh->anim_surf_list.push_back(twin);  // listed, so the mesh owns it

  ReadTriangles(in, h, ReadTexCoords(in, h), *s);
  ReadFrames(in, h, *s, *twin);

  if (h.num_frames >= 2) mesh->anim = 2;
  mesh->anim_seqs_first.assign(1, 0);
  mesh->anim_seqs_last.assign(1, h.num_frames - 1);
  mesh->reset_bounds = 1;
  return mesh;
}

Mesh* LoadMD2(const std::string& file, Entity* parent) {
  File* f = File::ReadFile(file);
  if (!f) return nullptr;
  std::vector<uint8_t> bytes;
  const bool whole = f->ReadAll(bytes);
  f->CloseFile();
  if (!whole) return nullptr;
  return ReadMD2(bytes, parent);
}
