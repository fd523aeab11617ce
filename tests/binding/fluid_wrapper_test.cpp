// The procedural-mesh wrappers: a fluid and its blobs made, copied, set and drawn through the
// binding, and a voxel sprite given its materials, with the mirrors in step.
#include <gtest/gtest.h>

#include "binding/api.h"
#include "binding_fixture.h"
#include "engine/render/voxel_sprite.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/field_array.h"
#include "engine/terrain/fluid.h"
#include "support/gl_context.h"

using namespace bindingtest;

namespace {

class FluidWrapperTest : public GLTest {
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
      ExpectMirrorsHold("after the clear");
      BeginMini2D();  // the level the set-up saved
      glPopClientAttrib();
      glPopAttrib();
    }
    GLTest::TearDown();
  }
};

float Flat(float, float y, float) { return -y; }

TEST_F(FluidWrapperTest, AFluidAndItsBlobsMadeCopiedSetAndDrawnThroughTheBinding) {
  auto camera = api::CreateCamera();
  api::CameraClsColor(camera, 0, 0, 0);
  auto fluid = api::CreateFluid();
  ASSERT_TRUE(fluid);
  EXPECT_EQ(fluid->exists, 1);
  EXPECT_EQ(TMesh::GetObject(fluid->instance), fluid);  // found again as the fluid's own wrapper
  auto holder = api::CreatePivot();
  auto blob = api::CreateBlob(fluid, 2, holder);
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->GetParent(), holder);
  api::PositionEntity(blob, 0, 0, 10);
  api::EntityColor(fluid, 0, 255, 0);
  api::EntityFX(fluid, 1);
  ExpectMirrorsHold("after the creation");

  // A lone blob's surface is a sphere of radius sqrt(charge / threshold): 1 here, 10 ahead.
  api::FluidThreshold(fluid, 2);
  api::RenderWorld();
  EXPECT_TRUE(testgl::Near(testgl::ReadPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2), {0, 255, 0, 255}, 2));
  // Far above the blob's peak, nothing stands.
  api::FluidThreshold(fluid, 1000);
  api::RenderWorld();
  EXPECT_TRUE(testgl::Near(testgl::ReadPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2), {0, 0, 0, 255}, 2));

  auto copy = api::CopyEntity(blob);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(std::dynamic_pointer_cast<TBlob>(copy));
  ExpectMirrorsHold("after the copy");

  auto* engine_fluid = static_cast<Fluid*>(fluid->instance);
  api::FluidFunction(fluid, &Flat);
  EXPECT_EQ(engine_fluid->field_function, &Flat);
  float data[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  api::FluidArray(fluid, data, 2, 2, 2);
  ASSERT_NE(engine_fluid->field_array, nullptr);
  EXPECT_EQ(engine_fluid->field_array->array_data, data);  // the caller's array, unchanged

  auto* engine_blob = static_cast<Blob*>(blob->instance);
  api::FreeEntity(fluid);
  EXPECT_EQ(fluid->exists, 0);
  EXPECT_EQ(engine_blob->fluid, nullptr);
  api::FluidThreshold(fluid, 1);  // a gone fluid: nothing happens
  ExpectMirrorsHold("after the fluid's free");
}

TEST_F(FluidWrapperTest, AVoxelSpriteTakesItsMaterialsThroughTheBinding) {
  auto holder = api::CreatePivot();
  auto sprite = api::CreateVoxelSprite(3, holder);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->GetParent(), holder);
  EXPECT_EQ(TMesh::GetObject(sprite->instance), sprite);
  auto* engine_sprite = static_cast<VoxelSprite*>(sprite->instance);
  auto material = api::CreateTexture(4, 4);
  api::VoxelSpriteMaterial(sprite, nullptr);  // no material: ignored
  api::VoxelSpriteMaterial(sprite, material);
  EXPECT_EQ(engine_sprite->no_materials, 1);
  EXPECT_EQ(engine_sprite->materials[0], TTexture::GetInstance(material));
  ExpectMirrorsHold("after the creation");
  api::FreeEntity(sprite);
  api::VoxelSpriteMaterial(sprite, material);  // a gone sprite: nothing happens
  ExpectMirrorsHold("after the free");
  api::FreeTexture(material);  // made textures belong to their maker
}

}  // namespace
