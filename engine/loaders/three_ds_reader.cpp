// The 3DS reader: a flat walk over the chunk headers of the editor data. A chunk the reader
// knows has its own data read and, when it holds sub-chunks, the walk goes on into them; every
// other chunk is skipped by its length. Reads never pass the end of their chunk.
#include "engine/loaders/three_ds_reader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/three_ds_format.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"

namespace {

using namespace three_ds;

// An object surface keeps 16-bit corners, so it holds at most this many vertices; a material
// surface copies three vertices per face and opens a new surface before passing it.
constexpr int kMaxSurfaceVertices = 65535;
constexpr int kMaxMaterialFaces = kMaxSurfaceVertices / 3;

// Loaded maps use alpha testing.
constexpr int kMapTextureFlags = 4;

struct BrushDeleter {
  void operator()(Brush* b) const { Brush::FreeBrush(b); }
};

// The working state of one load.
struct Load {
  Mesh* mesh = nullptr;
  bool load_textures = true;
  Surface* object = nullptr;   // the current object surface, listed in the mesh
  std::vector<bool> claimed;   // per triangle of the object: taken by a face-material list
  // The file's material brushes in order of making; painted surfaces keep copies of their own.
  std::vector<std::unique_ptr<Brush, BrushDeleter>> materials;
  Brush* material = nullptr;   // the current material, in the material list
  Texture* texture = nullptr;  // the current map's texture; none before its file loads
  uint16_t map = 0;            // the current map chunk id, 0 before any
};

// ---- Objects ----

// Removes the claimed triangles in one pass (keeping the others in order), and the object
// surface itself when no triangle is left.
void FinishObject(Load& l) {
  Surface* s = l.object;
  if (!s) return;
  l.object = nullptr;
  if (std::find(l.claimed.begin(), l.claimed.end(), true) != l.claimed.end()) {
    const std::vector<uint16_t> old = s->tris;  // stored reversed; re-added in given order
    const int count = s->no_tris;
    s->ClearSurface(0, 1);
    for (int t = 0; t < count; ++t)
      if (!l.claimed[t]) s->AddTriangle(old[3 * t + 2], old[3 * t + 1], old[3 * t]);
  }
  l.claimed.clear();
  if (s->no_tris > 0) return;
  Mesh& m = *l.mesh;
  m.surf_list.erase(std::find(m.surf_list.begin(), m.surf_list.end(), s));
  --m.no_surfs;
  delete s;
}

// The object surface goes straight into the mesh's list (the mesh takes it over when freed), so
// that an emptied one can be deleted again without passing through the mesh's share.
void StartObject(Load& l, Cursor&) {
  FinishObject(l);
  l.object = new Surface();
  l.mesh->surf_list.push_back(l.object);
  ++l.mesh->no_surfs;
}

void ReadObjectName(Load&, Cursor& c) { c.ReadString(); }

void ReadVertices(Load& l, Cursor& c) {
  uint16_t count = 0;
  if (!l.object || !c.Read(count)) return;
  // The count as far as the chunk holds its records.
  l.object->ReserveVertices(std::min<size_t>(count, c.remaining() / DiskVertex::kSize));
  DiskVertex v;
  for (int i = 0; i < count && c.Read(v); ++i)
    if (l.object->no_verts < kMaxSurfaceVertices) l.object->AddVertex(v.x, v.y, v.z);
}

// Corners past the vertices are kept: the face keeps its number, and drawing, collision and
// copying pass over it.
void ReadFaces(Load& l, Cursor& c) {
  uint16_t count = 0;
  if (!l.object || !c.Read(count)) return;
  l.object->tris.reserve(l.object->tris.size() + 3 * std::min<size_t>(count, c.remaining() / DiskFace::kSize));
  DiskFace f;
  for (int i = 0; i < count && c.Read(f); ++i) l.object->AddTriangle(f.a, f.b, f.c);
  l.claimed.resize(l.object->no_tris, false);
}

void ReadMapping(Load& l, Cursor& c) {
  uint16_t count = 0;
  if (!l.object || !c.Read(count)) return;
  DiskMapping m;
  for (int i = 0; i < count && c.Read(m); ++i) {
    l.object->VertexTexCoords(i, m.u, -m.v, 0, 0);
    l.object->VertexTexCoords(i, m.u, -m.v, 0, 1);
  }
}

// ---- Face-material lists ----

// The file's first material of that name, or none.
Brush* FindMaterial(const Load& l, const std::string& name) {
  for (const auto& b : l.materials)
    if (b->name == name) return b.get();
  return nullptr;
}

// Copies the three corners of object triangle t (position and first coordinate set) into new
// vertices of s and adds their triangle: what AddVertex with the object's getters and AddTriangle
// store, appended without a call per value. The triangle is valid (TriangleValid).
void CopyFace(const Surface& object, int t, Surface& s) {
  const auto at = [](const std::vector<float>& v, size_t i) { return i < v.size() ? v[i] : 0.0f; };
  for (int k = 0; k < 3; ++k) {
    const size_t src = object.tris[3 * static_cast<size_t>(t) + 2 - k];  // corners are stored reversed
    s.vert_coords.insert(s.vert_coords.end(), {object.vert_coords[3 * src], object.vert_coords[3 * src + 1],
                                               object.vert_coords[3 * src + 2]});
    s.vert_norm.insert(s.vert_norm.end(), {0.0f, 0.0f, 0.0f});
    s.vert_col.insert(s.vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
    s.vert_tex_coords0.insert(s.vert_tex_coords0.end(),
                              {at(object.vert_tex_coords0, 2 * src), at(object.vert_tex_coords0, 2 * src + 1)});
    s.vert_tex_coords1.insert(s.vert_tex_coords1.end(), {0.0f, 0.0f});
  }
  const int first = s.no_verts;
  s.no_verts += 3;
  s.AddTriangle(first, first + 1, first + 2);
}

// Face numbers past the object's triangles are ignored; a face listed twice is copied twice and
// removed once.
void ReadFaceMaterials(Load& l, Cursor& c) {
  if (!l.object) return;
  Brush* brush = FindMaterial(l, c.ReadString());
  uint16_t count = 0;
  if (!brush || !c.Read(count)) return;
  Surface* s = l.mesh->CreateSurface();
  std::vector<Surface*> made{s};
  // Room for the faces the list names, as far as the chunk holds them and a surface takes them.
  const size_t faces = std::min<size_t>({count, c.remaining() / 2, static_cast<size_t>(kMaxMaterialFaces)});
  s->ReserveVertices(3 * faces);
  s->tris.reserve(3 * faces);
  uint16_t face = 0;
  for (int i = 0; i < count && c.Read(face); ++i) {
    if (face >= l.object->no_tris) continue;
    l.claimed[face] = true;
    if (!l.object->TriangleValid(face)) continue;
    if (s->no_tris >= kMaxMaterialFaces) made.push_back(s = l.mesh->CreateSurface());
    CopyFace(*l.object, face, *s);
  }
  for (Surface* part : made) part->PaintSurface(brush);
}

// ---- Materials ----

void StartMaterial(Load& l, Cursor&) {
  l.materials.emplace_back(Brush::CreateBrush(255, 255, 255));
  l.material = l.materials.back().get();
}

void ReadMaterialName(Load& l, Cursor& c) {
  std::string name = c.ReadString();
  if (l.material) l.material->name = std::move(name);
}

// 0 to 1 becomes 0 to 255, rounded; out-of-range values are clamped, NaN gives 0.
float ColourByte(float f) {
  const float v = std::round(f * 255.0f);
  return v > 0 ? std::min(v, 255.0f) : 0.0f;
}

// Reads the first sub-chunk as a colour and goes on after it. A first sub-chunk that is no
// colour is skipped and leaves the colour as it was.
void ReadDiffuse(Load& l, Cursor& c) {
  const size_t start = c.pos();
  ChunkHeader h;
  if (!c.Read(h) || h.length < ChunkHeader::kSize) {
    c.Seek(start);  // the walk meets the broken header itself
    return;
  }
  Cursor sub = c.Sub(c.pos(), h.length > c.limit() - start ? c.limit() : start + h.length);
  float rgb[3];
  bool got = false;
  if (h.id == kColourBytes || h.id == kColourBytesGamma) {
    DiskColourBytes b;
    got = sub.Read(b);
    rgb[0] = b.red, rgb[1] = b.green, rgb[2] = b.blue;
  } else if (h.id == kColourFloats || h.id == kColourFloatsGamma) {
    DiskColourFloats f;
    got = sub.Read(f);
    rgb[0] = ColourByte(f.red), rgb[1] = ColourByte(f.green), rgb[2] = ColourByte(f.blue);
  }
  if (got && l.material) l.material->BrushColor(rgb[0], rgb[1], rgb[2]);
  c.Seek(sub.limit());
}

// ---- Texture maps ----

void StartMap(Load& l, uint16_t id) {
  l.map = id;
  l.texture = nullptr;
}
void StartMap1(Load& l, Cursor&) { StartMap(l, kTextureMap1); }
void StartMap2(Load& l, Cursor&) { StartMap(l, kTextureMap2); }

// A file name outside any map or material, or one that does not load, leaves the slot empty and
// the map's parameters that follow go nowhere.
void ReadMapFile(Load& l, Cursor& c) {
  const std::string name = c.ReadString();
  l.texture = nullptr;
  if (!l.material || l.map == 0 || !l.load_textures) return;
  l.texture = Texture::LoadTexture(name, kMapTextureFlags);
  if (l.texture) l.material->BrushTexture(l.texture, 0, l.map == kTextureMap1 ? 0 : 1);
}

// The values are stored as read: no reciprocal, no negation, no unit change.
template <float Texture::*Field>
void ReadMapValue(Load& l, Cursor& c) {
  float v;
  if (c.Read(v) && l.texture) l.texture->*Field = v;
}

// ---- The walk ----

struct ChunkRule {
  uint16_t id;
  void (*read)(Load&, Cursor& body);
  bool descend;  // the sub-chunks after the own data join the walk
};

void Nothing(Load&, Cursor&) {}

constexpr ChunkRule kRules[] = {
    {kNamedObject, ReadObjectName, true},
    {kTriangleMesh, StartObject, true},
    {kVertexList, ReadVertices, false},
    {kFaceList, ReadFaces, true},
    {kFaceMaterialList, ReadFaceMaterials, false},
    {kMappingCoords, ReadMapping, false},
    {kMaterial, StartMaterial, true},
    {kMaterialName, ReadMaterialName, false},
    {kAmbientColour, Nothing, true},
    {kDiffuseColour, ReadDiffuse, true},
    {kSpecularColour, Nothing, true},
    {kShininess, Nothing, true},
    {kTextureMap1, StartMap1, true},
    {kTextureMap2, StartMap2, true},
    {kMapFileName, ReadMapFile, false},
    {kMapVScale, ReadMapValue<&Texture::v_scale>, false},
    {kMapUScale, ReadMapValue<&Texture::u_scale>, false},
    {kMapUOffset, ReadMapValue<&Texture::u_pos>, false},
    {kMapVOffset, ReadMapValue<&Texture::v_pos>, false},
    {kMapRotation, ReadMapValue<&Texture::angle>, false},
};

// The end of the chunk whose header starts at start, cut at the end of the data.
size_t ChunkEnd(const Cursor& file, size_t start, const ChunkHeader& h) {
  return h.length > file.limit() - start ? file.limit() : start + h.length;
}

// Reads one chunk header and acts on it; false when the walk is over (no whole header left, or
// a length that would not move the walk forward).
bool Step(Load& l, Cursor& file) {
  const size_t start = file.pos();
  ChunkHeader h;
  if (!file.Read(h) || h.length < ChunkHeader::kSize) return false;
  const size_t end = ChunkEnd(file, start, h);
  const ChunkRule* rule = std::find_if(std::begin(kRules), std::end(kRules), [&](const ChunkRule& r) { return r.id == h.id; });
  if (rule == std::end(kRules)) {
    file.Seek(end);
    return true;
  }
  Cursor body = file.Sub(file.pos(), end);
  rule->read(l, body);
  file.Seek(rule->descend ? body.pos() : end);
  return true;
}

// Skips the chunks after the main header up to the editor chunk; false when there is none.
bool FindEditor(Cursor& file) {
  for (;;) {
    const size_t start = file.pos();
    ChunkHeader h;
    if (!file.Read(h) || h.length < ChunkHeader::kSize) return false;
    if (h.id == kEditor) return true;
    file.Seek(ChunkEnd(file, start, h));
  }
}

}  // namespace

Mesh* Read3DS(std::span<const std::byte> data, Entity* parent, bool load_textures) {
  Cursor file(data);
  ChunkHeader main;
  if (!file.Read(main) || main.id != kMain || main.length != data.size()) return nullptr;
  Load l;
  l.load_textures = load_textures;
  const bool editor = FindEditor(file);
  l.mesh = Mesh::CreateMesh(parent);
  if (editor)
    while (Step(l, file)) {
    }
  FinishObject(l);
  l.mesh->UpdateNormals();
  l.mesh->UpdateMat();
  return l.mesh;
}

Mesh* Load3DS(const std::string& file, Entity* parent) {
  File* f = File::ReadResourceFile(file);
  if (!f) return nullptr;
  std::vector<uint8_t> bytes;
  const bool whole = f->ReadAll(bytes);
  f->CloseFile();
  if (!whole) return nullptr;
  File::ListingScope listings;  // the maps named inside are looked for in the same folders
  return Read3DS(std::as_bytes(std::span(bytes)), parent);
}
