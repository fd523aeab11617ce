// The X reader on texts built in code: the header, the block tree, frames and their matrices,
// faces and quads, normals, coordinates, material lists, big meshes, the C locale, and damaged
// texts (a table of them at the end).
#include "engine/loaders/x_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"
#include "scene/scene_fixture.h"
#include "support/log_capture.h"
#include "support/x_fixtures.h"

namespace {

using namespace x_fixtures;

class XReaderTest : public SceneTest {
 protected:
  static Mesh* Read(const std::string& text, Entity* parent = nullptr) { return ReadX(text, parent, false); }
};

std::vector<int> TriangleCounts(const Mesh& m) {
  std::vector<int> counts;
  for (const Surface* s : m.surf_list) counts.push_back(s->CountTriangles());
  return counts;
}

struct Vec {
  float x, y, z;
};
Vec Position(const Surface& s, int v) { return {s.VertexX(v), s.VertexY(v), s.VertexZ(v)}; }
Vec Normal(const Surface& s, int v) { return {s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)}; }
void ExpectNear(const Vec& got, const Vec& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The corners of triangle t as vertex positions.
std::vector<std::vector<float>> Corners(const Surface& s, int t) {
  std::vector<std::vector<float>> c;
  for (int k = 0; k < 3; ++k) {
    const int v = s.TriangleVertex(t, k);
    c.push_back({s.VertexX(v), s.VertexY(v), s.VertexZ(v)});
  }
  return c;
}

// ---- Header ----

TEST_F(XReaderTest, AnythingButATextHeaderOfVersion0302GivesTheCubeWithoutParent) {
  Entity* parent = Mesh::CreateMesh();
  const std::string body = MeshBlock(kSquareVertices, kSquareQuad);
  for (const std::string& text : {"xof 0303txt 0032\n" + body, "xof 0302bin 0032\n" + body, "xof 0302tzip0032" + body,
                                  "XOF 0302txt 0032\n" + body, std::string("xof 0302t"), std::string()}) {
    SCOPED_TRACE(text.substr(0, 16));
    LogCapture log;
    Mesh* cube = Read(text, parent);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetParent(), nullptr);
    EXPECT_EQ(TriangleCounts(*cube), std::vector<int>{12});
    EXPECT_TRUE(log.lines().empty());
  }
  // A good header with nothing after it is an empty mesh under the parent.
  Mesh* empty = Read(kHeader, parent);
  EXPECT_EQ(empty->GetParent(), parent);
  EXPECT_EQ(empty->CountSurfaces(), 0);
}

// ---- Block tree ----

TEST_F(XReaderTest, BlocksNestAsWrittenAndSiblingsStaySiblings) {
  XTree tree = ParseXBlocks(
      "AnimTicksPerSecond { 24; }\n Frame\tRoot { FrameTransformMatrix relative { 1,0; } Mesh a { 1; x { } } Mesh b {} }"
      " Material M { \"a{b}.png\"; } } Header With Three Words { 1; }");
  const XNode& root = tree.root();
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[0]->name, "animtickspersecond");
  EXPECT_EQ(root.children[0]->text, " 24; ");
  const XNode& frame = *root.children[1];
  EXPECT_EQ(frame.name, "frame");
  EXPECT_EQ(frame.instance_name, "Root");
  ASSERT_EQ(frame.children.size(), 3u);
  EXPECT_EQ(frame.children[0]->name, "frametransformmatrix");
  EXPECT_EQ(frame.children[0]->instance_name, "relative");
  EXPECT_EQ(frame.children[1]->instance_name, "a");
  EXPECT_EQ(frame.children[1]->text, " 1; ");  // the nested block and its header left out
  EXPECT_EQ(frame.children[2]->instance_name, "b");
  EXPECT_EQ(root.children[2]->text, " \"a{b}.png\"; ");  // braces in quotes are text
  EXPECT_EQ(root.children[3]->name, "header");
  EXPECT_EQ(root.children[3]->instance_name, "With");
  // The search does not go below meshes unless it looks for meshes.
  EXPECT_EQ(FindXNodes(root, "mesh").size(), 2u);
  EXPECT_EQ(FindXNodes(root, "x").size(), 0u);
  EXPECT_EQ(FindXNodes(*frame.children[1], "x").size(), 1u);
  EXPECT_EQ(FindXNodes(root, "material").size(), 1u);
}

