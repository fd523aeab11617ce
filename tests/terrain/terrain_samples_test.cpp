// Real height maps: the grey course elevations of a Debian game-data package, decoded
// independently by the framework's PNG loader. Skipped when the package is not unpacked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/geometry/collision_tree.h"
#include "engine/geometry/picker.h"
#include "framework/pixmap.h"
#include "framework/runtime.h"
#include "terrain/terrain_fixture.h"

using terrain_test::OpenCamera;

namespace {

const std::filesystem::path kCourses =
    std::filesystem::path(SAMPLES_DIR) / "extremetuxracer-data/usr/share/games/etr/courses";

std::string Course(const std::string& name) { return (kCourses / name / "elev.png").string(); }

// An absent tree gives an empty list, so the every-course test fails its non-empty assertion
// instead of passing over nothing. The walk descends into nested folders, and the directory
// iterator's order is unspecified, so sorting keeps the order of courses and failure messages
// stable.
std::vector<std::string> AllCourses() {
  std::vector<std::string> files;
  if (!std::filesystem::exists(kCourses)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCourses))
    if (entry.path().filename() == "elev.png") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The grey value of pixel (column j, row i) as the framework decodes it.
int Grey(const TPixmapPtr& grey, int i, int j) { return grey->pixels[size_t(i) * grey->pitch + j]; }

// The PNG loader is registered before every load. The decoded image is then converted to one byte
// per pixel, so that Grey can index it by row pitch. A failed decode returns nullptr, which each
// caller asserts against.
TPixmapPtr LoadGrey(const std::string& file) {
  InitPngLoaderModule();
  TPixmapPtr pixmap = LoadPixmap(file);
  return pixmap ? ConvertPixmap(pixmap, PF_I8) : nullptr;
}

// Only the penguins_day course is probed. If it is missing, every test of this fixture is skipped,
// and the other courses are not checked before the tests run.
class TerrainSamplesTest : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    if (!std::filesystem::exists(Course("extras/penguins_day")))
      GTEST_SKIP() << "extremetuxracer-data is not unpacked under build-samples (tools/setup.sh fetches it)";
  }
};

}  // namespace

// A 500 by 500 image gives size 500. Pixel row i, column j must land at height index i * 500 + j
// as grey / 255 in float, so a grey of 51 becomes 0.2.
TEST_F(TerrainSamplesTest, SquareMapLoadsEverySampleAsItsPixel) {
  const std::string file = Course("extras/penguins_day");
  const TPixmapPtr grey = LoadGrey(file);
  ASSERT_TRUE(grey);
  ASSERT_EQ(grey->width, 500);
  ASSERT_EQ(grey->height, 500);
  Terrain* t = Terrain::LoadTerrain(file);
  ASSERT_EQ(t->size, 500);
  for (int i = 0; i < 500; ++i)
    for (int j = 0; j < 500; ++j)
      ASSERT_FLOAT_EQ(t->height[size_t(i) * 500 + j], static_cast<float>(Grey(grey, i, j) * (1.0 / 255)))
          << "row " << i << " column " << j;
}

// The image is 100 wide and 1000 high. The terrain size follows the width, so only the first 100
// rows are compared, each matched row for row with the height grid.
TEST_F(TerrainSamplesTest, TallMapUsesItsFirstRows) {
  const std::string file = Course("extras/wild_ride");
  const TPixmapPtr grey = LoadGrey(file);
  ASSERT_TRUE(grey);
  ASSERT_EQ(grey->width, 100);
  ASSERT_EQ(grey->height, 1000);
  Terrain* t = Terrain::LoadTerrain(file);
  ASSERT_EQ(t->size, 100);
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j)
      ASSERT_FLOAT_EQ(t->height[size_t(i) * 100 + j], static_cast<float>(Grey(grey, i, j) * (1.0 / 255)));
}

// The camera from OpenCamera culls nothing. Each course must therefore split past the two root
// triangles. A vertical collision segment at (s/3, -s/3), from y -10 to 100, must leave triangles
// in the collision tree. Both entities are freed every round, so the fixture's empty-list check
// holds at teardown.
TEST_F(TerrainSamplesTest, EveryCourseLoadsDrawsAndCollides) {
  const std::vector<std::string> files = AllCourses();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    Terrain* t = Terrain::LoadTerrain(file);
    const float s = t->size;
    EXPECT_GT(s, 0) << file;
    Camera* cam = OpenCamera(s / 2, 40, -s / 2);
    t->eyepoint = cam;
    t->RecreateROAM();
    EXPECT_GT(Terrain::tri_count, 2) << file;
    CollisionInfo* info = NewCollisionInfo({s / 3, -10, -s / 3}, {s / 3, 100, -s / 3}, {1, 1, 1});
    t->TreeCheck(info);
    DeleteCollisionInfo(info);
    EXPECT_GT(t->col_tree->triangles.size(), 0u) << file;
    cam->FreeEntity();
    t->FreeEntity();
  }
}

// Each line starts at y 100 and runs 200 straight down, so it crosses the whole height range over
// a point inside the 500-unit grid.
TEST_F(TerrainSamplesTest, VerticalPicksLandOnABuiltTriangle) {
  Terrain* t = Terrain::LoadTerrain(Course("extras/penguins_day"));
  t->EntityPickMode(2);
  for (auto [x, z] : {std::pair{100.3f, -200.7f}, {250.0f, -250.0f}, {420.6f, -33.1f}, {12.2f, -480.9f}}) {
    ASSERT_EQ(Picker::LinePick(x, 100, z, 0, -200, 0, 0), t) << x << "," << z;
    const int n = Picker::PickedTriangle();
    ASSERT_GE(n, 0);
    ASSERT_LT(n, int(t->col_tree->triangles.size()));
    // The tree numbers triangles as they were emitted: triangle n has vertices 3n to 3n + 2.
    const CollisionMeshTriangle& tri = t->col_tree->triangles[n];
    EXPECT_EQ(tri.index, n);
    const CollVector& a = t->col_tree->vertices[tri.corner0];
    const CollVector& b = t->col_tree->vertices[tri.corner1];
    const CollVector& c = t->col_tree->vertices[tri.corner2];
    // The hit lies in the triangle's x-z extent and on its plane.
    const float px = Picker::PickedX(), py = Picker::PickedY(), pz = Picker::PickedZ();
    EXPECT_NEAR(px, x, 1e-3);
    EXPECT_NEAR(pz, z, 1e-3);
    // d is twice the signed x-z area of the hit triangle. A zero would mean a triangle flat in
    // plan, and the barycentric solve below would divide by it.
    const double d = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    ASSERT_NE(d, 0);
    // By Cramer's rule, u and v are the weights of corners b and c for the hit point in the x-z
    // plane. With u and v at least 0 and u + v at most 1 (within 1e-4), the hit lies inside the
    // triangle's footprint.
    const double u = ((px - a.x) * (c.z - a.z) - (c.x - a.x) * (pz - a.z)) / d;
    const double v = ((b.x - a.x) * (pz - a.z) - (px - a.x) * (b.z - a.z)) / d;
    EXPECT_GE(u, -1e-4);
    EXPECT_GE(v, -1e-4);
    EXPECT_LE(u + v, 1 + 1e-4);
    // The same weights applied to the corner heights give the plane's height at the hit, which the
    // picked y must match to 0.01.
    EXPECT_NEAR(py, a.y + u * (b.y - a.y) + v * (c.y - a.y), 1e-2);
  }
}
