// The 3DS reader on files built in code: objects, face-material lists and the surfaces they
// make, mapping coordinates, materials and their colours, materials kept to their own file, big
// objects, and damaged files (a table of them at the end).
#include "engine/loaders/three_ds_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"
#include "scene/scene_fixture.h"
#include "support/log_capture.h"
#include "support/three_ds_writer.h"

namespace {

using namespace three_ds_writer;
using three_ds::kMappingCoords;

class ThreeDsReaderTest : public SceneTest {
 protected:
  static Mesh* Read(const Chunk& main) { return Read3DS(main.ToBytes(), nullptr, false); }
  static Mesh* Read(const Bytes& bytes) { return Read3DS(bytes, nullptr, false); }
};

// The triangle count of every surface, in order.
std::vector<int> TriangleCounts(const Mesh& m) {
  std::vector<int> counts;
  for (const Surface* s : m.surf_list) counts.push_back(s->CountTriangles());
  return counts;
}

// A file of one square object (two faces) with the given chunks inside its face list, and the
// given chunks after the object's mesh (materials, say).
Chunk SquareFile(std::vector<Chunk> in_faces, std::vector<Chunk> before = {}, std::vector<Chunk> after_faces = {}) {
  std::vector<Chunk> mesh = {Vertices(SquareVertices()), Faces(SquareFaces(), std::move(in_faces))};
  for (Chunk& c : after_faces) mesh.push_back(std::move(c));
  before.push_back(Object("square", {TriMesh(std::move(mesh))}));
  return Main({Editor(std::move(before))});
}

// ---- Objects and face-material lists ----

TEST_F(ThreeDsReaderTest, ObjectsBecomeSurfacesOfOneMeshWithNormals) {
  Mesh* m = Read(Main({Editor({Object("a", {TriMesh({Vertices(SquareVertices()), Faces(SquareFaces())})}),
                               Object("b", {TriMesh({Vertices({{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}), Faces({{0, 1, 2}})})})})}));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->GetParent(), nullptr);
  EXPECT_TRUE(Contains(Global::root_ent->child_list, m));
  EXPECT_EQ(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), m), 1);
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{2, 1}));
  const Surface& a = *m->GetSurface(1);
  EXPECT_EQ(a.CountVertices(), 4);
  EXPECT_FLOAT_EQ(a.VertexX(2), 1);
  EXPECT_FLOAT_EQ(a.VertexY(2), 1);
  // Faces keep the file's corner order, and normals are worked out from them.
  EXPECT_EQ(a.TriangleVertex(1, 0), 2);
  EXPECT_EQ(a.TriangleVertex(1, 1), 3);
  EXPECT_EQ(a.TriangleVertex(1, 2), 0);
  EXPECT_NEAR(std::fabs(a.VertexNZ(0)), 1.0f, 1e-5f);
}

TEST_F(ThreeDsReaderTest, FaceMaterialListsTakeTheirFacesIntoSurfacesOfTheirOwn) {
  const std::vector<Chunk> mats = {Material("split_a", {Diffuse({ColourBytes(255, 0, 0)})}),
                                   Material("split_b", {Diffuse({ColourBytes(0, 0, 255)})})};
  // Both faces claimed: two material surfaces, the object surface is gone.
  Mesh* all = Read(SquareFile({FaceMaterials("split_a", {0}), FaceMaterials("split_b", {1})}, mats));
  ASSERT_EQ(TriangleCounts(*all), (std::vector<int>{1, 1}));
  EXPECT_FLOAT_EQ(all->GetSurface(1)->brush->red, 1);
  EXPECT_FLOAT_EQ(all->GetSurface(1)->brush->blue, 0);
  EXPECT_FLOAT_EQ(all->GetSurface(2)->brush->blue, 1);
  EXPECT_EQ(all->no_surfs, 2);
  // Half claimed: the object surface keeps the other face, with the default brush.
  Mesh* half = Read(SquareFile({FaceMaterials("split_b", {1})}, {mats[1]}));
  ASSERT_EQ(TriangleCounts(*half), (std::vector<int>{1, 1}));
  const Surface& object = *half->GetSurface(1);
  EXPECT_FLOAT_EQ(object.brush->red, 1);
  EXPECT_FLOAT_EQ(object.brush->blue, 1);
  EXPECT_EQ(object.TriangleVertex(0, 0), 0);  // face 0 stayed
  EXPECT_EQ(object.TriangleVertex(0, 2), 2);
  // A material surface copies every corner into a vertex of its own.
  const Surface& blue = *half->GetSurface(2);
  EXPECT_EQ(blue.CountVertices(), 3);
  EXPECT_FLOAT_EQ(blue.VertexX(0), 1);  // face 1 is (2, 3, 0)
  EXPECT_FLOAT_EQ(blue.VertexY(1), 1);
  EXPECT_FLOAT_EQ(blue.VertexX(1), 0);
}

