// Terrain and geosphere commands: scenes built only through the commands (create, shape, place,
// draw, pick), loading from a grey image, the queries in the callers' frame, the shader a terrain
// draws with, and the terrain glue reaching the rebuilds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/geometry/collision_tree.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/terrain/geosphere.h"
#include "engine/terrain/terrain.h"
#include "support/log_capture.h"

namespace {

using namespace commands;

class TerrainCommandTest : public CommandTest {
 protected:
  void TearDown() override {
    CommandTest::TearDown();
    EXPECT_TRUE(Terrain::terrain_list.empty());
  }
};

constexpr int kCx = testgl::kSurfaceWidth / 2;
constexpr int kCy = testgl::kSurfaceHeight / 2;

TEST_F(TerrainCommandTest, SceneBuiltThroughTheCommandsDrawsAndPicks) {
  Graphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 32, 2, 60);
  Camera* cam = CreateCamera(nullptr);
  PositionEntity(cam, 8, 40, -8, 0);
  RotateEntity(cam, -90, 0, 0, 0);  // looking straight down
  CameraClsColor(cam, 0, 0, 0);

  Terrain* t = CreateTerrain(16, nullptr);
  ASSERT_NE(t, nullptr);
  // A plane rising along x: sample x / 16, so the surface height is 30 x / 16 (vsize 30).
  for (int x = 0; x <= 16; ++x)
    for (int z = 0; z <= 16; ++z) ModifyTerrain(t, x, z, x / 16.0f);
  EXPECT_FLOAT_EQ(TerrainHeight(t, 8, 3), 0.5f);
  EXPECT_EQ(TerrainHeight(t, 17, 3), 0);   // outside the grid
  ModifyTerrain(t, -1, 3, 9);              // ignored
  EXPECT_EQ(TerrainHeight(t, -1, 3), 0);
  TerrainUpdateNormals(t);
  EntityColor(t, 0, 200, 100);
  EntityFX(t, 1);
  EntityPickMode(t, 2, 1);

  RenderWorld();
  ExpectPixel(kCx, kCy, {0, 200, 100, 255});
  EXPECT_EQ(TerrainCameraField(t, 9), cam);

  // A vertical pick lands on the plane; TerrainY answers the same height.
  EXPECT_EQ(LinePick(5, 100, -7, 0, -200, 0, 0), t);
  EXPECT_NEAR(PickedY(), 30 * 5 / 16.0f, 1e-3);
  EXPECT_NEAR(TerrainY(t, 5, 0, -7), 30 * 5 / 16.0f, 1e-4);

  // Placement and scale carry through to the queries in the callers' frame.
  PositionEntity(t, 100, 0, -50, 0);
  ScaleEntity(t, 2, 1, 2, 0);
  EXPECT_NEAR(TerrainX(t, 110, 7, -54), 5, 1e-4);
  EXPECT_NEAR(TerrainZ(t, 110, 7, -54), -2, 1e-4);
  EXPECT_NEAR(TerrainY(t, 110, 7, -54), 30 * 5 / 16.0f, 1e-4);
}

TEST_F(TerrainCommandTest, LoadTerrainReadsTheGreyImage) {
  // Rows run along x: the pixel of row i, column j is grid point (i, j).
  const std::string path = WritePng("terrain_commands_grey.png", 8, 8, [](int x, int y) {
    const auto v = static_cast<unsigned char>(y * 30 + x);
    return std::array<unsigned char, 4>{v, v, v, 255};
  });
  Terrain* t = LoadTerrain(path.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*TerrainFloatField(t, 4), 8);
  EXPECT_NEAR(TerrainHeight(t, 3, 5), (3 * 30 + 5) / 255.0f, 1e-6);
  EXPECT_NEAR(TerrainY(t, 3, 0, -5), 30 * (3 * 30 + 5) / 255.0f, 1e-4);

  // A file that is not there gives the flat terrain of size 128; only the file lookup speaks.
  LogCapture log;
  Terrain* missing = LoadTerrain("no such height map.png", nullptr);
  ASSERT_NE(missing, nullptr);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0], "Error: Can't Find Document File 'no such height map.png'");
  for (const std::string& line : log.lines())
    EXPECT_TRUE(line.starts_with("Error: Can't Find Document File '")) << line;
  EXPECT_EQ(*TerrainFloatField(missing, 4), 128);
  EXPECT_EQ(TerrainHeight(missing, 64, 64), 0);
}

