// The 3DS reader: a flat walk over the chunk headers of the editor data. A chunk the reader
// knows has its own data read and, when it holds sub-chunks, the walk goes on into them; every
// other chunk is skipped by its length. Reads never pass the end of their chunk.
#include "engine/loaders/three_ds_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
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

// The working arrays of face-material lists, kept for the thread's next load so that a large
// object's lists take no fresh blocks at every load. Each holds at most 65,535 entries (16-bit
// counts and corners).
struct Scratch {
  std::vector<uint16_t> faces;   // the faces of one face-material list that are copied
  // Per object vertex, its number among the vertices copied into the surface being made (-1:
  // none yet); every entry is -1 again between surfaces.
  std::vector<int> copy_number;
  // Per vertex of the surface being made, the number of the object vertex it copies.
  std::vector<int> source;
};

// The working state of one load.
struct Load {
  explicit Load(Scratch& kept) : scratch(kept) {}

  Mesh* mesh = nullptr;
  bool load_textures = true;
  Surface* object = nullptr;   // the current object surface, listed in the mesh
  size_t object_at = 0;        // its place in the mesh's surface list
  std::vector<bool> claimed;   // per triangle of the object: taken by a face-material list
  Scratch& scratch;
  // The file's material brushes in order of making; painted surfaces keep copies of their own.
  std::vector<std::unique_ptr<Brush, BrushDeleter>> materials;
  Brush* material = nullptr;   // the current material, in the material list
  Texture* texture = nullptr;  // the current map's texture; none before its file loads
  uint16_t map = 0;            // the current map chunk id, 0 before any
};

// ---- Objects ----

// Removes the claimed triangles in one pass, keeping the others in order, as clearing the
// triangles and adding the others again would leave them; and the object surface itself when no
// triangle is left. A surface that stays gets the arrays AddVertex fills besides coordinates and
// the first set (the second set holds what the first does: mapping lists write both alike), and
// its normals: nothing changes it after this.
void FinishObject(Load& l) {
  Surface* s = l.object;
  if (!s) return;
  l.object = nullptr;
  std::vector<bool>& claimed = l.claimed;
  if (std::find(claimed.begin(), claimed.end(), true) != claimed.end()) {
    const size_t count = std::min<size_t>(std::max(s->no_tris, 0), std::min(claimed.size(), s->tris.size() / 3));
    size_t kept = 0;
    for (size_t t = 0; t < count; ++t) {
      if (claimed[t]) continue;
      if (kept != t) std::copy_n(&s->tris[3 * t], 3, &s->tris[3 * kept]);
      ++kept;
    }
    s->tris.resize(3 * kept);
    s->no_tris = static_cast<int>(kept);
    s->tri_array_size = 1;
    s->reset_vbo = -1;
  }
  claimed.clear();
  if (s->no_tris > 0) {
    const size_t verts = static_cast<size_t>(s->no_verts);
    s->vert_norm.assign(3 * verts, 0.0f);
    s->vert_col.assign(4 * verts, 1.0f);
    s->vert_tex_coords1 = s->vert_tex_coords0;
    s->UpdateNormals();
    return;
  }
  Mesh& m = *l.mesh;
  m.surf_list.erase(m.surf_list.begin() + static_cast<std::ptrdiff_t>(l.object_at));
  --m.no_surfs;
  delete s;
}

// The object surface goes straight into the mesh's list (the mesh takes it over when freed), so
// that an emptied one can be deleted again without passing through the mesh's share.
void StartObject(Load& l, Cursor&) {
  FinishObject(l);
  l.object = new Surface();
  l.object_at = l.mesh->surf_list.size();
  l.mesh->surf_list.push_back(l.object);
  ++l.mesh->no_surfs;
}

void ReadObjectName(Load&, Cursor& c) { c.ReadString(); }