TEST_F(ThreeDsReaderTest, AVertexUsedByListedFacesIsCopiedOncePerUse) {
  Mesh* m = Read(SquareFile({FaceMaterials("copies", {0, 1})}, {Material("copies")}));
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{2}));
  EXPECT_EQ(m->GetSurface(1)->CountVertices(), 6);
}

TEST_F(ThreeDsReaderTest, MaterialSurfacesCopyCoordinatesAsTheyStandWhenTheListIsRead) {
  const std::vector<UV> uv = {{0, 0}, {0.5f, 0.25f}, {1, 1}, {0, 1}};
  const std::vector<Chunk> mats = {Material("uv_early"), Material("uv_late")};
  // Mapping before the faces: copied. v is negated and both sets get it.
  Chunk early = Main({Editor({mats[0], Object("o", {TriMesh({Vertices(SquareVertices()), Mapping(uv),
                                                             Faces(SquareFaces(), {FaceMaterials("uv_early", {0})})})})})});
  Mesh* m = Read(early);
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{1, 1}));
  const Surface& object = *m->GetSurface(1);
  EXPECT_FLOAT_EQ(object.VertexU(1, 0), 0.5f);
  EXPECT_FLOAT_EQ(object.VertexV(1, 0), -0.25f);
  EXPECT_FLOAT_EQ(object.VertexU(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(object.VertexV(1, 1), -0.25f);
  EXPECT_FLOAT_EQ(m->GetSurface(2)->VertexU(1, 0), 0.5f);
  EXPECT_FLOAT_EQ(m->GetSurface(2)->VertexV(1, 0), -0.25f);
  // Mapping after the face list: only the object surface has it.
  Mesh* late = Read(SquareFile({FaceMaterials("uv_late", {0})}, {mats[1]}, {Mapping(uv)}));
  ASSERT_EQ(TriangleCounts(*late), (std::vector<int>{1, 1}));
  EXPECT_FLOAT_EQ(late->GetSurface(1)->VertexV(2, 0), -1);
  EXPECT_FLOAT_EQ(late->GetSurface(2)->VertexU(1, 0), 0);
  EXPECT_FLOAT_EQ(late->GetSurface(2)->VertexV(1, 0), 0);
}

// Files of one exporter name their materials alike: each file paints with its own, and within a
// file the first material of a name wins.
TEST_F(ThreeDsReaderTest, EachFilePaintsWithItsOwnMaterialOfAName) {
  Mesh* first = Read(SquareFile({FaceMaterials("01 - Default", {0, 1})},
                                {Material("01 - Default", {Diffuse({ColourBytes(0, 255, 0)})}),
                                 Material("01 - Default", {Diffuse({ColourBytes(0, 0, 255)})})}));
  Mesh* second = Read(SquareFile({FaceMaterials("01 - Default", {0, 1})},
                                 {Material("01 - Default", {Diffuse({ColourBytes(255, 0, 0)})})}));
  ASSERT_EQ(TriangleCounts(*first), (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(first->GetSurface(1)->brush->green, 1);
  EXPECT_FLOAT_EQ(first->GetSurface(1)->brush->blue, 0);
  ASSERT_EQ(TriangleCounts(*second), (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(second->GetSurface(1)->brush->red, 1);
  EXPECT_FLOAT_EQ(second->GetSurface(1)->brush->green, 0);
}

// ---- Colours ----

TEST_F(ThreeDsReaderTest, DiffuseColoursBecomeBrushColours) {
  const struct { const char* name; std::vector<Chunk> colours; float r, g, b; } cases[] = {
      {"col_bytes", {ColourBytes(200, 100, 50)}, 200, 100, 50},
      {"col_gamma_bytes", {ColourBytes(1, 2, 3, three_ds::kColourBytesGamma)}, 1, 2, 3},
      {"col_only_first", {ColourBytes(200, 100, 50), ColourBytes(1, 2, 3, three_ds::kColourBytesGamma)}, 200, 100, 50},
      {"col_floats_rounded", {ColourFloats(0.5f, 0.2f, 1.0f)}, 128, 51, 255},
      {"col_floats_clamped", {ColourFloats(-0.5f, 2.0f, NAN, three_ds::kColourFloatsGamma)}, 0, 255, 0},
      {"col_first_no_colour", {FloatChunk(three_ds::kPercentFloat, 0.5f), ColourBytes(1, 2, 3)}, 255, 255, 255},
      {"col_short_colour", {Make(three_ds::kColourBytes, {std::byte{9}})}, 255, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh* m = Read(SquareFile({FaceMaterials(c.name, {0, 1})}, {Material(c.name, {Diffuse(c.colours)})}));
    ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{2}));
    const Brush& b = *m->GetSurface(1)->brush;
    EXPECT_NEAR(b.red * 255, c.r, 1e-3);
    EXPECT_NEAR(b.green * 255, c.g, 1e-3);
    EXPECT_NEAR(b.blue * 255, c.b, 1e-3);
  }
}

// ---- Size ----

// A grid of quads as one object: (n + 1)^2 vertices, 2 n^2 faces.
Chunk GridObject(int n, const std::vector<Chunk>& in_faces) {
  std::vector<Vec3> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) v.push_back({float(x), float(y), 0});
  std::vector<Face> f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
      f.push_back({a, b, d});
      f.push_back({d, c, a});
    }
  return Object("grid", {TriMesh({Vertices(v), Faces(f, in_faces)})});
}

// Counts are unsigned: 32,768 vertices or faces and more are read whole. A material of more
// faces than one surface can hold continues in a new surface with the same brush.
TEST_F(ThreeDsReaderTest, BigObjectsLoadEveryFaceInSurfacesOf16BitCorners) {
  const int n = 140;  // 19,881 vertices, 39,200 faces
  std::vector<uint16_t> all(2 * n * n);
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint16_t(i);
  Mesh* m = Read(Main({Editor({Material("big", {Diffuse({ColourBytes(10, 20, 30)})}), GridObject(n, {FaceMaterials("big", all)})})}));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{21845, 2 * n * n - 21845}));
  for (const Surface* s : m->surf_list) {
    EXPECT_LE(s->CountVertices(), 65535);
    EXPECT_NEAR(s->brush->red * 255, 10, 1e-3);
    for (int t = 0; t < s->CountTriangles(); t += 997) EXPECT_TRUE(s->TriangleValid(t));
  }
  // The last face (the far corner's second half) arrives in the second surface.
  const Surface& last = *m->GetSurface(2);
  const int t = last.CountTriangles() - 1;
  EXPECT_FLOAT_EQ(last.VertexX(last.TriangleVertex(t, 0)), float(n));
  EXPECT_FLOAT_EQ(last.VertexY(last.TriangleVertex(t, 0)), float(n));

  // 40,000 vertices in one list: read whole, not dropped as a negative count.
  std::vector<Vec3> many(40000, Vec3{1, 2, 3});
  many.back() = {7, 8, 9};
  Mesh* wide = Read(Main({Editor({Object("w", {TriMesh({Vertices(many), Faces({{0, 39999, 1}})})})})}));
  ASSERT_EQ(TriangleCounts(*wide), (std::vector<int>{1}));
  EXPECT_EQ(wide->GetSurface(1)->CountVertices(), 40000);
  EXPECT_FLOAT_EQ(wide->GetSurface(1)->VertexZ(39999), 9);
}

