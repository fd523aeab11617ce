// Checks the tree and the swept-sphere kernel against two independent references on random
// triangle soups under random affine transforms (fixed seeds):
//  - a brute-force loop over every triangle with the kernel's own triangle test, which the tree
//    must match exactly (same time and normal; on equal times the triangle may differ), and
//    within rounding for objects placed far out (see FarHitFault);
//  - a closest-point-and-bisection search in double precision that shares no code with the
//    kernel, which must agree on the time of first contact.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

class Rng {
 public:
  explicit Rng(uint32_t seed) : gen_(seed) {}
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(gen_()) / 4294967296.0);
  }
  float F(double lo, double hi) { return static_cast<float>(Uniform(lo, hi)); }

 private:
  std::mt19937 gen_;
};

struct TreeDeleter {
  void operator()(CollisionTree* t) const { DeleteCollisionTree(t); }
};
using TreePtr = std::unique_ptr<CollisionTree, TreeDeleter>;

// A soup of `count` triangles with corners near random centres in a cube of side `size`, or in
// the square of that side at y = 0 when flat.
TreePtr RandomSoup(Rng& rng, int count, float size, float tri_size, bool flat = false) {
  CollisionMesh* mesh = NewCollisionMesh();
  for (int i = 0; i < count; ++i) {
    const float cx = rng.F(-size / 2, size / 2), cy = flat ? 0.0f : rng.F(-size / 2, size / 2),
                cz = rng.F(-size / 2, size / 2);
    for (int k = 0; k < 3; ++k) {
      CollisionMeshAddVertex(mesh, cx + rng.F(-tri_size, tri_size),
                             flat ? 0.0f : cy + rng.F(-tri_size, tri_size), cz + rng.F(-tri_size, tri_size));
    }
    CollisionMeshAddTriangle32(mesh, i, 3 * i, 3 * i + 1, 3 * i + 2, 1 + i % 3);
  }
  TreePtr tree(NewCollisionTree(mesh));
  DeleteCollisionMesh(mesh);
  return tree;
}

