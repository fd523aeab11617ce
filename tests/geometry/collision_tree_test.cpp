// Collision mesh building, the tree's shape and its sweeps.
#include "engine/geometry/collision_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct TreeDeleter {
  void operator()(CollisionTree* t) const { DeleteCollisionTree(t); }
};
using TreePtr = std::unique_ptr<CollisionTree, TreeDeleter>;

struct MeshDeleter {
  void operator()(CollisionMesh* m) const { DeleteCollisionMesh(m); }
};
using MeshPtr = std::unique_ptr<CollisionMesh, MeshDeleter>;

// Appends a triangle with its own three vertices, numbered `index` and tagged `surface`.
void AddTri(CollisionMesh* mesh, CollVector a, CollVector b, CollVector c, int32_t index,
            int32_t surface = 1) {
  const int32_t base = static_cast<int32_t>(mesh->vertices.size());
  for (const CollVector& v : {a, b, c}) CollisionMeshAddVertex(mesh, v.x, v.y, v.z);
  CollisionMeshAddTriangle32(mesh, index, base, base + 1, base + 2, surface);
}

// A small upward-facing triangle around (x, y, z), 0.25 wide in x and z.
void AddSmallTri(CollisionMesh* mesh, float x, float y, float z, int32_t index) {
  AddTri(mesh, {x - 0.125f, y, z - 0.125f}, {x - 0.125f, y, z + 0.125f},
         {x + 0.125f, y, z - 0.125f}, index);
}

bool IsLeaf(const CollisionTreeNode& node) { return node.IsLeaf(); }

std::vector<int32_t> List(const CollisionTreeNode& node) {
  return {node.Triangles().begin(), node.Triangles().end()};
}

// Every triangle listed in exactly one leaf; at most 16 per leaf; split nodes list none.
void CheckInvariants(const CollisionTree& tree) {
  std::vector<int> seen(tree.triangles.size(), 0);
  for (const CollisionTreeNode* leaf : tree.leaves) {
    ASSERT_TRUE(IsLeaf(*leaf));
    EXPECT_LE(leaf->Triangles().size(), 16u);
    for (int32_t t : leaf->Triangles()) seen[t]++;
  }
  for (int count : seen) EXPECT_EQ(count, 1);
}

CollLine Down(float x, float z, float from = 10.0f, float to = -10.0f) {
  return {{x, from, z}, {0, to - from, 0}};
}

