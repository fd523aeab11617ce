// The height-map terrain without OpenGL: creation and its level table, loading grey images
// (short, missing, oversized), samples and their bounds, normals, the caller-frame queries,
// copies, frees and the lists, and the render rebuild's triangle counts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <numeric>
#include <vector>

#include "engine/geometry/collision_tree.h"
#include "engine/render/camera.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/terrain.h"
#include "support/log_capture.h"
#include "terrain/terrain_fixture.h"

using terrain_test::OpenCamera;
using terrain_test::WriteGreyPng;

namespace {

// A linear search of the shared entity list. Terrains from CreateTerrain or LoadTerrain are
// expected to be absent from it, and copies present.
bool OnEntityList(const Entity* e) {
  return std::find(Entity::entity_list.begin(), Entity::entity_list.end(), e) != Entity::entity_list.end();
}

// Sum of the x-z areas of the triangles of the last render rebuild.
double RebuiltArea() {
  // The rebuild writes 8 floats per vertex and 3 vertices per triangle, so each triangle takes 24
  // floats. Within a vertex, x sits at offset 0 and z at offset 2.
  const std::vector<float>& v = Terrain::roam_vertices;
  double area = 0;
  for (size_t t = 0; t + 24 <= v.size(); t += 24) {
    const double ax = v[t], az = v[t + 2], bx = v[t + 8], bz = v[t + 10], cx = v[t + 16], cz = v[t + 18];
    // Half the absolute 2D cross product is the triangle's plan area. A rebuild that tiles the
    // grid with no gap or overlap sums to size squared, e.g. 65536 for size 256.
    area += std::fabs((bx - ax) * (cz - az) - (cx - ax) * (bz - az)) / 2;
  }
  return area;
}

}  // namespace

// ---- Creation and the level table ------------------------------------------------------------

TEST_F(TerrainTest, LevelTableFollowsTheSize) {
  // For size 256, levels 0 to 12 hold 1/64 halved once per level (256 / 100 + 10 = 12), and every
  // later level stays zero.
  Terrain* t = Terrain::CreateTerrain(256);
  EXPECT_EQ(t->size, 256);
  EXPECT_EQ(t->vsize, 30);
  for (int i = 0; i <= 12; ++i) EXPECT_FLOAT_EQ(t->level2dzsize[i], (1.0f / 64) / std::pow(2.0f, i)) << i;
  for (int i = 13; i < Terrain::kLevels; ++i) EXPECT_EQ(t->level2dzsize[i], 0) << i;

  Terrain* big = Terrain::CreateTerrain(1500);  // 1500 / 100 + 10 = 25, limited to 20
  for (int i = 0; i < Terrain::kLevels; ++i) EXPECT_GT(big->level2dzsize[i], 0) << i;
}

TEST_F(TerrainTest, NewTerrainIsFlatZeroAndOnTheTerrainListOnly) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(5, 0, 0);
  // The grid holds (size + 1) squared samples, 17 * 17 for size 16, with three normal floats per
  // sample. All of them are zero until a modify or an update.
  Terrain* t = Terrain::CreateTerrain(16, parent);
  ASSERT_EQ(t->height.size(), 17u * 17u);
  ASSERT_EQ(t->normals.size(), 3u * 17u * 17u);
  EXPECT_TRUE(std::all_of(t->height.begin(), t->height.end(), [](float h) { return h == 0; }));
  EXPECT_TRUE(std::all_of(t->normals.begin(), t->normals.end(), [](float n) { return n == 0; }));
  EXPECT_EQ(t->GetParent(), parent);
  // grid[12] is the matrix's x translation. A terrain left at its local origin takes x 5 from its
  // parent.
  EXPECT_EQ(t->mat.grid[12], 5);  // the parent's matrix
  EXPECT_FALSE(OnEntityList(t));
  ASSERT_EQ(Terrain::terrain_list.size(), 1u);
  EXPECT_EQ(Terrain::terrain_list[0], t);
  ASSERT_NE(t->col_tree, nullptr);
  EXPECT_TRUE(t->col_tree->triangles.empty());
  EXPECT_EQ(t->class_name, "");
}