TEST_F(XReaderTest, NestingPastTheCapStaysTextWithoutOverflow) {
  const std::string deep = kHeader + std::string(100000, '{') + std::string(100000, '}');
  XTree tree = ParseXBlocks(deep.substr(kHeader.size()));
  EXPECT_EQ(tree.nodes.size(), size_t(kMaxXBlockDepth) + 1);
  Mesh* m = Read(deep);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->CountSurfaces(), 0);
  Mesh* open = Read(kHeader + std::string(100000, '{'));
  ASSERT_NE(open, nullptr);
}

// ---- Meshes and frames ----

TEST_F(XReaderTest, TheFullFixtureLoadsEveryPart) {
  Mesh* m = Read(kFullFile);
  ASSERT_NE(m, nullptr);
  // Three faces (a quad, a triangle, a quad), one material each: Red, Blue and the list's own.
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{2, 1, 2}));
  const Surface& red = *m->GetSurface(1);
  const Surface& blue = *m->GetSurface(2);
  const Surface& own = *m->GetSurface(3);
  EXPECT_FLOAT_EQ(red.brush->red, 1);
  EXPECT_FLOAT_EQ(red.brush->blue, 0);
  EXPECT_FLOAT_EQ(blue.brush->blue, 1);
  EXPECT_FLOAT_EQ(blue.brush->alpha, 0.5f);
  EXPECT_FLOAT_EQ(own.brush->green, 1);
  EXPECT_FLOAT_EQ(own.brush->red, 0);
  // Moved by Body (x doubled, then 1 along x) and then by Root (5 along z).
  ExpectNear(Position(blue, 0), {3, 0, 5});
  ExpectNear(Position(blue, 1), {5, 0, 5});
  ExpectNear(Position(blue, 2), {5, 1.5e-3f, 5});  // the exponent is read, and nothing after it lost
  EXPECT_FLOAT_EQ(blue.VertexU(2, 0), 0.25f);
  EXPECT_FLOAT_EQ(blue.VertexV(2, 0), 0.75f);
  ExpectNear(Normal(blue, 2), {0, 0, 1});
  // The quads: (0, 1, 2) and (2, 3, 0).
  EXPECT_EQ(Corners(red, 0), (std::vector<std::vector<float>>{{1, 0, 5}, {3, 0, 5}, {3, 1, 5}}));
  EXPECT_EQ(Corners(red, 1), (std::vector<std::vector<float>>{{3, 1, 5}, {1, 1, 5}, {1, 0, 5}}));
  EXPECT_EQ(Corners(own, 1), (std::vector<std::vector<float>>{{5, 1.5e-3f, 5}, {3, 1, 5}, {3, 0, 5}}));
}

