// Picking: the nearest hit along a segment with the tie rule, misses keeping the last hit,
// hidden and non-pickable entities, thin and thick rays, back faces, the pick forms, the line of
// sight test, freed entities, and a brute-force oracle on random worlds.
#include "engine/geometry/picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/geometry/collision.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "scene/scene_fixture.h"

namespace {

using PickerTest = SceneTest;

Mesh* PickableCube(float x, float y, float z) {
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(x, y, z);
  cube->EntityPickMode(2);
  return cube;
}

TEST_F(PickerTest, PicksTheNearestFaceOfAMesh) {
  Mesh* near_cube = PickableCube(0, 0, 5);
  PickableCube(0, 0, 10);
  EXPECT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 20, 0), near_cube);
  EXPECT_EQ(Picker::PickedEntity(), near_cube);
  EXPECT_NEAR(Picker::PickedZ(), 4, 1e-4);
  EXPECT_NEAR(Picker::PickedNZ(), -1, 1e-5);
  EXPECT_NEAR(Picker::PickedTime(), 0.2f, 1e-5);
  EXPECT_EQ(Picker::PickedSurface(), near_cube->GetSurface(1));
  const int tri = Picker::PickedTriangle();
  EXPECT_GE(tri, 0);
  EXPECT_LT(tri, 12);
}

TEST_F(PickerTest, AMissKeepsTheLastHitButClearsEntityAndTime) {
  Mesh* cube = PickableCube(0, 0, 5);
  ASSERT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 10, 0), cube);
  const float x = Picker::PickedX(), z = Picker::PickedZ(), nz = Picker::PickedNZ();
  Surface* surface = Picker::PickedSurface();
  const int triangle = Picker::PickedTriangle();
  const struct {
    const char* what;
    float x0, y0, z0, x1, y1, z1;
  } misses[] = {
      {"beside", 5, 0, 0, 5, 0, 10},
      {"short of it", 0, 0, 0, 0, 0, 3},
      {"zero length", 0, 0, 0, 0, 0, 0},
      {"from behind its faces", 0, 0, 5, 0, 0, 20},  // starts inside: only back faces ahead
  };
  for (const auto& m : misses) {
    SCOPED_TRACE(m.what);
    EXPECT_EQ(Picker::Pick(m.x0, m.y0, m.z0, m.x1, m.y1, m.z1, 0), nullptr);
    EXPECT_EQ(Picker::PickedEntity(), nullptr);
    EXPECT_EQ(Picker::PickedTime(), 1.0f);
    EXPECT_EQ(Picker::PickedX(), x);
    EXPECT_EQ(Picker::PickedZ(), z);
    EXPECT_EQ(Picker::PickedNZ(), nz);
    EXPECT_EQ(Picker::PickedSurface(), surface);
    EXPECT_EQ(Picker::PickedTriangle(), triangle);
  }
}

TEST_F(PickerTest, HiddenAndUnpickableEntitiesAreNeverPicked) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Mesh* under_hidden = Mesh::CreateCube(parent);
  under_hidden->PositionEntity(0, 0, 3);
  under_hidden->EntityPickMode(2);
  parent->HideEntity();
  Mesh* hidden = PickableCube(0, 0, 6);
  hidden->HideEntity();
  Mesh* odd_mode = PickableCube(0, 0, 9);
  odd_mode->EntityPickMode(4);
  Pivot* no_tree = Pivot::CreatePivot(nullptr);  // polygon mode on an entity without triangles
  no_tree->PositionEntity(0, 0, 12);
  no_tree->EntityPickMode(2);
  Mesh* target = PickableCube(0, 0, 15);
  EXPECT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 20, 0), target);
}

TEST_F(PickerTest, SphereAndBoxModes) {
  Pivot* ball = Pivot::CreatePivot(nullptr);
  ball->PositionEntity(0, 0, 10);
  ball->EntityRadius(2);
  ball->EntityPickMode(1);
  EXPECT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 20, 0), ball);
  EXPECT_NEAR(Picker::PickedZ(), 8, 1e-4);
  EXPECT_EQ(Picker::PickedSurface(), nullptr);
  EXPECT_EQ(Picker::PickedTriangle(), 0);

  // A box turned with its entity: rotated 45 degrees about y, its corner faces the ray, which
  // passes 0.3 beside the corner's edge and meets a face running at 45 degrees.
  Pivot* crate = Pivot::CreatePivot(nullptr);
  crate->PositionEntity(0, 0, 4);
  crate->TurnEntity(0, 45, 0);
  crate->ScaleEntity(5, 5, 5);  // the box ignores the scale
  crate->EntityBox(-1, -1, -1, 2, 2, 2);
  crate->EntityPickMode(3);
  EXPECT_EQ(Picker::LinePick(0.3f, 0, 0, 0, 0, 20, 0), crate);
  EXPECT_NEAR(Picker::PickedZ(), 4 - std::sqrt(2.0f) + 0.3f, 1e-3);
  EXPECT_NEAR(std::fabs(Picker::PickedNX()), std::sqrt(0.5f), 1e-4);
}