// Zero and negative sizes leave both arrays empty. Every call below must then do nothing or answer
// zero without indexing an empty vector, including the rebuild, the collision check and the copy.
TEST_F(TerrainTest, SizeZeroOrBelowHasNoSamplesAndAnswersZero) {
  for (int size : {0, -5}) {
    Terrain* t = Terrain::CreateTerrain(size);
    EXPECT_TRUE(t->height.empty()) << size;
    EXPECT_TRUE(t->normals.empty()) << size;
    t->ModifyTerrain(0, 0, 1);
    t->UpdateNormals();
    EXPECT_EQ(t->TerrainHeight(0, 0), 0);
    EXPECT_EQ(t->TerrainY(0, 0, 0), 0);
    Camera* cam = OpenCamera(0, 1, 0);
    t->eyepoint = cam;
    t->RecreateROAM();
    EXPECT_EQ(Terrain::tri_count, 0);
    EXPECT_TRUE(Terrain::roam_vertices.empty());
    CollisionInfo* info = NewCollisionInfo({0, -10, 0}, {0, 10, 0}, {1, 1, 1});
    t->TreeCheck(info);
    DeleteCollisionInfo(info);
    ASSERT_NE(t->col_tree, nullptr);
    EXPECT_TRUE(t->col_tree->triangles.empty());
    auto* copy = static_cast<Terrain*>(t->CopyEntity(nullptr));
    EXPECT_TRUE(copy->height.empty());
    copy->FreeEntity();
    t->FreeEntity();
    cam->FreeEntity();
  }
}

// ---- Samples -------------------------------------------------------------------------------------

TEST_F(TerrainTest, SamplesUseTheStrideOfTheSizeAndIgnorePointsOffTheGrid) {
  // The row stride is size, not size + 1: a sample sits at x * size + z. So (0, 256) and (1, 0)
  // both map to index 256, and (256, 256) maps to 65792, still inside the 257 * 257 array.
  Terrain* t = Terrain::CreateTerrain(256);
  t->ModifyTerrain(0, 256, 0.25f);
  EXPECT_EQ(t->TerrainHeight(1, 0), 0.25f);  // (0, 256) and (1, 0) share an entry
  t->ModifyTerrain(256, 256, 0.5f);
  EXPECT_EQ(t->height[256 * 256 + 256], 0.5f);
  EXPECT_EQ(t->TerrainHeight(256, 256), 0.5f);

  const std::vector<float> before = t->height;
  // Negative coordinates, and anything past size on either axis, are ignored by ModifyTerrain and
  // read back as zero. Comparing the whole array afterwards shows that no write landed somewhere
  // else.
  for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {257, 0}, {0, 257}, {100000, 100000}}) {
    t->ModifyTerrain(x, z, 9);
    EXPECT_EQ(t->TerrainHeight(x, z), 0) << x << "," << z;
  }
  EXPECT_EQ(t->height, before);
}

TEST_F(TerrainTest, SizeWrittenLargerThanTheArraysStaysInsideThem) {
  // The arrays still hold 9 * 9 samples. With size claiming 1000, (900, 900) lies inside the
  // claimed grid but far outside the arrays, so the write must be dropped, and the rebuild must
  // still emit triangles.
  Terrain* t = Terrain::CreateTerrain(8);
  t->size = 1000;  // as a field write could
  t->ModifyTerrain(900, 900, 1);
  EXPECT_EQ(t->TerrainHeight(8, 8), 0);
  Camera* cam = OpenCamera(4, 1, -4);
  t->eyepoint = cam;
  t->RecreateROAM();
  EXPECT_GT(Terrain::tri_count, 0);
}