TEST(CollisionMeshTest, TrianglesAndSurfacesAreAppendedAsGiven) {
  MeshPtr mesh(NewCollisionMesh());
  CollisionMeshAddVertex(mesh.get(), 1, 2, 3);
  CollisionMeshAddTriangle(mesh.get(), 7, 0, 0, -1, 4);  // 16-bit corners widen with their sign
  const int16_t corners[] = {1, 2, 3, 3, 2, 1};
  const float coords[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  CollisionMeshAddSurface(mesh.get(), 2, 4, corners, coords, 9);
  ASSERT_EQ(mesh->triangles.size(), 3u);
  ASSERT_EQ(mesh->vertices.size(), 5u);
  const CollisionMeshTriangle& t0 = mesh->triangles[0];
  EXPECT_EQ(t0.surface, 4);
  EXPECT_EQ(t0.corner2, -1);
  EXPECT_EQ(t0.index, 7);
  const CollisionMeshTriangle& t2 = mesh->triangles[2];
  EXPECT_EQ(t2.surface, 9);
  EXPECT_EQ(t2.corner0, 3);
  EXPECT_EQ(t2.corner2, 1);
  EXPECT_EQ(t2.index, 1);  // numbered from 0 within the call
  EXPECT_EQ(mesh->vertices[4].x, 1.0f);
  EXPECT_EQ(mesh->vertices[4].z, 1.0f);
  // Nonsense counts and missing arrays add nothing.
  CollisionMeshAddSurface(mesh.get(), -3, -1, corners, coords, 1);
  CollisionMeshAddSurface(mesh.get(), 2, 4, nullptr, nullptr, 1);
  CollisionMeshAddVertex(nullptr, 0, 0, 0);
  EXPECT_EQ(mesh->triangles.size(), 3u);
  EXPECT_EQ(mesh->vertices.size(), 5u);
  DeleteCollisionMesh(nullptr);
  DeleteCollisionTree(nullptr);
}

TEST(CollisionTreeBuild, EmptyMeshGivesOneEmptyLeafThatNothingHits) {
  MeshPtr mesh(NewCollisionMesh());
  TreePtr tree(NewCollisionTree(mesh.get()));
  ASSERT_TRUE(tree->root);
  EXPECT_TRUE(IsLeaf(*tree->root));
  EXPECT_TRUE(tree->root->Triangles().empty());
  ASSERT_EQ(tree->leaves.size(), 1u);
  EXPECT_EQ(tree->root->min_x, kInf);
  EXPECT_EQ(tree->root->max_y, -kInf);
  CollisionResult r;
  EXPECT_FALSE(tree->Collide(Down(0, 0), 1.0f, CollTransform{}, r));
  EXPECT_FALSE(tree->Collide({{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}}, 1e30f, CollTransform{}, r));
  EXPECT_EQ(r.time, 1.0f);
  TreePtr from_null(NewCollisionTree(nullptr));
  EXPECT_TRUE(from_null->triangles.empty());
}

TEST(CollisionTreeBuild, SixteenTrianglesMakeALeafSeventeenSplitEightAndNine) {
  for (int n : {16, 17}) {
    MeshPtr mesh(NewCollisionMesh());
    for (int i = 0; i < n; ++i) AddSmallTri(mesh.get(), static_cast<float>(i), 0, 0, i);
    TreePtr tree(NewCollisionTree(mesh.get()));
    CheckInvariants(*tree);
    if (n == 16) {
      EXPECT_TRUE(IsLeaf(*tree->root));
      EXPECT_EQ(tree->root->Triangles().size(), 16u);
    } else {
      ASSERT_FALSE(IsLeaf(*tree->root));
      EXPECT_TRUE(tree->root->Triangles().empty());
      EXPECT_EQ(tree->root->Left()->Triangles().size(), 8u);
      EXPECT_EQ(tree->root->Right()->Triangles().size(), 9u);
      ASSERT_EQ(tree->leaves.size(), 2u);
      EXPECT_EQ(tree->leaves[0], tree->root->Left());
      // Split on x (the only extent): the left half holds the lower x.
      EXPECT_EQ(tree->root->Left()->Triangles().front(), 0);
      EXPECT_EQ(tree->root->Right()->Triangles().front(), 8);
      EXPECT_EQ(tree->root->min_x, -0.125f);
      EXPECT_EQ(tree->root->max_x, 16.125f);
    }
  }
}

TEST(CollisionTreeBuild, SplitAxisPrefersYThenZThenX) {
  struct Case {
    const char* name;
    CollVector box;  // the extents of the 17 triangles' box
    int axis;        // 0 x, 1 y, 2 z
  };
  const Case cases[] = {
      {"cube", {10, 10, 10}, 1},
      {"x and z equal, larger than y", {10, 2, 10}, 2},
      {"x and y equal, larger than z", {10, 10, 3}, 1},
      {"x largest", {10, 2, 3}, 0},
      {"z largest", {1, 2, 10}, 2},
  };
  for (const Case& c : cases) {
    MeshPtr mesh(NewCollisionMesh());
    // Along the expected axis the centres descend with the triangle number; along the others
    // they follow an unrelated permutation of the same steps, so the children show the axis.
    // The small triangles add 0.25 to the x and z extents.
    const float span[3] = {c.box.x - 0.25f, c.box.y, c.box.z - 0.25f};
    for (int i = 0; i < 17; ++i) {
      const float down = (16 - i) / 16.0f;
      const float other = ((i * 5) % 17) / 16.0f;
      float p[3];
      for (int a = 0; a < 3; ++a) p[a] = (a == c.axis ? down : other) * span[a];
      AddSmallTri(mesh.get(), p[0], p[1], p[2], i);
    }
    TreePtr tree(NewCollisionTree(mesh.get()));
    ASSERT_FALSE(IsLeaf(*tree->root)) << c.name;
    EXPECT_EQ(tree->root->max_x - tree->root->min_x, c.box.x) << c.name;
    EXPECT_EQ(tree->root->max_y - tree->root->min_y, c.box.y) << c.name;
    EXPECT_EQ(tree->root->max_z - tree->root->min_z, c.box.z) << c.name;
    // The left child holds the 8 lowest along the split axis, lowest first: the last 8 listed.
    const std::vector<int32_t> left_expected{16, 15, 14, 13, 12, 11, 10, 9};
    EXPECT_EQ(List(*tree->root->Left()), left_expected) << c.name;
  }
}

TEST(CollisionTreeBuild, SplitsOnTheChosenAxisWhenTheOthersDisagree) {
  // Centres ascend in x but descend in y; the box is tallest in y, so y decides.
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 17; ++i) AddSmallTri(mesh.get(), i * 0.1f, 100.0f - i * 5.0f, 0, i);
  TreePtr tree(NewCollisionTree(mesh.get()));
  const std::vector<int32_t> left = List(*tree->root->Left());
  ASSERT_EQ(left.size(), 8u);
  EXPECT_EQ(left.front(), 16);  // lowest y first
  EXPECT_EQ(left.back(), 9);
}

