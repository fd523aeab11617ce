// Octrees drawn through the render walk: blocks filling their cells, transparent blocks blended
// through their copies, instances drawn where they stand, checked by pixels read back.
#include <gtest/gtest.h>

#include "engine/geometry/mesh.h"
#include "engine/terrain/octree.h"
#include "render/render_fixture.h"

namespace {

class OctreeRenderTest : public RenderTest {
 protected:
  void TearDown() override {
    for (Mesh* block : blocks_) block->FreeEntity();
    RenderTest::TearDown();
    EXPECT_TRUE(Terrain::terrain_list.empty());
  }

  // A full-bright cube of the given colour and alpha, freed after the test (blocks leave the
  // scene tree, so clearing the scene does not reach them).
  Mesh* Cube(float r, float g, float b, float alpha = 1) {
    Mesh* cube = Mesh::CreateCube();
    cube->EntityColor(r, g, b);
    cube->EntityAlpha(alpha);
    cube->EntityFX(1);
    blocks_.push_back(cube);
    return cube;
  }

 private:
  std::vector<Mesh*> blocks_;
};

}  // namespace

// The camera sits at the origin looking along +z, 90 degrees wide over 1280 x 720 pixels, so a
// point (x, y, z) shows at column 640 + 640 x / z and row 360 + 640 y / z (from the bottom).
// The octree stands at z = 200 with half extents 80, 40, 40: its level-1 cells have half extents
// 40, 20, 20 and centres at x = +-40, y = +-20, z = 200 +- 20.
TEST_F(OctreeRenderTest, BlocksFillTheirCellsAndInstancesStandWhereTheyAre) {
  WholeSurfaceCamera();
  OcTree* tree = OcTree::CreateOcTree(80, 40, 40);
  tree->PositionEntity(0, 0, 200);
  Mesh* red = Cube(255, 0, 0);
  Mesh* blue = Cube(0, 0, 255, 0.5f);
  // Red in cell 6 (front face at z = 200: columns 384 to 640, rows 360 to 488) and in cell 1
  // (front face at z = 160: columns 640 to 960, rows 200 to 360).
  tree->OctreeBlock(red, 1, -10, 10, 10, 0, 1000);
  tree->OctreeBlock(red, 1, 10, -10, -10, 0, 1000);
  // Half-transparent blue in cell 4 (front face at z = 200: columns 384 to 640, rows 232 to 360).
  tree->OctreeBlock(blue, 1, -10, -10, 10, 0, 1000);
  // A green instance 20 wide at (60, 30, 300), attached to cell 7: its front face at z = 290
  // covers columns 750 to 794, rows 404 to 448.
  Mesh* green = Mesh::CreateCube();
  green->EntityColor(0, 255, 0);
  green->EntityFX(1);
  green->PositionEntity(60, 30, 300);
  green->ScaleEntity(10, 10, 10);
  tree->OctreeMesh(green, 1, 10, 10, 10, 0, 1000);

  Global::RenderWorld();
  ExpectPixel(512, 424, {255, 0, 0, 255});
  ExpectPixel(800, 280, {255, 0, 0, 255});
  // Half of the blue over the black clear colour; the destination alpha blends too.
  ExpectPixel(512, 296, {0, 0, 128, 191});
  ExpectPixel(772, 426, {0, 255, 0, 255});
  ExpectPixel(900, 500, {0, 0, 0, 255});  // cell 3 and cell 7 behind it hold no block
  ExpectPixel(640 - 300, 360, {0, 0, 0, 255});  // left of the octree
  EXPECT_EQ(tree->temp_mesh_list.size(), 1u);

  // A second frame draws the same: the copies of the first are gone, not drawn twice.
  Global::RenderWorld();
  ExpectPixel(512, 296, {0, 0, 128, 191});
  EXPECT_EQ(tree->temp_mesh_list.size(), 1u);
  tree->FreeEntity();
}