TEST_F(TerrainTest, NormalsFollowTheSlopesUnnormalised) {
  Terrain* t = Terrain::CreateTerrain(4);
  for (int x = 0; x <= 4; ++x)
    for (int z = 0; z < 4; ++z) t->ModifyTerrain(x, z, 0.1f * x + 0.01f * z);
  t->UpdateNormals();
  // Sample (2, 2) sits at index 2 * 4 + 2. Its x and z normals are negated central differences:
  // -(h(3,2) - h(1,2)) = -0.2 and -(h(2,3) - h(2,1)) = -0.02. Its y is 2 * vsize / size = 2 * 30 /
  // 4 = 15, and none of them is normalised.
  const size_t k = 2 * 4 + 2;
  EXPECT_FLOAT_EQ(t->normals[3 * k], -0.2f);
  EXPECT_FLOAT_EQ(t->normals[3 * k + 1], 2 * 30.0f / 4);
  EXPECT_FLOAT_EQ(t->normals[3 * k + 2], -0.02f);
  EXPECT_FLOAT_EQ(t->normals[3 * 0 + 1], 15);  // a border sample: y only
  EXPECT_EQ(t->normals[3 * 0], 0);

  Terrain* one = Terrain::CreateTerrain(1);  // below 2: nothing, and no index -1
  one->UpdateNormals();
  EXPECT_TRUE(std::all_of(one->normals.begin(), one->normals.end(), [](float n) { return n == 0; }));
}

// ---- Loading -------------------------------------------------------------------------------------

TEST_F(TerrainTest, LoadsAGreyImageRowByRow) {
  // (3i + 5j) & 255 changes from every sample to the next, so a transposed or shifted read would
  // show. Pixel row i, column j must come back as TerrainHeight(i, j) = grey / 255.
  std::vector<unsigned char> grey(64 * 64);
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j) grey[i * 64 + j] = static_cast<unsigned char>((i * 3 + j * 5) & 255);
  Terrain* t = Terrain::LoadTerrain(WriteGreyPng("grey64.png", 64, 64, grey));
  EXPECT_EQ(t->size, 64);
  EXPECT_EQ(t->vsize, 30);
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j)
      ASSERT_FLOAT_EQ(t->TerrainHeight(i, j), static_cast<float>(grey[i * 64 + j] * (1.0 / 255))) << i << "," << j;
  // The image fills the first 64 * 64 entries at stride 64. The other 129 entries of the 65 * 65
  // array must stay zero.
  for (size_t k = 64 * 64; k < t->height.size(); ++k) EXPECT_EQ(t->height[k], 0) << k;
  EXPECT_NE(t->normals[3 * (10 * 64 + 10)], 0);  // normals were made
  EXPECT_FALSE(OnEntityList(t));
}

// The size comes from the width, 64. Rows 0 to 15 read 255 / 255 = 1, and every row from 16 up
// stays 0.
TEST_F(TerrainTest, ShortImageReadsItsRowsAndZeroBeyond) {
  std::vector<unsigned char> grey(64 * 16, 255);
  Terrain* t = Terrain::LoadTerrain(WriteGreyPng("short.png", 64, 16, grey));
  EXPECT_EQ(t->size, 64);
  EXPECT_EQ(t->TerrainHeight(15, 63), 1.0f);
  EXPECT_EQ(t->TerrainHeight(16, 0), 0.0f);
  EXPECT_EQ(t->TerrainHeight(63, 63), 0.0f);
}

// Past the cap a terrain would take gigabytes (or overflow its sizes): none is made, and a line
// says why. A height map wider than the cap is refused the same way, never replaced in silence.
TEST_F(TerrainTest, SizesPastTheCapMakeNoTerrain) {
  // Each size over the cap, including INT_MAX, returns nullptr and logs exactly one line quoting
  // the size and the limit.
  for (int size : {Terrain::kMaxSize + 1, 50000, INT_MAX}) {
    SCOPED_TRACE(size);
    LogCapture log;
    EXPECT_EQ(Terrain::CreateTerrain(size), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Terrain Size Too Large: " + std::to_string(size) +
                                                    ", at most 4096"});
  }
  // The 4097 by 1 image is refused with a line naming the file and its width. The list check
  // afterwards shows that neither kind of refusal left a terrain registered.
  const std::string wide = WriteGreyPng("too_wide.png", 4097, 1, std::vector<unsigned char>(4097, 9));
  LogCapture log;
  EXPECT_EQ(Terrain::LoadTerrain(wide), nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Height Map Too Wide: " + wide +
                                                  " is 4097 pixels wide, at most 4096"});
  EXPECT_TRUE(Terrain::terrain_list.empty());
}

