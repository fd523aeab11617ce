// The collision pass: pairs, sweeps of movers against spheres, boxes and triangle meshes with
// stop and slide, the ordering and tie rules, hidden movers and destinations, dynamic
// destinations pushing movers, records that survive freeing, and an invariant on random worlds.
#include "engine/geometry/collision_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/collision_impact.h"
#include "scene/scene_fixture.h"

namespace {

class CollisionPassTest : public SceneTest {
 protected:
  void TearDown() override {
    Global::ClearCollisions();
    SceneTest::TearDown();
  }

  // A sphere mover of the given radii and type that sweeps from `from` to `to` at the next pass.
  static Pivot* Mover(int type, float rx, float ry, std::array<float, 3> from,
                      std::array<float, 3> to) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->EntityRadius(rx, ry);
    p->PositionEntity(from[0], from[1], from[2]);
    p->EntityType(type);  // records the old position
    p->PositionEntity(to[0], to[1], to[2]);
    return p;
  }
};

std::vector<std::array<int, 4>> Pairs() {
  std::vector<std::array<int, 4>> out;
  for (const CollisionPair* p : CollisionPair::cp_list)
    out.push_back({p->src_type, p->des_type, p->col_method, p->response});
  return out;
}

TEST_F(CollisionPassTest, PairsKeepTheirFirstPlaceWhenRedeclared) {
  Global::Collisions(1, 2, 1, 1);
  Global::Collisions(3, 2, 2, 2);
  Global::Collisions(1, 2, 3, 2);  // replaces method and response in place
  Global::Collisions(100, 2, 1, 1);
  Global::Collisions(1, -1, 1, 1);  // outside 0 to 99: ignored
  const std::vector<std::array<int, 4>> expect = {{1, 2, 3, 2}, {3, 2, 2, 2}};
  EXPECT_EQ(Pairs(), expect);
  Global::ClearCollisions();
  EXPECT_TRUE(CollisionPair::cp_list.empty());
  Global::Collisions(4, 5, 1, 1);
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(CollisionPair::cp_list.empty());
}

// A unit-radius sphere mover runs along x into the 2-wide cube at the origin. Each method sees
// the cube's face at x = -1 (sphere: the cube's radius 1), so the mover stops just short of
// touching it.
TEST_F(CollisionPassTest, SphereMoverStopsAtACubeByEveryMethod) {
  const int methods[] = {1, 2, 3};
  for (int method : methods) {
    SCOPED_TRACE(method);
    Mesh* cube = Mesh::CreateCube();
    cube->EntityType(2);
    cube->EntityRadius(1);
    Pivot* mover = Mover(1, 0.5f, 0, {-5, 0, 0}, {5, 0, 0});
    Global::Collisions(1, 2, method, 1);
    UpdateCollisions();
    EXPECT_NEAR(mover->EntityX(1), -1.5f, 0.002f);
    EXPECT_NEAR(mover->new_x, mover->EntityX(1), 1e-6);
    ASSERT_EQ(mover->CountCollisions(), 1);
    EXPECT_EQ(mover->CollisionEntity(1), cube);
    EXPECT_NEAR(mover->CollisionX(1), -1, 1e-3);
    EXPECT_NEAR(mover->CollisionNX(1), -1, 1e-5);
    EXPECT_NEAR(mover->CollisionTime(1), 0.35f, 1e-3);
    if (method == 2) {
      EXPECT_EQ(mover->CollisionSurface(1), cube->GetSurface(1));
    } else {
      EXPECT_EQ(mover->CollisionSurface(1), nullptr);  // a sphere or box hit names no surface
      EXPECT_EQ(mover->CollisionTriangle(1), 0);
    }
    EXPECT_EQ(mover->EntityCollided(2), cube);
    Global::ClearCollisions();
    cube->FreeEntity();
    mover->FreeEntity();
  }
}

TEST_F(CollisionPassTest, EllipsoidSlidesAlongTheFloor) {
  Mesh* floor = Mesh::CreatePlane();
  floor->EntityType(2);
  // Radii 1 across and 2 up: the centre settles 2 above the floor.
  Pivot* mover = Mover(1, 1, 2, {0, 3, 0}, {4, 0, 3});
  Global::Collisions(1, 2, 2, 2);
  UpdateCollisions();
  EXPECT_NEAR(mover->EntityY(1), 2, 0.01f);
  EXPECT_NEAR(mover->EntityX(1), 4, 0.05f);  // the horizontal movement survives the slide
  EXPECT_NEAR(mover->EntityZ(1), 3, 0.05f);
  EXPECT_NEAR(mover->CollisionNY(1), 1, 1e-5);
  // Response 3 (slide limited horizontally) keeps the slide within the first horizontal length.
  Pivot* limited = Mover(3, 1, 1, {0, 1.5f, 0}, {3, 0, 4});
  Global::Collisions(3, 2, 2, 3);
  UpdateCollisions();
  EXPECT_NEAR(limited->EntityY(1), 1, 0.01f);
  EXPECT_LE(std::hypot(limited->EntityX(1), limited->EntityZ(1)), 5.001f);
}

