// Terrain-family wrappers and their procedural commands on real terrains, geospheres and octrees: the terrain
// mirror beside the entity mirrors (terrains join only it, copies both), the fields that must
// never hand out a gone wrapper, the commands drawn and read back, and octree meshes moving in
// the scene tree.
#include <gtest/gtest.h>

#include <vector>

#include "binding/api.h"
#include "binding_fixture.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "engine/terrain/terrain.h"
#include "support/gl_context.h"
#include "support/log_capture.h"

using namespace bindingtest;

namespace {

class TerrainWrapperTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ClearEngineScene();
    InitEngineModule();
    InitGraphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 0, 2, 60, -1, 1);
    TGlobal::current_camera.reset();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      ClearEngineScene();
      TGlobal::current_camera.reset();
      EXPECT_TRUE(Terrain::terrain_list.empty());
      EXPECT_TRUE(TTerrain::terrain_list->IsEmpty());
      EXPECT_EQ(TTerrain::terrain_list_id, 0);
      ExpectMirrorsHold("after the clear");
      BeginMini2D();  // the level the set-up saved
      Texture::ClearTextureFilters();
      glPopClientAttrib();
      glPopAttrib();
    }
    GLTest::TearDown();
  }
};

std::vector<TEntity*> TerrainItems() {
  std::vector<TEntity*> out;
  for (const auto& w : *TTerrain::terrain_list) out.push_back(w.get());
  return out;
}

// The terrain mirror holds the wrapper of each engine terrain that has one, in engine order.
void ExpectTerrainMirrorHolds(const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(TerrainItems(), Expected(Terrain::terrain_list));
  ExpectMirrorsHold(where);
}

// A camera 40 above the middle of a 16-cell terrain, looking straight down.
std::shared_ptr<TCamera> CameraAbove() {
  auto camera = api::CreateCamera();
  api::PositionEntity(camera, 8, 40, -8);
  api::RotateEntity(camera, 90, 0, 0);  // the binding turns the pitch's sign: down
  api::CameraClsColor(camera, 0, 0, 0);
  return camera;
}

TEST_F(TerrainWrapperTest, ANewTerrainIsOnTheTerrainMirrorOnlyAndHasNoCameraOrShaderYet) {
  auto terrain = api::CreateTerrain(16);
  ASSERT_TRUE(terrain);
  EXPECT_EQ(terrain->exists, 1);
  EXPECT_FLOAT_EQ(*terrain->size, 16);
  EXPECT_NE(terrain->height(), nullptr);
  EXPECT_NE(terrain->level2dzsize, nullptr);
  EXPECT_FALSE(terrain->eyepoint());
  EXPECT_FALSE(terrain->ShaderMat());
  EXPECT_EQ(TerrainItems(), std::vector<TEntity*>{terrain.get()});
  EXPECT_FALSE(TEntity::entity_list->Contains(terrain));
  EXPECT_EQ(TTerrain::terrain_list_id, 1);
  ExpectTerrainMirrorHolds("after the creation");
}

TEST_F(TerrainWrapperTest, CommandsShapeTheTerrainAndItDrawsForTheCameraThatSeesIt) {
  auto camera = CameraAbove();
  auto terrain = api::CreateTerrain(16);
  for (int x = 0; x <= 16; ++x)
    for (int z = 0; z <= 16; ++z) api::ModifyTerrain(terrain, x, z, x / 16.0f);
  EXPECT_FLOAT_EQ(api::TerrainHeight(terrain, 8, 3), 0.5f);
  EXPECT_FLOAT_EQ(terrain->height()[8 * 16 + 3], 0.5f);
  EXPECT_EQ(api::TerrainHeight(terrain, 17, 3), 0);
  EXPECT_NEAR(api::TerrainY(terrain, 8, 0, -4), 0.5f * *terrain->vsize, 1e-3);
  EXPECT_FLOAT_EQ(api::TerrainX(terrain, 5, 0, -7), 5);
  EXPECT_FLOAT_EQ(api::TerrainZ(terrain, 5, 0, -7), -7);
  terrain->UpdateNormals();
  api::EntityColor(terrain, 0, 200, 100);
  api::EntityFX(terrain, 1);
  api::RenderWorld();
  const auto centre = testgl::ReadPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2);
  EXPECT_TRUE(testgl::Near(centre, {0, 200, 100, 255}, 3)) << testgl::ToString(centre);
  EXPECT_EQ(terrain->eyepoint(), camera);
  EXPECT_GT(*TTerrain::tri_count, 0);
  // The binding's own draw path: a rebuild for the same eyepoint counts the same triangles.
  const int drawn = *TTerrain::tri_count;
  terrain->RecreateROAM();
  EXPECT_EQ(*TTerrain::tri_count, drawn);
  // Freed, the camera is no longer handed out.
  camera->FreeEntity();
  EXPECT_FALSE(terrain->eyepoint());
}

