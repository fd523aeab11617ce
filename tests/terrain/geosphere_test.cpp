// Geospheres: creation and the level table, the heights ModifyGeosphere stores, the displaced
// sphere each build places its vertices on, the far-eye octahedron, collision and picks, copies,
// loading from grey images (generated and real), and the pixels of a drawn planet.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/picker.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/geosphere.h"
#include "framework/pixmap.h"
#include "framework/runtime.h"
#include "support/log_capture.h"
#include "terrain/terrain_fixture.h"

using terrain_test::OpenCamera;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (this compiler ships no header that declares them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds (and draws) for cam as it stands and returns the vertex list: Terrain::kVertexFloats
// floats per vertex.
std::vector<float> Build(Geosphere* g, Camera* cam) {
  g->eyepoint = cam;
  g->UpdateTerrain();
  return Geosphere::geo_vertices;
}

float Radius(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The grid index a record stands at, written into its normal x so that each emitted vertex
// names the grid point it came from.
void TagRecords(Geosphere* g) {
  for (size_t i = 0; i < g->height.size(); ++i)
    g->grid_attribs[i * Geosphere::kRecordFloats] = static_cast<float>(i);
}

// A camera whose planes cull nothing, at distance d from the origin along +y.
Camera* EyeAbove(float d) { return OpenCamera(0, d, 0); }

int Grey(const TPixmapPtr& grey, long index) {
  const long w = grey->width;
  return grey->pixels[size_t(index / w) * grey->pitch + size_t(index % w)];
}

TPixmapPtr LoadGrey(const std::string& file) {
  InitPngLoaderModule();
  TPixmapPtr pixmap = LoadPixmap(file);
  return pixmap ? ConvertPixmap(pixmap, PF_I8) : nullptr;
}

// Every record's height is the pixel its texture coordinates pick, clamped to the image.
void ExpectHeightsFromPixels(const Geosphere& g, const TPixmapPtr& grey) {
  const long w = grey->width, total = w * long(grey->height);
  const long s = long(g.size);
  int wrong = 0;
  for (long k = 0; k < s; ++k)
    for (long r = 0; r <= s; ++r) {
      const size_t idx = size_t(s * r + k);
      const float* rec = &g.grid_attribs[idx * Geosphere::kRecordFloats];
      const long pix = std::clamp(long(2 * rec[3]) + long(rec[4]) * w, 0L, total - 1);
      if (g.height[idx] != Grey(grey, pix) / 255.0f && ++wrong < 5)
        ADD_FAILURE() << "record " << idx << " height " << g.height[idx] << " pixel " << pix;
    }
}

const std::filesystem::path kCourses =
    std::filesystem::path(SAMPLES_DIR) / "extremetuxracer-data/usr/share/games/etr/courses";

#if defined(__SANITIZE_ADDRESS__)
// The largest single allocation made while `watching` is set. The runtime keeps hooks for the
// rest of the process (it takes them in pairs, and none can be removed), so they are installed once.
std::atomic<bool> watching{false};
std::atomic<size_t> largest_allocation{0};
void NoteAllocation(const volatile void*, size_t size) {
  if (!watching.load()) return;
  size_t seen = largest_allocation.load();
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
}
void NoteFree(const volatile void*) {}
bool WatchAllocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
  return installed;
}
#endif

class GeosphereTest : public RenderTest {
 protected:
  void TearDown() override {
    Global::ClearCollisions();
    RenderTest::TearDown();
    EXPECT_TRUE(Terrain::terrain_list.empty());
  }
};

}  // namespace

// ---- Creation ------------------------------------------------------------------------------------

