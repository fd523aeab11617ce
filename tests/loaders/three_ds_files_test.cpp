// The 3DS reader on files: opening, texture maps found beside the model in any letter case and
// their parameters, and the real files of Debian's assimp-testmodels checked against the
// independent reader's face counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/three_ds_reader.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"
#include "model_folder_fixture.h"
#include "scene/scene_fixture.h"
#include "support/assimp_oracle.h"
#include "support/gl_context.h"
#include "support/log_capture.h"
#include "support/three_ds_writer.h"
#include "support/x_fixtures.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using namespace three_ds_writer;
using Lines = std::vector<std::string>;

class ThreeDsFilesTest : public ModelFolderTest {
 protected:
  ThreeDsFilesTest() : ModelFolderTest("three_ds_files") {}
  static void PutPng(const std::string& name) {
    const unsigned char pixels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_NE(stbi_write_png(name.c_str(), 2, 2, 4, pixels, 8), 0);
  }
  static void PutFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

};

int TotalTriangles(const Mesh& m) {
  int n = 0;
  for (const Surface* s : m.surf_list) n += s->CountTriangles();
  return n;
}

TEST_F(ThreeDsFilesTest, AFileThatDoesNotOpenGivesNoMeshAndFilesLine) {
  LogCapture log;
  EXPECT_EQ(Load3DS("models/gone.3ds", nullptr), nullptr);
  EXPECT_EQ(log.lines(), Lines{"Error: Cannot Find Resource File: models/gone.3ds"});
  EXPECT_EQ(File::resource_dir, "models");
}