// Each vertex's coordinates and first set are stored as AddVertex stores them (its other arrays
// wait for FinishObject: an object whose faces all go to material surfaces never needs them);
// vertices past what a surface holds are dropped.
void ReadVertices(Load& l, Cursor& c) {
  uint16_t count = 0;
  if (!l.object || !c.Read(count)) return;
  Surface& s = *l.object;
  // The count as far as the chunk holds its records and the surface takes them.
  const size_t whole = std::min<size_t>(count, c.remaining() / DiskVertex::kSize);
  const size_t added = std::min<size_t>(whole, static_cast<size_t>(std::max(kMaxSurfaceVertices - s.no_verts, 0)));
  const size_t first = static_cast<size_t>(s.no_verts);
  s.vert_coords.resize(3 * (first + added));
  s.vert_tex_coords0.resize(2 * (first + added), 0.0f);
  float* out = s.vert_coords.data() + 3 * first;
  DiskVertex v;
  for (size_t i = 0; i < added && c.Read(v); ++i, out += 3) out[0] = v.x, out[1] = v.y, out[2] = -v.z;
  s.no_verts += static_cast<int>(added);
}

// Corners past the vertices are kept: the face keeps its number, and drawing, collision and
// copying pass over it. Each face is stored as AddTriangle stores it (corners reversed).
void ReadFaces(Load& l, Cursor& c) {
  uint16_t count = 0;
  if (!l.object || !c.Read(count)) return;
  Surface& s = *l.object;
  const size_t whole = std::min<size_t>(count, c.remaining() / DiskFace::kSize);
  const size_t first = s.tris.size();
  s.tris.resize(first + 3 * whole);
  uint16_t* out = s.tris.data() + first;
  DiskFace f;
  for (size_t i = 0; i < whole && c.Read(f); ++i, out += 3) out[0] = f.c, out[1] = f.b, out[2] = f.a;
  if (whole > 0) s.reset_vbo |= 19;
  s.no_tris += static_cast<int>(whole);
  l.claimed.resize(s.no_tris, false);
}

// Both coordinate sets of each vertex the surface holds, as VertexTexCoords stores them: the
// first here, the second as a copy of the first when the object is finished.
void ReadMapping(Load& l, Cursor& c) {
  uint16_t count = 0;
  if (!l.object || !c.Read(count)) return;
  Surface& s = *l.object;
  const size_t held = std::min(static_cast<size_t>(std::max(s.no_verts, 0)), s.vert_tex_coords0.size() / 2);
  const size_t n = std::min({static_cast<size_t>(count), c.remaining() / DiskMapping::kSize, held});
  DiskMapping m;
  for (size_t i = 0; i < n && c.Read(m); ++i) {
    s.vert_tex_coords0[2 * i] = m.u;
    s.vert_tex_coords0[2 * i + 1] = -m.v;
  }
  if (n > 0) s.reset_vbo |= 2;
}

// ---- Face-material lists ----

// The file's first material of that name, or none.
Brush* FindMaterial(const Load& l, const std::string& name) {
  for (const auto& b : l.materials)
    if (b->name == name) return b.get();
  return nullptr;
}

