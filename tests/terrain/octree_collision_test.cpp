// Colliding with and picking octrees: blocks of near distance 0 in the cells a query's line passes
// make the collision tree, instances there are shown for the query, movers rest on blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/octree.h"
#include "terrain/terrain_fixture.h"

namespace {

class OctreeCollisionTest : public TerrainTest {
 protected:
  void TearDown() override {
    Global::ClearCollisions();
    for (Mesh* block : blocks_) block->FreeEntity();
    TerrainTest::TearDown();
  }

  // A cube block (modelled -1 to 1) out of the scene tree, freed after the test.
  Mesh* Block(Mesh* mesh = nullptr) {
    blocks_.push_back(mesh != nullptr ? mesh : Mesh::CreateCube());
    return blocks_.back();
  }

  // The tree the octree builds for a sweep of the given radius along the line.
  static const CollisionTree* Query(OcTree* tree, CollLine line, float radius) {
    CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {radius, radius, radius});
    info->line = line;
    info->radius = radius;
    const CollisionTree* result = tree->QueryTerrainTree(info);
    DeleteCollisionInfo(info);
    return result;
  }

 private:
  std::vector<Mesh*> blocks_;
};

}  // namespace

// Root 100: the block sits in sub-cell 7, centre (50, 50, 50), half extents 50, bounding radius
// 50 sqrt 3 (86.6).
TEST_F(OctreeCollisionTest, NearZeroBlocksInCellsTheLinePassesMakeTheTree) {
  const struct {
    const char* what;
    float near;
    CollLine line;
    float radius;
    size_t triangles;
  } cases[] = {
      {"straight through the cell", 0, {{50, 200, 50}, {0, -400, 0}}, 0, 12},
      {"near 5: not collision geometry", 5, {{50, 200, 50}, {0, -400, 0}}, 0, 0},
      {"passes 141 from the centre", 0, {{-50, 200, -50}, {0, -400, 0}}, 0, 0},
      {"widened by the query's radius", 0, {{-50, 200, -50}, {0, -400, 0}}, 60, 12},
      {"ends before the sphere", 0, {{50, 400, 50}, {0, -100, 0}}, 0, 0},
      {"sphere wholly behind the origin", 0, {{50, 400, 50}, {0, 100, 0}}, 0, 12},
      {"no direction", 0, {{50, 50, 50}, {0, 0, 0}}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
    tree->OctreeBlock(Block(), 1, 10, 10, 10, c.near, 1000);
    const CollisionTree* col = Query(tree, c.line, c.radius);
    ASSERT_EQ(col, tree->col_tree);
    EXPECT_EQ(col->triangles.size(), c.triangles);
    // The block fills its cell: corners from 0 to 100 on every axis (octree space, command frame).
    for (const CollVector& v : col->vertices) {
      for (float coord : {v.x, v.y, v.z}) {
        EXPECT_TRUE(coord == 0 || coord == 100) << coord;
      }
    }
    tree->FreeEntity();
  }
}

// Many blocks pass 32,767 vertices between them: every triangle of the tree must still join three
// vertices of its own cell.
TEST_F(OctreeCollisionTest, CornersOfManyBlocksStayInTheirOwnCell) {
  Mesh* block = Block(Mesh::CreateMesh());
  Surface* s = block->CreateSurface();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> spread(-0.9f, 0.9f);
  for (int t = 0; t < 4000; ++t) {
    for (int k = 0; k < 3; ++k) s->AddVertex(spread(rng), spread(rng), spread(rng));
    s->AddTriangle(3 * t, 3 * t + 1, 3 * t + 2);
  }
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  for (float x : {-10.0f, 10.0f})
    for (float y : {-10.0f, 10.0f})
      for (float z : {-10.0f, 10.0f}) tree->OctreeBlock(block, 1, x, y, z, 0, 1000);
  const CollisionTree* col = Query(tree, {{0, 200, 0}, {0, -400, 0}}, 0);
  ASSERT_EQ(col->vertices.size(), 8u * 12000u);
  ASSERT_EQ(col->triangles.size(), 8u * 4000u);
  auto octant = [&](int32_t corner) {
    const CollVector& v = col->vertices[corner];
    return (v.x > 0 ? 1 : 0) | (v.y > 0 ? 2 : 0) | (v.z > 0 ? 4 : 0);
  };
  int strays = 0;
  for (const CollisionMeshTriangle& t : col->triangles)
    if (octant(t.corner0) != octant(t.corner1) || octant(t.corner0) != octant(t.corner2)) ++strays;
  EXPECT_EQ(strays, 0);
  tree->FreeEntity();
}

TEST_F(OctreeCollisionTest, PicksHitBlocksWhereTheyAreDrawnAndGatheredInstances) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  tree->PositionEntity(0, -50, 0);
  tree->EntityPickMode(2);
  tree->OctreeBlock(Block(), 1, 10, 10, 10, 0, 1000);  // fills x, z 0 to 100, y -50 to 50 (world)
  ASSERT_EQ(Picker::LinePick(50, 200, 50, 0, -400, 0, 0), tree);
  EXPECT_NEAR(Picker::PickedY(), 50, 1e-3);
  EXPECT_NEAR(Picker::PickedNY(), 1, 1e-3);
  EXPECT_EQ(Picker::PickedSurface(), nullptr);
  EXPECT_EQ(Picker::LinePick(-50, 200, 50, 0, -400, 0, 0), nullptr);

  // An instance is picked as itself, once the octree (earlier on the pick list) has shown it.
  Mesh* instance = Mesh::CreateCube();
  instance->PositionEntity(-50, 0, -50);
  instance->ScaleEntity(10, 10, 10);
  tree->OctreeMesh(instance, 1, -10, 10, -10, 0, 1000);
  instance->EntityPickMode(2);
  ASSERT_EQ(Picker::LinePick(-50, 200, -50, 0, -400, 0, 0), instance);
  EXPECT_NEAR(Picker::PickedY(), 10, 1e-3);
  EXPECT_EQ(instance->hide, 0);
  // Beyond a near distance of 0 it is no collision geometry.
  tree->OctreeMesh(instance, 1, -10, 10, -10, 1, 1000);
  EXPECT_EQ(Picker::LinePick(-50, 200, -50, 0, -400, 0, 0), nullptr);
  EXPECT_EQ(instance->hide, 1);
  tree->FreeEntity();
}