TEST_F(TerrainWrapperTest, TheShaderMaterialGoesWithItsShader) {
  auto terrain = api::CreateTerrain(8);
  auto shader = api::CreateShader("flat", "void main() { gl_Position = ftransform(); }",
                                  "void main() { gl_FragColor = vec4(1.0); }");
  ASSERT_TRUE(shader);
  api::ShadeEntity(terrain, shader);
  EXPECT_EQ(terrain->ShaderMat(), shader);
  api::FreeShader(shader);
  EXPECT_FALSE(terrain->ShaderMat());
}

TEST_F(TerrainWrapperTest, TerrainsAndOctreesShareTheMirrorInCreationOrderAndCopiesJoinBothLists) {
  auto first = api::CreateTerrain(4);
  auto octree = api::CreateOcTree(10, 10, 10);
  LogCapture log;
  auto loaded = api::LoadTerrain("no such height map.png");
  ASSERT_TRUE(first && octree && loaded);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().front(), "Error: Can't Find Document File 'no such height map.png'");
  EXPECT_TRUE(std::dynamic_pointer_cast<TOcTree>(octree));
  EXPECT_FLOAT_EQ(*loaded->size, 128);  // a file that does not open gives a flat 128
  CopyList(TTerrain::terrain_list);
  EXPECT_EQ(TerrainItems(), (std::vector<TEntity*>{first.get(), octree.get(), loaded.get()}));
  TGlobal::CopyList(TTerrain::terrain_list);
  EXPECT_EQ(TTerrain::terrain_list_id, 3);
  // Copies: on the entity list and the terrain list, wrapped as their source's class.
  auto copy = std::dynamic_pointer_cast<TTerrain>(api::CopyEntity(first));
  auto octree_copy = std::dynamic_pointer_cast<TOcTree>(api::CopyEntity(octree));
  ASSERT_TRUE(copy && octree_copy);
  EXPECT_TRUE(TEntity::entity_list->Contains(copy));
  EXPECT_TRUE(TEntity::entity_list->Contains(octree_copy));
  EXPECT_FALSE(TEntity::entity_list->Contains(first));
  ExpectTerrainMirrorHolds("after the copies");
  // Freeing: the mirror follows, however the terrain goes.
  first->FreeEntity();
  ExpectTerrainMirrorHolds("after a free");
  EXPECT_EQ(TTerrain::terrain_list_id, 4);
  first->FreeEntity();  // a second free does nothing
  EXPECT_EQ(TTerrain::terrain_list_id, 4);
  auto parent = api::CreatePivot();
  auto child = api::CreateTerrain(4, parent);
  parent->FreeEntity();  // the terrain goes with its parent
  EXPECT_EQ(child->exists, 0);
  ExpectTerrainMirrorHolds("after the parent's free");
  api::ClearWorld(1, 1, 1);
  EXPECT_TRUE(TTerrain::terrain_list->IsEmpty());
  EXPECT_EQ(TTerrain::terrain_list_id, 0);
}