TEST(CollisionTreeBuild, EqualCentresKeepTheirOrder) {
  // 17 triangles with the same centre, differing only in shape.
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 17; ++i) {
    const float s = 1.0f + i * 0.01f;
    AddTri(mesh.get(), {-s, 0, -s}, {-s, 0, s}, {2 * s, 0, 0}, i);
  }
  TreePtr tree(NewCollisionTree(mesh.get()));
  CheckInvariants(*tree);
  const std::vector<int32_t> left_expected{0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<int32_t> right_expected{8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(List(*tree->root->Left()), left_expected);
  EXPECT_EQ(List(*tree->root->Right()), right_expected);
}

TEST(CollisionTreeBuild, CentresOfMinusZeroAndZeroCountAsEqual) {
  // Split on x: one far triangle sets the extent; the other 16 centres are -0 or +0, interleaved.
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 16; ++i) {
    if (i % 2 == 0)
      AddTri(mesh.get(), {-0.0f, 0, 0}, {-0.0f, 0, 1}, {-0.0f, 1, 0}, i);  // centre x is -0
    else
      AddTri(mesh.get(), {-1, 0, 0}, {-1, 0, 1}, {2, 1, 0}, i);  // centre x is +0
  }
  AddTri(mesh.get(), {50, 0, 0}, {50, 0, 1}, {51, 1, 0}, 16);
  TreePtr tree(NewCollisionTree(mesh.get()));
  const std::vector<int32_t> left_expected{0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(List(*tree->root->Left()), left_expected);
}

TEST(CollisionTreeBuild, LargeSoupKeepsTheInvariants) {
  MeshPtr mesh(NewCollisionMesh());
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 3000; ++i) AddSmallTri(mesh.get(), next() * 100, next() * 30, next() * 100, i);
  TreePtr tree(NewCollisionTree(mesh.get()));
  CheckInvariants(*tree);
  // Each node's box holds its children's boxes.
  std::vector<const CollisionTreeNode*> stack{tree->root};
  while (!stack.empty()) {
    const CollisionTreeNode* node = stack.back();
    stack.pop_back();
    for (const CollisionTreeNode* child : {node->Left(), node->Right()}) {
      if (!child) continue;
      EXPECT_LE(node->min_x, child->min_x);
      EXPECT_GE(node->max_y, child->max_y);
      EXPECT_FALSE(child->Triangles().empty() && IsLeaf(*child));
      stack.push_back(child);
    }
  }
}

// A node of the reference build below, each its own object.
struct ReferenceTreeNode {
  float min_x = 0.0f, min_y = 0.0f, min_z = 0.0f, max_x = 0.0f, max_y = 0.0f, max_z = 0.0f;
  std::vector<int32_t> triangles;
  std::unique_ptr<ReferenceTreeNode> left, right;
};

bool IsLeaf(const ReferenceTreeNode& node) { return !node.left; }
std::vector<int32_t> List(const ReferenceTreeNode& node) { return node.triangles; }
const CollisionTreeNode* LeftOf(const CollisionTreeNode& node) { return node.Left(); }
const CollisionTreeNode* RightOf(const CollisionTreeNode& node) { return node.Right(); }
const ReferenceTreeNode* LeftOf(const ReferenceTreeNode& node) { return node.left.get(); }
const ReferenceTreeNode* RightOf(const ReferenceTreeNode& node) { return node.right.get(); }

// Nodes compare equal when their boxes, lists and children do.
template <typename A, typename B>
void ExpectSameShape(const A& a, const B& b) {
  EXPECT_EQ(std::vector<float>({a.min_x, a.min_y, a.min_z, a.max_x, a.max_y, a.max_z}),
            std::vector<float>({b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}));
  EXPECT_EQ(List(a), List(b));
  ASSERT_EQ(IsLeaf(a), IsLeaf(b));
  if (IsLeaf(a)) return;
  ExpectSameShape(*LeftOf(a), *LeftOf(b));
  ExpectSameShape(*RightOf(a), *RightOf(b));
}