TEST_F(CollisionPassTest, LaterDestinationWinsATieAndTheNearestWinsOtherwise) {
  // Two spheres mirrored about the path are touched at exactly the same time.
  Pivot* below = Pivot::CreatePivot(nullptr);
  below->PositionEntity(0, -1, 0);
  Pivot* above = Pivot::CreatePivot(nullptr);
  above->PositionEntity(0, 1, 0);
  Pivot* far = Pivot::CreatePivot(nullptr);
  far->PositionEntity(3, 0, 0);
  for (Pivot* d : {below, above, far}) d->EntityType(2);
  Pivot* mover = Mover(1, 1, 0, {-5, 0, 0}, {5, 0, 0});
  Global::Collisions(1, 2, 1, 1);
  UpdateCollisions();
  ASSERT_EQ(mover->CountCollisions(), 1);
  EXPECT_EQ(mover->CollisionEntity(1), above);
  EXPECT_LE(mover->CollisionTime(1), 1);
}

TEST_F(CollisionPassTest, HiddenMoversAndDestinationsAndSelfTypes) {
  Pivot* wall = Pivot::CreatePivot(nullptr);
  wall->EntityType(1);  // same type as the movers: they must never hit themselves
  Pivot* hidden_parent = Pivot::CreatePivot(nullptr);
  Pivot* hidden = Pivot::CreatePivot(hidden_parent);
  hidden->EntityType(1);
  hidden_parent->HideEntity();
  Pivot* mover = Mover(1, 0.5f, 0, {-5, 0, 0}, {5, 0, 0});
  Pivot* hidden_mover = Mover(1, 0.5f, 0, {-5, 0, 0}, {5, 0, 0});
  hidden_mover->HideEntity();
  hidden->PositionEntity(-3, 0, 0);  // in the mover's path, but hidden
  Global::Collisions(1, 1, 1, 1);
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 1);
  EXPECT_EQ(mover->CollisionEntity(1), wall);
  EXPECT_EQ(hidden_mover->CountCollisions(), 0);
  EXPECT_EQ(hidden_mover->EntityX(1), 5);
  // The wall itself did not move (start equals destination) and recorded nothing.
  EXPECT_EQ(wall->CountCollisions(), 0);
}

TEST_F(CollisionPassTest, RecordsFollowThePairsThatSweepTheMover) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  a->EntityType(2);
  Pivot* b = Pivot::CreatePivot(nullptr);
  b->PositionEntity(0, 0, 10);
  b->EntityType(3);
  Pivot* mover = Mover(1, 0.5f, 0, {-5, 0, 0}, {5, 0, 0});
  Global::Collisions(1, 2, 1, 1);
  Global::Collisions(1, 3, 1, 1);
  Global::Collisions(1, 4, 1, 1);  // no type-4 entity: leaves the records alone
  UpdateCollisions();
  // The second pair swept again from the old position and hit nothing, so only its (empty)
  // records remain; the mover stays where the first pair put it.
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_NEAR(mover->EntityX(1), -1.5f, 0.002f);
  Global::ClearCollisions();
  Global::Collisions(1, 2, 1, 1);
  mover->ResetEntity();
  mover->PositionEntity(5, 0, 0);
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 1);
  Global::ClearCollisions();
  b->EntityType(0);
  Global::Collisions(1, 3, 1, 1);  // destination list empty: last frame's records stay
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 1);
}

