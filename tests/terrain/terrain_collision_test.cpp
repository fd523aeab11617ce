// Colliding with and picking terrains: trees rebuilt around each query's line, checked against
// planar height fields whose heights are known exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/picker.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/terrain.h"
#include "terrain/terrain_fixture.h"

namespace {

// A plane h = a x + b z + c over the stored grid, with b = a / s so that the layout's shared
// entries (x, s) and (x + 1, 0) agree: the surface is exactly planar everywhere.
struct PlaneField {
  float a, b, c;
  float At(float x, float z) const { return a * x + b * z + c; }
};

Terrain* PlanarTerrain(int size, float vsize, const PlaneField& f) {
  Terrain* t = Terrain::CreateTerrain(size);
  t->vsize = vsize;
  for (int x = 0; x <= size; ++x)
    for (int z = 0; z <= size; ++z) t->ModifyTerrain(x, z, f.At(static_cast<float>(x), static_cast<float>(z)));
  t->UpdateNormals();
  return t;
}

// Height of the surface under the command-frame world point, for a terrain at the origin.
float SurfaceY(const Terrain& t, const PlaneField& f, float x, float z) { return t.vsize * f.At(x, -z); }

// Distance of a command-frame point from the plane y = vsize * (a x - b z + c).
float PlaneDistance(const Terrain& t, const PlaneField& f, float x, float y, float z) {
  const float p = t.vsize * f.a, q = -t.vsize * f.b;
  return (y - SurfaceY(t, f, x, z)) / std::sqrt(1 + p * p + q * q);
}

}  // namespace

class TerrainCollisionTest : public TerrainTest {
 protected:
  void TearDown() override {
    Global::ClearCollisions();
    TerrainTest::TearDown();
  }
};

TEST_F(TerrainCollisionTest, VerticalPicksHitThePlaneWithoutSurface) {
  const PlaneField f{0.32f, 0.01f, 0.5f};
  Terrain* t = PlanarTerrain(32, 2, f);
  t->EntityPickMode(2);
  for (auto [x, z] : {std::pair{3.5f, -4.25f}, {16.0f, -16.0f}, {30.1f, -1.3f}, {0.7f, -31.2f}}) {
    Entity* hit = Picker::LinePick(x, 100, z, 0, -200, 0, 0);
    ASSERT_EQ(hit, t) << x << "," << z;
    EXPECT_NEAR(Picker::PickedY(), SurfaceY(*t, f, x, z), 1e-3) << x << "," << z;
    EXPECT_EQ(Picker::PickedSurface(), nullptr);
    EXPECT_GE(Picker::PickedTriangle(), 0);
    EXPECT_LT(Picker::PickedTriangle(), Terrain::tri_count);
    EXPECT_GT(Picker::PickedNY(), 0);
  }
}

TEST_F(TerrainCollisionTest, PicksFollowTheTerrainsWorldMatrix) {
  const PlaneField f{0, 0, 0.5f};
  Terrain* t = PlanarTerrain(16, 30, f);
  t->EntityPickMode(2);
  t->PositionEntity(100, 10, 0);
  t->ScaleEntity(2, 0.5f, 1);  // the grid now spans x 100 to 132, y 10 + 7.5
  EXPECT_EQ(Picker::LinePick(90, 100, -8, 0, -200, 0, 0), nullptr);
  ASSERT_EQ(Picker::LinePick(110, 100, -8, 0, -200, 0, 0), t);
  EXPECT_NEAR(Picker::PickedY(), 17.5f, 1e-3);
}

TEST_F(TerrainCollisionTest, ZeroDirectionLeavesTheTreeEmpty) {
  Terrain* t = PlanarTerrain(16, 30, {0, 0, 0.5f});
  CollisionInfo* info = NewCollisionInfo({4, 50, -4}, {4, 50, -4}, {1, 1, 1});
  t->TreeCheck(info);
  DeleteCollisionInfo(info);
  ASSERT_NE(t->col_tree, nullptr);
  EXPECT_TRUE(t->col_tree->triangles.empty());
}

