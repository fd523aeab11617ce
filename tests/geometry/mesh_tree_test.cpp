// The mesh's collision tree: built on first use in the command frame with the corners in given
// order, kept until something sets reset_col_tree, and right for meshes past 32,767 vertices.
#include <gtest/gtest.h>
#include <malloc.h>

#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "scene/scene_fixture.h"

namespace {

class MeshTreeTest : public SceneTest {};

// A triangle lying flat at height y, around (cx, cz), given clockwise seen from above.
void AddFloorTriangle(Surface* s, float cx, float y, float cz) {
  const int a = s->AddVertex(cx - 1, y, cz - 1);
  const int b = s->AddVertex(cx, y, cz + 1);
  const int c = s->AddVertex(cx + 1, y, cz - 1);
  s->AddTriangle(a, b, c);
}

// Drops a small sphere from above onto (x, z); the result of the sweep.
CollisionResult Drop(const CollisionTree& tree, float x, float z) {
  CollLine line{{x, 10, z}, {0, -20, 0}};
  CollisionResult result;
  tree.Collide(line, 0.1f, CollTransform{}, result);
  return result;
}

// Bytes the program holds allocated now.
size_t AllocatedBytes() {
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST_F(MeshTreeTest, BuiltOnFirstUseInTheCommandFrame) {
  Mesh* m = Mesh::CreateMesh();
  Surface* empty = m->CreateSurface();  // no triangles: left out, moves no offset
  empty->AddVertex(9, 9, 9);
  Surface* s = m->CreateSurface();
  AddFloorTriangle(s, 0, 0, 5);
  s->AddTriangle(0, 1, 99);  // names a missing vertex: left out
  AddFloorTriangle(s, 4, 0, 5);
  EXPECT_EQ(m->col_tree, nullptr);
  m->TreeCheck();
  ASSERT_NE(m->col_tree, nullptr);
  EXPECT_EQ(m->reset_col_tree, 0);
  const CollisionTree& tree = *m->col_tree;
  ASSERT_EQ(tree.triangles.size(), 2u);
  ASSERT_EQ(tree.vertices.size(), 6u);
  EXPECT_EQ(tree.vertices[1].z, 6.0f) << "z as the caller gave it";
  const CollisionMeshTriangle& t = tree.triangles[1];
  EXPECT_EQ(t.surface, 2);
  EXPECT_EQ(t.index, 2) << "triangle numbers stay those of the surface";
  EXPECT_EQ(t.corner0, 3);
  EXPECT_EQ(t.corner1, 4);
  EXPECT_EQ(t.corner2, 5);

  const CollisionResult hit = Drop(tree, 4, 5);
  EXPECT_LT(hit.time, 1.0f);
  EXPECT_EQ(hit.surface, 2);
  EXPECT_EQ(hit.triangle, 2);
}

TEST_F(MeshTreeTest, KeptUntilTheGeometryChanges) {
  Mesh* m = Mesh::CreateMesh();
  AddFloorTriangle(m->CreateSurface(), 0, 0, 0);
  m->TreeCheck();
  CollisionTree* first = m->col_tree;
  m->TreeCheck();
  EXPECT_EQ(m->col_tree, first) << "nothing changed: the same tree";

  AddFloorTriangle(m->CreateSurface(), 10, 0, 0);
  EXPECT_EQ(m->reset_col_tree, 1);
  m->TreeCheck();
  EXPECT_EQ(m->col_tree->triangles.size(), 2u);

  m->PositionMesh(0, 5, 0);
  m->TreeCheck();
  EXPECT_EQ(m->col_tree->vertices[0].y, 5.0f);
  EXPECT_LT(Drop(*m->col_tree, 10, 0).time, 1.0f);
}

TEST_F(MeshTreeTest, MeshesPastThirtyTwoThousandVerticesCollideRight) {
  Mesh* m = Mesh::CreateMesh();
  Surface* filler = m->CreateSurface();
  for (int i = 0; i < 40000; ++i) filler->AddVertex(static_cast<float>(i % 200), -50, 0);
  filler->AddTriangle(0, 1, 2);
  Surface* floor = m->CreateSurface();
  AddFloorTriangle(floor, 0, 0, 0);
  m->TreeCheck();
  const CollisionTree& tree = *m->col_tree;
  ASSERT_EQ(tree.triangles.size(), 2u);
  EXPECT_EQ(tree.triangles[1].corner0, 40000);
  const CollisionResult hit = Drop(tree, 0, 0);
  EXPECT_NEAR(hit.time, (10 - 0.1f) / 20, 1e-4);
  EXPECT_EQ(hit.surface, 2);
}

}  // namespace

namespace {

// A repeat collides through the tree of the shared surfaces as they are now: an edit through the
// source rebuilds the tree for both, and the old tree goes at once, however often it happens.
TEST_F(MeshTreeTest, RepeatCollidesThroughTheRebuiltTreeAndOldTreesGo) {
  Mesh* src = Mesh::CreateSphere(24);
  src->EntityPickMode(2);
  const size_t before_tree = AllocatedBytes();
  src->TreeCheck();
  const size_t tree_bytes = AllocatedBytes() - before_tree;
  Mesh* rep = src->RepeatMesh();
  rep->PositionEntity(10, 0, 0);
  EXPECT_EQ(Picker::LinePick(10.3f, 0.05f, -5, 0, 0, 10, 0), rep);

  src->PositionMesh(0, 10, 0);
  EXPECT_EQ(Picker::LinePick(10.3f, 0.05f, -5, 0, 0, 10, 0), nullptr) << "where the repeat was";
  EXPECT_EQ(Picker::LinePick(10.3f, 10.05f, -5, 0, 0, 10, 0), rep) << "where the repeat is drawn";
  EXPECT_EQ(rep->col_tree, src->col_tree) << "one tree for the shared surfaces";

  size_t settled = 0;
  for (int cycle = 0; cycle < 20; ++cycle) {
    src->PositionMesh(0, 0.01f, 0);
    // Either mesh may be first to need the tree.
    (cycle % 2 ? rep : src)->TreeCheck();
    Picker::LinePick(10.3f, 10.05f, -5, 0, 0, 10, 0);
    if (cycle == 2) settled = AllocatedBytes();
  }
  EXPECT_LT(AllocatedBytes(), settled + tree_bytes / 2) << "each rebuild frees the tree it replaces";
  EXPECT_EQ(Picker::LinePick(10.3f, 10.25f, -5, 0, 0, 10, 0), rep);
  src->FreeEntity();  // the repeat keeps the surfaces and the tree
  EXPECT_EQ(Picker::LinePick(10.3f, 10.25f, -5, 0, 0, 10, 0), rep);
}

}  // namespace
