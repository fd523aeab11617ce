// Triangle against triangle: hand cases for each branch of the test, and agreement with an
// independent segment-against-triangle oracle on random pairs.
#include "engine/geometry/triangle_intersect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "scene/scene_fixture.h"

namespace {

using P = float[3];

// Three corners of a triangle as plain float arrays, so Hit can hand each corner straight to
// TrianglesIntersect.
struct Tri {
  float a[3], b[3], c[3];
};

bool Hit(const Tri& v, const Tri& u) { return TrianglesIntersect(v.a, v.b, v.c, u.a, u.b, u.c); }

// Each case is checked with the triangles in both argument orders and with the second triangle's
// winding reversed, so the answer must depend on neither order nor facing.
TEST(TrianglesIntersect, HandCases) {
  const struct {
    const char* what;
    Tri v, u;
    bool want;
  } cases[] = {
      {"far apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{10, 10, 10}, {11, 10, 10}, {10, 11, 10}}, false},
      {"piercing through the interior",
       {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.6f, 0.7f, 1}}, true},
      {"crossing planes but passing beside",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{2, 2, -1}, {2, 2, 1}, {3, 2, 1}}, false},
      {"touching at a shared corner",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {-1, 0, 1}}, true},
      {"parallel planes apart",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}}, false},
      {"planes 5e-7 apart are coplanar and overlap",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0.2f, 0.2f, 5e-7f}, {1.2f, 0.2f, 5e-7f}, {0.2f, 1.2f, 5e-7f}}, true},
      {"coplanar, edges crossing",
       {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, 0}, {1, 1, 0}, {3, -1, 0}}, true},
      {"coplanar, one inside the other",
       {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}}, true},
      {"coplanar, the larger one second",
       {{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}}, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, true},
      {"coplanar side by side with a gap",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1.1f, 0, 0}, {2, 0, 0}, {1.1f, 1, 0}}, false},
      {"coplanar in the x = const plane",
       {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 0.5f, 0.5f}, {0, 0.7f, 0.5f}, {0, 0.5f, 0.7f}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hit(c.v, c.u), c.want);
    EXPECT_EQ(Hit(c.u, c.v), c.want);
    // Swapping corners a and c of u reverses its winding and so flips the direction of its normal,
    // while the point set stays the same.
    const Tri reversed{{c.u.c[0], c.u.c[1], c.u.c[2]}, {c.u.b[0], c.u.b[1], c.u.b[2]},
                       {c.u.a[0], c.u.a[1], c.u.a[2]}};
    EXPECT_EQ(Hit(c.v, reversed), c.want);
  }
}