TEST_F(PickerTest, ARadiusCatchesEdgesAThinLineMisses) {
  PickableCube(0, 0, 5);
  EXPECT_EQ(Picker::LinePick(1.2f, 0, 0, 0, 0, 10, 0), nullptr);
  EXPECT_NE(Picker::LinePick(1.2f, 0, 0, 0, 0, 10, 0.5f), nullptr);
  EXPECT_LT(Picker::PickedNX(), 0.99f);  // an edge normal, not the face's
  EXPECT_GT(Picker::PickedNX(), 0.01f);
}

TEST_F(PickerTest, LaterEntityWinsATie) {
  Mesh* first = PickableCube(0, 0, 5);
  Mesh* second = PickableCube(0, 0, 5);
  EXPECT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 10, 0), second);
  first->EntityPickMode(0);
  first->EntityPickMode(2);  // now later in the list
  EXPECT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 10, 0), first);
}

TEST_F(PickerTest, EntityPickRangeIsInTheEntitysSpace) {
  Pivot* eye = Pivot::CreatePivot(nullptr);
  eye->ScaleEntity(2, 2, 2);
  Mesh* cube = PickableCube(0, 0, 18);
  EXPECT_EQ(Picker::EntityPick(eye, 10), cube);  // 20 units ahead
  EXPECT_NEAR(Picker::PickedTime(), 17.0f / 20, 1e-5);
  EXPECT_EQ(Picker::EntityPick(eye, 8), nullptr);
  EXPECT_EQ(Picker::EntityPick(eye, 0), nullptr);
  eye->TurnEntity(0, 180, 0);
  EXPECT_EQ(Picker::EntityPick(eye, 10), nullptr);
}

TEST_F(PickerTest, CameraPickAlongTheViewRay) {
  Camera* cam = Camera::CreateCamera();
  // Hand-set matrices as an update would leave them: view at the origin looking down +z
  // (stored -z), an orthographic projection 20 wide and deep 0 to 100, a 100x100 viewport.
  const Matrix identity;
  std::copy(identity.grid, identity.grid + 16, cam->mod_mat);
  float proj[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, -0.02f, 0, 0, 0, -1, 1};
  std::copy(proj, proj + 16, cam->proj_mat);
  const int viewport[4] = {0, 0, 100, 100};
  std::copy(viewport, viewport + 4, cam->Viewport);
  Mesh* cube = PickableCube(5, 0, 30);
  EXPECT_EQ(Picker::CameraPick(cam, 75, 50), cube);  // x = 5 in a view 20 wide
  EXPECT_EQ(cam->project_enabled, 1);
  EXPECT_NEAR(Picker::PickedZ(), 29, 1e-3);
  EXPECT_EQ(Picker::CameraPick(cam, 25, 50), nullptr);
}

TEST_F(PickerTest, EntityVisibleRestoresThePickedValues) {
  Pivot* source = Pivot::CreatePivot(nullptr);
  Pivot* target = Pivot::CreatePivot(nullptr);
  target->PositionEntity(0, 0, 20);
  Mesh* wall = PickableCube(0, 0, 10);
  Mesh* aside = PickableCube(10, 0, 10);
  ASSERT_EQ(Picker::LinePick(10, 0, 0, 0, 0, 20, 0), aside);
  const float before[7] = {Picker::PickedX(),   Picker::PickedY(),  Picker::PickedZ(),
                           Picker::PickedNX(),  Picker::PickedNY(), Picker::PickedNZ(),
                           Picker::PickedTime()};
  Surface* surface = Picker::PickedSurface();
  const int triangle = Picker::PickedTriangle();
  EXPECT_EQ(Picker::EntityVisible(source, target), 0);  // the wall is in between
  wall->EntityPickMode(0);
  EXPECT_EQ(Picker::EntityVisible(source, target), 1);  // the target need not be pickable
  Mesh* pickable_target = PickableCube(0, 0, 20);
  EXPECT_EQ(Picker::EntityVisible(source, pickable_target), 1);  // hitting the target counts
  const float after[7] = {Picker::PickedX(),   Picker::PickedY(),  Picker::PickedZ(),
                          Picker::PickedNX(),  Picker::PickedNY(), Picker::PickedNZ(),
                          Picker::PickedTime()};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(Picker::PickedEntity(), aside);
  EXPECT_EQ(Picker::PickedSurface(), surface);
  EXPECT_EQ(Picker::PickedTriangle(), triangle);
}