TEST_F(TerrainTest, MissingOrBrokenFileGivesAFlatTerrainOf128) {
  // Truncated to 20 bytes, the PNG exists but cannot decode. The missing path, the empty name and
  // the truncated file all fall back to a flat size-128 terrain. Its level table fills levels 0 to
  // 11, since 128 / 100 + 10 = 11.
  const std::string broken = WriteGreyPng("broken.png", 4, 4, std::vector<unsigned char>(16, 9));
  std::filesystem::resize_file(broken, 20);
  for (const std::string& file : {std::string("no/such/elev.png"), std::string(), broken}) {
    LogCapture log;
    Terrain* t = Terrain::LoadTerrain(file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, 128) << file;
    EXPECT_EQ(t->height.size(), 129u * 129u);
    EXPECT_TRUE(std::all_of(t->height.begin(), t->height.end(), [](float h) { return h == 0; }));
    EXPECT_GT(t->level2dzsize[11], 0);
    EXPECT_EQ(t->level2dzsize[12], 0);
    t->FreeEntity();
  }
}

// ---- Queries in the caller's frame ------------------------------------------------------------

TEST_F(TerrainTest, TerrainXZAreInTheTerrainSpaceCommandFrame) {
  // With the terrain at x 10, the world point x 15 lies at x 5 in terrain space, while z comes
  // back as -7 in the command-frame sign.
  Terrain* t = Terrain::CreateTerrain(32);
  t->PositionEntity(10, 0, 0);
  EXPECT_FLOAT_EQ(t->TerrainX(15, 0, -7), 5);
  EXPECT_FLOAT_EQ(t->TerrainZ(15, 0, -7), -7);
}

TEST_F(TerrainTest, TerrainYMatchesGridSamplesAndPlanesAndClampsToTheEdge) {
  Terrain* t = Terrain::CreateTerrain(16);
  // A plane over the stored frame: h = 0.02 x + 0.01 z + 0.1 (z the stored grid column).
  for (int x = 0; x <= 16; ++x)
    for (int z = 0; z < 16; ++z) t->ModifyTerrain(x, z, 0.02f * x + 0.01f * z + 0.1f);
  // Stored column z is command-frame z = -z, hence TerrainY(x, 0, -z). At grid points TerrainY is
  // vsize (30) times the sample, and between them a planar field must come out as the plane
  // itself.
  for (int x = 0; x < 16; ++x)
    for (int z = 0; z < 16; ++z)
      ASSERT_FLOAT_EQ(t->TerrainY(x, 0, -z), 30 * t->TerrainHeight(x, z)) << x << "," << z;
  for (auto [x, z] : {std::pair{3.25f, 7.5f}, {0.9f, 0.9f}, {10.1f, 2.7f}})
    EXPECT_NEAR(t->TerrainY(x, 0, -z), 30 * (0.02f * x + 0.01f * z + 0.1f), 1e-4) << x << "," << z;
  // Command-frame (-5, 3) means stored column -3, and both coordinates clamp to sample (0, 0).
  EXPECT_FLOAT_EQ(t->TerrainY(-5, 0, 3), 30 * t->TerrainHeight(0, 0));  // clamped to (0, 0)
}

TEST_F(TerrainTest, TerrainYCutsCellsAlongTheAntiDiagonal) {
  Terrain* t = Terrain::CreateTerrain(2);
  // Cell (0, 0) splits along x + z = 1. At (0.75, 0.75) the upper triangle of corners (1, 0), (0,
  // 1) and (1, 1) applies. The weight of (1, 1) is 0.75 + 0.75 - 1 = 0.5, so the height is 30 *
  // 0.5 = 15.
  t->ModifyTerrain(1, 1, 1);  // one raised corner: (x0 + 1, z0 + 1) of cell (0, 0)
  // Below the diagonal x + z = 1 the cell's far corner plays no part.
  EXPECT_FLOAT_EQ(t->TerrainY(0.4f, 0, -0.4f), 0);
  EXPECT_NEAR(t->TerrainY(0.75f, 0, -0.75f), 30 * 0.5f, 1e-4);
}

// ---- Copies, frees, lists ----------------------------------------------------------------------