// Rotation (random axis and angle) times a non-uniform scale, plus a small shear and a move.
CollTransform RandomAffine(Rng& rng) {
  double ax = rng.Uniform(-1, 1), ay = rng.Uniform(-1, 1), az = rng.Uniform(-1, 1);
  const double len = std::sqrt(ax * ax + ay * ay + az * az) + 1e-9;
  ax /= len;
  ay /= len;
  az /= len;
  const double angle = rng.Uniform(0, 6.283185307179586);
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double rot[3][3] = {{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
                            {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
                            {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}};
  const double scale[3] = {rng.Uniform(0.5, 2), rng.Uniform(0.5, 2), rng.Uniform(0.5, 2)};
  const double shear = rng.Uniform(-0.3, 0.3);
  // Columns: the images of the axes, rot * diag(scale) * shear (x gains shear * y).
  auto column = [&](int a) {
    double v[3];
    for (int r = 0; r < 3; ++r) v[r] = rot[r][a] * scale[a];
    if (a == 1)
      for (int r = 0; r < 3; ++r) v[r] += shear * rot[r][0] * scale[0];
    return CollVector{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  };
  CollTransform tf;
  tf.matrix = {column(0), column(1), column(2)};
  tf.position = {rng.F(-10, 10), rng.F(-10, 10), rng.F(-10, 10)};
  return tf;
}

CollLine RandomLine(Rng& rng, float reach, float max_move) {
  CollLine line;
  line.origin = {rng.F(-reach, reach), rng.F(-reach, reach), rng.F(-reach, reach)};
  line.direction = {rng.F(-max_move, max_move), rng.F(-max_move, max_move),
                    rng.F(-max_move, max_move)};
  return line;
}

// ---- Brute force with the kernel's own triangle test.

CollVector Place(const CollTransform& t, const CollVector& p) {
  const CollMatrix& m = t.matrix;
  return {m.i.x * p.x + m.j.x * p.y + m.k.x * p.z + t.position.x,
          m.i.y * p.x + m.j.y * p.y + m.k.y * p.z + t.position.y,
          m.i.z * p.x + m.j.z * p.y + m.k.z * p.z + t.position.z};
}

bool BruteForce(const CollisionTree& tree, const CollLine& line, float radius,
                const CollTransform& tf, CollisionResult& result) {
  bool hit = false;
  for (const CollisionMeshTriangle& tri : tree.triangles) {
    if (SweptSphereTriangle(result, line, radius, Place(tf, tree.vertices[tri.corner0]),
                            Place(tf, tree.vertices[tri.corner1]),
                            Place(tf, tree.vertices[tri.corner2]))) {
      result.surface = tri.surface;
      result.triangle = tri.index;
      hit = true;
    }
  }
  return hit;
}

// A line that starts within the contact tolerance of a random triangle's plane (just in front
// of or just behind the touching distance) and skims along it, slightly inwards: the hits that
// the 0.001 tolerance lets through at slightly negative times.
CollLine SkimmingLine(Rng& rng, const CollisionTree& tree, const CollTransform& tf, float radius) {
  const auto& tri = tree.triangles[static_cast<size_t>(rng.Uniform(0, 0.999) * tree.triangles.size())];
  const CollVector a = Place(tf, tree.vertices[tri.corner0]);
  const CollVector b = Place(tf, tree.vertices[tri.corner1]);
  const CollVector c = Place(tf, tree.vertices[tri.corner2]);
  const CollVector e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
  CollVector n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  n = {n.x / len, n.y / len, n.z / len};
  // A point near the triangle (possibly outside it), lifted to the touching distance.
  const float u = rng.F(-0.3, 1.0), v = rng.F(-0.3, 1.0 - u);
  const float lift = radius + rng.F(-0.0009, 0.0009);
  const CollVector p{a.x + u * e1.x + v * e2.x + lift * n.x, a.y + u * e1.y + v * e2.y + lift * n.y,
                     a.z + u * e1.z + v * e2.z + lift * n.z};
  // Along the plane, with a small component into it.
  const float s = rng.F(-20, 20), w = rng.F(-20, 20), sink = rng.F(0.0, 0.05);
  const CollVector d{s * e1.x * 0.1f + w * e2.x * 0.1f - sink * n.x,
                     s * e1.y * 0.1f + w * e2.y * 0.1f - sink * n.y,
                     s * e1.z * 0.1f + w * e2.z * 0.1f - sink * n.z};
  return {p, d};
}

// The tree's answer against the walk over every triangle in list order: both hit or both miss,
// at the same time with the same normal. Among triangles hit at exactly the same time the tree
// keeps the last in leaf order and the loop the last in list order, so another triangle is
// allowed only when it gives that very time on its own; the surface tag is the named triangle's.
void ExpectSameHitAsTheLoop(const CollisionTree& tree, const CollLine& line, float radius, const CollTransform& tf,
                            bool tree_hit, bool loop_hit, const CollisionResult& by_tree,
                            const CollisionResult& by_loop, int soup, int q) {
  ASSERT_EQ(tree_hit, loop_hit) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.time, by_loop.time) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.nx, by_loop.nx) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.ny, by_loop.ny) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.nz, by_loop.nz) << "soup " << soup << " case " << q;
  if (!tree_hit) return;
  if (by_tree.triangle == by_loop.triangle) {
    EXPECT_EQ(by_tree.surface, by_loop.surface) << "soup " << soup << " case " << q;
    return;
  }
  ASSERT_GE(by_tree.triangle, 0);
  ASSERT_LT(static_cast<size_t>(by_tree.triangle), tree.triangles.size());
  const CollisionMeshTriangle& tri = tree.triangles[by_tree.triangle];
  CollisionResult alone;
  ASSERT_TRUE(SweptSphereTriangle(alone, line, radius, Place(tf, tree.vertices[tri.corner0]),
                                  Place(tf, tree.vertices[tri.corner1]), Place(tf, tree.vertices[tri.corner2])))
      << "soup " << soup << " case " << q << ": the tree names triangle " << by_tree.triangle
      << ", which alone is not hit";
  EXPECT_EQ(alone.time, by_loop.time) << "soup " << soup << " case " << q << ": triangle " << by_tree.triangle
                                      << " alone against the loop's " << by_loop.triangle;
  EXPECT_EQ(by_tree.surface, tri.surface) << "soup " << soup << " case " << q;
}

TEST(CollisionOracle, TreeMatchesBruteForceUnderAffineTransforms) {
  Rng rng(20261214);
  int hits = 0, cases = 0;
  for (int soup = 0; soup < 12; ++soup) {
    const TreePtr tree = RandomSoup(rng, 50 + soup * 40, 40.0f, 4.0f);
    for (int k = 0; k < 4; ++k) {
      CollTransform tf = RandomAffine(rng);
      // One placement far from the origin, where float rounding is coarser.
      const CollVector far = k == 3 ? CollVector{40000, 3000, -60000} : CollVector{0, 0, 0};
      tf.position = {tf.position.x + far.x, tf.position.y + far.y, tf.position.z + far.z};
      for (int q = 0; q < 120; ++q) {
        const float radius = (q % 4 == 0) ? 0.0f : rng.F(0.1, 4.0);
        CollLine line = RandomLine(rng, 40.0f, 30.0f);
        line.origin = {line.origin.x + far.x, line.origin.y + far.y, line.origin.z + far.z};
        if (q % 3 == 0) line = SkimmingLine(rng, *tree, tf, radius);
        CollisionResult by_tree, by_loop;
        const bool tree_hit = tree->Collide(line, radius, tf, by_tree);
        const bool loop_hit = BruteForce(*tree, line, radius, tf, by_loop);
        ++cases;
        ASSERT_NO_FATAL_FAILURE(
            ExpectSameHitAsTheLoop(*tree, line, radius, tf, tree_hit, loop_hit, by_tree, by_loop, soup, q));
        hits += tree_hit;
      }
    }
  }
  EXPECT_GT(hits, cases / 10);  // the cases are not all misses
}

