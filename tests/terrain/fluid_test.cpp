// Iso-surfaces without drawing: the marching-cubes tables, the face-centre values, the surfaces
// the polygoniser builds for blob fields, field arrays and given functions (checked against
// spheres, planes and boxes worked out by hand), its bounds on hostile settings, and the
// lifetimes of fluids, blobs and field arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/field_array.h"
#include "engine/terrain/fluid.h"
#include "engine/terrain/marching_cubes.h"
#include "render/render_fixture.h"
#include "terrain_fixture.h"

namespace {

using Vec = std::array<float, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

// The surface's vertices and normals as stored (z negated).
struct Stored {
  std::vector<Vec> points;
  std::vector<Vec> normals;
};

Stored Read(const Fluid& fluid) {
  const Surface& s = *fluid.surf_list[0];
  Stored out;
  EXPECT_EQ(s.vert_coords.size(), 3u * static_cast<size_t>(s.no_verts));
  EXPECT_EQ(s.vert_norm.size(), s.vert_coords.size());
  EXPECT_EQ(s.no_verts % 3, 0);
  EXPECT_EQ(s.no_tris, 0);
  for (size_t i = 0; i + 2 < s.vert_coords.size(); i += 3) {
    out.points.push_back({s.vert_coords[i], s.vert_coords[i + 1], s.vert_coords[i + 2]});
    out.normals.push_back({s.vert_norm[i], s.vert_norm[i + 1], s.vert_norm[i + 2]});
  }
  return out;
}

// The volume the stored triangles enclose, positive when their front faces (counter-clockwise in
// the stored frame) look outward.
double EnclosedVolume(const Stored& s) {
  double v = 0;
  for (size_t i = 0; i + 2 < s.points.size(); i += 3)
    v += Dot(s.points[i], Cross(s.points[i + 1], s.points[i + 2])) / 6.0;
  return v;
}

// The centroid of the enclosed volume (each triangle's tetrahedron with the origin, weighted by its
// signed volume): unlike the mean of the vertices it does not lean toward where cells are finer.
Vec VolumeCentroid(const Stored& s) {
  double sum[3] = {}, volume = 0;
  for (size_t i = 0; i + 2 < s.points.size(); i += 3) {
    const double v = Dot(s.points[i], Cross(s.points[i + 1], s.points[i + 2])) / 6.0;
    volume += v;
    for (int c = 0; c < 3; ++c) sum[c] += v * (s.points[i][c] + s.points[i + 1][c] + s.points[i + 2][c]) / 4.0;
  }
  return {static_cast<float>(sum[0] / volume), static_cast<float>(sum[1] / volume), static_cast<float>(sum[2] / volume)};
}

Vec FaceNormal(const Stored& s, size_t first) {
  return Cross(Sub(s.points[first + 1], s.points[first]), Sub(s.points[first + 2], s.points[first]));
}

// A small generator of the test's own, so the engine's sequence is left alone.
struct Bits {
  uint32_t state;
  int Next() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7fff);
  }
};

bool AllFinite(const Stored& s) {
  for (const auto* list : {&s.points, &s.normals})
    for (const Vec& v : *list)
      for (float c : v)
        if (!std::isfinite(c)) return false;
  return true;
}

class FluidTest : public CameraMathsTest {
 protected:
  // A camera at (x, y, z) that culls nothing, with the given far range.
  static Camera* Eye(float x, float y, float z, float far = 1000) {
    Camera* cam = terrain_test::OpenCamera(x, y, z);
    cam->range_far = far;
    return cam;
  }
};

// ---- Tables and face values --------------------------------------------------------------------