TEST_F(TerrainTest, CopiesAreIndependentShareTheShaderAndJoinBothLists) {
  Terrain* t = Terrain::CreateTerrain(8);
  t->ModifyTerrain(2, 3, 0.5f);
  t->UpdateNormals();
  t->vsize = 12;
  t->EntityColor(255, 0, 0);
  t->EntityPickMode(2);
  Pivot::CreatePivot(t)->NameEntity("child");
  // The copy must carry fields, brush, pick mode, normals and the child pivot. It shares the
  // shader material pointer but gets its own height array and collision tree, and it joins both
  // the entity list and the terrain list.
  auto* copy = static_cast<Terrain*>(t->CopyEntity(nullptr));
  EXPECT_TRUE(OnEntityList(copy));
  EXPECT_EQ(Terrain::terrain_list.back(), copy);
  EXPECT_EQ(copy->vsize, 12);
  EXPECT_EQ(copy->brush.green, 0);
  EXPECT_EQ(copy->ShaderMat, t->ShaderMat);
  EXPECT_EQ(copy->normals, t->normals);
  EXPECT_EQ(copy->pick_mode, 2);
  ASSERT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->EntityName(), "child");
  copy->ModifyTerrain(2, 3, 0.75f);
  EXPECT_EQ(t->TerrainHeight(2, 3), 0.5f);
  EXPECT_NE(copy->col_tree, t->col_tree);

  // Freeing the copy removes exactly one terrain-list entry, and the original still appears once.
  const size_t count = Terrain::terrain_list.size();
  copy->FreeEntity();
  EXPECT_EQ(Terrain::terrain_list.size(), count - 1);
  EXPECT_EQ(std::count(Terrain::terrain_list.begin(), Terrain::terrain_list.end(), t), 1);
}

TEST_F(TerrainTest, FreeingTheCameraClearsEveryEyepoint) {
  Terrain* a = Terrain::CreateTerrain(8);
  Terrain* b = Terrain::CreateTerrain(8);
  Camera* cam = OpenCamera(4, 10, -4);
  // One camera is the eyepoint of both terrains, so freeing it must reach every terrain holding
  // it, not just one.
  a->eyepoint = b->eyepoint = cam;
  cam->FreeEntity();
  EXPECT_EQ(a->eyepoint, nullptr);
  EXPECT_EQ(b->eyepoint, nullptr);
  a->RecreateROAM();  // without an eye: nothing
  EXPECT_EQ(Terrain::tri_count, 0);
}

// ---- The render rebuild ---------------------------------------------------------------------------

TEST_F(TerrainTest, TriangleCountsOverAFlatTerrainFollowTheEyeHeight) {
  Terrain* t = Terrain::CreateTerrain(256);
  // With the eye over the centre and nothing culled, a lower eye means more splits: from 2928
  // triangles at height 10 down to the 2 root triangles at 2300. Each case must also hold 24
  // floats per triangle and cover 65536 in plan.
  const std::vector<std::pair<float, int>> cases = {{10, 2928}, {50, 1568}, {200, 264}, {1000, 16}, {2300, 2}};
  for (auto [eye, expected] : cases) {
    Camera* cam = OpenCamera(128, eye, -128);
    t->eyepoint = cam;
    t->RecreateROAM();
    EXPECT_EQ(Terrain::tri_count, expected) << "eye height " << eye;
    EXPECT_EQ(Terrain::roam_vertices.size(), size_t(expected) * 24);
    EXPECT_NEAR(RebuiltArea(), 256.0 * 256.0, 1e-3) << "eye height " << eye;
    cam->FreeEntity();
  }
}