TEST_F(GeosphereTest, CreationSetsTheGridAndLevelTable) {
  struct Case {
    int size;
    float s, q;
    int entries;  // level entries filled
    bool grid;
  };
  const float values[] = {1700000, 800000, 40000, 10000, 5000, 1000, 200, 10, 1, 0.1f};
  for (const Case& c : {Case{256, 128, 64, 6, true}, Case{1024, 512, 256, 8, true},
                        Case{16, 8, 4, 2, true}, Case{15, 7, 3, 1, true}, Case{5, 2, 1, 1, true},
                        Case{4, 2, 1, 0, true}, Case{3, 1, 0, 0, true}, Case{1, 0, 0, 0, true},
                        Case{0, 0, 0, 0, false}, Case{-7, 0, 0, 0, false}}) {
    SCOPED_TRACE(c.size);
    Geosphere* g = Geosphere::CreateGeosphere(c.size);
    EXPECT_EQ(g->size, c.s);
    EXPECT_EQ(g->quarter_size, c.q);
    for (int i = 0; i < Terrain::kLevels; ++i)
      EXPECT_EQ(g->level2dzsize[i], i < c.entries ? c.size * values[i] : 0.0f) << i;
    EXPECT_EQ(g->height.empty(), !c.grid);
    if (c.grid) {
      EXPECT_EQ(g->height.size(), size_t((c.size + 1) * (c.size + 1)));
      EXPECT_EQ(g->grid_attribs.size(), g->height.size() * Geosphere::kRecordFloats);
      EXPECT_FLOAT_EQ(g->vsize, 0.05f);
      EXPECT_TRUE(std::all_of(g->height.begin(), g->height.end(), [](float h) { return h == 0; }));
    }
    EXPECT_TRUE(std::ranges::find(Terrain::terrain_list, g) != Terrain::terrain_list.end());
    EXPECT_TRUE(std::ranges::find(Entity::entity_list, g) == Entity::entity_list.end());
    EXPECT_EQ(g->col_tree->triangles.size(), 0u);
    g->FreeEntity();
  }
}

TEST_F(GeosphereTest, TextureCoordinatesOfTheOctahedronVertices) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  const float s = 128;
  const auto uv = [&](int u, int v) {
    const float* rec = &g->grid_attribs[size_t(u * 128 + v) * Geosphere::kRecordFloats];
    return std::pair{rec[3], rec[4]};
  };
  // u = s (atan2(z, -x) / 2 pi - 1) / 2, v = s atan2(sqrt(1 - y^2), y) / 2 pi.
  EXPECT_FLOAT_EQ(uv(64, 64).first, -s / 4);  // top: atan2(0, -0) = pi
  EXPECT_FLOAT_EQ(uv(64, 64).second, 0);
  EXPECT_FLOAT_EQ(uv(128, 64).first, -s / 4);  // +x: atan2(0, -1) = pi
  EXPECT_FLOAT_EQ(uv(128, 64).second, s / 4);
  EXPECT_FLOAT_EQ(uv(64, 128).first, s * (0.25f - 1) / 2);  // +z
  EXPECT_FLOAT_EQ(uv(0, 64).first, -s / 2);  // -x: atan2(0, 1) = 0
  // Every texture coordinate is finite, the poles' included.
  EXPECT_TRUE(std::all_of(g->grid_attribs.begin(), g->grid_attribs.end(),
                          [](float f) { return std::isfinite(f); }));
}

// ---- Heights -------------------------------------------------------------------------------------

TEST_F(GeosphereTest, ModifyGeosphereStoresAtTheMappedGridPoint) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  const int q = 64, s = 128;
  const struct {
    int x, z, u, v;
  } cases[] = {
      {0, 0, q, q},      // the top pole
      {0, q, s, q},      // +x
      {q, q, q, s},      // +z
      {2 * q, q, 0, q},  // -x
      {3 * q, q, q, 0},  // (q, 0)
      {0, 2 * q, s, s},  // a bottom corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
    std::fill(g->height.begin(), g->height.end(), 0.0f);
    g->ModifyGeosphere(c.x, c.z, 0.75f);
    EXPECT_EQ(g->height[size_t(c.u * s + c.v)], 0.75f);
    EXPECT_EQ(std::count(g->height.begin(), g->height.end(), 0.75f), 1);
  }
}

TEST_F(GeosphereTest, ModifyGeosphereIgnoresPositionsOffTheSphere) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  const std::vector<float> before = g->height;
  for (auto [x, z] : {std::pair{0, -200}, {-1, 5}, {257, 5}, {5, 129}, {INT32_MIN, 0}}) {
    g->ModifyGeosphere(x, z, 1);
    EXPECT_EQ(g->height, before) << x << "," << z;
  }
  g->ModifyGeosphere(256, 128, 0.5f);  // the far ends themselves are on it
  EXPECT_NE(g->height, before);
  // Below size 4 q is 0: there is no mapping, and nothing is stored.
  for (int size : {0, 1, 3}) {
    Geosphere* small = Geosphere::CreateGeosphere(size);
    const std::vector<float> kept = small->height;
    small->ModifyGeosphere(0, 0, 1);
    EXPECT_EQ(small->height, kept) << size;
  }
}

// ---- Drawing -------------------------------------------------------------------------------------

