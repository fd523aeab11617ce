// The stencil wrapper drawn for real: a mask mesh leaves the scene walk and its parent's mirror,
// later drawing shows only where the compare mode lets it, no object turns the test off, and a
// stencil freed twice is freed once.
#include <gtest/gtest.h>

#include "binding/api.h"
#include "engine/render/stencil.h"
#include "graphics_fixture.h"

using namespace bindingtest;

namespace {

constexpr int kLeft = testgl::kSurfaceWidth / 4;       // inside the mask
constexpr int kRight = 3 * testgl::kSurfaceWidth / 4;  // outside it
constexpr int kMiddle = testgl::kSurfaceHeight / 2;
const testgl::Rgba kRed{255, 0, 0, 255};
const testgl::Rgba kBlack{0, 0, 0, 255};

// A red full-bright backdrop filling the view of a camera that clears to black, and a mask quad
// over the left half of the view under a pivot.
class StencilTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (Unready()) return;
    camera_ = api::CreateCamera();
    api::CameraClsColor(camera_, 0, 0, 0);
    backdrop_ = api::CreateCube();
    api::PositionEntity(backdrop_, 0, 0, 20);
    api::ScaleEntity(backdrop_, 40, 40, 1);
    api::EntityColor(backdrop_, 255, 0, 0);
    api::EntityFX(backdrop_, 1);
    holder_ = api::CreatePivot();
    mask_ = api::CreateCube(holder_);
    api::PositionEntity(mask_, -6, 0, 10);
    api::ScaleEntity(mask_, 6, 8, 1);
  }
  void TearDown() override {
    api::FreeEntity(mask_);  // a stencil mesh is on no child list: its parent's free misses it
    camera_.reset();
    backdrop_.reset();
    holder_.reset();
    mask_.reset();
    GraphicsTest::TearDown();
  }
  // One frame to set the camera's matrices, the mask with its fill, then the frame it limits.
  void DrawThrough(const api::StencilP& stencil) {
    api::RenderWorld();
    api::UseStencil(stencil);
    api::RenderWorld();
  }

  api::CameraP camera_;
  api::MeshP backdrop_, mask_;
  api::PivotP holder_;
};

TEST_F(StencilTest, MaskMeshLeavesTheSceneWalkAndItsParentsMirror) {
  auto stencil = api::CreateStencil();
  ASSERT_TRUE(stencil);
  api::StencilMesh(stencil, mask_, 1);
  EXPECT_EQ(api::CountChildren(holder_), 0);
  EXPECT_FALSE(api::GetParent(mask_));  // no parent left to walk into, nor one to outlive
  EXPECT_TRUE(TEntity::entity_list->Contains(mask_));
  EXPECT_TRUE(holder_->child_list->IsEmpty());
  EXPECT_EQ(mask_->mirror_host, nullptr);
  api::FreeStencil(stencil);
}

TEST_F(StencilTest, LaterDrawingShowsWhereTheCompareModeLetsIt) {
  auto stencil = api::CreateStencil();
  api::StencilMesh(stencil, mask_, 1);
  api::StencilClsMode(stencil, 0, 0);  // the fill leaves colour and depth alone
  const struct {
    const char* what;
    int mode;
    testgl::Rgba inside, outside;
  } cases[] = {{"equal", 1, kRed, kBlack}, {"not equal", 0, kBlack, kRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    api::StencilMode(stencil, c.mode, 1);
    DrawThrough(stencil);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    ExpectPixel(kLeft, kMiddle, c.inside);
    ExpectPixel(kRight, kMiddle, c.outside);
  }
  api::UseStencil(nullptr);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  api::RenderWorld();
  ExpectPixel(kLeft, kMiddle, kRed);
  ExpectPixel(kRight, kMiddle, kRed);
  api::FreeStencil(stencil);
}

TEST_F(StencilTest, FillPaintsTheMaskInTheClearColour) {
  auto stencil = api::CreateStencil();
  api::StencilMesh(stencil, mask_, 1);
  api::StencilClsColor(stencil, 0, 255, 0);
  api::StencilAlpha(stencil, 1);
  api::AmbientLight(255, 255, 255);  // the fill is lit by the world's ambient light alone
  api::RenderWorld();
  api::UseStencil(stencil);
  ExpectPixel(kLeft, kMiddle, {0, 255, 0, 255});
  ExpectPixel(kRight, kMiddle, kRed);
  api::UseStencil(nullptr);
  api::FreeStencil(stencil);
}

TEST_F(StencilTest, FreeingTwiceFreesOnceAndAGoneStencilDoesNothing) {
  auto stencil = api::CreateStencil();
  auto kept = TStencil::GetObject(stencil->instance);
  EXPECT_EQ(kept, stencil);
  api::FreeStencil(stencil);
  EXPECT_TRUE(Stencil::stencil_list.empty());
  EXPECT_EQ(stencil->instance, nullptr);
  EXPECT_EQ(TStencil::stencil_map.Count(), 0u);
  api::FreeStencil(stencil);
  api::StencilMesh(stencil, mask_, 1);
  api::StencilMode(stencil, 0, 0);
  EXPECT_EQ(api::CountChildren(holder_), 1);  // the mask mesh stayed in the scene
  api::UseStencil(stencil);                   // a gone stencil crosses as no object
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  api::FreeStencil(nullptr);
}

}  // namespace