TEST_F(XReaderTest, FaceNormalsAndCoordinatesAsWrittenOrWorkedOut) {
  // A quad with indices 0, 1, 2, 3 gives (0, 1, 2) and (2, 3, 0); no normals: worked out.
  Mesh* m = Read(kHeader + MeshBlock(kSquareVertices, kSquareQuad));
  ASSERT_EQ(TriangleCounts(*m), std::vector<int>{2});
  const Surface& s = *m->GetSurface(1);
  EXPECT_EQ(s.TriangleVertex(1, 0), 2);
  EXPECT_EQ(s.TriangleVertex(1, 1), 3);
  EXPECT_EQ(s.TriangleVertex(1, 2), 0);
  EXPECT_NEAR(std::fabs(s.VertexNZ(3)), 1, 1e-5);
  // One normal, named by every corner: every vertex gets it.
  Mesh* n = Read(kHeader + MeshBlock(kSquareVertices, kSquareQuad,
                                     "MeshNormals { 1; 0.0;1.0;0.0;; 1; 4;0,0,0,0;; }\n"
                                     "MeshTextureCoords { 2; 0.5;0.25;, 1.0;2.0;; }"));
  const Surface& t = *n->GetSurface(1);
  ASSERT_EQ(t.CountVertices(), 4);
  for (int v = 0; v < 4; ++v) ExpectNear(Normal(t, v), {0, 1, 0});
  EXPECT_FLOAT_EQ(t.VertexU(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(t.VertexV(0, 0), 0.25f);  // v as written
  EXPECT_FLOAT_EQ(t.VertexV(1, 0), 2);
  EXPECT_FLOAT_EQ(t.VertexU(2, 0), 0);
}

// Each corner takes the normal its face names: the hard-edged cube's 8 corners become 24
// vertices, each face's four with the face's normal; equal normals under different numbers
// leave a vertex whole.
TEST_F(XReaderTest, CornersTakeTheNormalTheirFaceNames) {
  for (const bool material : {false, true}) {
    SCOPED_TRACE(material ? "through a material list" : "the mesh's own surface");
    const std::string list = material ? "MeshMaterialList { 1; 6; 0,0,0,0,0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }" : "";
    std::string cube = kHardCube;
    cube.insert(cube.rfind('}'), list);
    Mesh* m = Read(kHeader + cube);
    ASSERT_EQ(TriangleCounts(*m), std::vector<int>{12});
    const Surface& s = *m->GetSurface(1);
    EXPECT_EQ(s.CountVertices(), material ? 36 : 24);
    for (int t = 0; t < 12; ++t) {
      const int face = t / 2;
      const int axis = kCubeFaceAxis[face];
      for (int k = 0; k < 3; ++k) {
        const int v = s.TriangleVertex(t, k);
        const float p[3] = {s.VertexX(v), s.VertexY(v), s.VertexZ(v)};
        const float n[3] = {s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)};
        EXPECT_EQ(p[axis], kCubeFaceSide[face]) << "triangle " << t << " corner " << k;
        for (int a = 0; a < 3; ++a)
          EXPECT_EQ(n[a], a != axis ? 0.0f : kCubeFaceSide[face] ? 1.0f : -1.0f) << "triangle " << t << " corner " << k;
      }
    }
    m->FreeEntity();
  }
  // One normal per corner, all alike: the square keeps its four vertices.
  Mesh* smooth = Read(kHeader + MeshBlock(kSquareVertices, "2; 3;0,1,2;, 3;2,3,0;;",
                                          "MeshNormals { 6; 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;;"
                                          " 2; 3;0,1,2;, 3;3,4,5;; }"));
  ASSERT_EQ(smooth->GetSurface(1)->CountVertices(), 4);
  for (int v = 0; v < 4; ++v) ExpectNear(Normal(*smooth->GetSurface(1), v), {0, 0, 1});
  // A face whose normal list does not fit it (three corners named for a quad, a number past the
  // normals) leaves its vertices the normal of their own number.
  Mesh* unfit = Read(kHeader + MeshBlock(kSquareVertices, "2; 3;0,1,2;, 3;2,3,0;;",
                                         "MeshNormals { 4; 1;0;0;, 0;1;0;, 0;0;1;, 0;0;-1;; 2; 4;0,1,2,3;, 3;1,1,9;; }"));
  const Surface& u = *unfit->GetSurface(1);
  ASSERT_EQ(u.CountVertices(), 4);
  ExpectNear(Normal(u, 0), {1, 0, 0});
  ExpectNear(Normal(u, 3), {0, 0, -1});
}

// Working out the normals of a mesh block without its own leaves the blocks before it alone.
TEST_F(XReaderTest, WorkedOutNormalsLeaveEarlierMeshesAlone) {
  const std::string given = "MeshNormals { 4; 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;; 0; }";
  Mesh* m = Read(kHeader + MeshBlock(kSquareVertices, kSquareQuad, given) + MeshBlock(kSquareVertices, kSquareQuad));
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{2, 2}));
  for (int v = 0; v < 4; ++v) ExpectNear(Normal(*m->GetSurface(1), v), {0, 1, 0});
  EXPECT_NEAR(std::fabs(m->GetSurface(2)->VertexNZ(0)), 1, 1e-5);
}

