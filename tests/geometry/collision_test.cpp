// Swept-sphere tests, the sweep driver and its responses, with hand-worked expectations.
#include "engine/geometry/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/geometry/collision_tree.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

CollLine Line(float ox, float oy, float oz, float dx, float dy, float dz) {
  return {{ox, oy, oz}, {dx, dy, dz}};
}

void ExpectNormal(const CollisionResult& r, float nx, float ny, float nz, float tol = 1e-5f) {
  EXPECT_NEAR(r.nx, nx, tol);
  EXPECT_NEAR(r.ny, ny, tol);
  EXPECT_NEAR(r.nz, nz, tol);
}

// A floor triangle in the plane y = 0 facing up, its right angle at the origin:
// edges along +z (x = 0) and along +x (z = 0).
const CollVector kF0{0, 0, 0}, kF1{0, 0, 10}, kF2{10, 0, 0};

struct TreeDeleter {
  void operator()(CollisionTree* t) const { DeleteCollisionTree(t); }
};
using TreePtr = std::unique_ptr<CollisionTree, TreeDeleter>;

// A tree over the given triangles (corner triples), tagged surface 1, numbered in order.
TreePtr MakeTree(const std::vector<std::array<CollVector, 3>>& tris) {
  CollisionMesh* mesh = NewCollisionMesh();
  for (const auto& t : tris) {
    const int32_t base = static_cast<int32_t>(mesh->vertices.size());
    for (const CollVector& v : t) CollisionMeshAddVertex(mesh, v.x, v.y, v.z);
    CollisionMeshAddTriangle32(mesh, static_cast<int32_t>(mesh->triangles.size()), base, base + 1,
                               base + 2, 1);
  }
  TreePtr tree(NewCollisionTree(mesh));
  DeleteCollisionMesh(mesh);
  return tree;
}

// A large square floor at height y facing up (two triangles).
std::vector<std::array<CollVector, 3>> Floor(float y, float half = 1000.0f) {
  const CollVector a{-half, y, -half}, b{-half, y, half}, c{half, y, half}, d{half, y, -half};
  return {{a, b, d}, {b, c, d}};
}

// Runs a whole sweep of a mover against one tree with the identity transform and answers
// whether it finished, leaving the final position in CollisionFinalX..Z.
struct SweepOutcome {
  bool finished;
  int hits;
  CollVector final_pos;
};
SweepOutcome Sweep(const CollisionTree* tree, CollVector from, CollVector to, CollVector radii,
                   int response) {
  CollisionInfo* info = NewCollisionInfo(to, from, radii);
  const CollTransform identity;
  for (;;) {
    CollisionResult* result = NewCollisionResult();
    const bool hit = CollisionCollide(info, result, &identity, tree, 2);
    const bool go_on = hit && CollisionRespond(info, result, response);
    DeleteCollisionResult(result);
    if (!go_on) break;
  }
  SweepOutcome out{CollisionFinished(info), info->hits, {}};
  out.final_pos = {CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()};
  DeleteCollisionInfo(info);
  return out;
}

// ---- Records.