// A soup listing every triangle twice (numbers i and count + i), so equal times are common.
TreePtr DoubledSoup(Rng& rng, int count, float size, float tri_size) {
  CollisionMesh* mesh = NewCollisionMesh();
  for (int i = 0; i < count; ++i) {
    const float cx = rng.F(-size / 2, size / 2), cy = rng.F(-size / 2, size / 2),
                cz = rng.F(-size / 2, size / 2);
    for (int k = 0; k < 3; ++k) {
      CollisionMeshAddVertex(mesh, cx + rng.F(-tri_size, tri_size), cy + rng.F(-tri_size, tri_size),
                             cz + rng.F(-tri_size, tri_size));
    }
  }
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i < count; ++i)
      CollisionMeshAddTriangle32(mesh, copy * count + i, 3 * i, 3 * i + 1, 3 * i + 2, 1 + copy);
  TreePtr tree(NewCollisionTree(mesh));
  DeleteCollisionMesh(mesh);
  return tree;
}

// Every triangle whose box meets the segment's box, in the order the tree keeps them: leaves as
// made (left before right), list order within a leaf. Among equal times the last one tested here
// must be the tree's answer. (Hits the contact tolerance allows behind the origin, on triangles
// wholly outside the segment's box, are not the tree's: it looks only inside that box.)
bool InLeafOrder(const CollisionTree& tree, const CollLine& line, CollisionResult& result) {
  const CollVector& o = line.origin;
  const CollVector e{o.x + line.direction.x, o.y + line.direction.y, o.z + line.direction.z};
  const auto meets = [&](const CollVector& a, const CollVector& b, const CollVector& c) {
    return std::max({a.x, b.x, c.x}) >= std::min(o.x, e.x) && std::min({a.x, b.x, c.x}) <= std::max(o.x, e.x) &&
           std::max({a.y, b.y, c.y}) >= std::min(o.y, e.y) && std::min({a.y, b.y, c.y}) <= std::max(o.y, e.y) &&
           std::max({a.z, b.z, c.z}) >= std::min(o.z, e.z) && std::min({a.z, b.z, c.z}) <= std::max(o.z, e.z);
  };
  bool hit = false;
  for (const CollisionTreeNode* leaf : tree.leaves) {
    for (int32_t index : leaf->Triangles()) {
      const CollisionMeshTriangle& tri = tree.triangles[index];
      const CollVector& a = tree.vertices[tri.corner0];
      const CollVector& b = tree.vertices[tri.corner1];
      const CollVector& c = tree.vertices[tri.corner2];
      if (meets(a, b, c) && SweptSphereTriangle(result, line, 0.0f, a, b, c)) {
        result.surface = tri.surface;
        result.triangle = tri.index;
        hit = true;
      }
    }
  }
  return hit;
}

// The tree's answer and the leaf-order walk's are the same, to the bit and the triangle.
void ExpectSameAnswer(bool tree_hit, bool order_hit, const CollisionResult& by_tree, const CollisionResult& by_order,
                      int soup, int q) {
  ASSERT_EQ(tree_hit, order_hit) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.time, by_order.time) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.nx, by_order.nx) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.ny, by_order.ny) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.nz, by_order.nz) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.triangle, by_order.triangle) << "soup " << soup << " case " << q;
  EXPECT_EQ(by_tree.surface, by_order.surface) << "soup " << soup << " case " << q;
}

// Rays in the tree's own frame take a nearest-first walk that stops at the best hit so far; the
// answer, triangle included, must be the one of the plain walk over every triangle.
TEST(CollisionOracle, UntransformedRaysMatchTheLeafOrderExactly) {
  Rng rng(20261215);
  int hits = 0, cases = 0;
  for (int soup = 0; soup < 8; ++soup) {
    const TreePtr tree = soup % 2 ? DoubledSoup(rng, 80 + soup * 40, 60.0f, 5.0f)
                                  : RandomSoup(rng, 100 + soup * 60, 60.0f, 5.0f);
    for (int q = 0; q < 300; ++q) {
      CollLine line = RandomLine(rng, 40.0f, 30.0f);
      if (q % 4 == 1) {  // long rays through the whole soup
        line.direction = {line.direction.x * 8, line.direction.y * 8, line.direction.z * 8};
      }
      if (q % 3 == 0) line = SkimmingLine(rng, *tree, CollTransform{}, 0.0f);
      CollisionResult by_tree, by_order;
      if (q % 5 == 0) by_tree.time = by_order.time = rng.F(0.2, 1.0);  // an earlier hit elsewhere
      const bool tree_hit = tree->Collide(line, 0.0f, CollTransform{}, by_tree);
      const bool order_hit = InLeafOrder(*tree, line, by_order);
      ++cases;
      ASSERT_NO_FATAL_FAILURE(ExpectSameAnswer(tree_hit, order_hit, by_tree, by_order, soup, q));
      hits += tree_hit;
    }
  }
  EXPECT_GT(hits, cases / 10);  // the cases are not all misses
}