// Marches every cube of a grid of random 0/1 corners, one vertex per cut edge of the grid: every
// edge of the result is met once in each direction (closed, consistently wound, no cracks), except
// on the grid's own boundary faces.
TEST_F(FluidTest, MarchingCubesTablesGiveAClosedConsistentlyWoundSurface) {
  Fluid* fluid = Fluid::CreateFluid();
  fluid->threshold = 0.5f;
  constexpr int kN = 6;
  Bits random{7};
  std::map<std::array<int, 3>, float> value;
  for (int x = 0; x <= kN; ++x)
    for (int y = 0; y <= kN; ++y)
      for (int z = 0; z <= kN; ++z) value[{x, y, z}] = random.Next() % 2 == 0 ? 0.0f : 1.0f;
  for (int x = 0; x < kN; ++x)
    for (int y = 0; y < kN; ++y)
      for (int z = 0; z < kN; ++z) {
        float q[8];
        for (int n = 0; n < 8; ++n) q[n] = value[{x + (n & 1), y + ((n >> 1) & 1), z + ((n >> 2) & 1)}];
        fluid->MarchCube(x, y, z, x + 1, y + 1, z + 1, q);
      }
  const Stored s = Read(*fluid);
  ASSERT_GT(s.points.size(), 100u);
  // Every vertex is an edge midpoint: key it by its doubled coordinates.
  auto key = [](const Vec& p) {
    return std::array<int, 3>{static_cast<int>(std::lround(2 * p[0])), static_cast<int>(std::lround(2 * p[1])),
                              static_cast<int>(std::lround(-2 * p[2]))};
  };
  std::map<std::pair<std::array<int, 3>, std::array<int, 3>>, int> directed;
  for (size_t i = 0; i < s.points.size(); i += 3)
    for (int c = 0; c < 3; ++c) ++directed[{key(s.points[i + c]), key(s.points[i + (c + 1) % 3])}];
  auto on_boundary = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int axis = 0; axis < 3; ++axis)
      for (int side : {0, 2 * kN})
        if (a[axis] == side && b[axis] == side) return true;
    return false;
  };
  int open = 0;
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1);
    if (!directed.contains({edge.second, edge.first}) && !on_boundary(edge.first, edge.second)) ++open;
  }
  EXPECT_EQ(open, 0);
  // Every row cuts exactly the edges its mask names.
  for (int pattern = 0; pattern < 256; ++pattern) {
    int used = 0;
    for (const int8_t* e = marching_cubes::kTriangleTable[pattern]; *e != -1; ++e) used |= 1 << *e;
    EXPECT_EQ(used, marching_cubes::kEdgeTable[pattern]) << pattern;
  }
  EXPECT_EQ(marching_cubes::kEdgeTable[1], 0x109);
  EXPECT_EQ((std::array<int, 3>{marching_cubes::kTriangleTable[1][0], marching_cubes::kTriangleTable[1][1],
                                marching_cubes::kTriangleTable[1][2]}),
            (std::array<int, 3>{0, 8, 3}));
}

TEST_F(FluidTest, FaceCentreValueMeetsTheIsoLineAndNeverDividesByZero) {
  const struct {
    const char* what;
    float a00, a10, a01, a11, t, want;
  } cases[] = {
      {"no crossing: the mean", 1, 2, 3, 4, 0.5f, 2.5f},
      {"all below: the mean", 0, 0, 0, 0, 0.5f, 0},
      // Iso-line from (0.5, 0) to (0, 0.5): linear from the corner (0) to the centre crosses 0.5
      // at (0.25, 0.25), on the line.
      {"lone corner 00", 0, 1, 1, 1, 0.5f, 1},
      {"lone corner 11", 1, 1, 1, 0, 0.5f, 1},
      {"lone corner above", 1, 0, 0, 0, 0.5f, 0},
      // Iso-line v = 0.25: from the midpoint of the low edge (0) to the centre crosses at 0.25.
      {"split along v", 0, 0, 1, 1, 0.25f, 0.5f},
      {"split along u", 0, 1, 0, 1, 0.75f, 0.5f},
      // Whole numbers with a whole threshold: the iso-line runs through corners.
      {"lone corner on the level", 0, 0, 0, 1, 1, 0.25f},
      {"lone corner on the level, code 14", 1, 0, 0, 0, 1, 0.25f},
      {"pair on the level", 0, 0, 1, 1, 1, 0.5f},
      {"pair on the level, code 12", 1, 1, 0, 0, 1, 0.5f},
      {"pair on the level, code 5", 0, 1, 0, 1, 1, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const float v = Fluid::FaceCentreValue(c.a00, c.a10, c.a01, c.a11, c.t);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, c.want, 1e-5);
  }
}

// ---- Blob fields -------------------------------------------------------------------------------