// A floor of sixteen blocks (the bottom layer of level-2 cells: y from -100 to -50) carries a
// mover across cell borders. An ellipsoid sweeps in its y-scaled space; the cells must still be
// tested against its real line, or it falls through.
TEST_F(OctreeCollisionTest, MoversRestOnBlocks) {
  const struct {
    const char* what;
    float rx, ry;
  } cases[] = {{"sphere", 2, 2}, {"tall ellipsoid", 2, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
    tree->EntityType(2);
    Mesh* block = Block();
    for (float x = -75; x < 100; x += 50)
      for (float z = -75; z < 100; z += 50) tree->OctreeBlock(block, 2, x, -75, z, 0, 1000);
    Global::Collisions(1, 2, 2, 2);
    Pivot* mover = Pivot::CreatePivot(nullptr);
    mover->EntityRadius(c.rx, c.ry);
    mover->PositionEntity(-90, 0, -60, 1);
    mover->EntityType(1);
    const float rest = -50 + c.ry;
    for (int step = 0; step < 60; ++step) {
      mover->TranslateEntity(3, -4, 1, 1);
      Global::UpdateWorld();
      ASSERT_GT(mover->EntityY(1), rest - 0.05f) << "sank at step " << step;
      if (step >= 20) {
        ASSERT_NEAR(mover->EntityY(1), rest, 0.05f) << "step " << step;
        ASSERT_GT(mover->CountCollisions(), 0);
        EXPECT_EQ(mover->CollisionEntity(1), tree);
      }
    }
    EXPECT_GT(mover->EntityX(1), 50);  // crossed three cell borders
    mover->FreeEntity();
    tree->FreeEntity();
    Global::ClearCollisions();
  }
}