// Spheres (and rays) through a transform also walk nearest first: the answer, triangle
// included, must be the one of the plain walk over every leaf in order.
TEST(CollisionOracle, TransformedSweepsMatchTheLeafOrderExactly) {
  Rng rng(20261216);
  int hits = 0, cases = 0;
  for (int soup = 0; soup < 8; ++soup) {
    const TreePtr tree = soup % 2 ? DoubledSoup(rng, 80 + soup * 40, 60.0f, 5.0f)
                                  : RandomSoup(rng, 100 + soup * 60, 60.0f, 5.0f);
    const CollisionTreeNode& root = *tree->root;
    const CollBox everything{root.min_x, root.min_y, root.min_z, root.max_x, root.max_y, root.max_z};
    for (int k = 0; k < 3; ++k) {
      CollTransform tf = RandomAffine(rng);
      // One placement far from the origin, where float rounding is coarser.
      const CollVector far = k == 2 ? CollVector{40000, 3000, -60000} : CollVector{0, 0, 0};
      tf.position = {tf.position.x + far.x, tf.position.y + far.y, tf.position.z + far.z};
      for (int q = 0; q < 150; ++q) {
        const float radius = (q % 5 == 0) ? 0.0f : rng.F(0.1, 6.0);
        CollLine line = RandomLine(rng, 40.0f, 30.0f);
        if (q % 4 == 1) {  // long sweeps through the whole soup
          line.direction = {line.direction.x * 8, line.direction.y * 8, line.direction.z * 8};
        }
        line.origin = {line.origin.x + far.x, line.origin.y + far.y, line.origin.z + far.z};
        if (q % 3 == 0) line = SkimmingLine(rng, *tree, tf, radius);
        CollisionResult by_tree, by_order;
        if (q % 7 == 0) by_tree.time = by_order.time = rng.F(0.2, 1.0);  // an earlier hit elsewhere
        const bool tree_hit = tree->Collide(line, radius, tf, by_tree);
        const bool order_hit = tree->CollideNodeInBox(everything, line, radius, tf, by_order, &root);
        ++cases;
        ASSERT_NO_FATAL_FAILURE(ExpectSameAnswer(tree_hit, order_hit, by_tree, by_order, soup, q));
        hits += tree_hit;
      }
    }
  }
  EXPECT_GT(hits, cases / 10);  // the cases are not all misses
}

// ---- Far from the origin.

// A turn about a tilted axis, then an optional shear, a uniform scale and a move `distance`
// out: the transforms of objects placed far across a large level.
CollTransform FarTransform(Rng& rng, double distance, bool shear, double scale) {
  const double tilt = rng.Uniform(0.2, 1.3), spin = rng.Uniform(0, 6.283185307179586);
  const double ax = std::sin(tilt) * std::cos(spin), ay = std::cos(tilt),
               az = std::sin(tilt) * std::sin(spin);
  const double angle = rng.Uniform(0.3, 6.0);
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double rot[3][3] = {{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
                            {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
                            {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}};
  const double sheared = shear ? rng.Uniform(0.3, 0.8) : 0.0;
  auto column = [&](int a) {
    double v[3];
    for (int r = 0; r < 3; ++r) v[r] = rot[r][a] * scale;
    if (a == 1)  // x gains sheared * y
      for (int r = 0; r < 3; ++r) v[r] += sheared * rot[r][0] * scale;
    return CollVector{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  };
  CollTransform tf;
  tf.matrix = {column(0), column(1), column(2)};
  tf.position = {static_cast<float>(distance), rng.F(-200, 200), static_cast<float>(-0.8 * distance)};
  return tf;
}

// A grid of columns x rows cells, two triangles a cell, with corners at (x0 + dx * i,
// height(i, j), z0 + dz * j).
template <class Height>
TreePtr Grid(int columns, int rows, float x0, float dx, float z0, float dz, Height height) {
  CollisionMesh* mesh = NewCollisionMesh();
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) CollisionMeshAddVertex(mesh, x0 + dx * i, height(i, j), z0 + dz * j);
  int32_t n = 0;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const int32_t a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
      CollisionMeshAddTriangle32(mesh, n++, a, c, b, 1);
      CollisionMeshAddTriangle32(mesh, n++, b, c, d, 1);
    }
  }
  TreePtr tree(NewCollisionTree(mesh));
  DeleteCollisionMesh(mesh);
  return tree;
}