TEST_F(TerrainWrapperTest, ACopyOfAPickableTerrainIsOnThePickList) {
  auto terrain = api::CreateTerrain(4);
  auto plain = api::CopyEntity(terrain);
  EXPECT_FALSE(TPick::pick_list->Contains(plain));
  api::EntityPickMode(terrain, 2);
  auto pickable = api::CopyEntity(terrain);
  EXPECT_TRUE(TPick::pick_list->Contains(pickable));
  ExpectTerrainMirrorHolds("after the copies");
}

TEST_F(TerrainWrapperTest, OctreeMeshesMoveInTheTreeAndTheMirrorsFollow) {
  auto octree = std::dynamic_pointer_cast<TOcTree>(api::CreateOcTree(8, 8, 8));
  ASSERT_TRUE(octree);
  auto instance = api::CreateCube();
  auto block = api::CreateCube();
  api::OctreeMesh(octree, instance, 1, 2, 2, -2, 0, 100);
  EXPECT_EQ(instance->GetParent(), octree);
  EXPECT_EQ(instance->parent, octree);
  EXPECT_TRUE(octree->child_list->Contains(instance));
  EXPECT_EQ(*instance->hide, 1);
  ExpectTerrainMirrorHolds("after OctreeMesh");
  // A block leaves the scene tree: no parent, in no child mirror (it is reached through the
  // octree alone, so the whole-tree check waits until it is freed).
  api::OctreeBlock(octree, block, 2, -3, 1, 1, 0, 100);
  EXPECT_FALSE(block->GetParent());
  EXPECT_FALSE(block->parent);
  EXPECT_EQ(Items(*TGlobal::root_pivot->child_list), Expected(Global::root_ent->child_list));
  EXPECT_FALSE(TGlobal::root_pivot->child_list->Contains(block));
  EXPECT_EQ(Items(*octree->child_list), std::vector<TEntity*>{instance.get()});
  api::OctreeMesh(nullptr, instance, 1, 0, 0, 0, 0, 1);  // no object: nothing
  api::OctreeBlock(octree, nullptr, 1, 0, 0, 0, 0, 1);
  EXPECT_EQ(Items(*octree->child_list), std::vector<TEntity*>{instance.get()});
  block->FreeEntity();
  ExpectTerrainMirrorHolds("after the block's free");
}

// The mirrors hold the first wrapper made for an entity; a second one is filed in the map only.
// A mesh put into an octree leaves the child mirror that the mirrors hold for its old host.
TEST_F(TerrainWrapperTest, AMeshPutIntoAnOctreeLeavesTheChildMirrorOfItsOldHost) {
  auto octree = api::CreateOcTree(8, 8, 8);
  auto host = api::CreatePivot();
  auto block = api::CreateCube(host);
  auto instance = api::CreateCube(host);
  TPivot::CreateObject(static_cast<Pivot*>(host->instance));  // a second wrapper of the host
  api::OctreeBlock(octree, block, 1, 2, 2, 2, 0, 100);
  api::OctreeMesh(octree, instance, 1, -2, 2, 2, 0, 100);
  EXPECT_TRUE(host->child_list->IsEmpty());
  EXPECT_EQ(Items(*octree->child_list), std::vector<TEntity*>{instance.get()});
  ExpectTerrainMirrorHolds("after the moves");
  api::FreeEntity(block);
}