TEST_F(FluidTest, OneBlobGivesASphereOfRadiusRootChargeOverThreshold) {
  const struct {
    float charge, threshold;
  } cases[] = {{1, 0.5f}, {1, 2}, {4, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "charge " << c.charge << " threshold " << c.threshold);
    Fluid* fluid = Fluid::CreateFluid();
    fluid->threshold = c.threshold;
    const Vec centre = {1, 2, 12};
    Blob* blob = Blob::CreateBlob(fluid, c.charge);
    blob->PositionEntity(centre[0], centre[1], centre[2]);
    const float radius = std::sqrt(c.charge / c.threshold);
    // Near enough for leaf cells a few times smaller than the sphere.
    const Vec eye = {centre[0], centre[1], centre[2] - 3 * radius};
    Camera* cam = Eye(eye[0], eye[1], eye[2]);
    fluid->Polygonise(*cam);
    const Stored s = Read(*fluid);
    ASSERT_GT(s.points.size(), 30u);
    const Vec stored_centre = {centre[0], centre[1], -centre[2]};
    for (size_t i = 0; i < s.points.size(); ++i) {
      const Vec out = Sub(s.points[i], stored_centre);
      // A leaf cell spans at most a fifteenth of its distance from the eye.
      const float cell = Length(Sub(s.points[i], {eye[0], eye[1], -eye[2]})) / 15;
      ASSERT_NEAR(Length(out), radius, cell) << i;
      ASSERT_GT(Dot(s.normals[i], out), 0) << "smooth normal " << i << " points inward";
      if (i % 3 == 0) {
        ASSERT_GT(Dot(FaceNormal(s, i), out), 0) << "front face " << i << " looks inward";
      }
    }
    const double sphere = 4.0 / 3.0 * std::numbers::pi * radius * radius * radius;
    EXPECT_NEAR(EnclosedVolume(s), sphere, 0.05 * sphere);
    fluid->FreeEntity();
    blob->FreeEntity();
    cam->FreeEntity();
  }
}

TEST_F(FluidTest, FlatShadingStoresTheFrontFaceNormal) {
  Fluid* fluid = Fluid::CreateFluid();
  fluid->EntityFX(4);
  Blob::CreateBlob(fluid, 2)->PositionEntity(0, 0, 8);
  fluid->Polygonise(*Eye(0, 0, 0));
  const Stored s = Read(*fluid);
  ASSERT_FALSE(s.points.empty());
  for (size_t i = 0; i < s.points.size(); i += 3) {
    const Vec face = FaceNormal(s, i);
    // (P1 - P0) x (P2 - P1) equals (P1 - P0) x (P2 - P0).
    for (int c = 0; c < 3; ++c) ASSERT_EQ(s.normals[i + c], s.normals[i]);
    ASSERT_NEAR(Dot(s.normals[i], face) / (Length(s.normals[i]) * Length(face)), 1, 1e-3) << i;
  }
}

TEST_F(FluidTest, NegativeChargeCarvesAHole) {
  auto nearest_on_axis = [this](bool carve) {
    Fluid* fluid = Fluid::CreateFluid();
    Blob::CreateBlob(fluid, 2)->PositionEntity(0, 0, 12);  // radius 2: the near pole at z 10
    if (carve) Blob::CreateBlob(fluid, -0.5f)->PositionEntity(0, 0, 10);
    Camera* cam = Eye(0, 0, 4);
    fluid->Polygonise(*cam);
    float nearest = 1e9f;
    for (const Vec& p : Read(*fluid).points)
      if (p[0] * p[0] + p[1] * p[1] < 0.3f * 0.3f) nearest = std::min(nearest, -p[2]);
    ClearScene();
    return nearest;
  };
  EXPECT_NEAR(nearest_on_axis(false), 10, 0.2f);
  // On the axis 2 / (12 - z)^2 - 0.5 / (z - 10)^2 = 0.5 at z = 10.78.
  EXPECT_NEAR(nearest_on_axis(true), 10.78f, 0.25f);
}