TEST_F(GeosphereTest, VerticesLieOnTheDisplacedSphere) {
  // A table that splits every face to depth 3: every midpoint is pushed out.
  Camera* cam = EyeAbove(300);
  struct Case {
    const char* name;
    float h;
    float radius;
  };
  for (const Case& c : {Case{"heights 0", 0, 64}, Case{"heights 1", 1, 64 * 1.05f}}) {
    SCOPED_TRACE(c.name);
    Geosphere* g = Geosphere::CreateGeosphere(128);
    std::fill(g->height.begin(), g->height.end(), c.h);
    std::fill(std::begin(g->level2dzsize), std::end(g->level2dzsize), 0.0f);
    std::fill(g->level2dzsize, g->level2dzsize + 3, kInf);
    const std::vector<float> v = Build(g, cam);
    ASSERT_EQ(Terrain::tri_count, 8 * 64);
    for (size_t i = 0; i < v.size(); i += Terrain::kVertexFloats)
      ASSERT_NEAR(Radius(&v[i]), c.radius, 1e-3) << "vertex " << i / Terrain::kVertexFloats;
    g->FreeEntity();
  }
}

TEST_F(GeosphereTest, PushedOutVerticesTakeTheHeightOfTheirGridPoint) {
  // Varied heights under the natural table, the eye just above the surface: each vertex either
  // lies on the displaced sphere at its own grid point's height, or (a midpoint left on its
  // chord) inside it.
  Geosphere* g = Geosphere::CreateGeosphere(256);
  for (size_t i = 0; i < g->height.size(); ++i) g->height[i] = float((i * 7919) % 101) / 100;
  TagRecords(g);
  Camera* cam = EyeAbove(128 * 1.1f);
  const std::vector<float> v = Build(g, cam);
  ASSERT_GT(Terrain::tri_count, 8);
  int on_sphere = 0;
  for (size_t i = 0; i < v.size(); i += Terrain::kVertexFloats) {
    const float own = 128 * (g->vsize * g->height[size_t(v[i + 3])] + 1);
    const float r = Radius(&v[i]);
    if (std::fabs(r - own) < 1e-3f * own)
      ++on_sphere;
    else
      ASSERT_LT(r, 128 * (1 + g->vsize)) << "vertex " << i / Terrain::kVertexFloats;
  }
  EXPECT_GT(on_sphere, int(v.size() / Terrain::kVertexFloats) / 2);
}

TEST_F(GeosphereTest, RaisedTopPoleAndFarEye) {
  Geosphere* g = Geosphere::CreateGeosphere(256);
  g->ModifyGeosphere(0, 0, 1);
  // Far away every chord midpoint is beyond entry 0: the plain octahedron, top first.
  Camera* cam = EyeAbove(1e6f);
  const std::vector<float> v = Build(g, cam);
  ASSERT_EQ(Terrain::tri_count, 8);
  // The first face is (top, +x, +z), emitted from its third corner: +z, +x, top.
  EXPECT_NEAR(v[2 * Terrain::kVertexFloats + 1], 128 * (1 + g->vsize), 1e-3);
  EXPECT_NEAR(v[2], 128, 1e-3);                          // +z at radius s
  EXPECT_NEAR(v[Terrain::kVertexFloats], 128, 1e-3);     // +x
  // A camera that looks away from the planet draws none of it.
  Camera* away = Camera::CreateCamera();
  away->PositionEntity(0, 1000, 0);
  away->RotateEntity(90, 0, 0);  // straight up
  away->Update();
  Build(g, away);
  EXPECT_EQ(Terrain::tri_count, 0);
}

TEST_F(GeosphereTest, MirroredScaleKeepsItsMagnitude) {
  Geosphere* g = Geosphere::CreateGeosphere(64);
  g->ScaleEntity(-3, 1, 2);
  Build(g, EyeAbove(500));
  EXPECT_EQ(g->lod_scale, 3);
}

TEST_F(GeosphereTest, WithoutGridOrCameraNothingIsBuilt) {
  Geosphere* empty = Geosphere::CreateGeosphere(0);
  Build(empty, EyeAbove(10));
  EXPECT_EQ(Terrain::tri_count, 0);
  Geosphere* g = Geosphere::CreateGeosphere(64);
  g->eyepoint = nullptr;
  g->UpdateTerrain();
  EXPECT_EQ(Terrain::tri_count, 0);
  // The height-map operations see no samples on a geosphere.
  EXPECT_EQ(g->TerrainHeight(0, 0), 0);
  EXPECT_EQ(g->TerrainY(0, 0, 0), 0);
}