TEST_F(PickerTest, FreeingThePickedEntityForgetsIt) {
  Mesh* cube = PickableCube(0, 0, 5);
  ASSERT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 10, 0), cube);
  Picker::LinePick(5, 0, 0, 0, 0, 10, 0);  // a miss keeps the surface
  cube->FreeEntity();
  EXPECT_EQ(Picker::PickedEntity(), nullptr);
  EXPECT_EQ(Picker::PickedSurface(), nullptr);
  EXPECT_EQ(Picker::LinePick(0, 0, 0, 0, 0, 10, 0), nullptr);
}

// ---- Oracle on random worlds ------------------------------------------------------------------

struct Hit {
  const Entity* entity = nullptr;
  float time = 1;
};

CollVector Sub(CollVector a, CollVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(CollVector a, CollVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CollVector Cross(CollVector a, CollVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
CollVector Unit(CollVector v) {
  const float l = std::sqrt(Dot(v, v));
  return {v.x / l, v.y / l, v.z / l};
}

// Every triangle of every visible pickable mesh, in pick-list order, against the thin ray: front
// faces only, the 0.001 slack behind the start, the later entity winning ties.
Hit BruteForcePick(CollVector o, CollVector d) {
  Hit best;
  for (const Entity* e : Picker::pick_list) {
    const Mesh* mesh = dynamic_cast<const Mesh*>(e);
    if (mesh == nullptr || e->pick_mode != 2 || e->Hidden()) continue;
    for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
      const Surface* surf = mesh->GetSurface(s);
      for (int t = 0; t < surf->no_tris; ++t) {
        CollVector p[3];
        for (int c = 0; c < 3; ++c) {
          const int v = surf->TriangleVertex(t, c);
          Entity::TFormPoint(surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v), e, nullptr);
          p[c] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
        }
        const CollVector n = Unit(Cross(Sub(p[1], p[0]), Sub(p[2], p[0])));
        const float nd = Dot(n, d);
        if (!(nd < 0)) continue;
        const float time = (Dot(n, p[0]) - Dot(n, o)) / nd;
        if (time > best.time) continue;
        const CollVector i{o.x + time * d.x, o.y + time * d.y, o.z + time * d.z};
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
          // The inward normal of the edge's plane, which stands perpendicular to the face.
          const CollVector edge_n = Unit(Cross(n, Sub(p[(k + 1) % 3], p[k])));
          if (Dot(edge_n, Sub(i, p[k])) < 0) inside = false;
        }
        if (!inside || Dot(n, o) - Dot(n, i) < -0.001f) continue;
        best = {e, time};
      }
    }
  }
  return best;
}

TEST_F(PickerTest, LinePickAgreesWithBruteForceOnRandomWorlds) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> coord(-10, 10), unit(0, 1), angle(-180, 180);
  int hits = 0;
  for (int world = 0; world < 10; ++world) {
    for (int m = 0; m < 6; ++m) {
      Mesh* mesh = Mesh::CreateMesh();
      Surface* surf = mesh->CreateSurface();
      for (int t = 0; t < 20; ++t) {
        const float cx = coord(rng), cy = coord(rng), cz = coord(rng);
        int v[3];
        for (int& id : v)
          id = surf->AddVertex(cx + 6 * (unit(rng) - 0.5f), cy + 6 * (unit(rng) - 0.5f),
                               cz + 6 * (unit(rng) - 0.5f));
        surf->AddTriangle(v[0], v[1], v[2]);
      }
      mesh->PositionEntity(coord(rng) * 0.3f, coord(rng) * 0.3f, coord(rng) * 0.3f);
      mesh->RotateEntity(angle(rng), angle(rng), angle(rng));
      mesh->ScaleEntity(0.5f + unit(rng), 0.5f + unit(rng), 0.5f + unit(rng));
      mesh->EntityPickMode(2);
      if (m == 5) mesh->HideEntity();
    }
    for (int ray = 0; ray < 200; ++ray) {
      // From anywhere around the world toward a point inside it.
      const CollVector o{coord(rng) * 2, coord(rng) * 2, coord(rng) * 2};
      const CollVector aim{coord(rng) * 0.6f, coord(rng) * 0.6f, coord(rng) * 0.6f};
      const CollVector d{(aim.x - o.x) * 1.5f, (aim.y - o.y) * 1.5f, (aim.z - o.z) * 1.5f};
      const Hit expect = BruteForcePick(o, d);
      Entity* got = Picker::LinePick(o.x, o.y, o.z, d.x, d.y, d.z, 0);
      SCOPED_TRACE(testing::Message() << "world " << world << " ray " << ray);
      EXPECT_EQ(got, expect.entity);
      if (got != nullptr && got == expect.entity) {
        EXPECT_NEAR(Picker::PickedTime(), expect.time, 1e-4);
        ++hits;
      }
    }
    Global::root_ent->FreeEntity();
  }
  EXPECT_GT(hits, 200);  // the worlds are dense enough to test something
}

}  // namespace