// 100 triangles of one plane, tiled without gaps.
TreePtr CoplanarTriangles() {
  return Grid(10, 5, -20, 4, -20, 8, [](int, int) { return 0.0f; });
}

// A floor of 24 x 24 cells, 2 units each, gently rolling.
TreePtr Floor() {
  return Grid(24, 24, -24, 2, -24, 2, [](int x, int z) { return 0.3f * std::sin(0.7f * x + 0.4f * z); });
}

// A line through a random point of a random triangle (as placed), from a start up to `reach`
// away in any direction, running on past the point. Every other point lies just inside an edge,
// where the boxes of neighbouring leaves meet.
CollLine LineThroughATriangle(Rng& rng, const CollisionTree& tree, const CollTransform& tf, float reach) {
  const auto& tri = tree.triangles[static_cast<size_t>(rng.Uniform(0, 0.999) * tree.triangles.size())];
  const CollVector a = Place(tf, tree.vertices[tri.corner0]);
  const CollVector b = Place(tf, tree.vertices[tri.corner1]);
  const CollVector c = Place(tf, tree.vertices[tri.corner2]);
  float u = rng.F(0, 1), v = rng.F(0, 1 - u);
  if (rng.Uniform(0, 1) < 0.5) {
    const float in = rng.F(1e-5, 1e-3);
    const int edge = static_cast<int>(rng.Uniform(0, 2.999));
    if (edge == 0) v = in;
    if (edge == 1) u = in;
    if (edge == 2) u = 1 - v - in;
  }
  const CollVector p{a.x + u * (b.x - a.x) + v * (c.x - a.x), a.y + u * (b.y - a.y) + v * (c.y - a.y),
                     a.z + u * (b.z - a.z) + v * (c.z - a.z)};
  const CollVector from{rng.F(-reach, reach), rng.F(-reach, reach), rng.F(-reach, reach)};
  const float on = rng.F(1.05, 2.0);  // the end lies past the point
  return {{p.x + from.x, p.y + from.y, p.z + from.z}, {-from.x * on, -from.y * on, -from.z * on}};
}

// The distance between neighbouring floats around the line's largest coordinate.
float FloatStep(const CollLine& line) {
  const CollVector& o = line.origin;
  const CollVector e{o.x + line.direction.x, o.y + line.direction.y, o.z + line.direction.z};
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z), std::fabs(e.x),
                               std::fabs(e.y), std::fabs(e.z)});
  return std::nextafter(size, kFloatMax) - size;
}

// How far time a puts the sphere along the line past time b, in float steps of its coordinates
// (below 0 when a is the earlier).
float StepsAfter(const CollLine& line, float a, float b) {
  const CollVector& d = line.direction;
  return (a - b) * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / FloatStep(line);
}

// Far out, placing the triangles rounds at the size of the coordinates, and the triangle test's
// time depends on the best time found before it: the tree, meeting the triangles in another
// order than the loop, may answer a float step or so apart from it (1.2 at most over the hits
// here), and may name another triangle, which its own test puts within rounding of that time.
constexpr float kFarSteps = 4.0f;         // the tree's time against the loop's, either way
constexpr float kAloneSteps = 8.0f;       // the named triangle alone against the tree's time
constexpr float kNormalRounding = 1e-3f;  // each component, against the named triangle's

// The worst figures seen, for the test's record.
struct FarFigures {
  float steps = 0, alone_steps = 0, normal = 0;
};