// The build rule written plainly: box around the corners, split on the longest extent (y, then
// z, then x on equal extents), stable sort by centre, halves to the children.
std::unique_ptr<ReferenceTreeNode> ReferenceNode(const CollisionTree& tree, std::vector<int32_t> list) {
  auto node = std::make_unique<ReferenceTreeNode>();
  CollisionTreeNode fitted;
  fitted.FitBox(tree, list);
  node->min_x = fitted.min_x;
  node->min_y = fitted.min_y;
  node->min_z = fitted.min_z;
  node->max_x = fitted.max_x;
  node->max_y = fitted.max_y;
  node->max_z = fitted.max_z;
  if (list.size() <= 16) {
    node->triangles = list;
    return node;
  }
  const float dx = node->max_x - node->min_x, dy = node->max_y - node->min_y,
              dz = node->max_z - node->min_z;
  const int axis = (dy >= dx && dy >= dz) ? 1 : (dz >= dx ? 2 : 0);
  const auto centre = [&](int32_t t) {
    const CollisionMeshTriangle& tri = tree.triangles[t];
    const CollVector& a = tree.vertices[tri.corner0];
    const CollVector& b = tree.vertices[tri.corner1];
    const CollVector& c = tree.vertices[tri.corner2];
    const float sum[3] = {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
    return sum[axis] * 0.33333334f;
  };
  // Centres that are not a number sort after every other, all alike.
  const auto before = [](float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; };
  std::stable_sort(list.begin(), list.end(),
                   [&](int32_t a, int32_t b) { return before(centre(a), centre(b)); });
  const auto half = list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2);
  node->left = ReferenceNode(tree, std::vector<int32_t>(list.begin(), half));
  node->right = ReferenceNode(tree, std::vector<int32_t>(half, list.end()));
  return node;
}

TEST(CollisionTreeBuild, MatchesASortAtEveryNodeWhenCentresTie) {
  // Triangles on a coarse lattice, as walls and floors of a level lie: most centres equal many
  // others on one axis or two, so every split meets runs of equal centres whose order comes
  // from the splits above.
  struct Case {
    const char* name;
    int count;
    int lattice;  // lattice steps per axis
  };
  const Case cases[] = {{"dense ties", 3000, 3}, {"some ties", 2000, 12}, {"one leaf", 16, 2},
                        {"two leaves", 33, 2}, {"floors", 1500, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPtr mesh(NewCollisionMesh());
    uint32_t seed = 777;
    auto step = [&seed](int steps) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>((seed >> 12) % static_cast<uint32_t>(steps + 1));
    };
    for (int i = 0; i < c.count; ++i) {
      // "floors": every centre at one of two heights, spread widely in x and z.
      const float x = c.lattice == 1 ? step(400) : 8.0f * step(c.lattice);
      const float y = c.lattice == 1 ? 4.0f * step(1) : 8.0f * step(c.lattice);
      const float z = c.lattice == 1 ? step(300) : 8.0f * step(c.lattice);
      if (i % 3 == 0)
        AddSmallTri(mesh.get(), x, y, z, i);
      else  // a wall piece standing in x: its centre also ties with others in x
        AddTri(mesh.get(), {x, y - 1, z - 1}, {x, y + 2, z}, {x, y - 1, z + 1}, i);
    }
    TreePtr tree(NewCollisionTree(mesh.get()));
    std::vector<int32_t> all(tree->triangles.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    const std::unique_ptr<ReferenceTreeNode> expected = ReferenceNode(*tree, all);
    ExpectSameShape(*tree->root, *expected);
    // A list naming triangles twice and out of order builds by the same rule.
    std::vector<int32_t> mixed(all.rbegin(), all.rend());
    mixed.insert(mixed.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 3));
    ExpectSameShape(tree->MakeNode(mixed).Root(), *ReferenceNode(*tree, mixed));
  }
}

TEST(CollisionTreeBuild, MatchesASortAtEveryNodeWhenCentresCrowdTogether) {
  // Centres packed into a narrow band on every axis, in no order: their leading bits agree, so
  // only the last bits of the keys tell them apart. Sizes on both sides of 4096 elements; with
  // far outliers, the band is a sliver of every box the crowd lies in.
  struct Case {
    int count;
    bool outliers;
  };
  for (const Case c : {Case{600, false}, Case{5000, false}, Case{600, true}, Case{1900, true}}) {
    SCOPED_TRACE(testing::Message() << c.count << (c.outliers ? " with outliers" : ""));
    MeshPtr mesh(NewCollisionMesh());
    uint32_t seed = 4242;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;  // [0, 1)
    };
    for (int i = 0; i < c.count; ++i) {
      if (c.outliers && i % 300 == 7) {
        const float far = i % 600 == 7 ? 1.0e6f : -1.0e6f;
        AddSmallTri(mesh.get(), far, far, far, i);
        continue;
      }
      AddSmallTri(mesh.get(), 1024.0f + next(), 1024.0f + 0.5f * next(), 1024.0f + 0.25f * next(), i);
    }
    TreePtr tree(NewCollisionTree(mesh.get()));
    std::vector<int32_t> all(tree->triangles.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    ExpectSameShape(*tree->root, *ReferenceNode(*tree, all));
  }
}