// A NaN coordinate makes every comparison on it false, so these checks require that such input
// falls through to "no hit" in either argument position rather than reading as a crossing.
TEST(TrianglesIntersect, DegenerateInputGivesNoFalseHitAndNoCrash) {
  const float nan = std::nanf("");
  const Tri broken{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Tri normal{{0, 0, -1}, {0, 0, 1}, {1, 1, 0}};
  EXPECT_FALSE(Hit(broken, normal));
  EXPECT_FALSE(Hit(normal, broken));
}

// ---- Oracle: two triangles in general position meet exactly when an edge of one crosses the
// other. Works in double and reports how close the case came to a boundary.
using D3 = std::array<double, 3>;

D3 Sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 Cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Does segment p-q cross triangle t? Sets margin to the distance from the nearest decision
// boundary (plane side or barycentric edge).
bool SegmentCrosses(const D3& p, const D3& q, const std::array<D3, 3>& t, double& margin) {
  // The normal is scaled to unit length so that dp and dq are signed distances, which lets margin
  // be compared with a fixed threshold in the caller.
  D3 n = Cross(Sub(t[1], t[0]), Sub(t[2], t[0]));
  const double len = std::sqrt(Dot(n, n));
  n = {n[0] / len, n[1] / len, n[2] / len};
  const double dp = Dot(n, Sub(p, t[0]));
  const double dq = Dot(n, Sub(q, t[0]));
  margin = std::min(std::fabs(dp), std::fabs(dq));
  // Both ends strictly on one side means no crossing; a product of exactly zero (an end on the
  // plane) still goes on to the edge tests.
  if (dp * dq > 0) return false;
  // s is the fraction along p-q where the signed distance reaches zero; for example dp = 1 and dq
  // = -3 give s = 1 / (1 + 3) = 0.25.
  const double s = dp / (dp - dq);
  const D3 x = {p[0] + (q[0] - p[0]) * s, p[1] + (q[1] - p[1]) * s, p[2] + (q[2] - p[2]) * s};
  bool inside = true;
  for (int k = 0; k < 3; ++k) {
    const D3& a = t[k];
    const D3& b = t[(k + 1) % 3];
    // The cross product of the triangle's own normal with edge a-b lies in the plane and points to
    // the inner side of that edge for all three edges. For example, with n along +z and edge along
    // +x, it points along +y. So x is inside only when every side value is non-negative.
    D3 edge_normal = Cross(n, Sub(b, a));
    const double el = std::sqrt(Dot(edge_normal, edge_normal));
    const double side = Dot(edge_normal, Sub(x, a)) / el;
    // The margin also takes in edges whose side test did not decide the result, so it errs towards
    // skipping a case.
    margin = std::min(margin, std::fabs(side));
    if (side < 0) inside = false;
  }
  return inside;
}

// Tries all six edges, three of each triangle against the other; margin ends as the smallest of
// the six, so a pair counts as decided only when no edge test came near a boundary.
bool Oracle(const std::array<D3, 3>& a, const std::array<D3, 3>& b, double& margin) {
  margin = 1e9;
  bool hit = false;
  for (int pass = 0; pass < 2; ++pass) {
    const auto& from = pass == 0 ? a : b;
    const auto& into = pass == 0 ? b : a;
    for (int k = 0; k < 3; ++k) {
      double m;
      hit |= SegmentCrosses(from[k], from[(k + 1) % 3], into, m);
      margin = std::min(margin, m);
    }
  }
  return hit;
}

TEST(TrianglesIntersect, AgreesWithSegmentOracleOnRandomPairs) {
  // A fixed seed makes the same 20000 pairs on every run, so a failing pair number can be
  // reproduced.
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  int compared = 0, hits = 0;
  for (int i = 0; i < 20000; ++i) {
    Tri v, u;
    std::array<D3, 3> dv, du;
    float* vp[3] = {v.a, v.b, v.c};
    float* up[3] = {u.a, u.b, u.c};
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) {
        vp[k][a] = coord(rng);
        // Maps u's coordinates into [-0.5, 1.1): -1 * 0.8 + 0.3 = -0.5 and 1 * 0.8 + 0.3 = 1.1.
        // The two triangles overlap only in part, so both hits and misses are common.
        up[k][a] = coord(rng) * 0.8f + 0.3f;
        dv[k][a] = vp[k][a];
        du[k][a] = up[k][a];
      }
    double margin;
    const bool want = Oracle(dv, du, margin);
    if (margin < 1e-3) continue;  // too close to a boundary for float arithmetic to decide
    ++compared;
    hits += want;
    ASSERT_EQ(Hit(v, u), want) << "pair " << i;
    ASSERT_EQ(Hit(u, v), want) << "pair " << i;
  }
  // These bounds make sure the margin filter kept most pairs and that both outcomes were
  // exercised, so agreement cannot come from one answer alone.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(hits, 1000);
  EXPECT_LT(hits, compared - 1000);
}

// ---- Meshes ----

class MeshesIntersectTest : public SceneTest {};

// Builds a mesh with one surface holding the three corners as vertices 0, 1, 2 and a single
// triangle over them.
Mesh* TriangleMesh(const std::array<D3, 3>& t) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s = m->CreateSurface();
  for (const D3& p : t)
    s->AddVertex(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
  s->AddTriangle(0, 1, 2);
  return m;
}