// A cube that moves itself runs into a mover standing still and pushes it along.
TEST_F(CollisionPassTest, DynamicDestinationPushesARestingMover) {
  Mesh* pusher = Mesh::CreateCube();
  pusher->EntityType(-2);
  pusher->old_mat = pusher->mat;  // drawn last at the origin
  pusher->PositionEntity(2, 0, 0);
  Pivot* mover = Mover(1, 0.5f, 0, {2.2f, 0, 0}, {2.2f, 0, 0});
  Global::Collisions(1, 2, 2, 2);
  UpdateEntityCollisions();
  EXPECT_EQ(mover->CountCollisions(), 0);  // the main pass sees the cube where it was drawn
  UpdateDynamicCollisions();
  EXPECT_NEAR(mover->EntityX(1), 3.5f, 0.002f);
  ASSERT_EQ(mover->CountCollisions(), 1);
  EXPECT_EQ(mover->CollisionEntity(1), pusher);
  EXPECT_NEAR(mover->CollisionX(1), 3, 1e-3);  // carried back into the world
  EXPECT_NEAR(mover->CollisionNX(1), 1, 1e-5);
  EXPECT_EQ(mover->CollisionSurface(1), pusher->GetSurface(1));
}

TEST_F(CollisionPassTest, DynamicDestinationScaledOnXShrinksTheRadiusInItsFrame) {
  Mesh* pusher = Mesh::CreateCube();
  pusher->EntityType(-2);
  pusher->ScaleEntity(2, 1, 1);  // faces at x = +-2
  pusher->old_mat = pusher->mat;
  pusher->PositionEntity(2, 0, 0);
  Pivot* mover = Mover(1, 0.5f, 0, {4.2f, 0, 0}, {4.2f, 0, 0});
  Global::Collisions(1, 2, 2, 1);
  UpdateCollisions();
  EXPECT_NEAR(mover->EntityX(1), 4.5f, 0.004f);  // 0.5 in world units still
}

TEST_F(CollisionPassTest, DynamicPassSkipsDestinationsWithoutTriangles) {
  Pivot* pusher = Pivot::CreatePivot(nullptr);
  pusher->EntityType(-2);
  pusher->old_mat = pusher->mat;
  pusher->PositionEntity(2, 0, 0);
  Pivot* mover = Mover(1, 0.5f, 0, {2.2f, 0, 0}, {2.2f, 0, 0});
  Global::Collisions(1, 2, 2, 2);
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_EQ(mover->EntityX(1), 2.2f);
}

TEST_F(CollisionPassTest, FreeingEitherSideOfARecordIsClean) {
  Mesh* wall = Mesh::CreateCube();
  wall->EntityType(2);
  Pivot* mover = Mover(1, 0.5f, 0, {-5, 0, 0}, {5, 0, 0});
  Pivot* other = Mover(1, 0.5f, 0, {-5, 0, 0.5f}, {5, 0, 0.5f});
  Global::Collisions(1, 2, 2, 1);
  UpdateCollisions();
  ASSERT_EQ(mover->CountCollisions(), 1);
  ASSERT_EQ(other->CountCollisions(), 1);
  other->FreeEntity();  // its own records are released (LeakSanitizer checks)
  wall->FreeEntity();   // records naming the wall go with it
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_EQ(mover->CollisionEntity(1), nullptr);
  EXPECT_EQ(mover->EntityCollided(2), nullptr);
  UpdateCollisions();
}

TEST_F(CollisionPassTest, OfferedHelpers) {
  Pivot* wall = Pivot::CreatePivot(nullptr);
  wall->EntityType(2);
  Pivot* mover = Mover(1, 0.5f, 0, {-5, 0, 0}, {5, 0, 0});
  EXPECT_TRUE(EntityMoved(mover));
  Global::Collisions(1, 2, 1, 1);
  UpdateCollisions();
  mover->PositionEntity(7, 7, 7);
  EXPECT_TRUE(ReapplyCollisionPositions(1, 0));
  EXPECT_EQ(mover->old_x, 7);
  EXPECT_NEAR(mover->EntityX(1), -1.5f, 0.002f);
  ClearCollisionRecords();
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_FALSE(ReapplyCollisionPositions(0, 0));
  mover->ResetEntity();
  EXPECT_FALSE(EntityMoved(mover));
}

// ---- Invariant on random worlds -----------------------------------------------------------------