TEST_F(GeosphereTest, DrawnPlanetFillsItsDisc) {
  Camera* cam = WholeSurfaceCamera();
  cam->PositionEntity(0, 0, -30);  // looking along +z at the origin
  Geosphere* g = Geosphere::CreateGeosphere(16);  // radius 8
  g->EntityColor(40, 160, 220);
  g->EntityFX(1);
  Global::RenderWorld();
  EXPECT_TRUE(Camera::render_list.empty());
  EXPECT_EQ(g->eyepoint, cam);
  const int cx = testgl::kSurfaceWidth / 2, cy = testgl::kSurfaceHeight / 2;
  // The disc's edge is tan(asin(8 / 30)) of the half width, about 177 pixels from the centre.
  for (auto [dx, dy] : {std::pair{0, 0}, {90, 0}, {-90, 0}, {0, 90}, {0, -90}})
    ExpectPixel(cx + dx, cy + dy, {40, 160, 220, 255});
  for (auto [dx, dy] : {std::pair{200, 0}, {-200, 0}, {0, 200}, {0, -200}})
    ExpectPixel(cx + dx, cy + dy, {0, 0, 0, 255});
}

// Whatever the numbers, a draw stays within what a finite eye can ask for. Size 8 has one split
// level: the camera 30 away splits each of the eight faces once (32 triangles). An eye, position
// or scale that is not a number draws the eight faces of the coarsest level, as the height-map
// terrain's walk leaves its two, and once the numbers are finite again the draw is as before.
TEST_F(GeosphereTest, NumbersThatAreNotFiniteDrawTheCoarsestLevel) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    void (*spoil)(Camera& cam, Geosphere& g);
    void (*mend)(Camera& cam, Geosphere& g);
  } cases[] = {
      {"camera at x NaN", [](Camera& cam, Geosphere&) { cam.PositionEntity(kNaN, 0, -30); },
       [](Camera& cam, Geosphere&) { cam.PositionEntity(0, 0, -30); }},
      {"geosphere at x NaN", [](Camera&, Geosphere& g) { g.PositionEntity(kNaN, 0, 0); },
       [](Camera&, Geosphere& g) { g.PositionEntity(0, 0, 0); }},
      {"geosphere scaled by NaN", [](Camera&, Geosphere& g) { g.ScaleEntity(kNaN, kNaN, kNaN); },
       [](Camera&, Geosphere& g) { g.ScaleEntity(1, 1, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Camera* cam = WholeSurfaceCamera();
    cam->PositionEntity(0, 0, -30);
    Geosphere* g = Geosphere::CreateGeosphere(8);
    Global::RenderWorld();
    ASSERT_EQ(g->eyepoint, cam);
    EXPECT_EQ(Terrain::tri_count, 32);
    c.spoil(*cam, *g);
    Global::RenderWorld();
    EXPECT_EQ(Terrain::tri_count, 8);
    EXPECT_EQ(Geosphere::geo_vertices.size(), size_t{8} * 3 * Terrain::kVertexFloats);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    c.mend(*cam, *g);
    Global::RenderWorld();
    EXPECT_EQ(Terrain::tri_count, 32);
    g->FreeEntity();
    cam->FreeEntity();
  }
}

// ---- Collision -----------------------------------------------------------------------------------

TEST_F(GeosphereTest, StillColliderBuildsAnEmptyTree) {
  Geosphere* g = Geosphere::CreateGeosphere(64);
  CollisionInfo* info = NewCollisionInfo({0, 40, 0}, {0, 40, 0}, {1, 1, 1});
  g->TreeCheck(info);
  DeleteCollisionInfo(info);
  EXPECT_TRUE(g->col_tree->triangles.empty());
  Geosphere* empty = Geosphere::CreateGeosphere(0);
  empty->TreeCheck(nullptr);
  EXPECT_TRUE(empty->col_tree->triangles.empty());
}

TEST_F(GeosphereTest, VerticalPickLandsOnTheOctahedronFace) {
  // Size 16 from far away: no face splits, so the top faces are the planes |x| + y + |z| = 8.
  Geosphere* g = Geosphere::CreateGeosphere(16);
  g->EntityPickMode(2);
  for (auto [x, z] : {std::pair{0.5f, -0.5f}, {2.0f, 1.0f}, {-3.0f, -1.5f}}) {
    ASSERT_EQ(Picker::LinePick(x, 1e5f, z, 0, -2e5f, 0, 0), g) << x << "," << z;
    EXPECT_NEAR(Picker::PickedY(), 8 - std::fabs(x) - std::fabs(z), 0.05) << x << "," << z;
    EXPECT_EQ(Picker::PickedSurface(), nullptr);
  }
  EXPECT_EQ(Picker::LinePick(20, 1e5f, 0, 0, -2e5f, 0, 0), nullptr);
}

TEST_F(GeosphereTest, NearPickSplitsOntoTheSphere) {
  // A pick from near the surface splits the faces along its line down to the deepest level: the
  // hit lies between the sphere and the chords of faces about 3 units across (a sag near 0.01),
  // where the plain octahedron's face would be 40 units inside.
  Geosphere* g = Geosphere::CreateGeosphere(256);
  g->EntityPickMode(2);
  ASSERT_EQ(Picker::LinePick(10, 140, -20, 0, -40, 0, 0), g);
  const float r = std::sqrt(100 + Picker::PickedY() * Picker::PickedY() + 400);
  EXPECT_LE(r, 128.001f);
  EXPECT_GT(r, 127.9f);
  // Only faces whose bounding spheres meet the line survive: a few at each end of it.
  EXPECT_GT(Terrain::tri_count, 0);
  EXPECT_LT(Terrain::tri_count, 20);
}

TEST_F(GeosphereTest, MoverRestsOnThePlanet) {
  Geosphere* g = Geosphere::CreateGeosphere(64);  // radius 32
  g->EntityType(2);
  Global::Collisions(1, 2, 2, 2);
  Pivot* mover = Pivot::CreatePivot(nullptr);
  mover->EntityRadius(1, 1);
  mover->PositionEntity(0.3f, 60, -0.2f, 1);
  mover->EntityType(1);
  for (int step = 0; step < 20; ++step) {
    mover->TranslateEntity(0, -3, 0, 1);
    Global::UpdateWorld();
  }
  const float r = std::sqrt(mover->EntityX(1) * mover->EntityX(1) + mover->EntityY(1) * mover->EntityY(1) +
                            mover->EntityZ(1) * mover->EntityZ(1));
  EXPECT_GT(r, 31);
  EXPECT_LT(r, 33.1f);
}

// ---- Copies --------------------------------------------------------------------------------------

TEST_F(GeosphereTest, CopiesOwnTheirGrid) {
  Geosphere* g = Geosphere::CreateGeosphere(32);
  g->ModifyGeosphere(0, 0, 0.5f);
  g->EntityColor(10, 20, 30);
  auto* copy = dynamic_cast<Geosphere*>(g->CopyEntity(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->height, g->height);
  EXPECT_EQ(copy->grid_attribs, g->grid_attribs);
  EXPECT_EQ(copy->quarter_size, g->quarter_size);
  EXPECT_EQ(copy->ShaderMat, g->ShaderMat);
  EXPECT_EQ(copy->brush.red, g->brush.red);
  copy->ModifyGeosphere(0, 0, 0.25f);
  EXPECT_EQ(g->height[8 * 16 + 8], 0.5f);
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, copy) != Entity::entity_list.end());
  EXPECT_EQ(Terrain::terrain_list.back(), copy);

  Geosphere* empty = Geosphere::CreateGeosphere(0);
  auto* empty_copy = dynamic_cast<Geosphere*>(empty->CopyEntity(nullptr));
  EXPECT_TRUE(empty_copy->height.empty());
  EXPECT_TRUE(empty_copy->grid_attribs.empty());
  const size_t listed = Terrain::terrain_list.size();
  copy->FreeEntity();
  EXPECT_EQ(Terrain::terrain_list.size(), listed - 1);
}

// ---- Loading -------------------------------------------------------------------------------------

TEST_F(GeosphereTest, LoadsGeneratedImagesAndBoundsTheirPixels) {
  struct Case {
    const char* name;
    int w, h;
  };
  // 64 x 8: the texture coordinates reach pixel rows up to 16, past the image's last row.
  for (const Case& c : {Case{"square", 64, 64}, Case{"short", 64, 8}, Case{"tall", 16, 200}}) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> grey(size_t(c.w) * c.h);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>((i * 37) % 251);
    const std::string file = terrain_test::WriteGreyPng(std::string("geo_") + c.name + ".png", c.w, c.h, grey);
    Geosphere* g = Geosphere::LoadGeosphere(file);
    ASSERT_EQ(g->size, c.w / 2);
    const TPixmapPtr decoded = LoadGrey(file);
    ASSERT_TRUE(decoded);
    ExpectHeightsFromPixels(*g, decoded);
    EXPECT_TRUE(std::all_of(g->grid_attribs.begin(), g->grid_attribs.end(),
                            [](float f) { return std::isfinite(f); }));
    g->FreeEntity();
  }
}