// The engine's loading functions reach both readers from the start, by the name's ending as
// written: ".3ds" for LoadMesh and LoadAnimMesh, ".x" for LoadMesh only.
TEST_F(ThreeDsFilesTest, MeshLoadingReachesTheReadersByEnding) {
  const Bytes square = Main({Editor({Object("o", {TriMesh({Vertices(SquareVertices()), Faces(SquareFaces())})})})}).ToBytes();
  PutFile("models/a.3ds", square);
  PutFile("models/b.3DS", square);
  std::ofstream("models/c.x") << x_fixtures::kHeader + x_fixtures::MeshBlock(x_fixtures::kSquareVertices, "1; 3;0,1,2;;");
  Entity* parent = Mesh::CreateMesh();
  const struct { const char* what; Mesh* mesh; std::vector<int> tris; } cases[] = {
      {"LoadMesh .3ds", Mesh::LoadMesh("models/a.3ds", parent), {2}},
      {"LoadAnimMesh .3ds", Mesh::LoadAnimMesh("models/a.3ds", parent), {2}},
      {"LoadMesh .x", Mesh::LoadMesh("models/c.x", parent), {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.mesh, nullptr);
    EXPECT_EQ(c.mesh->GetParent(), parent);
    EXPECT_EQ(TriangleCounts(*c.mesh), c.tris);
  }
  LogCapture log;
  EXPECT_EQ(Mesh::LoadMesh("models/b.3DS", parent), nullptr);  // not a ".3ds" name: read as B3D
}

// Four faces, each taken by one material: maps named in another case, shared files, parameters
// stored as read, a missing map, and parameters that come before any map file.
TEST_F(ThreeDsFilesTest, MapsLoadBesideTheModelWithTheirParameters) {
  PutPng("models/skin.png");
  PutPng("models/other.png");
  using three_ds::kTextureMap1;
  using three_ds::kTextureMap2;
  const std::vector<Chunk> materials = {
      Material("maps_a", {Map(kTextureMap1, "SKIN.PNG",
                              {FloatChunk(three_ds::kMapUScale, 2), FloatChunk(three_ds::kMapVScale, 3),
                               FloatChunk(three_ds::kMapUOffset, 0.25f), FloatChunk(three_ds::kMapVOffset, 0.5f),
                               FloatChunk(three_ds::kMapRotation, 45)}),
                          Map(kTextureMap2, "Other.png")}),
      Material("maps_b", {Map(kTextureMap1, "skin.png", {FloatChunk(three_ds::kMapUScale, 7)})}),
      Material("maps_c", {Map(kTextureMap1, "missing.png", {FloatChunk(three_ds::kMapUScale, 9)})}),
      Material("maps_d", {Make(kTextureMap1, {}, {FloatChunk(three_ds::kMapUScale, 5), MapFile("other.png")})}),
  };
  const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  const std::vector<Face> f = {{0, 1, 2}, {2, 3, 0}, {1, 4, 5}, {5, 2, 1}};
  std::vector<Chunk> editor = materials;
  editor.push_back(Object("o", {TriMesh({Vertices(v), Faces(f, {FaceMaterials("maps_a", {0}), FaceMaterials("maps_b", {1}),
                                                                FaceMaterials("maps_c", {2}), FaceMaterials("maps_d", {3})})})}));
  PutFile("models/box.3ds", Main({Editor(editor)}).ToBytes());

  LogCapture log;
  Mesh* m = Load3DS("models/box.3ds", nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(TriangleCounts(*m), (std::vector<int>{1, 1, 1, 1}));
  // Bare names are tried as given first, then beside the model.
  EXPECT_EQ(log.lines(), (Lines{"Error: Can't Find Document File 'SKIN.PNG'", "Error: Can't Find Document File 'Other.png'",
                                "Error: Can't Find Document File 'skin.png'", "Error: Can't Find Document File 'missing.png'",
                                "Error: Can't Find Document File 'models/missing.png'",
                                "Error: Can't Find Document File 'other.png'"}));
  const Brush& a = *m->GetSurface(1)->brush;
  const Brush& b = *m->GetSurface(2)->brush;
  const Brush& c = *m->GetSurface(3)->brush;
  const Brush& d = *m->GetSurface(4)->brush;
  ASSERT_NE(a.tex[0], nullptr);
  ASSERT_NE(a.tex[1], nullptr);
  EXPECT_EQ(a.tex[0]->file, "models/skin.png");
  EXPECT_EQ(a.tex[1]->file, "models/other.png");
  EXPECT_NE(a.tex[0]->texture, 0u);
  EXPECT_TRUE(a.tex[0]->flags & 4);
  // The same file in the same run is one texture: the later material's scale is the one left.
  EXPECT_EQ(b.tex[0], a.tex[0]);
  EXPECT_FLOAT_EQ(a.tex[0]->u_scale, 7);
  EXPECT_FLOAT_EQ(a.tex[0]->v_scale, 3);
  EXPECT_FLOAT_EQ(a.tex[0]->u_pos, 0.25f);
  EXPECT_FLOAT_EQ(a.tex[0]->v_pos, 0.5f);
  EXPECT_FLOAT_EQ(a.tex[0]->angle, 45);
  // A map that does not load leaves its slot empty and its parameters go nowhere.
  EXPECT_EQ(c.tex[0], nullptr);
  EXPECT_EQ(c.no_texs, 0);
  // Parameters before the map's file are lost.
  EXPECT_EQ(d.tex[0], a.tex[1]);
  EXPECT_FLOAT_EQ(d.tex[0]->u_scale, 1);
}

// The real files, loaded with their maps; the independent reader's counts when it is installed.
// Two of them name a material "01 - Default", each its own: the files load alike in either order.
TEST_F(ThreeDsFilesTest, RealFilesLoadEveryFaceTheIndependentReaderFinds) {
  const struct { const char* file; std::vector<int> tris; int textured; } cases[] = {
      {"3DS/fels.3ds", {768}, 0},
      {"3DS/test1.3ds", std::vector<int>(9, 12), 9},        // upper-case map names
      {"3DS/cube_with_diffuse_texture.3DS", {12}, 1},       // TEST.PNG beside test.png
      {"3DS/cubes_with_alpha.3DS", std::vector<int>(5, 12), 0},  // the map of its "01 - Default" is absent
      {"3DS/RotatingCube.3DS", {12}, 0},                    // no material list
  };
  if (!fs::exists(SamplesPath("3DS/fels.3ds"))) GTEST_SKIP() << "assimp-testmodels not unpacked under " << SAMPLES_DIR;
  std::vector<size_t> order(std::size(cases));
  for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  for (size_t i = 0; i < std::size(cases); ++i) order.push_back(i);
  for (const size_t i : order) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.file);
    LogCapture log;
    Mesh* m = Load3DS(SamplesPath(c.file), nullptr);
    ASSERT_NE(m, nullptr);
    std::vector<int> got = TriangleCounts(*m);
    EXPECT_EQ(got, c.tris);
    int textured = 0;
    for (const Surface* s : m->surf_list) textured += s->brush->tex[0] != nullptr;
    EXPECT_EQ(textured, c.textured);
    if (const auto oracle = AssimpCounts(SamplesPath(c.file))) {
      EXPECT_EQ(TotalTriangles(*m), oracle->faces);
      std::vector<int> want = oracle->mesh_faces;
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want);
    }
    m->FreeEntity();
  }
  LogCapture log;
  EXPECT_EQ(Load3DS(SamplesPath("invalid/empty.3ds"), nullptr), nullptr);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