TEST_F(XReaderTest, NormalsTurnWithTheMatrixAndTranslationsMoveOnlyPositions) {
  const std::string normals = "MeshNormals { 4; 0.0;1.0;0.0;, 0.0;0.0;1.0;, 0.7071068;0.7071068;0.0;, 3.0;0.0;0.0;; 0; }";
  const std::string mesh = MeshBlock(kSquareVertices, kSquareQuad, normals);
  const struct { const char* what; std::string matrix; Vec p2; Vec n[4]; } cases[] = {
      {"translation", Translation(10, 0, 0), {11, 1, 0}, {{0, 1, 0}, {0, 0, 1}, {0.7071068f, 0.7071068f, 0}, {3, 0, 0}}},
      {"90 degrees about x", MatrixBlock("1,0,0,0, 0,0,1,0, 0,-1,0,0, 0,0,0,1"), {1, 0, 1},
       {{0, 0, 1}, {0, -1, 0}, {0.7071068f, 0, 0.7071068f}, {1, 0, 0}}},
      {"x doubled", MatrixBlock("2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1"), {2, 1, 0},
       {{0, 1, 0}, {0, 0, 1}, {0.4472136f, 0.8944272f, 0}, {1, 0, 0}}},
      {"mirrored in x", MatrixBlock("-1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1"), {-1, 1, 0},
       {{0, 1, 0}, {0, 0, 1}, {-0.7071068f, 0.7071068f, 0}, {-1, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh* m = Read(kHeader + Frame("F", c.matrix + mesh));
    ASSERT_EQ(TriangleCounts(*m), std::vector<int>{2});
    const Surface& s = *m->GetSurface(1);
    ExpectNear(Position(s, 2), c.p2);
    for (int v = 0; v < 4; ++v) ExpectNear(Normal(s, v), c.n[v]);
  }
}

TEST_F(XReaderTest, EveryMeshIsBuiltOnceUnderAllItsFramesButWorld) {
  const std::string mesh = MeshBlock(kSquareVertices, kSquareQuad);
  const std::string x1 = Translation(1, 0, 0), x2 = Translation(2, 0, 0);
  const std::string doubled = MatrixBlock("2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1");
  const struct { const char* what; std::string body; std::vector<float> x_of_vertex_1; } cases[] = {
      {"outside all frames", Frame("A", x1) + mesh, {1}},
      {"two meshes in one frame", Frame("A", x1 + mesh + mesh), {2, 2}},
      {"innermost first", Frame("Outer", doubled + Frame("Inner", x1 + mesh)), {4}},
      {"a frame without matrix", Frame("Outer", x2 + Frame("Inner", mesh)), {3}},
      {"inside World only: left out", Frame("World", x1 + mesh), {}},
      {"inside WORLD only: left out", Frame("WORLD", x1 + mesh), {}},
      {"World inside a frame: World's matrix passed over", Frame("Outer", x2 + Frame("world", x1 + mesh)), {3}},
      {"a frame inside World", Frame("World", x2 + Frame("Inner", x1 + mesh)), {2}},
      {"an incomplete matrix is the identity", Frame("A", MatrixBlock("1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0") + mesh), {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh* m = Read(kHeader + c.body);
    ASSERT_EQ(m->CountSurfaces(), static_cast<int>(c.x_of_vertex_1.size()));
    for (size_t i = 0; i < c.x_of_vertex_1.size(); ++i)
      EXPECT_FLOAT_EQ(m->GetSurface(int(i) + 1)->VertexX(1), c.x_of_vertex_1[i]);
  }
}

// ---- Material lists ----

TEST_F(XReaderTest, MaterialListsTakeEveryTriangleOfTheirFaces) {
  const std::string materials = Material("Red", "1.0;0.0;0.0;1.0") + Material("Blue", "0.0;0.0;1.0;1.0") +
                                Material("Red", "0.5;0.0;0.0;1.0");  // the last of a name paints
  const std::string six = "6; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;, 2;1;0;;";
  const struct { const char* what; std::string faces, list; std::vector<int> tris; float first_red; } cases[] = {
      {"two and two faces", "4; 3;0,1,2;, 3;0,2,3;, 3;1,4,5;, 3;1,5,2;;", "2; 4; 0,0,1,1;; {Red} {Blue}", {2, 2}, 0.5f},
      {"quads", "3; 4;0,1,2,3;, 3;1,4,5;, 4;1,4,5,2;;", "2; 3; 1,0,1;; {Red} {Blue}", {1, 4}, 0.5f},
      {"some faces keep no material", "3; 4;0,1,2,3;, 3;1,4,5;, 3;1,5,2;;", "2; 3; 0,7,1;; {Blue} {Red}", {1, 2, 1}, 1},
      {"a face without corners of its own keeps its number",
       "3; 3;0,1,9;, 3;1,4,5;, 3;1,5,2;;", "2; 3; 0,0,1;; {Blue} {Red}", {1, 1}, 0},
      {"a material whose faces give no triangle keeps an empty surface",
       "2; 3;0,1,9;, 3;0,2,3;;", "2; 2; 0,1;; {Red} {Blue}", {0, 1}, 0.5f},
      {"more materials declared than given", "2; 3;0,1,2;, 3;0,2,3;;", "5; 2; 0,4;; {Red}", {1, 1}, 1},
      {"more faces declared than there are", "2; 3;0,1,2;, 3;0,2,3;;", "1; 9; 0,0,0,0;; {Blue}", {2}, 0},
      {"a reference naming nothing paints nothing", "1; 3;0,1,2;;", "1; 1; 0;; {Green}", {1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh* m = Read(kHeader + materials + MeshBlock(six, c.faces, "MeshMaterialList {" + c.list + "}"));
    EXPECT_EQ(TriangleCounts(*m), c.tris);
    ASSERT_GT(m->CountSurfaces(), 0);
    EXPECT_FLOAT_EQ(m->GetSurface(1)->brush->red, c.first_red);
  }
}

// A material surface holds the same corners whether its list takes every face of the mesh or
// leaves one to the mesh's own surface: positions, the normals the faces name (split vertices
// included) and coordinates.
TEST_F(XReaderTest, MaterialSurfacesHoldTheSameCornersWhetherOrNotEveryFaceIsTaken) {
  const std::string coords = "MeshTextureCoords { 8; 0;0;, 0.125;0;, 0.25;0;, 0.375;0;, 0.5;1;, 0.625;1;, 0.75;1;, 0.875;1;; }";
  const auto read = [&](const std::string& indices) {
    std::string cube = kHardCube;
    cube.insert(cube.rfind('}'), coords + "MeshMaterialList { 2; 6; " + indices + ";; {Red} {Blue} }");
    return Read(kHeader + Material("Red", "1;0;0;1") + Material("Blue", "0;0;1;1") + cube);
  };
  Mesh* all = read("0,1,0,1,0,1");
  Mesh* five = read("0,1,0,1,9,1");  // face 4 names no material and stays in the mesh's surface
  ASSERT_EQ(TriangleCounts(*all), (std::vector<int>{6, 6}));
  ASSERT_EQ(TriangleCounts(*five), (std::vector<int>{2, 4, 6}));
  const Surface& red = *all->GetSurface(1);
  const Surface& blue = *all->GetSurface(2);
  EXPECT_EQ(red.brush->red, 1);
  EXPECT_EQ(blue.brush->blue, 1);
  EXPECT_EQ(blue.vert_coords, five->GetSurface(3)->vert_coords);
  EXPECT_EQ(blue.vert_norm, five->GetSurface(3)->vert_norm);
  EXPECT_EQ(blue.vert_tex_coords0, five->GetSurface(3)->vert_tex_coords0);
  EXPECT_EQ(blue.tris, five->GetSurface(3)->tris);
  // The first four red triangles as the faces give them: face 0 (corners 0, 3, 2, 1 with normal
  // 0;0;-1) and face 2 (0, 1, 5, 4 with 0;-1;0), three new vertices per triangle.
  const struct { int tri, corner; Vec position, normal; float u; } corners[] = {
      {0, 0, {0, 0, 0}, {0, 0, -1}, 0},     {0, 1, {0, 1, 0}, {0, 0, -1}, 0.375f},
      {1, 0, {1, 1, 0}, {0, 0, -1}, 0.25f}, {1, 2, {0, 0, 0}, {0, 0, -1}, 0},
      {2, 2, {1, 0, 1}, {0, -1, 0}, 0.625f}, {3, 1, {0, 0, 1}, {0, -1, 0}, 0.5f},
  };
  for (const auto& c : corners) {
    SCOPED_TRACE(testing::Message() << "triangle " << c.tri << " corner " << c.corner);
    const int v = red.TriangleVertex(c.tri, c.corner);
    EXPECT_EQ(v, 3 * c.tri + c.corner);
    ExpectNear(Position(red, v), c.position, 0);
    ExpectNear(Normal(red, v), c.normal, 0);
    EXPECT_EQ(red.VertexU(v, 0), c.u);
    EXPECT_EQ(red.VertexRed(v), 255);
    EXPECT_EQ(red.VertexU(v, 1), 0);
  }
}

// A surface whose vertices would pass 65,535 goes on in a new one; so does a material surface.
TEST_F(XReaderTest, BigMeshesSplitIntoSurfacesOf16BitCorners) {
  const int n = 200;  // 40,401 vertices and 40,000 quads: 80,000 triangles
  std::string vertices = std::to_string((n + 1) * (n + 1)) + ";";
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) vertices += std::to_string(x) + ";" + std::to_string(y) + ";0;,";
  vertices.back() = ';';
  std::string faces = std::to_string(n * n) + ";", list = "1;" + std::to_string(n * n) + ";";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x;
      faces += "4;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + n + 2) + "," +
               std::to_string(a + n + 1) + ";,";
      list += (y * n + x) % 2 ? "0," : "1,";
    }
  faces.back() = ';';
  list.back() = ';';
  Mesh* m = Read(kHeader + Material("Stone", "0.2;0.4;0.6;1.0") +
                 MeshBlock(vertices, faces, "MeshMaterialList {" + list + "; {Stone} }"));
  // Half the quads keep no material (index 1): the object surface keeps them.
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{40000, 21845, 18155}));
  for (const Surface* s : m->surf_list) EXPECT_LE(s->CountVertices(), 65535);
  EXPECT_NEAR(m->GetSurface(3)->brush->blue, 0.6f, 1e-6);

  // More vertices than one surface holds: the triangles share them out, none lost.
  std::string wide = std::to_string(3 * 30000) + ";";
  std::string tris = "30000;";
  for (int i = 0; i < 30000; ++i) {
    wide += std::to_string(i) + ";0;0;," + std::to_string(i) + ";1;0;," + std::to_string(i) + ";0;1;,";
    tris += "3;" + std::to_string(3 * i) + "," + std::to_string(3 * i + 1) + "," + std::to_string(3 * i + 2) + ";,";
  }
  wide.back() = ';';
  tris.back() = ';';
  Mesh* w = Read(kHeader + MeshBlock(wide, tris));
  ASSERT_EQ(TriangleCounts(*w), (std::vector<int>{21845, 8155}));
  EXPECT_EQ(w->GetSurface(1)->CountVertices(), 65535);
  const Surface& last = *w->GetSurface(2);
  EXPECT_FLOAT_EQ(last.VertexX(last.TriangleVertex(8154, 0)), 29999);
  EXPECT_FLOAT_EQ(last.VertexZ(last.TriangleVertex(8154, 2)), 1);
}

// ---- Numbers ----

// A list's numbers mean what they say with blanks, line ends and commas taken out, however
// they are written: plain or long decimals, exponents, signs, text after the number.
TEST_F(XReaderTest, NumbersReadAsWrittenWithBlanksAndCommasLeftOut) {
  const struct { const char* written; double value; } cases[] = {
      {"2.5", 2.5},
      {"1 2.5", 12.5},
      {"-1\n2.\t5", -12.5},
      {",, 3.25", 3.25},
      {"1,5", 15},
      {"123456789.25", 123456789.25},
      {"0.000000001", 1e-9},
      {"000000012.5", 12.5},
      {"1234567890123456", 1234567890123456.0},
      {"0.1234567890123456789", 0.1234567890123456789},
      {"-2.5e1", -25},
      {"+4", 4},
      {"7.5x", 7.5},
      {"1.2.3", 1.2},
      {"-", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // The list's end written with a blank between its two ";"; the corners with blanks and
    // leading zeros.
    const std::string vertices = std::string("3; ") + c.written + ";0;0;, 1;0;0;, 0;1;0; ;";
    Mesh* m = Read(kHeader + MeshBlock(vertices, "1; 3; 0 , 1 ,00000000002 ;;"));
    ASSERT_EQ(TriangleCounts(*m), std::vector<int>{1});
    const Surface& s = *m->GetSurface(1);
    EXPECT_EQ(s.VertexX(0), static_cast<float>(c.value));
    ExpectNear(Position(s, 2), {0, 1, 0}, 0);
    EXPECT_EQ(s.TriangleVertex(0, 2), 2);
    m->FreeEntity();
  }
}

// ---- Locale ----

TEST_F(XReaderTest, NumbersReadTheSameUnderACommaDecimalLocale) {
  const std::string text = kFullFile;
  Mesh* before = Read(text);
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 missing (tools/setup.sh makes it)";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  Mesh* after = Read(text);
  std::setlocale(LC_ALL, old.c_str());
  ASSERT_EQ(TriangleCounts(*after), TriangleCounts(*before));
  for (int i = 1; i <= before->CountSurfaces(); ++i) {
    const Surface& a = *before->GetSurface(i);
    const Surface& b = *after->GetSurface(i);
    EXPECT_EQ(a.vert_coords, b.vert_coords);
    EXPECT_EQ(a.vert_norm, b.vert_norm);
    EXPECT_EQ(a.vert_tex_coords0, b.vert_tex_coords0);
    EXPECT_EQ(a.brush->alpha, b.brush->alpha);
  }
}

// ---- Damaged texts ----

// Each row breaks one thing; the reader must neither crash, hang nor read past its text, and
// gives the surfaces (triangle counts) the row names.
TEST_F(XReaderTest, HostileTextsLoadWhatIsSound) {
  const struct { const char* what; std::string body; std::vector<int> tris; } cases[] = {
      {"vertex count past the list", MeshBlock("900; 0;0;0;, 1;0;0;, 0;1;0;;", "1; 3;0,1,2;;"), {1}},
      {"huge counts", MeshBlock("99999999999999; 0;0;0;, 1;0;0;, 0;1;0;;", "99999999999; 3;0,1,2;;"), {1}},
      {"negative counts", MeshBlock("-3; 0;0;0;;", "-1; 3;0,0,0;;"), {}},
      {"face count past the list", MeshBlock(kSquareVertices, "7; 4;0,1,2,3;;"), {2}},
      {"corners past the vertices", MeshBlock(kSquareVertices, "2; 3;0,1,4;, 3;-1,1,2;;"), {}},
      {"faces of two or five corners", MeshBlock(kSquareVertices, "2; 2;0,1;, 5;0,1,2,3,0;;"), {}},
      {"no face list", MeshBlock(kSquareVertices, ""), {}},
      {"vertex list without end", MeshBlock("4; 0;0;0;, 1;0;0;", ""), {}},
      {"normal count past the vertices", MeshBlock(kSquareVertices, kSquareQuad, "MeshNormals { 90; 0;0;1;, 0;0;1;; }"), {2}},
      {"coordinate count past the vertices",
       MeshBlock(kSquareVertices, kSquareQuad, "MeshTextureCoords { 90; 0;0;, 1;1;, 1;1;, 1;1;, 1;1;, 1;1;; }"), {2}},
      {"material count past its materials", MeshBlock(kSquareVertices, kSquareQuad, "MeshMaterialList { 99999; 1; 3;; }"), {2}},
      {"material list with no numbers", MeshBlock(kSquareVertices, kSquareQuad, "MeshMaterialList { {x} }"), {2}},
      {"stray closing braces", "}}} " + MeshBlock(kSquareVertices, kSquareQuad) + "}}", {2}},
      {"unclosed quote", "Material M { 1;1;1;1;; \"never closed " + MeshBlock(kSquareVertices, kSquareQuad), {}},
      {"unclosed blocks", "Frame A { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;", {1}},
      {"numbers that are not numbers", MeshBlock("3; a;b;c;, +-1;e5;.;, 1e999;nan;-inf;;", "1; 3;0,1,2;;"), {1}},
      {"empty blocks", "{}{}{{}} Mesh {} Frame {} MeshMaterialList {}", {}},
      {"a comment line after the first block is text", "Material M { 1;1;1;1;; }\n// note\n" + MeshBlock(kSquareVertices, kSquareQuad), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    Mesh* m = Read(kHeader + c.body);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TriangleCounts(*m), c.tris);
    EXPECT_TRUE(log.lines().empty());
    m->FreeEntity();
  }
}

// Every prefix of the full fixture loads without a fault.
TEST_F(XReaderTest, EveryCutOfATextLoadsSafely) {
  for (size_t n = 0; n <= kFullFile.size(); n += 3) {
    Mesh* m = Read(kFullFile.substr(0, n));
    ASSERT_NE(m, nullptr) << n;
    m->FreeEntity();
  }
}

}  // namespace