// The first difference between the vertex and triangle arrays of two surfaces, compared bit for
// bit, or "" when there is none.
std::string Difference(const Surface& a, const Surface& b) {
  if (a.no_verts != b.no_verts || a.no_tris != b.no_tris)
    return "counts " + std::to_string(a.no_verts) + "/" + std::to_string(a.no_tris) + " against " +
           std::to_string(b.no_verts) + "/" + std::to_string(b.no_tris);
  const struct { const char* what; const std::vector<float>& x; const std::vector<float>& y; } arrays[] = {
      {"coordinates", a.vert_coords, b.vert_coords}, {"normals", a.vert_norm, b.vert_norm},
      {"colours", a.vert_col, b.vert_col},           {"set 0", a.vert_tex_coords0, b.vert_tex_coords0},
      {"set 1", a.vert_tex_coords1, b.vert_tex_coords1}};
  for (const auto& c : arrays) {
    if (c.x.size() != c.y.size()) return std::string(c.what) + " sizes differ";
    for (size_t i = 0; i < c.x.size(); ++i)
      if (std::memcmp(&c.x[i], &c.y[i], sizeof(float)) != 0)
        return std::string(c.what) + " [" + std::to_string(i) + "] " + std::to_string(c.x[i]) + " against " +
               std::to_string(c.y[i]);
  }
  return a.tris == b.tris ? "" : "triangles differ";
}

