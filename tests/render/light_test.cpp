// Lights: creation and the fixed settings of their OpenGL light, the slots handed out in rotation
// by Update, hiding, freeing and copying, and the limit of eight. Freed lights, copies among
// them, light no later frame.
#include <array>
#include <limits>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/render/light.h"
#include "render_fixture.h"

namespace {

using LightTest = RenderTest;

std::array<float, 4> LightValue(GLenum light, GLenum pname) {
  std::array<float, 4> v{};
  glGetLightfv(light, pname, v.data());
  return v;
}

// Runs Update on each light and returns the OpenGL light each one took.
std::vector<GLenum> UpdateAll(int times = 1) {
  std::vector<GLenum> used;
  for (int t = 0; t < times; ++t)
    for (Light* l : Light::light_list) {
      l->Update();
      used.push_back(static_cast<GLenum>(Light::gl_light[Light::light_no]));
    }
  return used;
}

void IdentityView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

TEST_F(LightTest, PointLightIsPlacedAtItsEntityWithReciprocalRange) {
  Light* light = Light::CreateLight(2);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->class_name, "Light");
  EXPECT_EQ(light->cast_shadow, 1);
  EXPECT_EQ(light->light_type, 2);
  EXPECT_EQ(Light::no_lights, 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(LightValue(GL_LIGHT0, GL_SPECULAR), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(LightValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION)[0], 0);

  light->PositionEntity(1, 2, 3);
  light->LightColor(255, 0, 128);
  IdentityView();
  light->Update();
  // OpenGL keeps the position in eye space: with the identity view, the stored-frame position.
  EXPECT_EQ(LightValue(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{1, 2, -3, 1}));
  EXPECT_FLOAT_EQ(LightValue(GL_LIGHT0, GL_LINEAR_ATTENUATION)[0], 0.001f);
  const auto diffuse = LightValue(GL_LIGHT0, GL_DIFFUSE);
  EXPECT_FLOAT_EQ(diffuse[0], 1);
  EXPECT_FLOAT_EQ(diffuse[1], 0);
  EXPECT_NEAR(diffuse[2], 0.50196, 1e-5);
  EXPECT_FLOAT_EQ(diffuse[3], 1);

  light->LightRange(50);
  light->Update();
  EXPECT_FLOAT_EQ(LightValue(GL_LIGHT0, GL_LINEAR_ATTENUATION)[0], 0.02f);
}

TEST_F(LightTest, DirectionalLightShinesAlongItsTurnedAxis) {
  Light* light = Light::CreateLight(1);
  light->TurnEntity(0, 90, 0);
  IdentityView();
  light->Update();
  const auto p = LightValue(GL_LIGHT0, GL_POSITION);
  // The stored z axis (0, 0, 1) turned 90 degrees about y.
  EXPECT_NEAR(p[0], light->mat.grid[8], 1e-6);
  EXPECT_NEAR(p[2], light->mat.grid[10], 1e-6);
  EXPECT_NEAR(std::abs(p[0]), 1, 1e-6);
  EXPECT_EQ(p[3], 0);
}

TEST_F(LightTest, NegativeTypeMakesShadowlessSpotWithItsCone) {
  Light* spot = Light::CreateLight(-3);
  EXPECT_EQ(spot->cast_shadow, 0);
  EXPECT_EQ(spot->light_type, 3);
  EXPECT_EQ(LightValue(GL_LIGHT0, GL_SPOT_EXPONENT)[0], 10);
  IdentityView();
  spot->Update();
  EXPECT_EQ(LightValue(GL_LIGHT0, GL_SPOT_CUTOFF)[0], 45);
  const auto dir = LightValue(GL_LIGHT0, GL_SPOT_DIRECTION);
  EXPECT_EQ(dir[2], -1);
  spot->LightConeAngles(10, 60);
  EXPECT_EQ(spot->inner_ang, 5);
  spot->Update();
  EXPECT_EQ(LightValue(GL_LIGHT0, GL_SPOT_CUTOFF)[0], 30);

  Light* flat = Light::CreateLight(0);
  EXPECT_EQ(flat->cast_shadow, 0);
  EXPECT_EQ(flat->light_type, 0);
}

TEST_F(LightTest, SlotsRotateOverTheCountedLights) {
  for (int i = 0; i < 3; ++i) Light::CreateLight(1);
  EXPECT_EQ(UpdateAll(2), (std::vector<GLenum>{GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}));

  // A hidden light switches its slot off; the next light still takes the next slot.
  Light::light_list[1]->HideEntity();
  EXPECT_EQ(UpdateAll(), (std::vector<GLenum>{GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT2));

  // Hidden only through its parent, a light still shines.
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Light::light_list[1]->ShowEntity();
  Light::light_list[1]->EntityParent(holder, 0);
  holder->HideEntity();
  UpdateAll();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
}

TEST_F(LightTest, FreeingALightSwitchesOffEverySlotInUse) {
  Light* a = Light::CreateLight(1);
  Light* b = Light::CreateLight(2);
  Light* c = Light::CreateLight(3);
  UpdateAll();
  b->FreeEntity();
  for (GLenum g : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) EXPECT_FALSE(glIsEnabled(g));
  EXPECT_EQ(Light::no_lights, 2);
  EXPECT_EQ(Light::light_list, (std::vector<Light*>{a, c}));
  EXPECT_EQ(UpdateAll(), (std::vector<GLenum>{GL_LIGHT0, GL_LIGHT1}));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
}

TEST_F(LightTest, CopiesJoinTheListUncountedAndShareSlots) {
  for (int i = 0; i < 3; ++i) Light::CreateLight(2);
  Light* src = Light::light_list[0];
  src->LightColor(0, 255, 0);
  src->LightRange(10);
  src->LightConeAngles(20, 40);
  src->PositionEntity(5, 0, 0);
  Pivot::CreatePivot(src);

  Light* copy = src->CopyEntity();
  EXPECT_EQ(Light::light_list.size(), 4u);
  EXPECT_EQ(Light::no_lights, 3);
  EXPECT_EQ(copy->class_name, "Light");
  EXPECT_EQ(copy->light_type, 2);
  EXPECT_EQ(copy->Range, src->Range);
  EXPECT_EQ(copy->red, 0);
  EXPECT_EQ(copy->outer_ang, 20);
  EXPECT_EQ(copy->CountChildren(), 1);
  EXPECT_FLOAT_EQ(copy->EntityX(1), 5);
  // The fourth light wraps to the first slot and overrides the first light there.
  EXPECT_EQ(UpdateAll(), (std::vector<GLenum>{GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT0}));
}

TEST_F(LightTest, NoMoreThanEightLightsAreCounted) {
  for (int i = 0; i < 8; ++i) ASSERT_NE(Light::CreateLight(1), nullptr);
  EXPECT_EQ(Light::CreateLight(1), nullptr);
  EXPECT_EQ(Light::light_list.size(), 8u);

  // A limit raised past OpenGL's eight lights does not hand out a ninth slot.
  Light::max_lights = 20;
  EXPECT_EQ(Light::CreateLight(1), nullptr);
  Light::max_lights = kGLLights;
  EXPECT_EQ(Light::no_lights, 8);
}

// The OpenGL lights that are switched on.
std::vector<GLenum> LitSlots() {
  std::vector<GLenum> lit;
  for (int n = 1; n <= kGLLights; ++n)
    if (glIsEnabled(static_cast<GLenum>(Light::gl_light[n]))) lit.push_back(static_cast<GLenum>(Light::gl_light[n]));
  return lit;
}

TEST_F(LightTest, FreeingACopyLeavesTheCountedLightsTheirSlots) {
  Light* a = Light::CreateLight(1);
  Light* b = Light::CreateLight(2);
  Light* copy = a->CopyEntity();
  UpdateAll();
  copy->FreeEntity();
  EXPECT_EQ(Light::no_lights, 2);
  Light::light_no = 0;  // the copy's turn left the counter at slot 1
  EXPECT_EQ(UpdateAll(), (std::vector<GLenum>{GL_LIGHT0, GL_LIGHT1}));
  ASSERT_NE(Light::CreateLight(1), nullptr);
  EXPECT_EQ(Light::no_lights, 3);
  EXPECT_EQ(LitSlots(), (std::vector<GLenum>{GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}));
  a->FreeEntity();
  b->FreeEntity();
  EXPECT_EQ(Light::no_lights, 1);
}

// Whatever the order lights and their copies go in, once none is left a render lights nothing: a
// full-bright red cube reads red, even where the last light freed had a colour that is not a
// number. Each case runs on a scene of its own: a camera, the cube at depth 5 and the lights,
// named by their place in the order they were made.
TEST_F(LightTest, NoOpenGLLightShinesOnceEveryLightIsFreed) {
  enum Op { kCreate, kCopy, kFree, kHide, kNotFinite, kRender, kClear };
  struct Step {
    Op op;
    int light = 0;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"copy freed first", {{kCreate}, {kCopy, 0}, {kRender}, {kFree, 1}, {kRender}, {kFree, 0}}},
      {"copy freed last", {{kCreate}, {kCopy, 0}, {kRender}, {kFree, 0}, {kRender}, {kFree, 1}}},
      {"two copies",
       {{kCreate}, {kCopy, 0}, {kCopy, 0}, {kRender}, {kFree, 1}, {kRender}, {kFree, 0}, {kRender}, {kFree, 2}}},
      {"copy of a copy, counted light freed between",
       {{kCreate}, {kCopy, 0}, {kCopy, 1}, {kRender}, {kFree, 2}, {kRender}, {kFree, 0}, {kFree, 1}}},
      {"colour not finite",
       {{kCreate}, {kNotFinite, 0}, {kCopy, 0}, {kRender}, {kFree, 1}, {kRender}, {kFree, 0}}},
      {"hidden light, its copy shining",
       {{kCreate}, {kHide, 0}, {kCopy, 0}, {kRender}, {kFree, 0}, {kRender}, {kFree, 1}}},
      {"two counted lights and a copy",
       {{kCreate}, {kCreate}, {kCopy, 0}, {kRender}, {kFree, 2}, {kRender}, {kFree, 0}, {kRender}, {kFree, 1}}},
      {"world clear", {{kCreate}, {kCopy, 0}, {kRender}, {kFree, 1}, {kRender}, {kClear}}},
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const auto stage = [] {
    WholeSurfaceCamera();
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(0, 0, 5);
    cube->EntityColor(255, 0, 0);
    cube->EntityFX(1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int n = 1; n <= kGLLights; ++n) glDisable(static_cast<GLenum>(Light::gl_light[n]));
    stage();
    std::vector<Light*> lights;
    for (const Step& s : c.steps) {
      switch (s.op) {
        case kCreate: lights.push_back(Light::CreateLight(2)); break;
        case kCopy: lights.push_back(lights[s.light]->CopyEntity()); break;
        case kFree: lights[s.light]->FreeEntity(); break;
        case kHide: lights[s.light]->HideEntity(); break;
        case kNotFinite: lights[s.light]->LightColor(kNaN, kInfinity, kNaN); break;
        case kRender: Global::RenderWorld(); break;
        case kClear:
          Global::ClearWorld(1, 0, 0);
          stage();
          break;
      }
    }
    EXPECT_TRUE(Light::light_list.empty());
    EXPECT_EQ(Light::no_lights, 0);
    Global::RenderWorld();
    EXPECT_EQ(LitSlots(), std::vector<GLenum>{});
    ExpectPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2, {255, 0, 0, 255});
    ClearScene();
  }
}

TEST_F(LightTest, FreeingCopiesNeverDrivesTheCountBelowZero) {
  Light* light = Light::CreateLight(1);
  Light* copy1 = light->CopyEntity();
  Light* copy2 = light->CopyEntity();
  light->FreeEntity();
  copy1->FreeEntity();
  EXPECT_EQ(Light::no_lights, 0);
  // The remaining copy still takes a real slot.
  EXPECT_EQ(UpdateAll(), (std::vector<GLenum>{GL_LIGHT0}));
  copy2->FreeEntity();
  EXPECT_EQ(Light::no_lights, 0);

  Light* next = Light::CreateLight(1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Light::no_lights, 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
}

}  // namespace