TEST(CollisionTreeBuild, CoordinatesThatAreNotFiniteStillGiveAWholeTree) {
  // A file may hold any bits: centres that are infinite or not a number still sort (those that
  // are not a number after all others), and the tree is the one the build rule gives.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 400; ++i) {
    const float x = static_cast<float>(i % 37), z = static_cast<float>(i % 11);
    if (i % 5 == 0)
      AddTri(mesh.get(), {nan, 0, z}, {x, nan, z}, {x, 0, nan}, i);
    else if (i % 5 == 1)
      AddTri(mesh.get(), {kInf, 0, z}, {x, -kInf, z}, {x, 0, kInf}, i);
    else
      AddSmallTri(mesh.get(), x, static_cast<float>(i % 3), z, i);
  }
  TreePtr tree(NewCollisionTree(mesh.get()));
  CheckInvariants(*tree);
  std::vector<int32_t> all(tree->triangles.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
  ExpectSameShape(*tree->root, *ReferenceNode(*tree, all));
  std::vector<int32_t> mixed(all.rbegin(), all.rend());
  ExpectSameShape(tree->MakeNode(mixed).Root(), *ReferenceNode(*tree, mixed));
}

TEST(CollisionTreeBuild, MakeNodeAppliesTheBuildRuleWithoutChangingTheTree) {
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 40; ++i) AddSmallTri(mesh.get(), static_cast<float>(i % 7), 0, static_cast<float>(i), i);
  TreePtr tree(NewCollisionTree(mesh.get()));
  const size_t leaves = tree->leaves.size();
  std::vector<int32_t> all(40);
  for (int32_t i = 0; i < 40; ++i) all[i] = i;
  CollisionSubtree made = tree->MakeNode(all);
  const CollisionSubtree whole = std::move(made);  // the nodes and their lists move together
  ExpectSameShape(whole.Root(), *tree->root);
  EXPECT_EQ(all.size(), 40u) << "the caller's list is left as it was";

  // A short list gives a leaf; indices naming no triangle are dropped.
  const CollisionSubtree leaf = tree->MakeNode({3, -1, 40, 5});
  EXPECT_TRUE(IsLeaf(leaf.Root()));
  EXPECT_EQ(List(leaf.Root()), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(leaf.Root().min_z, 2.875f);
  EXPECT_EQ(leaf.Root().max_z, 5.125f);
  EXPECT_EQ(tree->leaves.size(), leaves) << "the built tree keeps its own leaves only";
  CheckInvariants(*tree);
}

TEST(CollisionTreeBuild, CornersOutsideTheVertexArrayAreDropped) {
  MeshPtr mesh(NewCollisionMesh());
  AddTri(mesh.get(), {-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}, 0);  // vertices 0..2
  CollisionMeshAddTriangle32(mesh.get(), 1, 0, 1, 99, 1);
  CollisionMeshAddTriangle(mesh.get(), 2, -1, 1, 2, 1);
  CollisionMeshAddTriangle32(mesh.get(), 3, 0, 3, 2, 1);  // 3 is one past the end
  TreePtr tree(NewCollisionTree(mesh.get()));
  ASSERT_EQ(tree->triangles.size(), 1u);
  EXPECT_EQ(tree->triangles[0].index, 0);
  CheckInvariants(*tree);
  CollisionResult r;
  EXPECT_TRUE(tree->Collide(Down(-2, -2), 0.5f, CollTransform{}, r));
  EXPECT_EQ(r.triangle, 0);
}

TEST(CollisionTreeBuild, MeshesBeyond32767VerticesWorkThroughThe32BitPath) {
  // 40,000 vertices in one surface: the hit triangle uses corners above the 16-bit range.
  const int n_verts = 40000;
  std::vector<float> coords(static_cast<size_t>(n_verts) * 3, 0.0f);
  for (int i = 0; i < n_verts; ++i) coords[3 * i] = static_cast<float>(i) * 1e-3f;  // a line
  coords[3 * 39997 + 0] = -5;
  coords[3 * 39997 + 2] = -5;
  coords[3 * 39998 + 0] = -5;
  coords[3 * 39998 + 2] = 5;
  coords[3 * 39999 + 0] = 5;
  coords[3 * 39999 + 2] = -5;
  const int32_t corners[] = {39997, 39998, 39999};
  MeshPtr mesh(NewCollisionMesh());
  CollisionMeshAddSurface32(mesh.get(), 1, n_verts, corners, coords.data(), 3);
  TreePtr tree(NewCollisionTree(mesh.get()));
  ASSERT_EQ(tree->triangles.size(), 1u);
  CollisionResult r;
  ASSERT_TRUE(tree->Collide(Down(-2, -2), 0.0f, CollTransform{}, r));
  EXPECT_EQ(r.surface, 3);
  EXPECT_FLOAT_EQ(r.time, 0.5f);

  // The same corners through the 16-bit entry wrap to negative numbers and are dropped.
  const int16_t wrapped[] = {static_cast<int16_t>(39997), static_cast<int16_t>(39998),
                             static_cast<int16_t>(39999)};
  MeshPtr mesh16(NewCollisionMesh());
  CollisionMeshAddSurface(mesh16.get(), 1, n_verts, wrapped, coords.data(), 3);
  TreePtr tree16(NewCollisionTree(mesh16.get()));
  EXPECT_TRUE(tree16->triangles.empty());
}