// A block is out of the scene tree, yet the world clear frees it with every other entity: its
// wrappers and its surface's answer nothing afterwards, and what the application still does with
// them reads nothing freed.
TEST_F(TerrainWrapperTest, TheWorldClearFreesOctreeBlocks) {
  using Then = void (*)(const api::MeshP& block, const api::SurfaceP& surface);
  const struct {
    const char* what;
    Then then;
  } cases[] = {
      {"the surface freed, then the block",
       [](const api::MeshP& block, const api::SurfaceP& surface) {
         api::FreeSurface(surface);
         api::FreeEntity(block);
       }},
      {"the surface freed, then the block put into a new octree",
       [](const api::MeshP& block, const api::SurfaceP& surface) {
         api::FreeSurface(surface);
         api::OctreeBlock(api::CreateOcTree(100, 100, 100), block, 1, 10, 10, 10, 0, 500);
       }},
      {"the block shaded, the shader freed, then the block put into a new octree and drawn",
       [](const api::MeshP& block, const api::SurfaceP&) {
         auto shader = api::CreateShader("flat", "void main() { gl_Position = ftransform(); }\n",
                                         "void main() { gl_FragColor = vec4(1.0); }\n");
         api::ShadeMesh(block, shader);
         api::FreeShader(shader);
         api::PositionEntity(api::CreateCamera(), 0, 0, -300);
         api::OctreeBlock(api::CreateOcTree(100, 100, 100), block, 1, 10, 10, 10, 0, 500);
         api::RenderWorld();
       }},
      {"a bone of the block under a pivot, the pivot freed, then the block",
       [](const api::MeshP& block, const api::SurfaceP&) {
         auto pivot = api::CreatePivot();
         api::CreateBone(block, pivot);
         api::FreeEntity(pivot);
         api::FreeEntity(block);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto block = api::CreateCube();
    auto surface = api::GetSurface(block, 1);
    api::OctreeBlock(api::CreateOcTree(100, 100, 100), block, 1, 10, 10, 10, 0, 500);
    api::ClearWorld(1, 0, 0);
    EXPECT_EQ(block->instance, nullptr);
    EXPECT_EQ(surface->instance, nullptr);
    c.then(block, surface);
    ExpectTerrainMirrorHolds(c.what);
    api::ClearWorld(1, 0, 0);
  }
}

TEST_F(TerrainWrapperTest, AGeosphereJoinsTheTerrainMirrorAndDrawsWithItsHeights) {
  auto geosphere = api::CreateGeosphere(16);
  auto terrain = api::CreateTerrain(8);
  ASSERT_TRUE(geosphere && terrain);
  TTerrain::terrain_list->Clear();
  TGlobal::CopyList(TTerrain::terrain_list);
  EXPECT_EQ(TerrainItems(), (std::vector<TEntity*>{geosphere.get(), terrain.get()}));
  EXPECT_FLOAT_EQ(*geosphere->size, 8);  // half the creation size
  api::GeosphereHeight(geosphere, 2.5f);
  EXPECT_FLOAT_EQ(*geosphere->vsize, 2.5f);
  api::ModifyGeosphere(geosphere, 0, 0, 0.75f);  // the top pole: the grid's centre
  EXPECT_FLOAT_EQ(geosphere->height()[4 * 8 + 4], 0.75f);
  api::ModifyGeosphere(nullptr, 0, 0, 1);  // no object: nothing
  api::GeosphereHeight(nullptr, 1);
  auto copy = std::dynamic_pointer_cast<TGeosphere>(api::CopyEntity(geosphere));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(TEntity::entity_list->Contains(copy));
  ExpectTerrainMirrorHolds("after the copy");
  copy->FreeEntity();
  {
    LogCapture log;
    auto flat = api::LoadGeosphere("no such planet.png");
    ASSERT_TRUE(std::dynamic_pointer_cast<TGeosphere>(flat));
    EXPECT_FLOAT_EQ(*flat->size, 128);  // a file that does not open gives a flat 256
    flat->FreeEntity();
  }
  // Drawn for the camera that sees it, in its colour.
  auto camera = api::CreateCamera();
  api::PositionEntity(camera, 0, 0, -40);
  api::CameraClsColor(camera, 0, 0, 0);
  api::HideEntity(terrain);
  api::EntityColor(geosphere, 200, 50, 0);
  api::EntityFX(geosphere, 1);
  api::RenderWorld();
  const auto centre = testgl::ReadPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2);
  EXPECT_TRUE(testgl::Near(centre, {200, 50, 0, 255}, 3)) << testgl::ToString(centre);
  EXPECT_EQ(testgl::ReadPixel(2, 2), (testgl::Rgba{0, 0, 0, 255}));
  EXPECT_EQ(geosphere->eyepoint(), camera);
  ExpectTerrainMirrorHolds("after the draw");
}

}  // namespace