struct V3 {
  double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Distance from p to the triangle (a, b, c).
double PointTriangleDistance(V3 p, V3 a, V3 b, V3 c) {
  const V3 n = Cross(b - a, c - a);
  const double nn = Dot(n, n);
  const V3 proj = p - n * (Dot(p - a, n) / nn);
  const bool inside = Dot(Cross(b - a, proj - a), n) >= 0 && Dot(Cross(c - b, proj - b), n) >= 0 &&
                      Dot(Cross(a - c, proj - c), n) >= 0;
  if (inside) return std::fabs(Dot(p - a, n)) / std::sqrt(nn);
  const auto seg = [&](V3 s, V3 e) {
    const V3 d = e - s;
    double t = Dot(p - s, d) / Dot(d, d);
    t = std::clamp(t, 0.0, 1.0);
    const V3 q = s + d * t - p;
    return std::sqrt(Dot(q, q));
  };
  return std::min({seg(a, b), seg(b, c), seg(c, a)});
}

// The triangles of a mesh in the world, command frame, corners in the order given.
std::vector<std::array<V3, 3>> WorldTriangles(Mesh* mesh) {
  std::vector<std::array<V3, 3>> out;
  for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
    Surface* surf = mesh->GetSurface(s);
    for (int t = 0; t < surf->no_tris; ++t) {
      std::array<V3, 3> tri;
      for (int c = 0; c < 3; ++c) {
        const int v = surf->TriangleVertex(t, c);
        Entity::TFormPoint(surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v), mesh, nullptr);
        tri[c] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
      }
      out.push_back(tri);
    }
  }
  return out;
}

// After the pass no mover's centre lies closer than its radius (in its y-scaled space) to a
// triangle whose front both its start and its end face, unless it fell back to its start.
TEST_F(CollisionPassTest, MoversNeverEndInsideGeometryOnRandomWorlds) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> coord(-10, 10), unit(0, 1);
  int collided = 0;
  for (int world = 0; world < 12; ++world) {
    SCOPED_TRACE(world);
    Mesh* level = Mesh::CreateMesh();
    Surface* surf = level->CreateSurface();
    for (int t = 0; t < 40; ++t) {
      const float cx = coord(rng), cy = coord(rng), cz = coord(rng);
      const int v0 = surf->AddVertex(cx + 4 * (unit(rng) - 0.5f), cy + 4 * (unit(rng) - 0.5f),
                                     cz + 4 * (unit(rng) - 0.5f));
      const int v1 = surf->AddVertex(cx + 4 * (unit(rng) - 0.5f), cy + 4 * (unit(rng) - 0.5f),
                                     cz + 4 * (unit(rng) - 0.5f));
      const int v2 = surf->AddVertex(cx + 4 * (unit(rng) - 0.5f), cy + 4 * (unit(rng) - 0.5f),
                                     cz + 4 * (unit(rng) - 0.5f));
      surf->AddTriangle(v0, v1, v2);
    }
    level->EntityType(2);
    const auto tris = WorldTriangles(level);
    const int response = 1 + world % 3;
    Global::Collisions(1, 2, 2, response);

    struct Run {
      Pivot* mover;
      V3 start;
    };
    std::vector<Run> runs;
    while (runs.size() < 30) {
      const float rx = 0.3f + unit(rng), ry = 0.3f + unit(rng);
      const V3 start{coord(rng), coord(rng), coord(rng)};
      const double ys = rx / ry;
      bool clear = true;
      for (const auto& t : tris) {
        const auto scaled = [ys](V3 p) { return V3{p.x, p.y * ys, p.z}; };
        if (PointTriangleDistance(scaled(start), scaled(t[0]), scaled(t[1]), scaled(t[2])) <
            rx + 0.01)
          clear = false;
      }
      if (!clear) continue;
      Pivot* m = Mover(1, rx, ry, {float(start.x), float(start.y), float(start.z)},
                       {coord(rng), coord(rng), coord(rng)});
      runs.push_back({m, {m->old_x, m->old_y, m->old_z}});
    }
    UpdateCollisions();

    for (const Run& run : runs) {
      Pivot* m = run.mover;
      if (m->CountCollisions() > 0) ++collided;
      const V3 end{m->EntityX(1), m->EntityY(1), m->EntityZ(1)};
      const V3 d = end - run.start;
      if (Dot(d, d) < 1e-10) continue;  // back at the start (or never moved)
      const double ys = m->radius_x / m->radius_y;
      const auto scaled = [ys](V3 p) { return V3{p.x, p.y * ys, p.z}; };
      for (const auto& t : tris) {
        const V3 a = scaled(t[0]), b = scaled(t[1]), c = scaled(t[2]);
        const V3 n = Cross(b - a, c - a);
        if (Dot(scaled(run.start) - a, n) < 0 || Dot(scaled(end) - a, n) < 0) continue;
        EXPECT_GE(PointTriangleDistance(scaled(end), a, b, c), m->radius_x - 0.002);
      }
    }
    Global::ClearCollisions();
    Global::root_ent->FreeEntity();
  }
  RecordProperty("collided", collided);
  EXPECT_GT(collided, 60);  // the worlds are dense enough that many movers hit something
}

}  // namespace
