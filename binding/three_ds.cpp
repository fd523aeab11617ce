// The binding's 3DS reader: a walk over the chunk tree with one function per chunk that holds
// something, building meshes, surfaces and brushes through the wrappers. Objects are placed once
// the whole file is read: matrices first (every object still under the root), then the keyframer's
// parent links, which keep each object's world place.
#include "binding/three_ds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "binding/brush.h"
#include "binding/mesh.h"
#include "binding/model_file.h"
#include "binding/pick_maths.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/three_ds_format.h"
#include "engine/scene/entity.h"
#include "engine/scene/file.h"
#include "engine/scene/matrix.h"
#include "engine/scene/maths.h"

namespace {

using three_ds::ChunkHeader;
using three_ds::Cursor;

// One surface holds at most this many vertices (16-bit corners).
constexpr int kMaxSurfaceVertices = 65535;

// Reads the next whole sub-chunk of parent into chunk, its body into body; false at the end of
// the parent, or when a header's length is below its own size or runs past the parent (either
// ends the walk of that level: the first would never advance, the second would read outside).
bool ReadChunk(Cursor& parent, TChunk& chunk, Cursor& body) {
  const size_t start = parent.pos();
  ChunkHeader h;
  if (!parent.Read(h) || h.length < ChunkHeader::kSize || h.length > parent.limit() - start) {
    parent.Seek(parent.limit());
    return false;
  }
  const size_t end = start + h.length;
  body = parent.Sub(parent.pos(), end);
  parent.Seek(end);
  chunk.id = h.id, chunk.size = static_cast<int>(h.length), chunk.endchunk = static_cast<int>(end);
  return true;
}

// Calls visit(id, body) for every sub-chunk of parent from its position on.
template <class Visit>
void ForEachChunk(Cursor& parent, Visit visit) {
  Cursor body = parent;
  TChunk chunk;
  while (ReadChunk(parent, chunk, body)) visit(static_cast<uint16_t>(chunk.id), body);
}

uint8_t ColourByte(float value) {
  const float v = std::trunc(value * 255.0f);
  return v > 0 ? static_cast<uint8_t>(std::min(v, 255.0f)) : 0;  // NaN gives 0
}

// An object's name as EntityName reads it, without a copy (the names come from the file's
// strings, which hold no zero byte).
const std::string& NameOf(const TMesh& mesh) {
  static const std::string kNone;
  return mesh.instance != nullptr ? mesh.instance->name : kNone;
}

// ---- Matrix work in the file's frame (z up) ----

// grid[4i + j] of an object's matrix: column i (the axes, then the origin), row j.
using FileMatrix = std::array<double, 16>;

FileMatrix FromDisk(const three_ds::DiskMatrix& d) {
  FileMatrix m{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m[4 * i + j] = d.m[3 * i + j];
  m[15] = 1;
  return m;
}

// The inverse of an affine matrix; false when it has none (or is no finite matrix).
bool AffineInverse(const FileMatrix& m, FileMatrix& out) {
  auto a = [&](int r, int c) { return m[4 * c + r]; };
  const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
               c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
  const double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
  const double k = 1.0 / det;
  double inv[3][3] = {
      {c00 * k, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * k, (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * k},
      {c01 * k, (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * k, (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * k},
      {c02 * k, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * k, (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * k}};
  out = {};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[4 * c + r] = inv[r][c];
    out[12 + r] = -(inv[r][0] * m[12] + inv[r][1] * m[13] + inv[r][2] * m[14]);
  }
  out[15] = 1;
  return true;
}

// The file's z-up frame turned into the engine's stored frame swaps the second and third axes;
// a matrix turns by swapping them on both sides.
constexpr int kTurnedAxis[4] = {0, 2, 1, 3};

// The reader's own matrices are working values: once it is done with one, its wrapper leaves the
// matrix map, so that the wrapper and the matrix it owns go when the last reference does.
void ReleaseMatrix(const std::shared_ptr<TMatrix>& matrix) {
  if (matrix) TMatrix::RetireAddress(matrix->instance);
}

void WriteTurned(const FileMatrix& m, Matrix& out) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out.grid[4 * c + r] = static_cast<float>(m[4 * kTurnedAxis[c] + kTurnedAxis[r]]);
}

}  // namespace

// ---- Records ----

std::shared_ptr<TChunk> TChunk::Create(int id, int size, int end) {
  auto chunk = std::make_shared<TChunk>();
  chunk->id = id, chunk->size = size, chunk->endchunk = end;
  return chunk;
}

std::shared_ptr<TAnimKey> TAnimKey::Create(const std::vector<float>& pos, const std::vector<float>& rot,
                                           const std::vector<float>& size) {
  auto key = std::make_shared<TAnimKey>();
  key->pos = pos, key->rot = rot, key->size = size;
  return key;
}

TAnimKey& TAnimKey::Empty() {
  pos = {0, 0, 0};
  rot = {1, 0, 0, 0};
  size = {1, 1, 1};
  return *this;
}

std::shared_ptr<TAnimKey> TAnimKey::Interpolate(const TAnimKey&, float) const { return std::make_shared<TAnimKey>(); }

// ---- Loading ----

std::shared_ptr<TMesh> T3DS::LoadMesh(const std::string& file, const std::shared_ptr<TEntity>& parent) {
  return std::make_shared<T3DS>()->Load(file, parent);
}

std::shared_ptr<TMesh> T3DS::Load(const std::string& url, const std::shared_ptr<TEntity>& parent) {
  File::WholeFile bytes;
  if (File::ReadRegularFile(url, bytes, kMaxFileBytes) != File::WholeRead::kRead) return nullptr;
  filepath = ExtractDirectory(url);
  ModelFolder folder(url);
  return Read(bytes.Bytes(), parent, true);
}

T3DS::~T3DS() {
  for (const auto& [name, matrix] : matrixmap) ReleaseMatrix(matrix);
}

std::shared_ptr<TMesh> T3DS::Read(std::span<const uint8_t> bytes, const std::shared_ptr<TEntity>& parent,
                                  bool load_textures) {
  File::ListingScope listings;  // the maps named inside are looked for in the same folders
  load_textures_ = load_textures;
  Cursor file(std::as_bytes(bytes));
  root_ = ParseFile(file);
  if (!root_) return nullptr;
  PlaceObjects();
  LinkHierarchy();
  if (parent) root_->EntityParent(parent, 0);
  root_->UpdateMat(parent ? 0 : 1);
  return root_;
}

std::shared_ptr<TMesh> T3DS::ParseFile(Cursor& file) {
  ChunkHeader main;
  if (!file.Read(main) || main.id != three_ds::kMain || main.length != file.limit()) {
    std::printf("No 3DS File\n");
    std::fflush(stdout);
    return nullptr;
  }
  root_ = TMesh::CreateMesh(nullptr);
  root_->NameEntity("ROOT");
  Cursor body = file;
  TChunk chunk;
  while (ReadChunk(file, chunk, body) && chunk.id != 0) {
    if (chunk.id == three_ds::kEditor) ParseScene(body);
    if (chunk.id == three_ds::kKeyframer) ParseKeyFrames(body);
  }
  return root_;
}

void T3DS::ParseScene(Cursor& scene) {
  ForEachChunk(scene, [&](uint16_t id, Cursor& body) {
    if (id == three_ds::kNamedObject) ParseObject(body);
    if (id == three_ds::kMaterial) ParseMaterial(body);
  });
}

void T3DS::ParseObject(Cursor& object) {
  const std::string name = object.ReadString();
  ForEachChunk(object, [&](uint16_t id, Cursor& body) {
    if (id != three_ds::kTriangleMesh) return;  // lights and cameras are skipped
    auto mesh = TMesh::CreateMesh(root_);
    mesh->NameEntity(name);
    objlist.push_back(mesh);
    ParseTriMesh(mesh, body);
  });
}

void T3DS::ParseTriMesh(const std::shared_ptr<TMesh>& mesh, Cursor& trimesh) {
  std::shared_ptr<TSurface> surface;
  auto surface_of = [&]() -> TSurface& {
    if (!surface) surface = mesh->CreateSurface(nullptr);
    return *surface;
  };
  std::shared_ptr<TMatrix> matrix;
  ForEachChunk(trimesh, [&](uint16_t id, Cursor& body) {
    if (id == three_ds::kVertexList) ParseVertexList(surface_of(), body);
    if (id == three_ds::kFaceList) ParseFaceList(surface_of(), body);
    if (id == three_ds::kMappingCoords) ParseMapList(surface_of(), body);
    three_ds::DiskMatrix d;
    if (id == three_ds::kTransformMatrix && body.Read(d)) {
      if (!matrix) matrix = TMatrix::CreateMatrix();  // a later matrix chunk overwrites all 16
      const FileMatrix m = FromDisk(d);
      std::transform(m.begin(), m.end(), matrix->grid, [](double v) { return static_cast<float>(v); });
    }
  });
  if (matrix) {
    std::shared_ptr<TMatrix>& slot = matrixmap[NameOf(*mesh)];
    ReleaseMatrix(slot);
    slot = matrix;
  }
}

// The lists below go straight to the engine surface as AddVertex, AddTriangle and
// VertexTexCoords would store them, with the room the counts ask for made once.
void T3DS::ParseVertexList(TSurface& surface, Cursor& body) {
  uint16_t count = 0;
  Surface* s = surface.instance;
  if (!s || !body.Read(count)) return;
  // Every vertex the chunk holds is read; those past a surface's reach are dropped.
  const size_t held = std::min<size_t>(count, (body.limit() - body.pos()) / three_ds::DiskVertex::kSize);
  const size_t kept = std::min<size_t>(held, static_cast<size_t>(std::max(0, kMaxSurfaceVertices - s->no_verts)));
  const size_t first = static_cast<size_t>(s->no_verts);
  s->ReserveVertices(kept);
  s->vert_coords.resize(s->vert_coords.size() + 3 * kept);
  s->vert_norm.resize(s->vert_norm.size() + 3 * kept, 0.0f);
  s->vert_col.resize(s->vert_col.size() + 4 * kept, 1.0f);
  s->vert_tex_coords0.resize(s->vert_tex_coords0.size() + 2 * kept, 0.0f);
  s->vert_tex_coords1.resize(s->vert_tex_coords1.size() + 2 * kept, 0.0f);
  float* c = s->vert_coords.data() + s->vert_coords.size() - 3 * kept;
  three_ds::DiskVertex v;
  for (size_t i = 0; i < held && body.Read(v); ++i) {
    if (i >= kept) continue;
    c[3 * i] = v.x, c[3 * i + 1] = v.y, c[3 * i + 2] = -v.z;
  }
  s->no_verts = static_cast<int>(first + kept);
}

void T3DS::ParseFaceList(TSurface& surface, Cursor& body) {
  uint16_t count = 0;
  Surface* s = surface.instance;
  if (!s || !body.Read(count)) return;
  const int vertices = s->no_verts;
  // The triangles as AddTriangle stores them, written into room made once for all the chunk holds.
  const size_t held = std::min<size_t>(count, (body.limit() - body.pos()) / three_ds::DiskFace::kSize);
  const size_t at = s->tris.size();
  s->tris.resize(at + 3 * held);
  uint16_t* out = s->tris.data() + at;
  int added = 0;
  three_ds::DiskFace f;
  for (size_t i = 0; i < held && body.Read(f); ++i) {
    if (f.a >= vertices || f.b >= vertices || f.c >= vertices) continue;
    out[0] = f.c, out[1] = f.b, out[2] = f.a;
    out += 3;
    ++added;
  }
  s->tris.resize(at + 3 * static_cast<size_t>(added));
  s->no_tris += added;
  if (added > 0) s->reset_vbo |= 19;
  ForEachChunk(body, [&](uint16_t id, Cursor& sub) {
    if (id == three_ds::kFaceMaterialList) ParseFaceMatList(surface, sub);
  });
}

void T3DS::ParseMapList(TSurface& surface, Cursor& body) {
  uint16_t count = 0;
  Surface* s = surface.instance;
  if (!s || !body.Read(count)) return;
  const size_t vertices = static_cast<size_t>(std::max(s->no_verts, 0));
  // A vertex without room in a set keeps nothing there.
  const size_t held = std::min({static_cast<size_t>(count), vertices, (body.limit() - body.pos()) / three_ds::DiskMapping::kSize});
  const size_t room0 = s->vert_tex_coords0.size() / 2, room1 = s->vert_tex_coords1.size() / 2;
  float* set0 = s->vert_tex_coords0.data();
  float* set1 = s->vert_tex_coords1.data();
  three_ds::DiskMapping m;
  size_t read = 0;
  for (; read < held && body.Read(m); ++read) {
    if (read < room0) set0[2 * read] = m.u, set0[2 * read + 1] = -m.v;
    if (read < room1) set1[2 * read] = m.u, set1[2 * read + 1] = -m.v;
  }
  if (std::min(read, std::max(room0, room1)) > 0) s->reset_vbo |= 2;
}

// The whole surface takes the material: the face numbers that follow are skipped.
void T3DS::ParseFaceMatList(TSurface& surface, Cursor& body) {
  const std::string name = body.ReadString();
  const std::shared_ptr<TBrush>& brush = surface.brush;
  if (!brush) return;
  const auto texture = materialmap.find(name);
  const auto colour = materialcolormap.find(name);
  const auto shine = materialshinemap.find(name);
  const auto layer = materiallayermap.find(name);
  if (texture != materialmap.end() && texture->second) {
    const int frame = layer != materiallayermap.end() && !layer->second.empty() ? SaturatingCast<int>(layer->second[0]) : 0;
    brush->BrushTexture(texture->second, frame, 0);
    brush->BrushColor(255, 255, 255);
  } else if (colour != materialcolormap.end()) {
    brush->BrushColor(colour->second[0], colour->second[1], colour->second[2]);
  }
  if (shine != materialshinemap.end() && !shine->second.empty()) brush->BrushShininess(shine->second[0] / 255.0f);
}

// ---- Materials ----

void T3DS::ParseMaterial(Cursor& material) {
  std::string name, map_name;
  std::array<uint8_t, 3> colour = {255, 255, 255};
  float shininess = 0, layer = 0;
  ForEachChunk(material, [&](uint16_t id, Cursor& body) {
    switch (id) {
      case three_ds::kMaterialName: name = body.ReadString(); break;
      case three_ds::kDiffuseColour: colour = ParseColor(body); break;
      case three_ds::kShininess: shininess = ParsePercent(body); break;
      case three_ds::kTextureMap1: layer = 0, map_name = ParseMap(body); break;
      case three_ds::kTextureMap2: layer = 1, map_name = ParseMap(body); break;
      default: break;  // ambient and specular colours are skipped
    }
  });
  materialmap[name] = LoadMaterialTexture(map_name);
  materialcolormap[name] = colour;
  materialshinemap[name] = {shininess};
  materiallayermap[name] = {layer};
}

// The map's last name component in the working directory (the model's folder), else in lower
// case, else in upper case.
std::shared_ptr<TTexture> T3DS::LoadMaterialTexture(const std::string& map_name) {
  if (!load_textures_ || map_name.empty()) return nullptr;
  ModelFolder::EnterCurrent();
  // A name the load's listing of the folder lacks is not looked at on disk.
  auto present = [](const std::string& name) { return File::MayExist(name) && FileSize(name) >= 0; };
  std::string file = ModelTextureName(map_name);
  if (!present(file)) {
    std::string lower = file, upper = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    file = present(lower) ? lower : upper;
  }
  return TTexture::LoadTexture(file, texture_flags);
}

std::string T3DS::ParseMap(Cursor& map) {
  std::string file;
  ForEachChunk(map, [&](uint16_t id, Cursor& body) {
    if (id == three_ds::kMapFileName) {
      file = body.ReadString();
      return;
    }
    float* TTexture::*field = nullptr;
    if (id == three_ds::kMapVScale) field = &TTexture::v_scale;
    if (id == three_ds::kMapUScale) field = &TTexture::u_scale;
    if (id == three_ds::kMapUOffset) field = &TTexture::u_pos;
    if (id == three_ds::kMapVOffset) field = &TTexture::v_pos;
    if (id == three_ds::kMapRotation) field = &TTexture::angle;
    float value;
    if (!field || !body.Read(value)) return;
    // Only a texture filed under the map's own file name takes the value, as read.
    const auto texture = materialmap.find(file);
    if (texture != materialmap.end() && texture->second && texture->second->exists && texture->second.get()->*field)
      *(texture->second.get()->*field) = value;
  });
  return file;
}

std::array<uint8_t, 3> T3DS::ParseColor(Cursor& colour) {
  std::array<uint8_t, 3> rgb = {255, 255, 255};
  ForEachChunk(colour, [&](uint16_t id, Cursor& body) {
    if (id == three_ds::kColourFloats) {
      three_ds::DiskColourFloats f;
      if (body.Read(f)) rgb = {ColourByte(f.red), ColourByte(f.green), ColourByte(f.blue)};
    } else if (id == three_ds::kColourBytes) {
      three_ds::DiskColourBytes b;
      if (body.Read(b)) rgb = {b.red, b.green, b.blue};
    }
  });
  return rgb;
}

float T3DS::ParsePercent(Cursor& percent) {
  float value = 0;
  ForEachChunk(percent, [&](uint16_t id, Cursor& body) {
    uint16_t whole;
    float fraction;
    if (id == three_ds::kPercentInt && body.Read(whole)) value = static_cast<int16_t>(whole) / 100.0f;
    if (id == three_ds::kPercentFloat && body.Read(fraction)) value = fraction / 100.0f;
  });
  return value;
}

// ---- Keyframer ----

void T3DS::ParseKeyFrames(Cursor& keyframer) {
  ForEachChunk(keyframer, [&](uint16_t id, Cursor& body) {
    if (id == three_ds::kMeshInfo) ParseMeshInfo(body);
  });
}

// A node's position, rotation and scale tracks are not read: nothing applies them.
void T3DS::ParseMeshInfo(Cursor& info) {
  std::string name, instance;
  three_ds::DiskHierarchy hierarchy;
  ForEachChunk(info, [&](uint16_t id, Cursor& body) {
    if (id == three_ds::kHierarchy) {
      name = body.ReadString();
      body.Read(hierarchy);
    }
    if (id == three_ds::kInstanceName) instance = body.ReadString();
  });
  if (name == "$$$DUMMY") {
    auto dummy = TMesh::CreateMesh(root_);
    dummy->NameEntity(instance);
    return;
  }
  // The first object of the name (a freed one's name reads as "").
  const auto named = std::find_if(objlist.begin(), objlist.end(), [&](const std::shared_ptr<TMesh>& m) {
    const Entity* e = m->instance;
    return e != nullptr ? name == e->name : name.empty();
  });
  if (named == objlist.end()) return;
  const std::shared_ptr<TMesh>& mesh = *named;
  links_.push_back({mesh, hierarchy.parent});
  if (hierarchy.parent != three_ds::kNoParent && mesh->CountSurfaces() == 0 && !matrixmap.count(name))
    Transform_Verts = 0;
}

std::shared_ptr<TEntity> T3DS::GetObject(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= objlist.size()) return nullptr;
  return objlist[static_cast<size_t>(index)];
}

// ---- Placing ----

// Every object still hangs under the root at rest. A vertex p of the file ends at p turned into
// the command frame: the object's vertices become the inverse of its matrix times p (when the
// file's vertices are in world place), turned, and the object gets the matrix turned alike.
void T3DS::PlaceObjects() {
  Matrix turned;
  for (const auto& mesh : objlist) {
    const auto found = matrixmap.find(NameOf(*mesh));
    FileMatrix m{}, inverse{};
    const bool placed = found != matrixmap.end();
    if (placed) std::copy(found->second->grid, found->second->grid + 16, m.begin());
    const bool moved = placed && Transform_Verts && AffineInverse(m, inverse);
    // Each vertex as VertexX, VertexY and VertexZ read it and VertexCoords writes it back.
    for (Surface* s : EngineOf<Mesh>(mesh)->surf_list) {
      const size_t held = std::min(static_cast<size_t>(std::max(s->no_verts, 0)), s->vert_coords.size() / 3);
      float* c = s->vert_coords.data();
      for (size_t v = 0; v < held; ++v, c += 3) {
        double p[3] = {c[0], c[1], -c[2]};
        if (moved) {
          const double q[3] = {p[0], p[1], p[2]};
          for (int r = 0; r < 3; ++r) p[r] = inverse[r] * q[0] + inverse[4 + r] * q[1] + inverse[8 + r] * q[2] + inverse[12 + r];
        }
        c[0] = static_cast<float>(p[0]), c[1] = static_cast<float>(p[2]), c[2] = -static_cast<float>(-p[1]);
      }
      if (held > 0) s->reset_vbo |= 1;
    }
    if (moved) *mesh->cull_radius = 0;
    if (placed) {
      WriteTurned(m, turned);
      mesh->SetMatrix(turned);
    }
    mesh->UpdateNormals();
  }
}

// The keyframer's parent links, made after the matrices so that each object keeps its world
// place whichever of the two came first in the file. A link that would close a loop is refused.
void T3DS::LinkHierarchy() {
  for (const Link& link : links_) {
    std::shared_ptr<TEntity> parent = link.parent_index == three_ds::kNoParent ? nullptr : GetObject(link.parent_index);
    if (parent && parent != link.child) link.child->EntityParent(parent, 1);
  }
}