// A tall image: the normals come from the gradient at the pixels the grid reads, with no array
// over every row of the image. No single allocation of the load reaches the size of the grey
// image three times over (a gradient pair per pixel took four).
TEST_F(GeosphereTest, TallImageAllocatesNoArrayOverEveryRow) {
#if defined(__SANITIZE_ADDRESS__)
  const int w = 32, h = 8192;
  std::vector<unsigned char> grey(size_t(w) * h);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>((i * 37) % 251);
  const std::string file = terrain_test::WriteGreyPng("geo_very_tall.png", w, h, grey);
  ASSERT_TRUE(WatchAllocations());
  largest_allocation = 0;
  watching = true;
  Geosphere* g = Geosphere::LoadGeosphere(file);
  watching = false;
  ASSERT_NE(g, nullptr);
  EXPECT_GE(largest_allocation.load(), grey.size());  // the decoded image itself was seen
  EXPECT_LT(largest_allocation.load(), 3 * grey.size());
  ExpectHeightsFromPixels(*g, LoadGrey(file));
  g->FreeEntity();
#else
  GTEST_SKIP() << "needs the sanitizer build's allocation hooks";
#endif
}

// Past the cap a geosphere would take gigabytes: none is made, and a line says why; a height map
// wider than the cap is refused the same way, never replaced in silence by a flat one.
TEST_F(GeosphereTest, SizesPastTheCapMakeNoGeosphere) {
  for (int size : {Geosphere::kMaxSize + 1, 50000, INT_MAX}) {
    SCOPED_TRACE(size);
    LogCapture log;
    EXPECT_EQ(Geosphere::CreateGeosphere(size), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Geosphere Size Too Large: " + std::to_string(size) +
                                                    ", at most 4096"});
  }
  const std::string wide = terrain_test::WriteGreyPng("geo_wide.png", 4097, 2, std::vector<unsigned char>(2 * 4097, 9));
  LogCapture log;
  EXPECT_EQ(Geosphere::LoadGeosphere(wide), nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Height Map Too Wide: " + wide +
                                                  " is 4097 pixels wide, at most 4096"});
  EXPECT_TRUE(Terrain::terrain_list.empty());
}

