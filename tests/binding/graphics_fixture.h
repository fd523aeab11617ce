// The graphics set-up on the test's context, for binding tests that draw: the engine set up over
// an empty world with every OpenGL light off, with one saved GL level that the test takes back at
// the end.
#pragma once

#include <GL/glew.h>

#include "binding/api.h"
#include "binding/draw2d.h"
#include "binding_fixture.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "framework/graphics.h"
#include "support/gl_context.h"

namespace bindingtest {

inline int GetInt(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

struct StackDepths {
  int attrib, client, modelview, projection, texture;
  bool operator==(const StackDepths&) const = default;
};

inline StackDepths Depths() {
  return {GetInt(GL_ATTRIB_STACK_DEPTH), GetInt(GL_CLIENT_ATTRIB_STACK_DEPTH), GetInt(GL_MODELVIEW_STACK_DEPTH),
          GetInt(GL_PROJECTION_STACK_DEPTH), GetInt(GL_TEXTURE_STACK_DEPTH)};
}

// Sets the engine up on the test's context (one saved level, taken back at the end) over an
// empty world.
class GraphicsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ClearEngineScene();
    // A light an earlier test left on would light this test's drawing: every OpenGL light goes
    // off, and no engine light may be left to switch one on again.
    Light::SwitchOffEverySlot();
    EXPECT_TRUE(Light::light_list.empty()) << "a light outlived the scene's clearing";
    EXPECT_EQ(Light::no_lights, 0) << "the light count outlived the lights";
    Global::blend_enabled_cache = Global::blend_mode_cache = -1;
    Global::fullbright_cache = Global::vertex_colour_cache = -1;
    Global::fog_state_cache = -1;
    before_ = Depths();
    InitEngineModule();
    InitGraphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 0, 2, 60, -1, 1);
    TGlobal::current_camera.reset();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    if (!IsSkipped()) {
      ClearEngineScene();
      TGlobal::current_camera.reset();
      SetCurrentGraphics(nullptr);
      BeginMini2D();  // the level the set-up saved
      EXPECT_EQ(Depths(), before_);
      Texture::ClearTextureFilters();
      glPopClientAttrib();
      glPopAttrib();
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    GLTest::TearDown();
  }
  StackDepths before_{};
};

}  // namespace bindingtest
