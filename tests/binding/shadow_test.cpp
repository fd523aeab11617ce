// The shadow wrapper over real stencil shadows: its fields and globals point into the engine, a
// static volume is built again after ResetShadow, the darkening lands on the screen and in a
// texture on the framebuffer-extension road, a volume surface made again joins its mirror, and
// freeing retires the volume mesh's wrapper too.
#include <gtest/gtest.h>

#include <vector>

#include "binding/api.h"
#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/shadow_object.h"
#include "graphics_fixture.h"

using namespace bindingtest;

namespace {

// Where the cube's shadow falls on the wall, as the whole-surface camera sees it: the line from
// the light (-3, 2, 2) through the cube's centre (0, 0, 10) meets the wall z = 20 at (3.75, -2.5),
// which projects to x (1 + 3.75 / 20) / 2 * 1280 and y (1 - 2.5 / 20 * 1280 / 720) / 2 * 720.
constexpr int kShadowX = 760;
constexpr int kShadowY = 280;

int Brightness(const testgl::Rgba& c) { return c[0] + c[1] + c[2]; }

// A camera at the origin looking along +z, a wall across the view at z 20, a cube of side 2 at
// z 10 and a point light up and to the left of it.
class ShadowWrapperTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (Unready()) return;
    camera_ = api::CreateCamera();
    wall_ = api::CreateQuad();
    api::ScaleEntity(wall_, 40, 40, 1);
    api::PositionEntity(wall_, 0, 0, 20);
    api::EntityColor(wall_, 220, 200, 180);
    cube_ = api::CreateCube();
    api::PositionEntity(cube_, 0, 0, 10);
    light_ = api::CreateLight(2);
    api::PositionEntity(light_, -3, 2, 2);
    TGlobal::current_camera.reset();
  }
  void TearDown() override {
    TTexture::force_extension_road = false;
    for (auto& s : shadows_) api::FreeShadow(s);
    EXPECT_EQ(Global::shadows_enabled, 0);
    camera_.reset();
    wall_.reset();
    cube_.reset();
    light_.reset();
    GraphicsTest::TearDown();
  }
  api::ShadowP NewShadow(int static_shadow) {
    shadows_.push_back(api::CreateShadow(cube_, static_shadow));
    return shadows_.back();
  }

  api::CameraP camera_;
  api::MeshP wall_, cube_;
  api::LightP light_;
  std::vector<api::ShadowP> shadows_;
};

TEST_F(ShadowWrapperTest, FieldsAndGlobalsPointIntoTheEngine) {
  auto shadow = NewShadow(0);
  ASSERT_TRUE(shadow);
  ShadowObject* engine = shadow->instance;
  EXPECT_EQ(shadow->exists, 1);
  EXPECT_EQ(shadow->Parent, cube_);
  ASSERT_TRUE(shadow->ShadowMesh);
  EXPECT_EQ(EngineOf<Mesh>(shadow->ShadowMesh), engine->ShadowMesh);
  EXPECT_FALSE(shadow->ShadowVolume);
  EXPECT_EQ(*shadow->cnt_tris, 11);  // a cube's 12 triangles
  EXPECT_EQ(shadow->Static, &engine->Static);
  EXPECT_EQ(shadow->VCreated, &engine->VCreated);
  EXPECT_EQ(shadow->Render, &engine->Render);
  EXPECT_FALSE(TGlobal::root_pivot->child_list->Contains(shadow->ShadowMesh));  // out of the scene walk
  EXPECT_EQ(TShadowObject::shadow_list->Count(), 1u);
  EXPECT_EQ(TShadowObject::shadow_list->First(), shadow);
  EXPECT_EQ(*TGlobal::shadows_enabled, 1);

  EXPECT_EQ(TShadowObject::VolumeLength, &ShadowObject::volume_length);
  EXPECT_EQ(TShadowObject::VolumeCaps, &ShadowObject::front_caps);
  EXPECT_EQ(TShadowObject::LightShift, &ShadowObject::light_push);
  EXPECT_EQ(TShadowObject::StencilClear, &ShadowObject::stencil_clear);
  EXPECT_EQ(*TShadowObject::StencilClear, 5);
  api::ShadowColor(255, 0, 51, 255);
  EXPECT_FLOAT_EQ(*TShadowObject::ShadowRed, 1);
  EXPECT_FLOAT_EQ(*TShadowObject::ShadowBlue, 0.2f);
  EXPECT_FLOAT_EQ(*TShadowObject::ShadowAlpha, 1);
  api::ShadowColor(0, 0, 0, 127.5f);
  EXPECT_FLOAT_EQ(*TShadowObject::ShadowAlpha, 0.5f);

  auto volume_mesh = shadow->ShadowMesh;
  api::FreeShadow(shadow);
  EXPECT_EQ(shadow->exists, 0);
  EXPECT_FALSE(shadow->ShadowMesh);
  EXPECT_EQ(volume_mesh->exists, 0);  // the engine freed the volume mesh
  EXPECT_TRUE(TShadowObject::shadow_list->IsEmpty());
  EXPECT_EQ(*TGlobal::shadows_enabled, 0);
  api::FreeShadow(shadow);  // a second free does nothing
  api::ResetShadow(shadow);
  EXPECT_FALSE(api::CreateShadow(nullptr, 0));
  ExpectMirrorsHold("after FreeShadow");
}