TEST(CollisionRecords, NewAndSetRoundTripAndDeleteIgnoresNull) {
  CollVector* v = NewCollVector(1, 2, 3);
  EXPECT_EQ(SetCollVector(v, 4, 5, 6), v);
  EXPECT_EQ(CollVectorX(v), 4);
  EXPECT_EQ(CollVectorY(v), 5);
  EXPECT_EQ(CollVectorZ(v), 6);
  CollVector* j = NewCollVector(0, 2, 0);
  CollVector* k = NewCollVector(0, 0, 3);
  CollMatrix* m = NewCollMatrix(v, j, k);
  SetCollVector(v, 9, 9, 9);  // the matrix holds copies
  EXPECT_EQ(m->i.x, 4);
  CollTransform* t = NewCollTransform(m, j);
  EXPECT_EQ(t->matrix.k.z, 3);
  EXPECT_EQ(t->position.y, 2);
  CollLine* line = NewCollLine(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(SetCollLine(line, 0, 0, 0, 1, 1, 1)->direction.z, 1);
  DeleteCollLine(line);
  DeleteCollTransform(t);
  DeleteCollMatrix(m);
  DeleteCollVector(v);
  DeleteCollVector(j);
  DeleteCollVector(k);
  DeleteCollVector(nullptr);
  DeleteCollisionInfo(nullptr);
  DeleteCollisionResult(nullptr);
}

TEST(CollisionRecords, NewResultIsUnhitAndAMissKeepsIt) {
  CollisionResult* r = NewCollisionResult();
  EXPECT_EQ(r->time, 1.0f);
  ExpectNormal(*r, 0, 0, 0, 0);
  // Passes beside the triangle, far from every edge.
  EXPECT_FALSE(SweptSphereTriangle(*r, Line(50, 5, 50, 0, -10, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_EQ(r->time, 1.0f);
  ExpectNormal(*r, 0, 0, 0, 0);
  DeleteCollisionResult(r);
}

// ---- Triangle, edge and corner.

TEST(SweptSphereTriangleTest, FaceHitGivesPlaneTimeAndNormal) {
  CollisionResult r;
  ASSERT_TRUE(SweptSphereTriangle(r, Line(2, 5, 2, 0, -8, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_FLOAT_EQ(r.time, 0.5f);  // centre reaches y = 1 halfway
  ExpectNormal(r, 0, 1, 0);
  // A later candidate never replaces an earlier hit.
  EXPECT_FALSE(SweptSphereTriangle(r, Line(2, 9, 2, 0, -8, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_FLOAT_EQ(r.time, 0.5f);
}

TEST(SweptSphereTriangleTest, MotionAwayOrAlongTheFaceIsNeverStopped) {
  struct Case {
    const char* name;
    CollLine line;
  };
  const Case cases[] = {
      {"away from inside", Line(2, 0.5f, 2, 0, 3, 0)},
      {"away from just below", Line(2, -0.5f, 2, 0, 3, 0)},
      {"along the face", Line(2, 0.5f, 2, 3, 0, 3)},
  };
  for (const Case& c : cases) {
    CollisionResult r;
    EXPECT_FALSE(SweptSphereTriangle(r, c.line, 1.0f, kF0, kF1, kF2)) << c.name;
    EXPECT_EQ(r.time, 1.0f) << c.name;
  }
}

TEST(SweptSphereTriangleTest, StartBehindTheTouchingPlaneWithinTolerance) {
  struct Case {
    float start_y;  // touching plane at y = 1
    bool hit;
  };
  const Case cases[] = {{1.0f, true}, {0.9995f, true}, {0.998f, false}, {0.5f, false}};
  for (const Case& c : cases) {
    CollisionResult r;
    EXPECT_EQ(SweptSphereTriangle(r, Line(2, c.start_y, 2, 0, -4, 0), 1.0f, kF0, kF1, kF2), c.hit)
        << c.start_y;
    if (c.hit) {
      EXPECT_LE(r.time, 0.0f) << c.start_y;
      ExpectNormal(r, 0, 1, 0);
    }
  }
}

TEST(SweptSphereTriangleTest, GrazingTheEdgeHitsTheCylinderAndTheCornerHitsTheSphere) {
  // Outside the z = 0 edge by 0.6: the sphere touches the edge when its centre is 0.8 high.
  CollisionResult edge;
  ASSERT_TRUE(SweptSphereTriangle(edge, Line(5, 3, -0.6f, 0, -4, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_NEAR(edge.time, 0.55f, 1e-5f);
  ExpectNormal(edge, 0, 0.8f, -0.6f);

  // Beyond the corner at the origin (0.6 away horizontally): the corner sphere is reached.
  CollisionResult corner;
  ASSERT_TRUE(SweptSphereTriangle(corner, Line(-0.36f, 3, -0.48f, 0, -4, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_NEAR(corner.time, 0.55f, 1e-5f);
  ExpectNormal(corner, -0.36f, 0.8f, -0.48f);

  // Beyond the far corner (10, 0, 0), reached as the start of the next edge.
  CollisionResult far_corner;
  ASSERT_TRUE(
      SweptSphereTriangle(far_corner, Line(10.48f, 3, -0.36f, 0, -4, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_NEAR(far_corner.time, 0.55f, 1e-5f);
  ExpectNormal(far_corner, 0.48f, 0.8f, -0.36f);
}

TEST(SweptSphereTriangleTest, RadiusZeroHitsOnlyInsideTheFace) {
  CollisionResult inside;
  ASSERT_TRUE(SweptSphereTriangle(inside, Line(2, 4, 2, 0, -8, 0), 0.0f, kF0, kF1, kF2));
  EXPECT_FLOAT_EQ(inside.time, 0.5f);
  CollisionResult beside;
  EXPECT_FALSE(SweptSphereTriangle(beside, Line(5, 4, -0.01f, 0, -8, 0), 0.0f, kF0, kF1, kF2));
  // The same line with a radius reaches the edge.
  EXPECT_TRUE(SweptSphereTriangle(beside, Line(5, 4, -0.01f, 0, -8, 0), 0.5f, kF0, kF1, kF2));
}

TEST(SweptSphereEdgeTest, ParallelToTheEdgeOrBeyondItsEndMisses) {
  const CollVector n{0, 1, 0}, e{0, 0, 1};  // edge (0,0,0)-(10,0,0) of the floor triangle
  CollisionResult r;
  // Moving along the edge direction: no cylinder crossing.
  EXPECT_FALSE(SweptSphereEdge(kF0, kF2, n, e, Line(-5, 0.5f, -0.5f, 20, 0, 0), 1.0f, r));
  // Beyond the far end b (covered by the next edge, not by this one).
  EXPECT_FALSE(SweptSphereEdge(kF0, kF2, n, e, Line(10.5f, 3, -0.3f, 0, -4, 0), 1.0f, r));
  EXPECT_EQ(r.time, 1.0f);
}

// ---- Faults that must never produce a hit.

TEST(CollisionDegenerate, NonFiniteInputIsNeverAccepted) {
  CollisionResult r;
  const CollLine down = Line(2, 5, 2, 0, -8, 0);
  EXPECT_FALSE(CollisionResultUpdate(r, down, kNaN, {0, 1, 0}));
  EXPECT_FALSE(CollisionResultUpdate(r, down, 0.5f, {kNaN, 1, 0}));
  EXPECT_FALSE(CollisionResultUpdate(r, down, -std::numeric_limits<float>::infinity(), {0, 1, 0}));
  EXPECT_FALSE(SweptSphereTriangle(r, Line(2, 5, 2, 0, kNaN, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_FALSE(SweptSphereTriangle(r, Line(kNaN, 5, 2, 0, -8, 0), 1.0f, kF0, kF1, kF2));
  EXPECT_FALSE(SweptSphereTriangle(r, down, kNaN, kF0, kF1, kF2));
  EXPECT_FALSE(SweptSphereTriangle(r, down, 1.0f, {kNaN, 0, 0}, kF1, kF2));
  EXPECT_FALSE(SweptSphereSphere(r, Line(-10, 0, 0, 20, 0, kNaN), 1.0f, {0, 0, 0}, 1.0f));
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  EXPECT_FALSE(SweptSphereBox(r, Line(-5, kNaN, 0, 10, 0, 0), 0.5f, box));
  EXPECT_EQ(r.time, 1.0f);
  ExpectNormal(r, 0, 0, 0, 0);
  // A finite candidate is still accepted after all that.
  EXPECT_TRUE(CollisionResultUpdate(r, down, 0.5f, {0, 1, 0}));
}

TEST(CollisionDegenerate, ZeroAreaTrianglesAndZeroSizeBoxesNeverHit) {
  CollisionResult r;
  // Collinear corners and a repeated corner, swept straight through with a radius.
  EXPECT_FALSE(SweptSphereTriangle(r, Line(5, 3, 0, 0, -6, 0), 1.0f, {0, 0, 0}, {5, 0, 0},
                                   {10, 0, 0}));
  EXPECT_FALSE(SweptSphereTriangle(r, Line(0, 3, 0, 0, -6, 0), 1.0f, {0, 0, 0}, {0, 0, 0},
                                   {0, 0, 0}));
  const float point_box[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SweptSphereBox(r, Line(-5, 0, 0, 10, 0, 0), 1.0f, point_box));
  EXPECT_EQ(r.time, 1.0f);
  // A box flat in y still has its top and bottom.
  const float flat_box[6] = {-1, 0, -1, 1, 0, 1};
  EXPECT_TRUE(SweptSphereBox(r, Line(0, 5, 0, 0, -10, 0), 1.0f, flat_box));
  EXPECT_FLOAT_EQ(r.time, 0.4f);
  ExpectNormal(r, 0, 1, 0);
}

// ---- Sphere and box.

TEST(SweptSphereSphereTest, ContactAtTheSumOfTheRadii) {
  CollisionResult r;
  ASSERT_TRUE(SweptSphereSphere(r, Line(-10, 0, 0, 20, 0, 0), 1.0f, {0, 0, 0}, 2.0f));
  EXPECT_FLOAT_EQ(r.time, 0.35f);
  ExpectNormal(r, -1, 0, 0);
  CollisionResult none;
  EXPECT_FALSE(SweptSphereSphere(none, Line(-10, 4, 0, 20, 0, 0), 1.0f, {0, 0, 0}, 2.0f));
  EXPECT_FALSE(SweptSphereSphere(none, Line(-10, 0, 0, 0, 0, 0), 1.0f, {0, 0, 0}, 2.0f));
  EXPECT_FALSE(SweptSphereSphere(none, Line(-5, 0, 0, -20, 0, 0), 1.0f, {0, 0, 0}, 2.0f));
}

TEST(SweptSphereBoxTest, FacesFromEverySide) {
  const float box[6] = {-1, -2, -3, 1, 2, 3};
  struct Case {
    CollLine line;
    float time;
    CollVector normal;
  };
  const Case cases[] = {
      {Line(-5, 0, 0, 10, 0, 0), 0.35f, {-1, 0, 0}}, {Line(5, 0, 0, -10, 0, 0), 0.35f, {1, 0, 0}},
      {Line(0, 5, 0, 0, -10, 0), 0.25f, {0, 1, 0}},  {Line(0, -5, 0, 0, 10, 0), 0.25f, {0, -1, 0}},
      {Line(0, 0, 8, 0, 0, -10), 0.45f, {0, 0, 1}},  {Line(0, 0, -8, 0, 0, 10), 0.45f, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    CollisionResult r;
    ASSERT_TRUE(SweptSphereBox(r, c.line, 0.5f, box));
    EXPECT_NEAR(r.time, c.time, 1e-6f);
    ExpectNormal(r, c.normal.x, c.normal.y, c.normal.z);
  }
}

TEST(SweptSphereBoxTest, TheNearerFaceWinsWhateverTheFaceOrder) {
  // The sphere enters the -x side at 0.375; the edge at x = -1, z = -1, reached through the -z
  // side (tested first), would be touched a little later.
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  const CollLine line = Line(-3, 0, -0.9f, 4, 0, 0.1f);
  CollisionResult edge_only;
  ASSERT_TRUE(SweptSphereEdge({-1, -1, -1}, {-1, 1, -1}, {0, 0, -1}, {-1, 0, 0}, line, 0.5f,
                              edge_only));
  EXPECT_GT(edge_only.time, 0.375f);
  CollisionResult r;
  ASSERT_TRUE(SweptSphereBox(r, line, 0.5f, box));
  EXPECT_FLOAT_EQ(r.time, 0.375f);
  ExpectNormal(r, -1, 0, 0);
}

TEST(SweptSphereBoxTest, RadiusZeroMissesTheEdges) {
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  CollisionResult r;
  EXPECT_FALSE(SweptSphereBox(r, Line(-5, 1.2f, 0, 10, 0, 0), 0.0f, box));
  EXPECT_TRUE(SweptSphereBox(r, Line(-5, 1.2f, 0, 10, 0, 0), 0.5f, box));
}

TEST(CollisionHitTestTest, MethodsSphereBoxAndUnknown) {
  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  SetCollisionInfoBox(info, 2.0f, -1, -1, -1, 1, 1, 1);
  CollTransform at;
  at.position = {0, 0, 10};
  const CollLine line = Line(0, 0, 0, 0, 0, 20);

  CollisionResult sphere;
  ASSERT_TRUE(CollisionHitTest(line, 1.0f, at, nullptr, 1, &sphere, info));
  EXPECT_FLOAT_EQ(sphere.time, 0.35f);

  // The box turned 90 degrees about y and scaled by 3: scale is dropped, the normal turns back.
  CollTransform turned = at;
  turned.matrix = {{0, 0, -3}, {0, 3, 0}, {3, 0, 0}};
  CollisionResult box;
  ASSERT_TRUE(CollisionHitTest(line, 1.0f, turned, nullptr, 3, &box, info));
  EXPECT_FLOAT_EQ(box.time, 0.4f);
  ExpectNormal(box, 0, 0, -1);

  CollisionResult other;
  EXPECT_FALSE(CollisionHitTest(line, 1.0f, at, nullptr, 4, &other, info));
  EXPECT_FALSE(CollisionHitTest(line, 1.0f, at, nullptr, 2, &other, info));  // no tree
  EXPECT_FALSE(CollisionHitTest(line, 1.0f, at, nullptr, 0, &other, info));
  DeleteCollisionInfo(info);
}

TEST(CollisionHitTestTest, BoxWithASingularTransformIsNotHit) {
  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  SetCollisionInfoBox(info, 1.0f, -1, -1, -1, 1, 1, 1);
  CollTransform flat;
  flat.matrix.j = {0, 0, 0};
  CollisionResult r;
  EXPECT_FALSE(CollisionHitTest(Line(-5, 0, 0, 10, 0, 0), 0.5f, flat, nullptr, 3, &r, info));
  EXPECT_EQ(r.time, 1.0f);
  DeleteCollisionInfo(info);
}

// ---- Sweep set-up and ellipsoids.

TEST(CollisionInfoTest, ScalesYOnlyForUnequalNonZeroRadii) {
  struct Case {
    CollVector radii;
    float y_scale;
  };
  const Case cases[] = {
      {{1, 1, 1}, 1.0f}, {{2, 1, 2}, 2.0f}, {{1, 4, 1}, 0.25f},
      {{1, 0, 1}, 1.0f},  // no y radius: unscaled rather than a division by zero
      {{0, 3, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    CollisionInfo* info = NewCollisionInfo({3, 10, 4}, {0, 2, 0}, c.radii);
    EXPECT_EQ(info->y_scale, c.y_scale);
    EXPECT_EQ(info->inv_y_scale, 1.0f / c.y_scale);
    EXPECT_EQ(info->y_transform.matrix.j.y, c.y_scale);
    EXPECT_EQ(info->start.y, 2 * c.y_scale);
    EXPECT_EQ(info->destination.y, 10 * c.y_scale);
    EXPECT_EQ(info->fallback.y, 2.0f);
    EXPECT_EQ(info->line.origin.y, 2 * c.y_scale);
    EXPECT_EQ(info->line.direction.y, 8 * c.y_scale);
    EXPECT_FLOAT_EQ(info->remaining_length, std::sqrt(9.0f + 16.0f + 64 * c.y_scale * c.y_scale));
    EXPECT_FLOAT_EQ(info->remaining_hlength, 5.0f);
    EXPECT_EQ(info->radius, c.radii.x);
    EXPECT_EQ(info->dest_radius, 1.0f);
    EXPECT_EQ(info->hits, 0);
    EXPECT_EQ(info->plane_count, 0);
    DeleteCollisionInfo(info);
  }
}

TEST(CollisionInfoTest, ResetRestartsTheSegmentUnscaledKeepingHitsAndPlanes) {
  CollisionInfo* info = NewCollisionInfo({0, 10, 0}, {0, 0, 0}, {2, 1, 2});
  info->hits = 3;
  info->plane_count = 1;
  ResetCollisionInfo(info, {6, 8, 0}, {0, 0, 0});
  EXPECT_EQ(info->destination.y, 8.0f);
  EXPECT_EQ(info->line.direction.y, 8.0f);
  EXPECT_FLOAT_EQ(info->remaining_length, 10.0f);
  EXPECT_FLOAT_EQ(info->remaining_hlength, 6.0f);
  EXPECT_EQ(info->hits, 3);
  EXPECT_EQ(info->plane_count, 1);
  DeleteCollisionInfo(info);
}

TEST(CollisionSweep, EllipsoidLandsOnItsYRadiusAndFinalYIsUnscaled) {
  const TreePtr floor = MakeTree(Floor(0));
  // Radii 2 (x) and 1 (y): y is scaled by 2, so the sphere of radius 2 rests 1 unit up.
  const SweepOutcome out = Sweep(floor.get(), {0, 10, 0}, {0, -10, 0}, {2, 1, 2}, 1);
  ASSERT_TRUE(out.finished);
  EXPECT_NEAR(out.final_pos.y, 1.0005f, 1e-5f);  // contact plane 0.001 in front, halved
  EXPECT_NEAR(CollisionHitY(), 0.0f, 1e-5f);     // the hit point is on the floor
  EXPECT_NEAR(CollisionHitNY(), 1.0f, 1e-6f);
  EXPECT_EQ(CollisionHitSurface(), 1);
}

TEST(CollisionSweep, DestinationTransformsAreCarriedIntoTheScaledSpace) {
  // A floor placed at y = 4 by its transform, and a mover twice as tall as wide.
  const TreePtr floor = MakeTree(Floor(0));
  CollTransform placed;
  placed.position = {0, 4, 0};
  placed.matrix.k = {0, 0, 2};  // scaled in z: still the same floor plane
  CollisionInfo* info = NewCollisionInfo({1, -10, 0}, {1, 10, 0}, {1, 2, 1});
  CollisionResult r;
  ASSERT_TRUE(CollisionCollide(info, &r, &placed, floor.get(), 2));
  EXPECT_NEAR(r.time, 0.2f, 1e-6f);  // scaled: from 5 to -5, touching at 2 + 1
  EXPECT_NEAR(CollisionHitY(), 4.0f, 1e-5f);
  EXPECT_FALSE(CollisionRespond(info, &r, 1));
  ASSERT_TRUE(CollisionFinished(info));
  EXPECT_NEAR(CollisionFinalY(), 6.002f, 1e-5f);  // radius y above the floor, plus the margin
  EXPECT_NEAR(CollisionFinalX(), 1.0f, 1e-6f);
  DeleteCollisionInfo(info);
}

TEST(CollisionSweep, NothingHitLeavesNoFinalPosition) {
  const TreePtr floor = MakeTree(Floor(0));
  const SweepOutcome out = Sweep(floor.get(), {0, 10, 0}, {5, 5, 0}, {1, 1, 1}, 2);
  EXPECT_FALSE(out.finished);
  EXPECT_EQ(out.hits, 0);
}

// ---- Responses.

TEST(CollisionRespondTest, SlidingAlongAFloor) {
  const TreePtr floor = MakeTree(Floor(0));
  CollisionInfo* info = NewCollisionInfo({8, -3, 0}, {0, 5, 0}, {1, 1, 1});
  CollisionResult r;
  const CollTransform identity;
  ASSERT_TRUE(CollisionCollide(info, &r, &identity, floor.get(), 2));
  EXPECT_FLOAT_EQ(r.time, 0.5f);
  EXPECT_NEAR(CollisionHitX(), 4.0f, 1e-5f);
  EXPECT_NEAR(CollisionHitY(), 0.0f, 1e-5f);
  ASSERT_TRUE(CollisionRespond(info, &r, 2));
  EXPECT_NEAR(r.time, 0.499875f, 1e-6f);  // time at the contact plane
  EXPECT_NEAR(info->start.x, 3.999f, 1e-5f);
  EXPECT_NEAR(info->start.y, 1.001f, 1e-5f);
  EXPECT_NEAR(info->destination.x, 8.0f, 1e-5f);
  EXPECT_NEAR(info->destination.y, 1.001f, 1e-5f);
  EXPECT_NEAR(info->line.direction.x, 4.001f, 1e-5f);
  EXPECT_NEAR(info->line.direction.y, 0.0f, 1e-6f);
  EXPECT_EQ(info->plane_count, 1);
  EXPECT_NEAR(info->remaining_length, std::sqrt(128.0f) * 0.500125f, 1e-4f);
  CollisionResult r2;
  EXPECT_FALSE(CollisionCollide(info, &r2, &identity, floor.get(), 2));
  ASSERT_TRUE(CollisionFinished(info));
  EXPECT_NEAR(CollisionFinalX(), 8.0f, 1e-5f);
  EXPECT_NEAR(CollisionFinalY(), 1.001f, 1e-5f);
  DeleteCollisionInfo(info);
}

TEST(CollisionRespondTest, StopEndsAtTheContactPlane) {
  const TreePtr floor = MakeTree(Floor(0));
  const SweepOutcome out = Sweep(floor.get(), {0, 5, 0}, {8, -3, 0}, {1, 1, 1}, 1);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.hits, 1);
  EXPECT_NEAR(out.final_pos.x, 3.999f, 1e-5f);
  EXPECT_NEAR(out.final_pos.y, 1.001f, 1e-5f);
}

TEST(CollisionRespondTest, FloorAndWallAtRightAnglesSlideAlongTheirCrease) {
  auto tris = Floor(0);
  // A wall at x = 10 facing -x.
  tris.push_back({CollVector{10, -50, -50}, CollVector{10, -50, 50}, CollVector{10, 50, -50}});
  tris.push_back({CollVector{10, 50, -50}, CollVector{10, -50, 50}, CollVector{10, 50, 50}});
  const TreePtr tree = MakeTree(tris);
  const SweepOutcome out = Sweep(tree.get(), {0, 3, 0}, {20, -1, 5}, {1, 1, 1}, 2);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.hits, 2);
  EXPECT_NEAR(out.final_pos.x, 8.999f, 1e-4f);
  EXPECT_NEAR(out.final_pos.y, 1.001f, 1e-4f);
  EXPECT_NEAR(out.final_pos.z, 5.0f, 1e-4f);
}

TEST(CollisionRespondTest, AGutterOfTwoSlopesSlidesAlongItsCrease) {
  // Two slopes at 60 degrees meeting along the z axis; their contact planes meet on the line
  // x = 0, y = 2.002 for a sphere of radius 1.
  const float s = 0.8660254f;
  std::vector<std::array<CollVector, 3>> tris;
  const CollVector l0{-50 * 0.5f, 50 * s, -100}, l1{-50 * 0.5f, 50 * s, 100};
  const CollVector r0{50 * 0.5f, 50 * s, -100}, r1{50 * 0.5f, 50 * s, 100};
  const CollVector c0{0, 0, -100}, c1{0, 0, 100};
  tris.push_back({c0, l0, c1});  // left slope, normal (s, 0.5, 0)
  tris.push_back({l0, l1, c1});
  tris.push_back({c0, c1, r0});  // right slope, normal (-s, 0.5, 0)
  tris.push_back({r0, c1, r1});
  const TreePtr tree = MakeTree(tris);
  CollisionResult probe;
  ASSERT_TRUE(SweptSphereTriangle(probe, Line(-5, 20, 0, 0, -30, 0), 1.0f, c0, l0, c1));
  ExpectNormal(probe, s, 0.5f, 0);

  const SweepOutcome out = Sweep(tree.get(), {-2, 8, 0}, {2.5f, -4, 1}, {1, 1, 1}, 2);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.hits, 2);
  EXPECT_NEAR(out.final_pos.x, 0.0f, 1e-3f);
  EXPECT_NEAR(out.final_pos.y, 2.002f, 1e-3f);
  EXPECT_NEAR(out.final_pos.z, 1.0f, 1e-3f);
}

TEST(CollisionRespondTest, SqueezedBetweenParallelPlanesGivesUpAtTheFallback) {
  // A floor and a ceiling that closes in on it at a slope of 0.001: their normals are
  // parallel to within the crease tolerance.
  auto tris = Floor(0);
  const float k = 0.001f;
  auto ceiling = [k](float x) { return 2.5f - k * x; };
  const CollVector a{-1000, ceiling(-1000), -1000}, b{1000, ceiling(1000), -1000};
  const CollVector c{1000, ceiling(1000), 1000}, d{-1000, ceiling(-1000), 1000};
  tris.push_back({a, b, d});  // facing down
  tris.push_back({b, c, d});
  const TreePtr tree = MakeTree(tris);
  const SweepOutcome out = Sweep(tree.get(), {0, 1.2f, 0}, {1000, 0, 0}, {1, 1, 1}, 2);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.hits, 10);
  EXPECT_FLOAT_EQ(out.final_pos.x, 0.0f);
  EXPECT_FLOAT_EQ(out.final_pos.y, 1.2f);
}

TEST(CollisionRespondTest, TheTenthHitChangesNothingAndFallsBack) {
  CollisionInfo* info = NewCollisionInfo({8, -3, 0}, {0, 5, 0}, {2, 1, 2});
  info->hits = 9;
  CollisionResult r;
  r.time = 0.5f;
  r.ny = 1.0f;
  const CollisionInfo before = *info;
  EXPECT_FALSE(CollisionRespond(info, &r, 2));
  EXPECT_EQ(info->hits, 10);
  EXPECT_EQ(info->destination.x, before.destination.x);
  EXPECT_EQ(info->start.y, before.start.y);
  EXPECT_EQ(info->plane_count, 0);
  EXPECT_EQ(r.time, 0.5f);
  ASSERT_TRUE(CollisionFinished(info));
  EXPECT_EQ(CollisionFinalX(), 0.0f);
  EXPECT_EQ(CollisionFinalY(), 5.0f);  // the caller's start, unscaled
  DeleteCollisionInfo(info);
}

TEST(CollisionRespondTest, AResultThatWasNeverHitStopsInsteadOfDividingByZero) {
  CollisionInfo* info = NewCollisionInfo({8, -3, 0}, {0, 5, 0}, {1, 1, 1});
  CollisionResult never_hit;  // normal 0: no plane to slide on
  EXPECT_FALSE(CollisionRespond(info, &never_hit, 2));
  EXPECT_EQ(info->destination.x, 0.0f);
  EXPECT_EQ(info->destination.y, 5.0f);
  EXPECT_TRUE(std::isfinite(info->start.x));
  EXPECT_FALSE(CollisionRespond(nullptr, &never_hit, 2));
  EXPECT_FALSE(CollisionFinished(nullptr));
  DeleteCollisionInfo(info);
}

TEST(CollisionRespondTest, ATinySlideEndsAtTheCurrentStart) {
  const TreePtr floor = MakeTree(Floor(0));
  CollisionInfo* info = NewCollisionInfo({5e-7f, -5, 0}, {0, 5, 0}, {1, 1, 1});
  CollisionResult r;
  const CollTransform identity;
  ASSERT_TRUE(CollisionCollide(info, &r, &identity, floor.get(), 2));
  EXPECT_FALSE(CollisionRespond(info, &r, 2));
  EXPECT_EQ(info->destination.x, info->start.x);
  EXPECT_EQ(info->destination.y, info->start.y);
  ASSERT_TRUE(CollisionFinished(info));
  EXPECT_NEAR(CollisionFinalY(), 1.001f, 1e-5f);
  DeleteCollisionInfo(info);
}

TEST(CollisionRespondTest, HorizontalLimitScalesTheWholeSlide) {
  // A 45 degree slope y = -x facing up and right, hit by a nearly vertical fall.
  const float h = 100.0f;
  const TreePtr slope = MakeTree({{CollVector{-h, h, -h}, CollVector{-h, h, h}, CollVector{h, -h, -h}},
                                  {CollVector{-h, h, h}, CollVector{h, -h, h}, CollVector{h, -h, -h}}});
  struct Case {
    int response;
    float dx;  // expected slide x; the slide keeps the slope's proportion (dy = -dx)
  };
  // Remaining horizontal movement after the hit: 1 * (1 - 0.398264).
  const Case cases[] = {{3, 0.601736f}, {2, 3.309541f}};
  for (const Case& c : cases) {
    CollisionInfo* info = NewCollisionInfo({1, -5, 0}, {0, 5, 0}, {1, 1, 1});
    CollisionResult r;
    const CollTransform identity;
    ASSERT_TRUE(CollisionCollide(info, &r, &identity, slope.get(), 2));
    ASSERT_TRUE(CollisionRespond(info, &r, c.response));
    EXPECT_NEAR(info->start.x, 0.398264f, 1e-4f);
    EXPECT_NEAR(info->line.direction.x, c.dx, 1e-3f) << c.response;
    EXPECT_NEAR(info->line.direction.y, -c.dx, 1e-3f) << c.response;
    DeleteCollisionInfo(info);
  }
}

TEST(CollisionRespondTest, AStraightFallOntoAFloorStopsAtTheContactPlane) {
  const TreePtr floor = MakeTree(Floor(0));
  const SweepOutcome out = Sweep(floor.get(), {3, 5, 2}, {3, -5, 2}, {1, 1, 1}, 2);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(out.hits, 1);
  EXPECT_NEAR(out.final_pos.x, 3.0f, 1e-6f);
  EXPECT_NEAR(out.final_pos.y, 1.001f, 1e-5f);
  EXPECT_NEAR(out.final_pos.z, 2.0f, 1e-6f);
}

TEST(PickHitTestTest, RecordsTheHitPointWithoutScaling) {
  const TreePtr floor = MakeTree(Floor(0));
  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  CollTransform placed;
  placed.position = {0, 2, 0};
  CollisionResult r;
  ASSERT_TRUE(PickHitTest(info, Line(3, 10, 4, 0, -20, 0), 0.0f, &r, &placed, floor.get(), 2));
  EXPECT_FLOAT_EQ(CollisionHitTime(), 0.4f);
  EXPECT_FLOAT_EQ(CollisionHitX(), 3.0f);
  EXPECT_FLOAT_EQ(CollisionHitY(), 2.0f);
  EXPECT_FLOAT_EQ(CollisionHitZ(), 4.0f);
  EXPECT_EQ(CollisionHitSurface(), 1);
  CollisionResult miss;
  EXPECT_FALSE(PickHitTest(info, Line(3, 10, 4, 0, 20, 0), 0.0f, &miss, &placed, floor.get(), 2));
  EXPECT_FLOAT_EQ(CollisionHitY(), 2.0f);  // a miss keeps the last hit
  DeleteCollisionInfo(info);
}

}  // namespace