// What is wrong with a far hit of the tree against the loop over every triangle, or "" when
// nothing is: a time earlier or later than the loop's by more than kFarSteps; another triangle
// than the loop's that alone is not hit, or hit away from the tree's time; a normal or surface
// tag other than the named triangle's.
std::string FarHitFault(const CollisionTree& tree, const CollLine& line, float radius, const CollTransform& tf,
                        const CollisionResult& by_tree, const CollisionResult& by_loop, FarFigures& worst) {
  std::ostringstream fault;
  const float apart = StepsAfter(line, by_tree.time, by_loop.time);
  worst.steps = std::max(worst.steps, std::fabs(apart));
  if (std::fabs(apart) > kFarSteps) {
    fault << "time " << by_tree.time << " is " << std::fabs(apart) << " float steps " << (apart < 0 ? "before" : "after")
          << " the loop's " << by_loop.time;
    return fault.str();
  }
  CollisionResult named = by_loop;
  if (by_tree.triangle != by_loop.triangle) {
    if (by_tree.triangle < 0 || static_cast<size_t>(by_tree.triangle) >= tree.triangles.size()) {
      fault << "triangle " << by_tree.triangle << " does not exist";
      return fault.str();
    }
    const CollisionMeshTriangle& tri = tree.triangles[by_tree.triangle];
    named = CollisionResult{};
    named.surface = tri.surface;
    if (!SweptSphereTriangle(named, line, radius, Place(tf, tree.vertices[tri.corner0]),
                             Place(tf, tree.vertices[tri.corner1]), Place(tf, tree.vertices[tri.corner2]))) {
      fault << "triangle " << by_tree.triangle << " (the loop's is " << by_loop.triangle << ") alone is not hit";
      return fault.str();
    }
    const float alone = StepsAfter(line, named.time, by_tree.time);
    worst.alone_steps = std::max(worst.alone_steps, std::fabs(alone));
    if (std::fabs(alone) > kAloneSteps) {
      fault << "triangle " << by_tree.triangle << " (the loop's is " << by_loop.triangle << ") alone hits "
            << std::fabs(alone) << " float steps from the tree's time";
      return fault.str();
    }
  }
  const float normal = std::max({std::fabs(by_tree.nx - named.nx), std::fabs(by_tree.ny - named.ny),
                                 std::fabs(by_tree.nz - named.nz)});
  worst.normal = std::max(worst.normal, normal);
  if (normal > kNormalRounding) {
    fault << "normal (" << by_tree.nx << ", " << by_tree.ny << ", " << by_tree.nz << ") against triangle "
          << by_tree.triangle << "'s (" << named.nx << ", " << named.ny << ", " << named.nz << ")";
  } else if (by_tree.surface != named.surface) {
    fault << "surface " << by_tree.surface << " against triangle " << by_tree.triangle << "'s " << named.surface;
  }
  return fault.str();
}

// Objects placed far out, by turns, shears and scales, swept by rays and spheres: every hit a
// test of each triangle in turn finds, the tree finds too, and no triangle tested after the
// tree's answer gives an earlier one; each hit lies within rounding of the loop's, on its
// triangle or on one that alone is hit there, with that triangle's normal (see FarHitFault).
TEST(CollisionOracle, FarPlacedObjectsGiveEveryHitOfTheWalkOverEveryTriangle) {
  struct Shape {
    const char* name;
    TreePtr (*make)(Rng&);
  };
  const Shape shapes[] = {
      {"soup", [](Rng& rng) { return RandomSoup(rng, 300, 40.0f, 3.0f); }},
      {"tiled plane", [](Rng&) { return CoplanarTriangles(); }},
      {"overlapping coplanar", [](Rng& rng) { return RandomSoup(rng, 100, 36.0f, 4.0f, /*flat=*/true); }},
      {"floor", [](Rng&) { return Floor(); }},
  };
  Rng rng(20261217);
  FarFigures worst;
  for (const Shape& shape : shapes) {
    const TreePtr tree = shape.make(rng);
    for (const double distance : {1000.0, 16000.0, 64000.0}) {
      for (const bool shear : {false, true}) {
        for (const double scale : {1.0, 3.0}) {
          const CollTransform tf = FarTransform(rng, distance, shear, scale);
          int missed = 0, extra = 0, improved = 0, hits = 0, faults = 0;
          std::string first_fault;
          for (int q = 0; q < 400; ++q) {
            const float radius = q % 2 ? 0.0f : rng.F(0.05, 3.0);
            const CollLine line = LineThroughATriangle(rng, *tree, tf, 30.0f);
            CollisionResult by_tree, by_loop;
            const bool tree_hit = tree->Collide(line, radius, tf, by_tree);
            const bool loop_hit = BruteForce(*tree, line, radius, tf, by_loop);
            missed += loop_hit && !tree_hit;
            extra += tree_hit && !loop_hit;
            hits += tree_hit;
            CollisionResult after = by_tree;
            improved += BruteForce(*tree, line, radius, tf, after) && after.time < by_tree.time;
            if (!tree_hit || !loop_hit) continue;
            const std::string fault = FarHitFault(*tree, line, radius, tf, by_tree, by_loop, worst);
            if (!fault.empty() && faults++ == 0) first_fault = "case " + std::to_string(q) + ": " + fault;
          }
          SCOPED_TRACE(testing::Message() << shape.name << " at " << distance << (shear ? " sheared" : "")
                                          << " scale " << scale);
          EXPECT_EQ(missed, 0);
          EXPECT_EQ(extra, 0);
          EXPECT_EQ(improved, 0) << "triangles that the tree left untested hit earlier";
          EXPECT_EQ(faults, 0) << "hits unlike the loop's, the first: " << first_fault;
          EXPECT_GT(hits, 150);  // one-sided surfaces: about half the lines come from behind
        }
      }
    }
  }
  RecordProperty("worst_float_steps", std::to_string(worst.steps));
  RecordProperty("worst_alone_float_steps", std::to_string(worst.alone_steps));
  RecordProperty("worst_normal_difference", std::to_string(worst.normal));
}

