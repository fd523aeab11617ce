// Camera and light wrappers on the GL context: the light mirror, the GL light parameters read and
// written for the lights in use (never more rows than there are), and the camera's fog.
#include <array>

#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "support/gl_context.h"

using namespace bindingtest;

namespace {

// Runs each test on the shared GL context, so the light values and fog can be read back with glGet
// calls.
class CameraLightTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Saves every GL attribute group; the glPopAttrib in TearDown then undoes the lights and fog
    // these tests change, handing the context back as it was found.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    ClearEngineScene();
    // The scene is cleared first, so InitGlobals binds the static mirrors to an empty world.
    TGlobal::InitGlobals();
  }
  void TearDown() override {
    ClearEngineScene();
    TGlobal::current_camera.reset();
    // Run after the clear, so any wrapper that outlives its entity is reported here.
    ExpectMirrorsHold("after the clear");
    glPopAttrib();
    GLTest::TearDown();
  }
};

// Written into every slot before a read: a slot that still holds it afterwards was not read from
// GL.
constexpr float kUnset = -7;

void FillLightValues(float value) {
  for (auto& parameter : TLight::light_values)
    for (auto& row : parameter)
      for (float& v : row) v = value;
}

TEST_F(CameraLightTest, LightValuesCoverTheLightsInUseOnly) {
  auto a = TLight::CreateLight(1, nullptr);
  auto b = TLight::CreateLight(2, nullptr);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(*TLight::no_lights, 2);
  FillLightValues(kUnset);
  TLight::GetLightValues();
  // 10 parameters by 8 rows, one row per GL light; with two lights only rows 0 and 1 are read, and
  // rows 2 to 7 keep kUnset.
  for (int p = 0; p < 10; ++p) {
    for (int row = 0; row < 8; ++row) {
      const bool read = row < 2;
      EXPECT_EQ(TLight::light_values[p][row][0] != kUnset, read) << "parameter " << p << " row " << row;
    }
  }
  std::array<float, 4> diffuse{};
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse.data());
  // Row 1 is GL_LIGHT1, and parameter 1 is its diffuse colour, which is what is compared here.
  EXPECT_EQ(TLight::light_values[1][1][0], diffuse[0]);
  // Written back as they are.
  TLight::light_values[1][1][0] = 0.25f;
  TLight::SetLightValues();
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse.data());
  EXPECT_FLOAT_EQ(diffuse[0], 0.25f);
}

TEST_F(CameraLightTest, MoreLightsCountedThanGLHasReadEightRows) {
  const int saved = Light::no_lights;
  Light::no_lights = 12;  // a count past the eight rows must not run past them
  FillLightValues(kUnset);
  TLight::GetLightValues();
  TLight::SetLightValues();
  // Restored before the check, so a failing expectation cannot leave the count at 12 for later
  // tests.
  Light::no_lights = saved;
  // Row 7, the last, was read, so a count over eight still reads every row and stops at the last.
  EXPECT_NE(TLight::light_values[0][7][0], kUnset);
}

TEST_F(CameraLightTest, FreeingALightLeavesTheLightMirror) {
  auto a = TLight::CreateLight(1, nullptr);
  auto b = TLight::CreateLight(1, nullptr);
  // light_list_id counts the lights; a second FreeEntity on a freed wrapper leaves it at 1.
  EXPECT_EQ(TLight::light_list_id, 2);
  a->FreeEntity();
  EXPECT_EQ(Items(*TLight::light_list), std::vector<TEntity*>{b.get()});
  EXPECT_EQ(TLight::light_list_id, 1);
  a->FreeEntity();
  EXPECT_EQ(TLight::light_list_id, 1);
  ExpectMirrorsHold();
  auto copy = b->CopyEntity(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<TLight>(copy));
  b->LightColor(255, 0, 0);
  // LightColor takes components from 0 to 255, and the engine field holds 255 as 1.
  EXPECT_FLOAT_EQ(*std::static_pointer_cast<TLight>(b)->red, 1);
  ExpectMirrorsHold("after the copy");
}

TEST_F(CameraLightTest, WorldClearEmptiesTheLightMirror) {
  auto parent = TPivot::CreatePivot(nullptr);
  auto lamp = TLight::CreateLight(1, parent);
  auto loose = TLight::CreateLight(2, nullptr);
  // The binding drops its wrappers before the engine clears, so both lights, one under a pivot and
  // one at the top, end with exists 0.
  ForgetWorld(1, 0, 0);
  commands::ClearWorld(1, 0, 0);
  EXPECT_TRUE(TLight::light_list->IsEmpty());
  EXPECT_EQ(lamp->exists, 0);
  EXPECT_EQ(loose->exists, 0);
  EXPECT_EQ(lamp->Range, nullptr);
  ExpectMirrorsHold();
}

TEST_F(CameraLightTest, FogFollowsTheWorldSwitch) {
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraFogRange(5, 50);
  camera->CameraFogColor(255, 0, 0);
  *TGlobal::fog_enabled = 1;
  // UpdateFog enables GL fog only while the world switch is on, whatever range and colour the
  // camera holds.
  camera->UpdateFog();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLfloat start = 0, end = 0, colour[4] = {};
  GLint mode = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_COLOR, colour);
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 50);
  EXPECT_EQ(mode, GL_LINEAR);
  EXPECT_FLOAT_EQ(colour[0], 1);
  EXPECT_FLOAT_EQ(colour[3], 1);
  *TGlobal::fog_enabled = 0;
  camera->UpdateFog();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(CameraLightTest, CameraFieldsAimAtTheEngineCamera) {
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraViewport(1, 2, 30, 40);
  camera->CameraRange(0.5f, 99);
  camera->CameraClsMode(0, 1);
  EXPECT_EQ(*camera->vwidth, 30);
  EXPECT_EQ(*camera->range_far, 99);
  EXPECT_EQ(*camera->cls_color, 0);
  camera->CameraProject(0, 0, 10);
  EXPECT_EQ(TCamera::ProjectedX(), *TCamera::projected_x);
  camera->FreeEntity();
  // The camera's fields point into the engine camera and are set to null when it is freed.
  EXPECT_EQ(camera->vwidth, nullptr);
  EXPECT_EQ(camera->mod_mat, nullptr);
}

}  // namespace