TEST_F(ShadowWrapperTest, ResetShadowBuildsAStaticVolumeAgain) {
  api::RenderWorld();
  const int lit = Brightness(testgl::ReadPixel(kShadowX, kShadowY));
  auto shadow = NewShadow(1);
  api::RenderWorld();
  EXPECT_LT(Brightness(testgl::ReadPixel(kShadowX, kShadowY)), lit * 3 / 4) << "no shadow on the wall";
  EXPECT_EQ(*shadow->VCreated, 1);
  const std::vector<float> built = shadow->instance->ShadowVolume->vert_coords;

  api::PositionEntity(light_, 3, -2, 2);
  api::RenderWorld();
  EXPECT_EQ(shadow->instance->ShadowVolume->vert_coords, built);  // static: kept
  api::ResetShadow(shadow);
  EXPECT_EQ(*shadow->VCreated, 0);
  api::RenderWorld();
  EXPECT_NE(shadow->instance->ShadowVolume->vert_coords, built);
  EXPECT_EQ(*shadow->VCreated, 1);
}

// The extension road draws the shadow pass itself after the camera's render.
TEST_F(ShadowWrapperTest, ShadowLandsInATextureOnTheExtensionRoad) {
  constexpr int kW = testgl::kSurfaceWidth / 10, kH = testgl::kSurfaceHeight / 10;
  api::CameraViewport(camera_, 0, 0, kW, kH);
  TTexture::force_extension_road = true;
  auto texture = api::CreateTexture(kW, kH, 1, 1);
  std::vector<unsigned char> pixels(kW * kH * 4);
  auto brightness_at_shadow = [&] {
    api::CameraToTex(texture, camera_, 0);
    api::TexToBuffer(texture, pixels.data(), 0);
    const unsigned char* p = &pixels[(size_t(kShadowY / 10) * kW + kShadowX / 10) * 4];
    return p[0] + p[1] + p[2];
  };
  const int lit = brightness_at_shadow();
  EXPECT_GT(lit, 60);
  NewShadow(0);
  EXPECT_LT(brightness_at_shadow(), lit * 3 / 4) << "no shadow in the texture";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  api::FreeTexture(texture);
  TGlobal::current_camera.reset();
}

// A volume whose surface was freed gets a new one at its next build; its mesh wrapper's surface
// mirror takes it in, whichever road drew the shadow pass.
TEST_F(ShadowWrapperTest, VolumeSurfaceMadeAgainJoinsTheMirror) {
  constexpr int kW = testgl::kSurfaceWidth / 10, kH = testgl::kSurfaceHeight / 10;
  auto texture = api::CreateTexture(kW, kH, 1, 1);
  for (int road = 0; road < 3; ++road) {
    SCOPED_TRACE(road);
    auto shadow = NewShadow(0);
    auto volume = shadow->ShadowMesh;
    api::FreeSurface(api::GetSurface(volume, 1));
    ASSERT_TRUE(volume->surf_list->IsEmpty());
    TTexture::force_extension_road = road == 2;
    if (road == 0) api::RenderWorld();
    else api::CameraToTex(texture, camera_, 0);
    const Mesh* engine = EngineOf<Mesh>(volume);
    ASSERT_EQ(engine->surf_list.size(), 1u);
    ASSERT_EQ(volume->surf_list->Count(), 1u);
    EXPECT_EQ(volume->surf_list->First()->instance, engine->surf_list.front());
    api::FreeShadow(shadow);
  }
  shadows_.clear();
  api::FreeTexture(texture);
  TGlobal::current_camera.reset();
}

// The volume's surface holds a brush whose wrapper the shadow's mesh wrapper made: freeing the
// shadow frees that brush, and no brush wrapper still filed may point at it.
TEST_F(ShadowWrapperTest, FreeingTheShadowRetiresItsVolumeBrushWrapper) {
  auto shadow = NewShadow(0);
  ASSERT_NE(shadow->instance, nullptr);
  const Brush* volume_brush = shadow->instance->ShadowVolume->brush;
  ASSERT_NE(TBrush::GetObject(volume_brush), nullptr);
  api::FreeShadow(shadow);
  shadows_.clear();
  EXPECT_EQ(TBrush::GetObject(volume_brush), nullptr);
  for (const auto& b : TBrush::instance_map.Map().Values()) EXPECT_NE(b->instance, volume_brush);
}

// The world clear frees every caster, so it frees the shadows too, listed or taken off the list,
// and their wrappers read no object; the engine's own clear frees the volume meshes and keeps
// the objects. The mirrors follow the lists either way.
TEST_F(ShadowWrapperTest, WorldClearFreesShadowsAndTheMirrorsFollow) {
  auto listed = NewShadow(0);
  auto off = NewShadow(0);
  off->RemoveShadowfromMesh(cube_);
  EXPECT_EQ(TShadowObject::shadow_list->Count(), 1u);
  TGlobal::ClearWorld(1, 0, 0);
  ExpectMirrorsHold("after the world clear");
  EXPECT_TRUE(ShadowObject::AllShadows().empty());
  EXPECT_TRUE(TShadowObject::shadow_list->IsEmpty());
  EXPECT_EQ(Global::shadows_enabled, 0);
  for (const auto& s : {listed, off}) {
    EXPECT_EQ(s->instance, nullptr);
    EXPECT_EQ(s->exists, 0);
    api::FreeShadow(s);  // does nothing now
  }
  shadows_.clear();

  cube_ = api::CreateCube();
  auto kept = NewShadow(0);
  auto volume = kept->ShadowMesh;
  commands::ClearWorld(1, 0, 0);  // the engine's own
  ExpectMirrorsHold("after the engine's clear");
  EXPECT_EQ(volume->instance, nullptr);
  EXPECT_EQ(kept->instance->ShadowMesh, nullptr);
  api::FreeShadow(kept);
  shadows_.clear();
  ExpectMirrorsHold("after FreeShadow");
}

}  // namespace