// Copies the three corners of each face (position and first coordinate set) into new vertices
// of s, an empty surface, and adds their triangles: what AddVertex with the object's getters and
// AddTriangle store, written in one pass. The faces are valid (TriangleValid). Each vertex's
// source says which object vertex it copies, for smoothing to group copies by; returns how many
// source numbers there are. A surface of fewer vertices than the object numbers the object
// vertices it copies in the order of their first copy (number: -1 for each object vertex, and
// so again on return), so that no surface costs the object's size; a larger one uses the object's
// own numbers, which cost no more than the surface.
size_t CopyFaces(const Surface& object, std::span<const uint16_t> faces, Surface& s, std::vector<int>& source,
                 std::vector<int>& number) {
  const size_t n = faces.size(), verts = 3 * n;
  const size_t object_verts = static_cast<size_t>(object.no_verts);
  const bool renumber = verts < object_verts;
  s.vert_coords.resize(3 * verts);
  s.vert_norm.assign(3 * verts, 0.0f);
  s.vert_col.assign(4 * verts, 1.0f);
  s.vert_tex_coords0.resize(2 * verts);
  s.vert_tex_coords1.assign(2 * verts, 0.0f);
  s.tris.resize(3 * n);
  source.resize(verts);
  const std::vector<float>& uv = object.vert_tex_coords0;
  const auto at = [&](size_t i) { return i < uv.size() ? uv[i] : 0.0f; };
  float* coords = s.vert_coords.data();
  float* tex = s.vert_tex_coords0.data();
  uint16_t* tris = s.tris.data();
  size_t copied = 0;
  for (size_t f = 0; f < n; ++f) {
    const uint16_t* corners = &object.tris[3 * static_cast<size_t>(faces[f])];
    for (size_t k = 0; k < 3; ++k) {
      const size_t v = 3 * f + k;
      const size_t src = corners[2 - k];  // corners are stored reversed
      std::memcpy(coords + 3 * v, &object.vert_coords[3 * src], 3 * sizeof(float));
      tex[2 * v] = at(2 * src), tex[2 * v + 1] = at(2 * src + 1);
      if (renumber) {
        int& copy = number[src];
        if (copy < 0) copy = static_cast<int>(copied++);
        source[v] = copy;
      } else {
        source[v] = static_cast<int>(src);
      }
    }
    const auto first = static_cast<uint16_t>(3 * f);
    tris[3 * f] = static_cast<uint16_t>(first + 2), tris[3 * f + 1] = static_cast<uint16_t>(first + 1), tris[3 * f + 2] = first;
  }
  s.no_verts = static_cast<int>(verts);
  s.no_tris = static_cast<int>(n);
  if (n > 0) s.reset_vbo |= 19;
  if (!renumber) return object_verts;
  for (const uint16_t face : faces)
    for (size_t k = 0; k < 3; ++k) number[object.tris[3 * static_cast<size_t>(face) + k]] = -1;
  return copied;
}

// Face numbers past the object's triangles are ignored; a face listed twice is copied twice and
// removed once. Each surface made gets its normals at once, grouped by the object vertices its
// corners copy: nothing changes it later.
void ReadFaceMaterials(Load& l, Cursor& c) {
  if (!l.object) return;
  Brush* brush = FindMaterial(l, c.ReadString());
  uint16_t count = 0;
  if (!brush || !c.Read(count)) return;
  Surface* s = l.mesh->CreateSurface();
  // The surfaces this list makes: the mesh's last ones from here on.
  const size_t made = l.mesh->surf_list.size() - 1;
  Scratch& scratch = l.scratch;
  std::vector<uint16_t>& faces = scratch.faces;
  faces.clear();
  faces.reserve(std::min<size_t>(count, c.remaining() / 2));
  uint16_t face = 0;
  for (int i = 0; i < count && c.Read(face); ++i) {
    if (face >= l.object->no_tris) continue;
    l.claimed[face] = true;
    if (l.object->TriangleValid(face)) faces.push_back(face);
  }
  const size_t verts = static_cast<size_t>(l.object->no_verts);
  if (scratch.copy_number.size() < verts) scratch.copy_number.resize(verts, -1);
  // A surface takes at most kMaxMaterialFaces faces; the rest go on in new ones.
  const std::span<const uint16_t> all(faces);
  for (size_t first = 0; first == 0 || first < all.size(); first += kMaxMaterialFaces) {
    if (first > 0) s = l.mesh->CreateSurface();
    const size_t copied = CopyFaces(*l.object, all.subspan(first, std::min<size_t>(kMaxMaterialFaces, all.size() - first)),
                                    *s, scratch.source, scratch.copy_number);
    SmoothCopies(*s, scratch.source, copied);
  }
  for (size_t i = made; i < l.mesh->surf_list.size(); ++i) l.mesh->surf_list[i]->PaintSurface(brush);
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
  thread_local Scratch scratch;
  Load l(scratch);
  l.load_textures = load_textures;
  const bool editor = FindEditor(file);
  l.mesh = Mesh::CreateMesh(parent);
  if (editor)
    while (Step(l, file)) {
    }
  FinishObject(l);
  l.mesh->UpdateMat();
  return l.mesh;
}

Mesh* Load3DS(const std::string& file, Entity* parent) {
  File::WholeFile bytes;
  if (!File::ReadWholeResourceFile(file, bytes)) return nullptr;
  File::ListingScope listings;  // the maps named inside are looked for in the same folders
  return Read3DS(std::as_bytes(bytes.Bytes()), parent);
}