TEST_F(TerrainCommandTest, ShadeEntityGivesATerrainItsShader) {
  Terrain* t = CreateTerrain(4, nullptr);
  Shader* shader = CreateShader("terrain", "void main() { gl_Position = ftransform(); }",
                                "void main() { gl_FragColor = vec4(1.0); }");
  ASSERT_NE(shader, nullptr);
  ShadeEntity(t, shader);
  EXPECT_EQ(t->ShaderMat, shader);
  EXPECT_EQ(TerrainShaderField(t, 10), shader);
  ShadeEntity(t, nullptr);
  EXPECT_EQ(t->ShaderMat, nullptr);
  ShadeEntity(nullptr, shader);  // no entity: nothing happens
  ShadeEntity(t, shader);
  FreeShader(shader);  // a freed shader leaves no terrain naming it
  EXPECT_EQ(t->ShaderMat, nullptr);
}

TEST_F(TerrainCommandTest, GlueReachesTheRebuilds) {
  Camera* cam = CreateCamera(nullptr);
  Terrain* t = CreateTerrain(8, nullptr);
  // Without a camera nothing is rebuilt.
  RecreateROAM(t);
  EXPECT_EQ(*StaticIntField(kTerrainClass, 2), 0);
  t->eyepoint = cam;
  PositionEntity(cam, 4, 500, -4, 0);  // far above: the two root triangles only
  RotateEntity(cam, -90, 0, 0, 0);
  CameraUpdate(cam);
  RecreateROAM(t);
  EXPECT_EQ(Terrain::tri_count, 2);
  UpdateTerrain(t);  // the virtual operation: rebuilds and draws
  EXPECT_EQ(Terrain::tri_count, 2);

  // One step of the render recursion at the deepest level emits its triangle as given.
  float a[3] = {0, 0, 8}, b[3] = {8, 0, 8}, c[3] = {8, 0, 0};
  const size_t before = Terrain::roam_vertices.size();
  drawsub(t, 20, a, b, c);
  ASSERT_EQ(Terrain::roam_vertices.size(), before + 3 * Terrain::kVertexFloats);
  EXPECT_EQ(Terrain::roam_vertices[before + Terrain::kVertexFloats], 8);  // b's x
  // A level below 0 reads as level 0, never before the level table.
  drawsub(t, -5, a, b, c);

  // The collision step outside a query adds nothing and leaves the tree alone.
  const CollisionTree* tree = t->col_tree;
  col_tree_sub(t, 0, a, b, c);
  EXPECT_EQ(t->col_tree, tree);

  // Normals: the border pass sets the vertical part on the edge.
  ModifyTerrain(t, 4, 4, 1);
  TerrainUpdateNormals(t);
  EXPECT_FLOAT_EQ(t->normals[(0 * 8 + 3) * 3 + 1], 2 * 30 / 8.0f);
  EXPECT_FLOAT_EQ(t->normals[(3 * 8 + 4) * 3 + 0], 0 - 1);  // h[x-1] - h[x+1] at (3, 4)
}

TEST_F(TerrainCommandTest, GeosphereSceneBuiltThroughTheCommands) {
  Graphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 32, 2, 60);
  Camera* cam = CreateCamera(nullptr);
  PositionEntity(cam, 0, 0, -30, 0);
  CameraClsColor(cam, 0, 0, 0);
  Geosphere* g = CreateGeosphere(16, nullptr);  // radius 8
  ASSERT_NE(g, nullptr);
  EntityColor(g, 250, 120, 0);
  EntityFX(g, 1);
  EntityPickMode(g, 2, 1);
  RenderWorld();
  ExpectPixel(kCx, kCy, {250, 120, 0, 255});
  ExpectPixel(kCx + 220, kCy, {0, 0, 0, 255});

  // The raised top pole under a far pick (no face splits): the octahedron's face through the top
  // vertex, pushed out to 8 (1 + vsize), and the +x and +z vertices at 8: x / 8 + y / 12 + z / 8
  // = 1 in the stored frame.
  ModifyGeosphere(g, 0, 0, 1);
  GeosphereHeight(g, 0.5f);
  EXPECT_EQ(g->vsize, 0.5f);
  ASSERT_EQ(LinePick(0.1f, 1e5f, -0.1f, 0, -2e5f, 0, 0), g);
  EXPECT_NEAR(PickedY(), 12 * (1 - 0.2f / 8), 0.02);  // a pick 2e5 long: float time steps

  Shader* shader = CreateShader("planet", "void main() { gl_Position = ftransform(); }",
                                "void main() { gl_FragColor = vec4(1.0); }");
  ShadeEntity(g, shader);
  EXPECT_EQ(g->ShaderMat, shader);
  FreeShader(shader);
  EXPECT_EQ(g->ShaderMat, nullptr);

  LogCapture log;
  Geosphere* missing = LoadGeosphere("no such planet.png", nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->size, 128);
  FreeEntity(missing);
  EXPECT_EQ(Terrain::terrain_list, std::vector<Terrain*>{g});
}

}  // namespace