// ---- Independent reference: double precision closest point and bisection.

struct V3 {
  double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double DotD(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 CrossD(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The point of triangle abc nearest to p, by the Voronoi regions of its corners and edges.
V3 ClosestOnTriangle(V3 p, V3 a, V3 b, V3 c) {
  const V3 ab = b - a, ac = c - a, ap = p - a;
  const double d1 = DotD(ab, ap), d2 = DotD(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const V3 bp = p - b;
  const double d3 = DotD(ab, bp), d4 = DotD(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const V3 cp = p - c;
  const double d5 = DotD(ab, cp), d6 = DotD(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double denom = 1.0 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

struct Contact {
  bool hit = false;
  double time = 2.0;
  V3 normal{0, 0, 0};  // from the touching point to the centre
  double min_gap = 1e300;  // smallest distance minus radius seen over the sweep
};

// First time in [0, 1] at which a sphere of radius r moving along o + t d touches abc. The
// distance to a convex set is convex along a line, so the minimum is found by golden-section
// search and the first touch by bisection before it.
Contact FirstContact(V3 o, V3 d, double r, V3 a, V3 b, V3 c) {
  auto gap = [&](double t) {
    const V3 p = o + d * t;
    const V3 q = ClosestOnTriangle(p, a, b, c);
    return std::sqrt(DotD(p - q, p - q)) - r;
  };
  double lo = 0, hi = 1;
  const double g = 0.6180339887498949;
  for (int i = 0; i < 200 && hi - lo > 1e-13; ++i) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (gap(m1) <= gap(m2)) hi = m2; else lo = m1;
  }
  const double t_min = 0.5 * (lo + hi);
  Contact out;
  out.min_gap = std::min({gap(t_min), gap(0.0), gap(1.0)});
  double t_in = gap(1.0) <= 0 && gap(1.0) <= gap(t_min) ? 1.0 : t_min;
  if (gap(t_in) > 0) return out;
  double outside = 0, inside = t_in;  // gap(0) > 0: the start is clear
  for (int i = 0; i < 200 && inside - outside > 1e-14; ++i) {
    const double mid = 0.5 * (outside + inside);
    (gap(mid) > 0 ? outside : inside) = mid;
  }
  out.hit = true;
  out.time = inside;
  const V3 p = o + d * inside;
  const V3 away = p - ClosestOnTriangle(p, a, b, c);
  out.normal = away * (1.0 / std::sqrt(DotD(away, away)));
  return out;
}

V3 PlaceD(const CollTransform& t, const CollVector& p) {
  const CollMatrix& m = t.matrix;
  auto col = [](const CollVector& v) { return V3{v.x, v.y, v.z}; };
  return col(m.i) * p.x + col(m.j) * p.y + col(m.k) * p.z + col(t.position);
}

TEST(CollisionOracle, FirstContactTimeAgreesWithClosestPointBisection) {
  Rng rng(4242);
  int compared = 0, hits = 0;
  double worst = 0;
  for (int soup = 0; soup < 10; ++soup) {
    const TreePtr tree = RandomSoup(rng, 60 + soup * 20, 30.0f, 5.0f);
    const CollTransform tf = RandomAffine(rng);
    // The triangles in line space, in double precision.
    std::vector<std::array<V3, 3>> placed;
    for (const CollisionMeshTriangle& tri : tree->triangles) {
      placed.push_back({PlaceD(tf, tree->vertices[tri.corner0]),
                        PlaceD(tf, tree->vertices[tri.corner1]),
                        PlaceD(tf, tree->vertices[tri.corner2])});
    }
    for (int q = 0; q < 200; ++q) {
      const CollLine line = RandomLine(rng, 35.0f, 40.0f);
      const double r = rng.Uniform(0.2, 3.0);
      const V3 o{line.origin.x, line.origin.y, line.origin.z};
      const V3 d{line.direction.x, line.direction.y, line.direction.z};
      // Only starts clear of every triangle by more than the radius plus the tolerance.
      bool clear = true;
      for (const auto& t : placed) {
        const V3 near = ClosestOnTriangle(o, t[0], t[1], t[2]);
        if (std::sqrt(DotD(o - near, o - near)) <= r + 0.01) clear = false;
      }
      if (!clear) continue;
      // The kernel skips triangles whose normal does not oppose the motion.
      Contact best;
      double best_gap = 1e300;
      for (const auto& t : placed) {
        const V3 n = CrossD(t[1] - t[0], t[2] - t[0]);
        if (!(DotD(n, d) < 0)) continue;
        const Contact c = FirstContact(o, d, r, t[0], t[1], t[2]);
        best_gap = std::min(best_gap, c.min_gap);
        if (c.hit && c.time < best.time) best = c;
      }
      CollisionResult result;
      const bool kernel_hit = tree->Collide(line, static_cast<float>(r), tf, result);
      const double length = std::sqrt(DotD(d, d));
      // A sweep that only grazes (within float noise) may go either way.
      if (kernel_hit != best.hit && std::fabs(best_gap) < 2e-3) continue;
      ++compared;
      ASSERT_EQ(kernel_hit, best.hit) << "soup " << soup << " case " << q << " gap " << best_gap;
      if (!kernel_hit) continue;
      ++hits;
      const double err = std::fabs(result.time - best.time) * length;
      worst = std::max(worst, err);
      EXPECT_LT(err, 2e-3) << "soup " << soup << " case " << q << " kernel " << result.time
                           << " reference " << best.time;
      EXPECT_NEAR(result.nx, best.normal.x, 2e-2) << "soup " << soup << " case " << q;
      EXPECT_NEAR(result.ny, best.normal.y, 2e-2) << "soup " << soup << " case " << q;
      EXPECT_NEAR(result.nz, best.normal.z, 2e-2) << "soup " << soup << " case " << q;
    }
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(hits, 200);
  RecordProperty("worst_position_error", std::to_string(worst));
}

}  // namespace

namespace {

// ---- Sweeps never end inside the ground.

float GroundHeight(float x, float z, Rng& rng) {
  return 40.0f * std::sin(x * 0.02f) * std::cos(z * 0.017f) + 15.0f * std::sin(x * 0.05f + z * 0.03f) +
         rng.F(-6, 6);
}

TEST(CollisionOracle, SlidingEllipsoidsNeverEndInsideAHeightField) {
  Rng rng(777);
  const int cells = 24;
  const float cell = 32.0f;
  CollisionMesh* mesh = NewCollisionMesh();
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      CollisionMeshAddVertex(mesh, x * cell, GroundHeight(x * cell, z * cell, rng), z * cell);
  int32_t n = 0;
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      const int32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      CollisionMeshAddTriangle32(mesh, n++, a, c, b, 1);  // facing up
      CollisionMeshAddTriangle32(mesh, n++, b, c, d, 1);
    }
  }
  const TreePtr tree(NewCollisionTree(mesh));
  DeleteCollisionMesh(mesh);

  // Distance from a point to the ground, measured in the mover's y-scaled space.
  const double y_scale = 30.0 / 50.0;
  auto clearance = [&](const CollVector& p) {
    const V3 q{p.x, p.y * y_scale, p.z};
    double best = 1e300;
    for (const CollisionMeshTriangle& t : tree->triangles) {
      auto scaled = [&](int32_t i) {
        const CollVector& v = tree->vertices[i];
        return V3{v.x, v.y * y_scale, v.z};
      };
      const V3 near = ClosestOnTriangle(q, scaled(t.corner0), scaled(t.corner1), scaled(t.corner2));
      best = std::min(best, std::sqrt(DotD(q - near, q - near)));
    }
    return best;
  };

  const CollTransform identity;
  int moved = 0, slid = 0;
  for (int k = 0; k < 400; ++k) {
    const float x = rng.F(100, cells * cell - 100), z = rng.F(100, cells * cell - 100);
    // Start just clear of the ground (in scaled space the mover is a sphere of radius 30).
    CollVector start{x, 200.0f, z};
    while (clearance(start) > 35.0) start.y -= 2.0f;
    while (clearance(start) < 30.5) start.y += 0.5f;
    const CollVector to{start.x + rng.F(-40, 40), start.y + rng.F(-60, 20), start.z + rng.F(-40, 40)};
    const int response = 2 + k % 2;
    CollisionInfo* info = NewCollisionInfo(to, start, {30, 50, 30});
    for (;;) {
      CollisionResult result;
      if (!CollisionCollide(info, &result, &identity, tree.get(), 2)) break;
      if (!CollisionRespond(info, &result, response)) break;
    }
    CollVector end = to;
    if (CollisionFinished(info)) {
      end = {CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()};
      ++slid;
    }
    if (info->hits < 10) ++moved;
    DeleteCollisionInfo(info);
    EXPECT_GE(clearance(end), 30.0 - 0.01) << "mover " << k << " from (" << start.x << ", "
                                           << start.y << ", " << start.z << ")";
  }
  EXPECT_GT(slid, 100);  // most movers reach the ground and slide on it
  EXPECT_GT(moved, 300);
}

}  // namespace