TEST_F(FluidTest, WithoutBlobsOrRangeNothingIsBuilt) {
  Fluid* fluid = Fluid::CreateFluid();
  Camera* cam = Eye(0, 0, 0);
  fluid->Polygonise(*cam);
  EXPECT_EQ(fluid->surf_list[0]->no_verts, 0);

  Blob::CreateBlob(fluid, 1)->PositionEntity(0, 0, 5);
  for (float far : {0.0f, -10.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(far);
    cam->range_far = 1000;
    fluid->Polygonise(*cam);
    EXPECT_GT(fluid->surf_list[0]->no_verts, 0);
    cam->range_far = far;
    fluid->Polygonise(*cam);  // the last surface is thrown away
    EXPECT_EQ(fluid->surf_list[0]->no_verts, 0);
  }
}

// Nothing near the eye is culled by this camera, so cells around it split down to the last level
// the caches hold, or, far from the origin, until their children would round onto them; there
// the cache indices round to the very edge. Each finishes, inside the caches.
TEST_F(FluidTest, HostileRangesAndEyesStayInsideTheCaches) {
  const struct {
    const char* what;
    Vec eye;
    float far;
  } cases[] = {
      {"far range 10^7", {0, 0, 0}, 1e7f},
      {"largest range", {0, 0, 0}, std::numeric_limits<float>::max()},
      {"eye far from the origin", {3e6f, -2e6f, 5e6f}, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fluid* fluid = Fluid::CreateFluid();
    Blob::CreateBlob(fluid, 4)->PositionEntity(c.eye[0] + 1, c.eye[1], c.eye[2] + 3);
    Camera* cam = Eye(c.eye[0], c.eye[1], c.eye[2], c.far);
    fluid->Polygonise(*cam);
    fluid->Polygonise(*cam);
    ClearScene();
  }
}

// The eye is where the camera stands in the world, not its position under its parent.
TEST_F(FluidTest, ParentedCameraPolygonisesFromItsWorldPosition) {
  Fluid* fluid = Fluid::CreateFluid();
  Blob::CreateBlob(fluid, 2)->PositionEntity(3, 0, 20);
  Camera* alone = Eye(0, 1, 10);
  fluid->Polygonise(*alone);
  const Stored want = Read(*fluid);

  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(0, 1, 10);
  Camera* child = Eye(0, 0, 0);
  child->EntityParent(holder, 0);
  child->PositionEntity(0, 0, 0);
  ASSERT_FLOAT_EQ(child->EntityZ(1), 10);
  fluid->Polygonise(*child);
  const Stored got = Read(*fluid);
  ASSERT_EQ(got.points.size(), want.points.size());
  for (size_t i = 0; i < got.points.size(); ++i) ASSERT_EQ(got.points[i], want.points[i]) << i;
}

// ---- Blobs on lattice points -------------------------------------------------------------------

// The polygoniser samples the field at the eye plus whole multiples of a cell's half-size, the
// far range halved once for each level: with a far range of 1,024 or 16, whole numbers from an
// eye at whole numbers are such points. A blob there makes the field infinite at a point that the
// face caches hand from cell to cell.
float InverseSquare(float x, float y, float z) { return 1 / (x * x + y * y + z * z); }

struct LatticeScene {
  const char* what;
  Vec centre;  // of the blob, or of InverseSquare (the origin, charge 1)
  float charge, threshold;
  Vec eye;
  float far;
  bool function = false;
};

// The first three are the scenes as first met: a camera looking along +z at a blob on whole
// numbers. The eyes of the others lie beyond the sphere on +x, +y and +z, where LatticeDraw's
// camera culls most of the octree.
const LatticeScene kLatticeScenes[] = {
    {"the origin, eye near", {0, 0, 0}, 1, 0.5f, {0, 0, -4}, 1024},
    {"the origin, threshold 2", {0, 0, 0}, 1, 2, {0, 0, -2.5f}, 1024},
    {"whole numbers, charge 2", {1, 0.5f, 2}, 2, 0.5f, {1, 0.5f, -4}, 1024},
    {"the origin, eye far", {0, 0, 0}, 1, 0.5f, {6, 8, 10}, 1024},
    {"whole numbers, charge 4, threshold 2", {-5, 3, 10}, 4, 2, {-2, 5, 14}, 1024},
    {"whole numbers, charge 4, eye far", {3, -2, 7}, 4, 0.5f, {19, 6, 31}, 1024},
    {"the root's centre: the eye", {2, 1, 3}, 1, 0.5f, {2, 1, 3}, 1024},
    {"the centre of the root's +z face", {0, 0, 0}, 2, 0.5f, {0, 0, -16}, 16},
    {"the centre of a cell two levels down", {5, -2, 1}, 2, 0.5f, {9, 2, 5}, 16},
    {"the corner of cells three levels down", {8, 0, 4}, 4, 0.5f, {16, 4, 8}, 16},
    {"the centre of a cell six levels down", {0.25f, -0.75f, 2.25f}, 1, 2, {1.5f, 0.5f, 3.5f}, 16},
    {"infinite field at the origin, eye near", {0, 0, 0}, 1, 0.5f, {2, 2, 3}, 1024, true},
    {"infinite field at the origin, threshold 2", {0, 0, 0}, 1, 2, {0, 3, 0}, 1024, true},
    {"infinite field at the origin, eye far", {0, 0, 0}, 1, 0.5f, {8, 8, 8}, 16, true},
};

// Whether every vertex lies on the sphere of that radius about centre (command frame), within
// the size of a leaf cell where it lies (a fifteenth of its distance from the eye), with its
// smooth normal and the front face of its triangle looking outward.
testing::AssertionResult OnSphere(const Stored& s, const Vec& centre, float radius, const Vec& eye) {
  if (s.points.size() < 30) return testing::AssertionFailure() << "only " << s.points.size() << " vertices";
  const Vec stored_centre = {centre[0], centre[1], -centre[2]};
  const Vec stored_eye = {eye[0], eye[1], -eye[2]};
  for (size_t i = 0; i < s.points.size(); ++i) {
    const Vec out = Sub(s.points[i], stored_centre);
    const float cell = Length(Sub(s.points[i], stored_eye)) / 15;
    if (!(std::fabs(Length(out) - radius) <= cell))
      return testing::AssertionFailure() << "vertex " << i << " of " << s.points.size() << " lies "
                                         << Length(out) << " from the centre, not " << radius << " within " << cell;
    if (!(Dot(s.normals[i], out) > 0)) return testing::AssertionFailure() << "smooth normal " << i << " points inward";
    // A triangle whose corners meet at a lattice point where the field is the threshold has no
    // face to look anywhere.
    const Vec face = i % 3 == 0 ? FaceNormal(s, i) : Vec{};
    if (face != Vec{} && !(Dot(face, out) > 0))
      return testing::AssertionFailure() << "front face " << i << " looks inward";
  }
  return testing::AssertionSuccess();
}

// A scene of the table: its fluid (a blob, or InverseSquare), and a camera whose planes cull
// what lies more than 1.5 radii beyond the sphere's centre on +x, +y and +z, which keeps the
// sanitizer build's draws quick. Only on those sides: a cell reads its -x, -y and -z values from
// the caches, and one whose neighbour on such a side were culled would read a slot that no
// neighbour wrote in the draw, holding whatever earlier draws left there.
struct LatticeDraw {
  const LatticeScene& scene;
  Fluid* fluid = Fluid::CreateFluid();
  Blob* blob = nullptr;
  Blob* extra = nullptr;
  Camera* cam = terrain_test::OpenCamera(0, 0, 0);

  explicit LatticeDraw(const LatticeScene& c) : scene(c) {
    if (!c.function) blob = Blob::CreateBlob(fluid, c.charge);
    // A cell is culled when k0 x + k1 y - k2 z + k3 is at most -h sqrt 6 for a plane k.
    const float keep = 1.5f * Radius();
    for (int axis = 0; axis < 3; ++axis) {
      float* k = cam->frustum[axis];
      k[0] = k[1] = k[2] = 0;
      k[axis] = axis == 2 ? 1.0f : -1.0f;
      k[3] = c.centre[axis] + keep;
    }
    Mend();
  }
  // Back to the scene's own numbers.
  void Mend() {
    fluid->FluidFunction(scene.function ? &InverseSquare : &Fluid::BlobField);
    fluid->threshold = scene.threshold;
    if (blob != nullptr) blob->PositionEntity(scene.centre[0], scene.centre[1], scene.centre[2]);
    if (extra != nullptr) extra->FreeEntity();
    extra = nullptr;
    cam->PositionEntity(scene.eye[0], scene.eye[1], scene.eye[2], 1);
    cam->range_far = scene.far;
  }
  Stored Draw() const {
    fluid->Polygonise(*cam);
    return Read(*fluid);
  }
  float Radius() const { return std::sqrt(scene.charge / scene.threshold); }
};

TEST_F(FluidTest, BlobOnALatticePointGivesItsSphere) {
  for (const LatticeScene& c : kLatticeScenes) {
    SCOPED_TRACE(c.what);
    LatticeDraw scene(c);
    EXPECT_TRUE(OnSphere(scene.Draw(), c.centre, scene.Radius(), c.eye));
    ClearScene();
  }
}

// The odd-number sweep's calls for fluids, given values that are not finite: the draw after
// the call may show nothing or nonsense, but once the scene has its own numbers back, the next
// draw gives the surface the scene gave before, vertex for vertex. What such a draw left in the
// face caches must not outlive it, infinities included.
float odd_field = 0;
float OddField(float, float, float) { return odd_field; }

TEST_F(FluidTest, LatticeScenesDrawTheSameAfterAnOddDraw) {
  const struct {
    const char* what;
    void (*apply)(LatticeDraw& d, float v);
  } calls[] = {
      {"camera placed at x", [](LatticeDraw& d, float v) { d.cam->PositionEntity(v, d.scene.eye[1], d.scene.eye[2], 1); }},
      {"camera's far range", [](LatticeDraw& d, float v) { d.cam->range_far = v; }},
      {"threshold", [](LatticeDraw& d, float v) { d.fluid->threshold = v; }},
      {"field of that value everywhere", [](LatticeDraw& d, float v) {
         odd_field = v;
         d.fluid->FluidFunction(&OddField);
       }},
      {"blob of that charge beside it", [](LatticeDraw& d, float v) {
         d.extra = Blob::CreateBlob(d.fluid, v);
         d.extra->PositionEntity(d.scene.centre[0] + 1, d.scene.centre[1], d.scene.centre[2]);
         d.fluid->FluidFunction(&Fluid::BlobField);
       }},
  };
  const float kInf = std::numeric_limits<float>::infinity();
  for (const LatticeScene& c : kLatticeScenes) {
    SCOPED_TRACE(c.what);
    // Cells on the root cell's -x, -y and -z sides read cache slots that no neighbour writes: a
    // sphere across the root's border may show what earlier draws left there, finite values that
    // the caches keep by design and values that were not finite as 0.
    const float reach = std::max({std::fabs(c.centre[0] - c.eye[0]), std::fabs(c.centre[1] - c.eye[1]),
                                  std::fabs(c.centre[2] - c.eye[2])});
    if (reach + std::sqrt(c.charge / c.threshold) >= c.far) continue;
    LatticeDraw scene(c);
    ASSERT_TRUE(OnSphere(scene.Draw(), c.centre, scene.Radius(), c.eye));
    // The caches carry finite values from draw to draw: where nothing else writes (around the
    // root cell), the second draw reads what the first wrote, and every draw after it the same.
    const Stored first = scene.Draw();
    ASSERT_TRUE(OnSphere(first, c.centre, scene.Radius(), c.eye));
    for (const auto& call : calls)
      for (float v : {std::nanf(""), kInf, -kInf}) {
        SCOPED_TRACE(testing::Message() << call.what << " (" << v << ")");
        call.apply(scene, v);
        scene.Draw();
        scene.Mend();
        const Stored again = scene.Draw();
        ASSERT_EQ(again.points.size(), first.points.size());
        for (size_t i = 0; i < first.points.size(); ++i) {
          ASSERT_EQ(again.points[i], first.points[i]) << i;
          ASSERT_EQ(again.normals[i], first.normals[i]) << i;
        }
      }
    ClearScene();
  }
}

// ---- Other fields ------------------------------------------------------------------------------

float Height(float, float y, float) { return y; }

TEST_F(FluidTest, GivenFunctionIsTheField) {
  Fluid* fluid = Fluid::CreateFluid();
  fluid->FluidFunction(&Height);
  fluid->threshold = 0.5f;
  fluid->Polygonise(*Eye(0, 3, 0, 50));
  const Stored s = Read(*fluid);
  ASSERT_GT(s.points.size(), 100u);
  for (size_t i = 0; i < s.points.size(); ++i) {
    // The outermost cells start from the root's corners, which are never sampled (0).
    if (std::fabs(s.points[i][0]) + std::fabs(s.points[i][2]) > 25) continue;
    ASSERT_NEAR(s.points[i][1], 0.5f, 1e-3) << i;  // linear: interpolation is exact
    // Outward is toward the smaller field: down.
    ASSERT_NEAR(s.normals[i][0], 0, 1e-6);
    ASSERT_NEAR(s.normals[i][1], -2, 1e-4);
    ASSERT_NEAR(s.normals[i][2], 0, 1e-6);
  }

  fluid->FluidFunction(nullptr);
  fluid->Polygonise(*Eye(0, 3, 0, 50));
  EXPECT_EQ(fluid->surf_list[0]->no_verts, 0);
}

// A 5 x 5 x 5 array with a single 1 at element (2, 2, 2): trilinear sampling makes a small closed
// surface around that point of the fluid's own space, which follows the fluid's matrix.
TEST_F(FluidTest, FieldArrayFollowsTheFluidsMatrix) {
  std::vector<float> data(125, 0.0f);
  data[2 + 5 * (2 + 5 * 2)] = 1;
  const struct {
    const char* what;
    Vec position, turn;
    float scale;
  } cases[] = {
      {"in place", {0, 0, 0}, {0, 0, 0}, 1},
      {"moved", {10, -4, 20}, {0, 0, 0}, 1},
      {"moved, turned and scaled", {10, -4, 20}, {30, 60, 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fluid* fluid = Fluid::CreateFluid();
    fluid->FluidArray(data.data(), 5, 5, 5);
    fluid->PositionEntity(c.position[0], c.position[1], c.position[2]);
    fluid->RotateEntity(c.turn[0], c.turn[1], c.turn[2]);
    fluid->ScaleEntity(c.scale, c.scale, c.scale);
    Entity::TFormPoint(2, 2, 2, fluid, nullptr);
    const Vec centre = {Entity::tformed_x, Entity::tformed_y, -Entity::tformed_z};  // stored
    Camera* cam = Eye(centre[0], centre[1], -centre[2] - 3);
    fluid->Polygonise(*cam);
    const Stored s = Read(*fluid);
    ASSERT_GT(s.points.size(), 30u);
    for (const Vec& p : s.points) {
      // Half a unit from the element along the axes, at most its box's corners.
      EXPECT_LT(Length(Sub(p, centre)), c.scale * 0.9f);
    }
    EXPECT_GT(EnclosedVolume(s), 0);
    EXPECT_LT(Length(Sub(VolumeCentroid(s), centre)), 0.05f * c.scale);
    ClearScene();
  }
}

TEST_F(FluidTest, ZeroOneArrayAtThresholdOneGivesOnlyFiniteVertices) {
  std::vector<float> data(16 * 16 * 16);
  Bits random{3};
  for (float& v : data) v = random.Next() % 3 == 0 ? 0.0f : 1.0f;
  Fluid* fluid = Fluid::CreateFluid();
  fluid->FluidArray(data.data(), 16, 16, 16);
  fluid->threshold = 1;
  for (const Vec& eye : {Vec{8, 8, -20}, Vec{2, 3, 4}, Vec{30, 20, 10}}) {
    fluid->Polygonise(*Eye(eye[0], eye[1], eye[2], 200));
    const Stored s = Read(*fluid);
    EXPECT_FALSE(s.points.empty());
    EXPECT_TRUE(AllFinite(s));
  }
}

TEST_F(FluidTest, FieldArraySamplesTrilinearlyAndRepeatsItsLastElement) {
  // 2 x 2 x 2: element (i, j, k) = i + 2j + 4k.
  const float data[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  FieldArray array(data, 2, 2, 2);
  const struct {
    Vec at;
    float want;
  } cases[] = {
      {{0, 0, 0}, 0},     {{0.5f, 0, 0}, 0.5f}, {{0.5f, 0.5f, 0.5f}, 3.5f}, {{1, 1, 1}, 7},
      {{1.5f, 1, 1}, 7},  // past the last element: the last one again
      {{-0.5f, 0, 0}, -0.5f},  // between -1 and 0: element 0, the fraction kept
      {{2, 0, 0}, 0},     {{0, -1, 0}, 0},      {{0, 0, std::nanf("")}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at[0] << ", " << c.at[1] << ", " << c.at[2]);
    EXPECT_FLOAT_EQ(array.Sample(c.at[0], c.at[1], c.at[2]), c.want);
  }
}

// ---- Lifetimes ---------------------------------------------------------------------------------

TEST_F(FluidTest, CreationSettings) {
  Fluid* fluid = Fluid::CreateFluid();
  EXPECT_EQ(fluid->EntityClass(), "Fluid");
  EXPECT_EQ(fluid->parent, nullptr);
  EXPECT_TRUE(std::ranges::find(Global::root_ent->child_list, fluid) != Global::root_ent->child_list.end());
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, fluid) != Entity::entity_list.end());
  EXPECT_EQ(fluid->no_surfs, 1);
  EXPECT_EQ(fluid->threshold, 0.5f);
  EXPECT_EQ(fluid->field_mode, Fluid::kBlobMode);
  EXPECT_EQ(fluid->field_function, &Fluid::BlobField);
  for (int c : fluid->grid_centre) EXPECT_EQ(c, 31);
  const size_t floats = Fluid::kLevels * Fluid::kCacheSide * Fluid::kCacheSide;
  for (const auto* cache : {&fluid->face_cache_x, &fluid->face_cache_y, &fluid->face_cache_z}) {
    ASSERT_EQ(cache->size(), floats);
    EXPECT_EQ(std::ranges::count(*cache, 0.0f), static_cast<long>(floats));
  }

  Blob* blob = Blob::CreateBlob(fluid, -2);
  EXPECT_EQ(blob->EntityClass(), "Blob");
  EXPECT_EQ(blob->parent, Global::root_ent);  // a blob always has a parent
  EXPECT_FLOAT_EQ(blob->cull_radius, std::sqrt(12.0f));
  EXPECT_EQ(fluid->blob_list, std::vector<Blob*>{blob});
}

TEST_F(FluidTest, BlobCopiesJoinTheFluidAndFreedBlobsLeaveIt) {
  Fluid* fluid = Fluid::CreateFluid();
  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(5, 0, 0);
  Blob* blob = Blob::CreateBlob(fluid, 3, holder);
  blob->PositionEntity(1, 2, 3);
  Pivot::CreatePivot(blob);
  Blob* copy = blob->CopyEntity();
  EXPECT_EQ(copy->fluid, fluid);
  EXPECT_EQ(copy->charge, 3);
  EXPECT_EQ(copy->parent, Global::root_ent);
  EXPECT_EQ(copy->CountChildren(), 1);
  EXPECT_FLOAT_EQ(copy->EntityX(1), 6);  // the world matrix is carried over
  EXPECT_EQ(fluid->blob_list, (std::vector<Blob*>{blob, copy}));

  blob->FreeEntity();
  EXPECT_EQ(fluid->blob_list, std::vector<Blob*>{copy});
  copy->FreeEntity();
  EXPECT_TRUE(fluid->blob_list.empty());
}

// Whichever goes first, nothing reaches a freed object (the sanitizers watch), and a freed
// fluid's array goes with it; an earlier array goes when a new one replaces it.
TEST_F(FluidTest, FluidFreedBeforeItsBlobsLeavesThemWithoutFluid) {
  float data[8] = {};
  Fluid* fluid = Fluid::CreateFluid();
  Blob* blob = Blob::CreateBlob(fluid, 1);
  Blob* child = Blob::CreateBlob(fluid, 1, fluid);  // freed with the fluid
  fluid->FluidArray(data, 2, 2, 2);
  fluid->FluidArray(data, 2, 2, 2);
  ASSERT_NE(fluid->field_array, nullptr);
  EXPECT_EQ(fluid->field_array->parent, nullptr);
  EXPECT_TRUE(std::ranges::find(Entity::entity_list, fluid->field_array) == Entity::entity_list.end());
  EXPECT_EQ(fluid->field_array->CopyEntity(nullptr), nullptr);
  (void)child;
  fluid->FreeEntity();
  EXPECT_EQ(blob->fluid, nullptr);
  Blob* copy = blob->CopyEntity();
  EXPECT_EQ(copy->fluid, nullptr);
  blob->FreeEntity();
  copy->FreeEntity();

  // The world clear frees a fluid made before its blobs first.
  Fluid* second = Fluid::CreateFluid();
  Blob::CreateBlob(second, 1);
  Blob::CreateBlob(second, 2, Pivot::CreatePivot(nullptr));
  Global::ClearWorld(1, 0, 0);
}

TEST_F(FluidTest, CopiedFluidIsAPlainMeshOfTheLastSurface) {
  Fluid* fluid = Fluid::CreateFluid();
  Blob::CreateBlob(fluid, 1)->PositionEntity(0, 0, 6);
  fluid->Polygonise(*Eye(0, 0, 0));
  Entity* copy = fluid->CopyEntity(nullptr);
  EXPECT_EQ(dynamic_cast<Fluid*>(copy), nullptr);
  auto* mesh = dynamic_cast<Mesh*>(copy);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->EntityClass(), "Fluid");
  ASSERT_EQ(mesh->no_surfs, 1);
  EXPECT_EQ(mesh->surf_list[0]->vert_coords, fluid->surf_list[0]->vert_coords);
  fluid->FreeEntity();
  EXPECT_GT(mesh->surf_list[0]->no_verts, 0);
}

}  // namespace