TEST_F(GeosphereTest, MissingImageGivesAFlatGeosphereOfSize256) {
  LogCapture log;  // only the file lookup speaks
  Geosphere* g = Geosphere::LoadGeosphere("no such planet.png");
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0], "Error: Can't Find Document File 'no such planet.png'");
  EXPECT_EQ(g->size, 128);
  EXPECT_EQ(g->quarter_size, 64);
  EXPECT_TRUE(std::all_of(g->height.begin(), g->height.end(), [](float h) { return h == 0; }));
  EXPECT_EQ(g->level2dzsize[5], 256 * 1000.0f);
  EXPECT_EQ(g->level2dzsize[6], 0);
}

TEST_F(GeosphereTest, RealCourseMapsLoadAsTheirPixels) {
  if (!std::filesystem::exists(kCourses / "extras/penguins_day/elev.png"))
    GTEST_SKIP() << "extremetuxracer-data is not unpacked under build-samples (tools/setup.sh fetches it)";
  for (const char* course : {"extras/penguins_day", "extras/follow_white_rabbit"}) {
    SCOPED_TRACE(course);
    const std::string file = (kCourses / course / "elev.png").string();
    const TPixmapPtr grey = LoadGrey(file);
    ASSERT_TRUE(grey);
    Geosphere* g = Geosphere::LoadGeosphere(file);
    EXPECT_EQ(g->size, grey->width / 2);
    ExpectHeightsFromPixels(*g, grey);
    g->FreeEntity();
  }
  // Every course loads, builds and collides cleanly.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCourses)) {
    if (entry.path().filename() != "elev.png") continue;
    Geosphere* g = Geosphere::LoadGeosphere(entry.path().string());
    Build(g, EyeAbove(g->size * 1.1f));
    g->FreeEntity();
  }
}
