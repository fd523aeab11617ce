// The X reader on files: opening, textures found beside the model, and the text .x files of
// Debian's assimp-testmodels. Those say version 0303, which gives the cube; copies patched to
// 0302 (and named with a lower-case ".x") load, and are checked against the independent
// reader's face counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/x_reader.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"
#include "model_folder_fixture.h"
#include "scene/scene_fixture.h"
#include "support/assimp_oracle.h"
#include "support/gl_context.h"
#include "support/log_capture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class XFilesTest : public ModelFolderTest {
 protected:
  XFilesTest() : ModelFolderTest("x_files") {}
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

int Sum(const std::vector<int>& v) {
  int n = 0;
  for (int x : v) n += x;
  return n;
}

TEST_F(XFilesTest, AFileThatDoesNotOpenGivesNoMeshAndFilesLine) {
  LogCapture log;
  EXPECT_EQ(LoadX("models/gone.x", nullptr), nullptr);
  EXPECT_EQ(log.lines(), Lines{"Error: Cannot Find Resource File: models/gone.x"});
  EXPECT_EQ(File::resource_dir, "models");
}

TEST_F(XFilesTest, MaterialTexturesLoadBesideTheModelInAnyCase) {
  const unsigned char pixel[3] = {200, 100, 50};
  ASSERT_NE(stbi_write_bmp("models/wall.bmp", 1, 1, 3, pixel), 0);
  Put("models/box.x",
      "xof 0302txt 0032\n"
      "Material Stone { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"textures\\\\WALL.BMP\"; } }\n"
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
      "  MeshMaterialList { 1; 1; 0;; { Stone } } }\n");
  LogCapture log;
  Mesh* m = LoadX("models/box.x", nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(TriangleCounts(*m), std::vector<int>{1});
  const Texture* t = m->GetSurface(1)->brush->tex[0];
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, "models/wall.bmp");
  EXPECT_EQ(t->flags & 4, 0);
  EXPECT_EQ(log.lines(), Lines{"Error: Can't Find Document File 'textures//WALL.BMP'"});
}

// The angle between a triangle's corner normal and the normal of its plane, as a cosine.
float CornerAgreement(const Surface& s, int t, int k) {
  float p[3][3];
  for (int c = 0; c < 3; ++c) {
    const int v = s.TriangleVertex(t, c);
    p[c][0] = s.VertexX(v), p[c][1] = s.VertexY(v), p[c][2] = s.VertexZ(v);
  }
  const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  const float f[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const int v = s.TriangleVertex(t, k);
  const float n[3] = {s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)};
  const float len = std::hypot(f[0], f[1], f[2]) * std::hypot(n[0], n[1], n[2]);
  return len > 0 ? (f[0] * n[0] + f[1] * n[1] + f[2] * n[2]) / len : 0;
}

// The real files say 0303 and give the cube; copies patched to 0302 load every face. Every
// vertex has a unit normal from the file, and on the hard-edged cubes every corner's normal
// stands square on its triangle.
TEST_F(XFilesTest, RealFilesLoadEveryFaceTheIndependentReaderFinds) {
  const struct { const char* file; std::vector<int> tris; bool hard; } cases[] = {
      {"test.x", {12}, true},
      {"test_cube_text.x", {12}, true},  // one mesh under two frames: built once
      {"kwxport_test_cubewithvcolors.x", {2, 2, 8}, true},
      {"anim_test.x", {840}, false},
      {"Testwuson.X", {3732}, false},    // its frame turns the mesh 90 degrees about x
      {"BCN_Epileptic.X", {1966, 2036, 1124}, false},
  };
  if (!fs::exists(SamplesPath("X/test.x"))) GTEST_SKIP() << "assimp-testmodels not unpacked under " << SAMPLES_DIR;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original = SamplesPath(std::string("X/") + c.file);
    std::string text = Get(original);
    ASSERT_EQ(text.substr(0, 16), "xof 0303txt 0032");
    Mesh* cube = LoadX(original, nullptr);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(TriangleCounts(*cube), std::vector<int>{12});
    cube->FreeEntity();

    text.replace(4, 4, "0302");
    std::string name = std::string("models/") + c.file;
    name.back() = 'x';
    Put(name, text);
    LogCapture log;
    Mesh* m = LoadX(name, nullptr);
    ASSERT_NE(m, nullptr);
    std::vector<int> got = TriangleCounts(*m);
    EXPECT_EQ(got, c.tris);
    for (const Surface* s : m->surf_list) {
      for (int v = 0; v < s->CountVertices(); ++v) {
        const float len = std::hypot(s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v));
        ASSERT_NEAR(len, 1.0f, 1e-3f) << "vertex " << v;
      }
      for (int t = 0; c.hard && t < s->CountTriangles(); ++t)
        for (int k = 0; k < 3; ++k) ASSERT_GT(std::fabs(CornerAgreement(*s, t, k)), 0.999f) << "triangle " << t;
    }
    if (const auto oracle = AssimpCounts(name)) {
      EXPECT_EQ(Sum(got), oracle->faces);
      std::vector<int> want = oracle->mesh_faces;
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want);
    }
    m->FreeEntity();
  }
  for (const char* file : {"X/test_cube_binary.x", "X/test_cube_compressed.x", "X/fromtruespace_bin32.x", "invalid/empty.x"}) {
    SCOPED_TRACE(file);
    Mesh* cube = LoadX(SamplesPath(file), nullptr);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(TriangleCounts(*cube), std::vector<int>{12});
    cube->FreeEntity();
  }
}

}  // namespace