TEST_F(MeshesIntersectTest, HandCases) {
  Mesh* cube = Mesh::CreateCube();
  // Intersecting a mesh with itself must report a hit, since each triangle shares all its corners
  // with itself.
  EXPECT_EQ(cube->MeshesIntersect(cube), 1) << "every triangle meets itself";

  Mesh* empty = Mesh::CreateMesh();
  empty->CreateSurface();
  EXPECT_EQ(cube->MeshesIntersect(empty), 0);
  EXPECT_EQ(empty->MeshesIntersect(cube), 0);

  Mesh* other = Mesh::CreateCube();
  other->PositionEntity(10, 0, 0);
  EXPECT_EQ(cube->MeshesIntersect(other), 0);
  other->PositionEntity(1.5f, 0.5f, -0.5f);
  EXPECT_EQ(cube->MeshesIntersect(other), 1);
  EXPECT_EQ(other->MeshesIntersect(cube), 1);
  // A small cube wholly inside: no surface meets another.
  other->PositionEntity(0, 0, 0);
  other->ScaleEntity(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(cube->MeshesIntersect(other), 0);
  // Turned and grown so that its corners poke through the big cube's faces.
  other->ScaleEntity(0.9f, 0.9f, 0.9f);
  other->RotateEntity(0, 45, 0);
  EXPECT_EQ(cube->MeshesIntersect(other), 1);

  // A repeat lists no surfaces of its own.
  Mesh* rep = cube->RepeatMesh(nullptr);
  EXPECT_EQ(rep->MeshesIntersect(cube), 0);
}

TEST_F(MeshesIntersectTest, AgreesWithSegmentOracleUnderEntityTransforms) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  int compared = 0, hits = 0;
  for (int i = 0; i < 400; ++i) {
    std::array<D3, 3> a, b;
    for (auto* t : {&a, &b})
      for (D3& p : *t)
        for (double& c : p) c = coord(rng);
    Mesh* ma = TriangleMesh(a);
    Mesh* mb = TriangleMesh(b);
    ma->PositionEntity(coord(rng) * 0.5f, coord(rng) * 0.5f, coord(rng) * 0.5f);
    ma->RotateEntity(angle(rng), angle(rng), angle(rng));
    mb->PositionEntity(coord(rng) * 0.5f, coord(rng) * 0.5f, coord(rng) * 0.5f);
    mb->RotateEntity(angle(rng), angle(rng), angle(rng));
    // Only mb gets a non-uniform scale, so the mesh code must apply scale as well as rotation and
    // position when it brings triangles into a common frame.
    mb->ScaleEntity(1.5f, 1, 0.75f);
    // World corners through the entity transform functions, independent of the mesh code.
    std::array<D3, 3> wa, wb;
    for (int k = 0; k < 3; ++k) {
      // TFormPoint leaves its result in the static tformed_x, tformed_y and tformed_z, so each
      // result is read right after its own call, before the next call overwrites it.
      Entity::TFormPoint(a[k][0], a[k][1], a[k][2], ma, nullptr);
      wa[k] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
      Entity::TFormPoint(b[k][0], b[k][1], b[k][2], mb, nullptr);
      wb[k] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
    }
    double margin;
    const bool want = Oracle(wa, wb, margin);
    // This applies the same 1e-3 margin rule as the triangle test; pairs nearer a boundary are
    // skipped but still freed.
    if (margin >= 1e-3) {
      ++compared;
      hits += want;
      EXPECT_EQ(ma->MeshesIntersect(mb), want ? 1 : 0) << "pair " << i;
    }
    // Both meshes are freed every iteration so that the 400 pairs do not pile up entities in the
    // scene.
    ma->FreeEntity();
    mb->FreeEntity();
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(hits, 40);
  EXPECT_LT(hits, compared - 40);
}

}  // namespace