// One object of a generated file, as the file states it.
struct ObjectData {
  std::vector<Vec3> v;
  std::vector<UV> uv;
  std::vector<Face> f;
  std::vector<std::pair<int, std::vector<uint16_t>>> lists;  // material number, face numbers
};

// A w x h grid of faces whose columns from `seam` on repeat the positions of the first ones, on
// even rows moved by less than the smoothing's grouping tolerance, with `lists` face-material
// lists of 1 to 30 faces drawn at random (some past the faces, some taken twice, most faces
// taken by none) over seven materials.
ObjectData SeamedGrid(int w, int h, int seam, int lists, uint32_t seed) {
  ObjectData o;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) {
      const float moved = x >= seam && y % 2 == 0 ? 4e-7f : 0.0f;
      o.v.push_back({0.01f * float(x % seam) + moved, 0.01f * float(y), 0.01f * float((x * y) % 5)});
      o.uv.push_back({float(x) / float(w), float(y) / float(h)});
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint16_t a = uint16_t(y * (w + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + w + 1), d = uint16_t(c + 1);
      o.f.push_back({a, b, d});
      o.f.push_back({d, c, a});
    }
  const auto next = [&seed](uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
  for (int i = 0; i < lists; ++i) {
    std::vector<uint16_t> faces(1 + next(30));
    for (uint16_t& face : faces) face = uint16_t(next(uint32_t(o.f.size()) + 4));
    o.lists.push_back({int(next(7)), std::move(faces)});
  }
  return o;
}

TEST_F(ThreeDsReaderTest, ManySmallListsOverLargeObjectsLoadAsTheFacesTheyCopy) {
  // Hundreds of lists over an object of 3,731 vertices, then a smaller object whose lists come
  // after them: one naming only faces past the object's, one copying more vertices than the
  // object has.
  std::vector<ObjectData> objects = {SeamedGrid(90, 40, 60, 400, 7), SeamedGrid(20, 10, 12, 50, 11)};
  objects[1].lists.push_back({3, {uint16_t(objects[1].f.size()), 60000}});
  std::vector<uint16_t> most(objects[1].f.size() - 100);
  for (size_t i = 0; i < most.size(); ++i) most[i] = uint16_t(most.size() - i);
  objects[1].lists.push_back({5, most});
  std::vector<Chunk> editor;
  for (int m = 0; m < 7; ++m) editor.push_back(Material("lists_" + std::to_string(m), {Diffuse({ColourBytes(uint8_t(30 * m), 0, 0)})}));
  for (const ObjectData& o : objects) {
    std::vector<Chunk> lists;
    for (const auto& [material, faces] : o.lists) lists.push_back(FaceMaterials("lists_" + std::to_string(material), faces));
    editor.push_back(Object("seamed", {TriMesh({Vertices(o.v), Mapping(o.uv), Faces(o.f, lists)})}));
  }
  Mesh* m = Read(Main({Editor(std::move(editor))}));
  ASSERT_NE(m, nullptr);

  // What the API builds from the same data: the object surface with the faces no list takes, then
  // per list a surface of three new vertices per face it takes.
  size_t at = 0;
  for (size_t k = 0; k < objects.size(); ++k) {
    const ObjectData& o = objects[k];
    std::vector<bool> taken(o.f.size());
    for (const auto& list : o.lists)
      for (uint16_t face : list.second)
        if (face < o.f.size()) taken[face] = true;
    Surface object;
    for (size_t i = 0; i < o.v.size(); ++i) {
      object.AddVertex(o.v[i].x, o.v[i].y, o.v[i].z, o.uv[i].u, -o.uv[i].v);
      object.VertexTexCoords(int(i), o.uv[i].u, -o.uv[i].v, 0, 1);
    }
    for (size_t t = 0; t < o.f.size(); ++t)
      if (!taken[t]) object.AddTriangle(o.f[t].a, o.f[t].b, o.f[t].c);
    object.UpdateNormals();
    ASSERT_LT(at, m->surf_list.size());
    EXPECT_EQ(Difference(*m->surf_list[at++], object), "") << "object " << k;
    for (size_t i = 0; i < o.lists.size(); ++i) {
      const auto& [material, faces] = o.lists[i];
      Surface copy;
      for (uint16_t face : faces) {
        if (face >= o.f.size()) continue;
        const int first = copy.CountVertices();
        for (uint16_t corner : {o.f[face].a, o.f[face].b, o.f[face].c})
          copy.AddVertex(o.v[corner].x, o.v[corner].y, o.v[corner].z, o.uv[corner].u, -o.uv[corner].v);
        copy.AddTriangle(first, first + 1, first + 2);
      }
      copy.UpdateNormals();
      ASSERT_LT(at, m->surf_list.size());
      const Surface& loaded = *m->surf_list[at++];
      EXPECT_EQ(Difference(loaded, copy), "") << "object " << k << ", list " << i;
      EXPECT_NEAR(loaded.brush->red * 255, 30 * material, 1e-3) << "object " << k << ", list " << i;
    }
  }
  EXPECT_EQ(at, m->surf_list.size());
}

// ---- State between loads ----

TEST_F(ThreeDsReaderTest, NothingOfALoadReachesIntoTheNext) {
  Mesh* first = Read(SquareFile({FaceMaterials("kept_name", {0})}, {Material("kept_name", {Diffuse({ColourBytes(0, 0, 0)})})}));
  ASSERT_EQ(TriangleCounts(*first), (std::vector<int>{1, 1}));
  // Lists and a material name with no object or material of this load go nowhere.
  Mesh* second = Read(Main({Editor({Vertices({{9, 9, 9}}), Faces({{0, 0, 0}}), Mapping({{1, 1}}),
                                    FaceMaterials("kept_name", {0}), MaterialName("renamed"),
                                    Diffuse({ColourBytes(255, 255, 255)})})}));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->CountSurfaces(), 0);
  EXPECT_EQ(TriangleCounts(*first), (std::vector<int>{1, 1}));
  EXPECT_EQ(first->GetSurface(1)->CountVertices(), 4);
  // A file without the material keeps the faces its list names in the object, unpainted.
  Mesh* third = Read(SquareFile({FaceMaterials("kept_name", {0, 1})}));
  ASSERT_EQ(TriangleCounts(*third), (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(third->GetSurface(1)->brush->red, 1);
  EXPECT_EQ(third->GetSurface(1)->brush->name, "");
}

// ---- Damaged files ----

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(ThreeDsReaderTest, WrongHeadersGiveNoMeshAndNoLine) {
  Bytes good = Main({Editor({})}).ToBytes();
  Bytes long_main = Main({Editor({})}).WithLength(99).ToBytes();
  Bytes wrong_id = good;
  wrong_id[0] = std::byte{0x4C};
  const struct { const char* what; Bytes bytes; } cases[] = {
      {"empty", {}},
      {"header cut short", Bytes(good.begin(), good.begin() + 4)},
      {"wrong id", wrong_id},
      {"length is not the size", long_main},
      {"bytes after the main chunk", Concat(good, {std::byte{0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(Read(c.bytes), nullptr);
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_TRUE(Entity::entity_list.empty());
}

// Each row breaks one thing; the reader must neither crash, hang nor read past its data, and
// gives the surfaces (triangle counts) the row names.
TEST_F(ThreeDsReaderTest, HostileFilesLoadWhatIsSound) {
  const auto square = [](std::vector<Chunk> mesh) {
    return Main({Editor({Material("hostile_m"), Object("o", {TriMesh(std::move(mesh))})})}).ToBytes();
  };
  const Chunk verts = Vertices(SquareVertices());
  const Chunk faces = Faces(SquareFaces());
  // A face-material list naming an unknown material, whose data after the name spells a face
  // list chunk of one face that must not be walked into.
  Chunk unknown = Make(three_ds::kFaceMaterialList, {});
  Chunk::PutString(unknown.data, "no_such_material");
  Faces({{0, 1, 2}}).Write(unknown.data);
  const struct { const char* what; Bytes bytes; std::vector<int> tris; } cases[] = {
      {"no editor chunk", Main({Object("o", {TriMesh({verts, faces})})}).ToBytes(), {}},
      {"editor chunk shorter than its header", Main({Editor({}).WithLength(3)}).ToBytes(), {}},
      {"zero-length chunk ends the walk, the object so far kept",
       square({verts, faces, Make(0x1234).WithLength(0), Faces({{0, 1, 2}})}), {2}},
      {"chunk length past the file", square({verts, faces, Make(0x1234).WithLength(0x7FFFFFFF)}), {2}},
      {"vertex count past its chunk", square({Vertices(SquareVertices(), 60000), faces}), {2}},
      {"face count past its chunk", square({verts, Faces(SquareFaces(), {}, 65535)}), {2}},
      {"face list cut inside a face", square({verts, Faces(SquareFaces()).WithLength(2 + 6 + 8 + 5)}), {1}},
      {"corners past the vertices: the face stays, listed or not",
       square({Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), faces}), {2}},
      {"listed face with corners past the vertices copies nothing",
       square({Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), Faces(SquareFaces(), {FaceMaterials("hostile_m", {1, 0})})}),
       {1}},
      {"face numbers past the triangles are ignored",
       square({verts, Faces(SquareFaces(), {FaceMaterials("hostile_m", {2, 65535, 1})})}), {1, 1}},
      {"a face claimed twice is copied twice, removed once",
       square({verts, Faces(SquareFaces(), {FaceMaterials("hostile_m", {1, 1})})}), {1, 2}},
      {"list count past its chunk", square({verts, Faces(SquareFaces(), {FaceMaterials("hostile_m", {0}, 900)})}), {1, 1}},
      {"unknown material: rest of the chunk skipped", square({verts, Faces(SquareFaces(), {unknown})}), {2}},
      {"mapping pairs past the vertices", square({verts, Mapping(std::vector<UV>(9, UV{1, 1})), faces}), {2}},
      {"mapping count past its chunk", square({verts, Mapping({{1, 1}}, 5000), faces}), {2}},
      {"string runs to the end of the file",
       Main({Editor({Object("o", {TriMesh({verts, faces})}), Make(three_ds::kMaterialName, {std::byte{'x'}})})}).ToBytes(),
       {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    Mesh* m = Read(c.bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TriangleCounts(*m), c.tris);
    for (const Surface* s : m->surf_list) EXPECT_LE(s->CountVertices(), 65535);
    EXPECT_TRUE(log.lines().empty());
    m->FreeEntity();
  }
}

// Every prefix of a sound file (its main length patched to fit) loads without a fault.
TEST_F(ThreeDsReaderTest, EveryCutOfAFileLoadsSafely) {
  Bytes full = Main({Editor({Material("cut_m", {Diffuse({ColourFloats(1, 0, 0)}), Map(three_ds::kTextureMap1, "x.png",
                                                                                     {FloatChunk(three_ds::kMapUScale, 2)})}),
                             Object("o", {TriMesh({Vertices(SquareVertices()), Mapping({{0, 0}, {1, 0}}),
                                                   Faces(SquareFaces(), {FaceMaterials("cut_m", {1})})})})})})
                   .ToBytes();
  for (size_t n = 6; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    for (int i = 0; i < 4; ++i) cut[2 + i] = std::byte(n >> (8 * i));
    Mesh* m = Read(cut);
    ASSERT_NE(m, nullptr) << n;
    m->FreeEntity();
  }
}

}  // namespace