TEST_F(TerrainTest, FarEyeEmitsTheTwoRootTriangles) {
  Terrain* t = Terrain::CreateTerrain(256);
  t->ModifyTerrain(0, 0, 0.1f);
  t->ModifyTerrain(0, 255, 0.2f);  // read as A = (0, s)'s sample through the stride
  Camera* cam = OpenCamera(128, 100000, -128);
  t->eyepoint = cam;
  // At height 100000 nothing splits. The two roots are a, b, c and c, d, a, with x-z corners (0,
  // s), (s, s), (s, 0) and (0, 0). Each corner's y is 30 times the sample TerrainHeight reports
  // there, e.g. d's 0.1 gives 3.
  t->RecreateROAM();
  ASSERT_EQ(Terrain::tri_count, 2);
  const float s = 256;
  const float a[3] = {0, 30 * t->TerrainHeight(0, 256), s}, b[3] = {s, 30 * t->TerrainHeight(256, 256), s},
              c[3] = {s, 30 * t->TerrainHeight(256, 0), 0}, d[3] = {0, 30 * 0.1f, 0};
  const float* order[6] = {a, b, c, c, d, a};
  for (int v = 0; v < 6; ++v)
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Terrain::roam_vertices[v * 8 + i], order[v][i]) << v << "," << i;
  EXPECT_EQ(Terrain::roam_vertices[6], 0);  // u = x
  EXPECT_EQ(Terrain::roam_vertices[7], s);  // v = z
}

TEST_F(TerrainTest, MidpointsOfAnyGridSizeReadTheirOwnRow) {
  // Size 100: the midpoints reach fractional grid positions early; each must read the samples
  // around it, so a ramp in x stays a ramp in every emitted vertex.
  Terrain* t = Terrain::CreateTerrain(100);
  for (int x = 0; x <= 100; ++x)
    for (int z = 0; z < 100; ++z) t->ModifyTerrain(x, z, x / 100.0f);
  // On the ramp x / 100, every emitted vertex must sit at y = 30x / 100, so x 25 gives 7.5.
  // Midpoints at fractional positions would break this if they read a neighbouring row's samples.
  Camera* cam = OpenCamera(50, 5, -50);
  t->eyepoint = cam;
  t->RecreateROAM();
  ASSERT_GT(Terrain::tri_count, 100);
  const std::vector<float>& v = Terrain::roam_vertices;
  // Each step of 8 is one vertex: x at offset 0, y at 1, z at 2.
  for (size_t i = 0; i < v.size(); i += 8) {
    const float x = v[i], z = v[i + 2];
    if (z >= 99) continue;  // the last column aliases the next row's first sample
    ASSERT_NEAR(v[i + 1], 30 * x / 100, 1e-3) << "vertex at " << x << "," << z;
  }
}

TEST_F(TerrainTest, CullingUsesTheLargestScaleMagnitude) {
  Terrain* t = Terrain::CreateTerrain(64);
  t->ScaleEntity(-4, 1, 1);
  Camera* cam = OpenCamera(0, 1000, 0);
  t->eyepoint = cam;
  t->RecreateROAM();
  // A scale of -4 in x must give max_scale 4, the largest absolute axis scale, rather than -4 or
  // the 1 of the other axes.
  EXPECT_EQ(t->max_scale, 4);
}

TEST_F(TerrainTest, TrianglesOutsideTheFrustumAreLeftOut) {
  Terrain* t = Terrain::CreateTerrain(256);
  Camera* cam = OpenCamera(128, 20, -128);
  t->eyepoint = cam;
  t->RecreateROAM();
  // The unculled count from the open camera is the baseline for the clipped rebuild below.
  const int all = Terrain::tri_count;

  // Everything below y = 1000 is outside: neither root triangle gives a vertex.
  cam->frustum[0][1] = 1;
  cam->frustum[0][3] = -1000;
  t->RecreateROAM();
  EXPECT_EQ(Terrain::tri_count, 0);
  EXPECT_TRUE(Terrain::roam_vertices.empty());

  // Only x above 200 is inside: fewer triangles, none wholly on the far side of the plane.
  cam->frustum[0][0] = 1;
  cam->frustum[0][1] = 0;
  cam->frustum[0][3] = -200;
  t->RecreateROAM();
  EXPECT_GT(Terrain::tri_count, 0);
  EXPECT_LT(Terrain::tri_count, all / 2);
  const std::vector<float>& v = Terrain::roam_vertices;
  // Every kept triangle needs at least one vertex at x 200 or beyond, so a triangle crossing the
  // plane may still be kept whole.
  for (size_t i = 0; i < v.size(); i += 24)
    EXPECT_GE(std::max({v[i], v[i + 8], v[i + 16]}), 200) << "triangle " << i / 24;
}