TEST_F(TerrainCollisionTest, LargeBuildsKeepEveryTriangle) {
  // A level table that splits everything to depth 14 and a pick radius that takes in the whole
  // terrain: 32,768 triangles, whose corner numbers run far past 32,767.
  Terrain* t = Terrain::CreateTerrain(64);
  std::fill(std::begin(t->level2dzsize), std::end(t->level2dzsize), 0.0f);
  std::fill(t->level2dzsize, t->level2dzsize + 14, 1e9f);
  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  info->line = {{32, 1, -32}, {1, 0, 0}};
  info->radius = 1000;
  t->TreeCheck(info);
  DeleteCollisionInfo(info);
  ASSERT_EQ(Terrain::tri_count, 32768);
  EXPECT_EQ(t->col_tree->triangles.size(), size_t(Terrain::tri_count));
  EXPECT_EQ(t->col_tree->vertices.size(), 3 * size_t(Terrain::tri_count));
  t->EntityPickMode(2);
  ASSERT_EQ(Picker::LinePick(60.2f, 50, -60.7f, 0, -100, 0, 0), t);  // late, high-numbered triangles
  EXPECT_NEAR(Picker::PickedY(), 0, 1e-4);
}

// A mover dropped onto the plane and pushed across it rests on it at every step.
TEST_F(TerrainCollisionTest, MoversRestOnThePlaneAtEveryStep) {
  struct Case {
    const char* name;
    float rx, ry;
  };
  for (const Case& c : {Case{"sphere 30", 30, 30}, Case{"sphere 1", 1, 1}}) {
    const PlaneField f{0.064f, 0.001f, 0.2f};
    Terrain* t = PlanarTerrain(64, 5, f);
    t->EntityType(2);
    Global::Collisions(1, 2, 2, 2);
    Pivot* mover = Pivot::CreatePivot(nullptr);
    mover->EntityRadius(c.rx, c.ry);
    mover->PositionEntity(10, 80, -30, 1);
    mover->EntityType(1);
    for (int step = 0; step < 40; ++step) {
      mover->TranslateEntity(1, -4, -0.3f, 1);
      Global::UpdateWorld();
      const float d = PlaneDistance(*t, f, mover->EntityX(1), mover->EntityY(1), mover->EntityZ(1));
      if (step >= 25) {
        ASSERT_NEAR(d, c.rx, 0.05f) << c.name << " step " << step;
        ASSERT_GT(mover->CountCollisions(), 0);
        EXPECT_EQ(mover->CollisionEntity(1), t);
        EXPECT_EQ(mover->CollisionSurface(1), nullptr);
      }
      ASSERT_GT(d, c.rx - 0.05f) << c.name << " sank at step " << step;
    }
    mover->FreeEntity();
    t->FreeEntity();
    Global::ClearCollisions();
  }
}

// An ellipsoid's sweep runs in its y-scaled space; its tree must still be built around its real
// line, or it finds no ground beneath it.
TEST_F(TerrainCollisionTest, EllipsoidRestsOnFlatGround) {
  Terrain* t = PlanarTerrain(64, 30, {0, 0, 0.5f});
  t->PositionEntity(0, 0, 0);
  t->EntityType(2);
  Global::Collisions(1, 2, 2, 2);
  Pivot* mover = Pivot::CreatePivot(nullptr);
  mover->EntityRadius(2, 40);
  mover->PositionEntity(5, 200, -30, 1);
  mover->EntityType(1);
  for (int step = 0; step < 60; ++step) {
    mover->TranslateEntity(0.8f, -8, 0, 1);
    Global::UpdateWorld();
    ASSERT_GT(mover->EntityY(1), 15 + 40 - 0.05f) << "step " << step;
  }
  EXPECT_NEAR(mover->EntityY(1), 55, 0.05f);
  EXPECT_GT(mover->EntityX(1), 40);
}

TEST_F(TerrainCollisionTest, DynamicPassLeavesTerrainsAlone) {
  Terrain* t = PlanarTerrain(16, 30, {0, 0, 0.5f});
  t->EntityType(-2);  // a dynamic destination
  Global::Collisions(1, 2, 2, 2);
  Pivot* mover = Pivot::CreatePivot(nullptr);
  mover->PositionEntity(8, 40, -8, 1);
  mover->EntityType(1);
  mover->TranslateEntity(0, -30, 0, 1);
  Global::UpdateWorld();
  // The main pass stops it on the ground; nothing else moves it.
  EXPECT_NEAR(mover->EntityY(1), 16, 0.05f);
}