// ---- Sweeps.

TEST(CollisionTreeCollide, TouchingABoxStillVisitsIt) {
  MeshPtr mesh(NewCollisionMesh());
  AddTri(mesh.get(), {-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}, 0);
  TreePtr tree(NewCollisionTree(mesh.get()));
  // A thin line that ends exactly on the triangle: its box only touches the tree's box.
  CollisionResult r;
  ASSERT_TRUE(tree->Collide(Down(-2, -2, 1.0f, 0.0f), 0.0f, CollTransform{}, r));
  EXPECT_EQ(r.time, 1.0f);
  EXPECT_EQ(r.ny, 1.0f);
}

TEST(CollisionTreeCollide, StartsJustBehindAFaceHitItAsTheTriangleTestDoes) {
  // The triangle test takes a start up to 0.001 behind the touching plane as a contact, at a
  // time below 0. For a ray that starts 0.0005 below an upward face, the face's box lies wholly
  // outside the segment's box; the tree must still find it.
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 20; ++i) {  // a floor of several leaves, at y = 0
    const float x = static_cast<float>(i % 5) * 2.0f - 5.0f, z = static_cast<float>(i / 5) * 2.0f - 4.0f;
    AddTri(mesh.get(), {x, 0, z}, {x, 0, z + 2}, {x + 2, 0, z}, i);
  }
  TreePtr tree(NewCollisionTree(mesh.get()));
  CollTransform raised;  // the floor moved up to y = 5 and turned a quarter about y
  raised.matrix = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  raised.position = {0, 5, 0};
  const struct {
    const char* what;
    CollLine line;
    float radius;
    CollTransform transform;
  } cases[] = {
      {"ray straight down", {{-4.5f, -0.0005f, -3.5f}, {0, -10, 0}}, 0.0f, CollTransform{}},
      {"slanting ray", {{-4.5f, -0.0009f, -3.5f}, {0.3f, -1, 0.2f}}, 0.0f, CollTransform{}},
      {"ray through a transform", {{-3.5f, 4.9995f, 4.5f}, {0, -10, 0}}, 0.0f, raised},
      {"sphere", {{-4.5f, 0.4995f, -3.5f}, {0, -10, 0}}, 0.5f, CollTransform{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CollisionResult expected;
    for (const CollisionMeshTriangle& tri : tree->triangles) {
      const auto place = [&](int32_t corner) {
        const CollVector& p = tree->vertices[corner];
        const CollMatrix& m = c.transform.matrix;
        return CollVector{m.i.x * p.x + m.j.x * p.y + m.k.x * p.z + c.transform.position.x,
                          m.i.y * p.x + m.j.y * p.y + m.k.y * p.z + c.transform.position.y,
                          m.i.z * p.x + m.j.z * p.y + m.k.z * p.z + c.transform.position.z};
      };
      if (SweptSphereTriangle(expected, c.line, c.radius, place(tri.corner0), place(tri.corner1),
                              place(tri.corner2)))
        expected.triangle = tri.index;
    }
    ASSERT_LT(expected.time, 0.0f) << "the triangle test itself takes the contact behind the start";
    CollisionResult r;
    EXPECT_TRUE(tree->Collide(c.line, c.radius, c.transform, r));
    EXPECT_EQ(r.time, expected.time);
    EXPECT_EQ(r.triangle, expected.triangle);
    EXPECT_EQ(std::vector<float>({r.nx, r.ny, r.nz}), std::vector<float>({expected.nx, expected.ny, expected.nz}));
  }
}

TEST(CollisionTreeCollide, EqualTimesGoToTheTriangleTestedLast) {
  for (int n : {3, 17, 40}) {
    MeshPtr mesh(NewCollisionMesh());
    // n copies of one triangle: all are hit at the same time.
    for (int i = 0; i < n; ++i) AddTri(mesh.get(), {-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}, 100 + i, i);
    TreePtr tree(NewCollisionTree(mesh.get()));
    CollisionResult r;
    ASSERT_TRUE(tree->Collide(Down(-2, -2), 1.0f, CollTransform{}, r)) << n;
    // Left subtree before right and list order within a leaf: the last listed wins.
    const CollisionTreeNode* last_leaf = tree->leaves.back();
    EXPECT_EQ(r.triangle, 100 + last_leaf->Triangles().back()) << n;
    EXPECT_EQ(r.triangle, 100 + n - 1) << n;
    EXPECT_EQ(r.surface, n - 1) << n;
  }
}

TEST(CollisionTreeCollide, TheEarliestTriangleWinsAcrossLeaves) {
  MeshPtr mesh(NewCollisionMesh());
  for (int i = 0; i < 40; ++i) {
    const float y = -static_cast<float>(i % 7);  // floors at several heights, shuffled
    AddTri(mesh.get(), {-5, y, -5}, {-5, y, 5}, {5, y, -5}, i);
  }
  TreePtr tree(NewCollisionTree(mesh.get()));
  CollisionResult r;
  ASSERT_TRUE(tree->Collide(Down(-2, -2, 10.0f, -20.0f), 0.5f, CollTransform{}, r));
  EXPECT_FLOAT_EQ(r.time, 9.5f / 30.0f);  // the top floor, y = 0
  EXPECT_EQ(r.triangle % 7, 0);
}

TEST(CollisionTreeCollide, ScaledAndTurnedTransformsUseTheFullInverse) {
  MeshPtr mesh(NewCollisionMesh());
  AddTri(mesh.get(), {-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, 0);
  TreePtr tree(NewCollisionTree(mesh.get()));
  struct Case {
    const char* name;
    CollTransform transform;
    CollLine line;
    bool hit;
    float time;
    CollVector normal;
  };
  CollTransform scaled;
  scaled.matrix = {{100, 0, 0}, {0, 1, 0}, {0, 0, 50}};
  scaled.position = {0, 5, 0};
  CollTransform sheared;  // y axis leans along x; the face normal stays up
  sheared.matrix = {{2, 0, 0}, {3, 1, 0}, {0, 0, 2}};
  CollTransform on_side;  // turned so the triangle stands in the x = 7 plane facing +x
  on_side.matrix = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
  on_side.position = {7, 0, 0};
  const Case cases[] = {
      // 80 units along x is only inside the triangle after scaling by 100.
      {"scaled", scaled, Down(-80, -30, 10, -10), true, 0.25f, {0, 1, 0}},
      {"scaled, beyond", scaled, Down(-80, -60, 10, -10), false, 1.0f, {0, 0, 0}},
      {"sheared", sheared, Down(-1.5f, -1.5f, 10, -10), true, 0.5f, {0, 1, 0}},
      {"turned", on_side, {{17, -0.5f, 0.5f}, {-20, 0, 0}}, true, 0.5f, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    CollisionResult r;
    EXPECT_EQ(tree->Collide(c.line, 0.0f, c.transform, r), c.hit) << c.name;
    EXPECT_NEAR(r.time, c.time, 1e-5f) << c.name;
    EXPECT_NEAR(r.nx, c.normal.x, 1e-5f) << c.name;
    EXPECT_NEAR(r.ny, c.normal.y, 1e-5f) << c.name;
    EXPECT_NEAR(r.nz, c.normal.z, 1e-5f) << c.name;
  }
  // A singular transform places nothing.
  CollTransform flat;
  flat.matrix.j = {0, 0, 0};
  CollisionResult r;
  EXPECT_FALSE(tree->Collide(Down(0, 0), 1.0f, flat, r));
}

TEST(CollisionTreeCollide, RaysNearEachCornerHitEveryTriangleOfALeaf) {
  // A leaf's triangles are packed four at a time and then one by one, each with the bounding
  // sphere that culls rays before the triangle test. Long thin triangles reach far towards one
  // corner, a different one in turn: a sphere that left a corner out would cull the rays near
  // it. Leaves of 1 to 16 triangles leave every count of triangles past the fours.
  for (int count = 1; count <= 16; ++count) {
    MeshPtr mesh(NewCollisionMesh());
    for (int i = 0; i < count; ++i) {
      const float x = 10.0f * static_cast<float>(i);
      CollVector corners[3] = {{x, 0, 0}, {x, 0, 1}, {x + 1, 0, 0}};
      corners[i % 3] = {x + 0.5f, 0, 12};  // the far corner
      const CollVector& a = corners[0];
      const CollVector& b = corners[1];
      const CollVector& c = corners[2];
      if ((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z) < 0.0f)  // all facing up
        std::swap(corners[1], corners[2]);
      AddTri(mesh.get(), corners[0], corners[1], corners[2], i);
    }
    TreePtr tree(NewCollisionTree(mesh.get()));
    ASSERT_EQ(tree->leaves.size(), 1u);
    for (int i = 0; i < count; ++i) {
      const CollisionMeshTriangle& tri = tree->triangles[i];
      const CollVector centre{(tree->vertices[tri.corner0].x + tree->vertices[tri.corner1].x +
                               tree->vertices[tri.corner2].x) / 3.0f, 0.0f,
                              (tree->vertices[tri.corner0].z + tree->vertices[tri.corner1].z +
                               tree->vertices[tri.corner2].z) / 3.0f};
      for (int32_t corner : {tri.corner0, tri.corner1, tri.corner2}) {
        SCOPED_TRACE(testing::Message() << count << " triangles, triangle " << i << ", corner " << corner);
        // A point of the triangle 5% short of the corner, towards the centre.
        const CollVector& p = tree->vertices[corner];
        CollisionResult r;
        ASSERT_TRUE(tree->Collide(Down(p.x + 0.05f * (centre.x - p.x), p.z + 0.05f * (centre.z - p.z)),
                                  0.0f, CollTransform{}, r));
        EXPECT_EQ(r.triangle, i);
        EXPECT_EQ(r.time, 0.5f);
      }
    }
  }
}

TEST(CollisionTreeCollide, NodeInBoxSkipsNodesOutsideTheBox) {
  MeshPtr mesh(NewCollisionMesh());
  AddTri(mesh.get(), {-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}, 0);
  TreePtr tree(NewCollisionTree(mesh.get()));
  const CollBox far{100, 100, 100, 101, 101, 101};
  const CollBox around{-10, -10, -10, 10, 10, 10};
  CollisionResult r;
  EXPECT_FALSE(tree->CollideNodeInBox(far, Down(-2, -2), 0.5f, CollTransform{}, r, tree->root));
  EXPECT_TRUE(
      tree->CollideNodeInBox(around, Down(-2, -2), 0.5f, CollTransform{}, r, tree->root));
  EXPECT_FALSE(tree->CollideNodeInBox(around, Down(-2, -2), 0.5f, CollTransform{}, r, nullptr));
}

TEST(CollisionTreeCollide, FitBoxOfAnEmptyListIsInverted) {
  MeshPtr mesh(NewCollisionMesh());
  AddTri(mesh.get(), {-5, 1, -5}, {-5, 2, 5}, {5, 3, -5}, 0);
  TreePtr tree(NewCollisionTree(mesh.get()));
  CollisionTreeNode node;
  node.FitBox(*tree, {});
  EXPECT_EQ(node.min_z, kInf);
  EXPECT_EQ(node.max_z, -kInf);
  node.FitBox(*tree, {0});
  EXPECT_EQ(node.min_y, 1.0f);
  EXPECT_EQ(node.max_y, 3.0f);
  EXPECT_EQ(node.max_x, 5.0f);
}

// ---- Tree against tree.

TEST(CollisionTreeIntersect, CrossingTrianglesAndSeparatedOnes) {
  const std::array<CollVector, 3> flat{CollVector{-1, 0, -1}, CollVector{-1, 0, 1},
                                       CollVector{1, 0, -1}};
  const std::array<CollVector, 3> upright{CollVector{-0.5f, -1, -0.5f}, CollVector{-0.5f, 1, -0.5f},
                                          CollVector{0.2f, 0, 0.8f}};
  const std::array<CollVector, 3> above{CollVector{-1, 2, -1}, CollVector{-1, 3, 1},
                                        CollVector{1, 2, -1}};
  EXPECT_TRUE(TriangleEdgesCross(flat, upright));  // an edge of upright pierces flat
  EXPECT_FALSE(TriangleEdgesCross(flat, above));
  EXPECT_FALSE(TriangleEdgesCross(above, flat));
  const std::array<CollVector, 3> line{CollVector{0, 0, 0}, CollVector{1, 0, 0},
                                       CollVector{2, 0, 0}};
  EXPECT_FALSE(TriangleEdgesCross(line, upright));  // no plane

  auto build = [](const std::array<CollVector, 3>& t, int copies) {
    MeshPtr mesh(NewCollisionMesh());
    for (int i = 0; i < copies; ++i) AddTri(mesh.get(), t[0], t[1], t[2], i);
    return TreePtr(NewCollisionTree(mesh.get()));
  };
  const TreePtr a = build(flat, 20);
  const TreePtr b = build(upright, 1);
  EXPECT_TRUE(a->Intersect(*b, CollTransform{}));
  EXPECT_TRUE(b->Intersect(*a, CollTransform{}));
  CollTransform lifted;
  lifted.position = {0, 5, 0};
  EXPECT_FALSE(a->Intersect(*b, lifted));
  MeshPtr empty_mesh(NewCollisionMesh());
  TreePtr empty(NewCollisionTree(empty_mesh.get()));
  EXPECT_FALSE(a->Intersect(*empty, CollTransform{}));
  EXPECT_FALSE(empty->Intersect(*a, CollTransform{}));
}

}  // namespace
