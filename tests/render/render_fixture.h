// Fixtures for tests of cameras, lights and the render pass: each test starts from an empty scene
// with the light slot counter at rest, and whatever it leaves under the root pivot is freed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "support/actions.h"
#include "support/gl_context.h"

inline void ClearScene() {
  engine::StartEngine();
  Global::root_ent->FreeEntity();  // frees the root's descendants; the root stays
  FreeEveryAction();
  Global::camera_in_use = nullptr;
  Light::light_no = 0;
}

inline void ExpectSceneEmpty() {
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Camera::cam_list.empty());
  EXPECT_TRUE(Camera::render_list.empty()) << "a freed mesh is still in the render list";
  EXPECT_TRUE(Light::light_list.empty());
  EXPECT_EQ(Light::no_lights, 0);
}

// A camera whose view is the identity (at the origin, looking along +z) without OpenGL, with its
// frustum planes worked out from that view.
inline Camera* UnturnedCamera() {
  Camera* cam = Camera::CreateCamera();
  Matrix identity;
  std::copy(std::begin(identity.grid), std::end(identity.grid), cam->mod_mat);
  cam->ExtractFrustum();
  return cam;
}

// For tests that need no OpenGL context.
class CameraMathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearScene(); }
  void TearDown() override {
    ClearScene();
    ExpectSceneEmpty();
  }
};

// For tests that draw or query OpenGL state. The scissor test is on, as the graphics set-up
// leaves it, so that each camera clears its own viewport only. The context is shared by every
// test of the binary: the OpenGL state is saved around each test, and the world's state caches,
// which must match the context, start unset.
class RenderTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (Unready()) return;
    saved_ = true;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ClearScene();
    Global::blend_enabled_cache = Global::blend_mode_cache = -1;
    Global::fullbright_cache = Global::vertex_colour_cache = -1;
    Global::fog_state_cache = -1;
    Global::fog_enabled = 0;
    Global::Graphics();
    Texture::ClearTextureFilters();
    Global::AmbientLight(0, 0, 0);
    glScissor(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  }
  void TearDown() override {
    ClearScene();
    ExpectSceneEmpty();
    for (Texture* t : textures_) t->FreeTexture();
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();  // loaded ones
    Texture::tex_list_all.clear();
    Global::AmbientLight(127.5f, 127.5f, 127.5f);
    if (saved_) {
      glPopClientAttrib();
      glPopAttrib();
      for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
      }
    }
    GLTest::TearDown();
  }

  // A camera at the origin looking along +z over the whole surface.
  static Camera* WholeSurfaceCamera() {
    Camera* cam = Camera::CreateCamera();
    cam->CameraViewport(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
    return cam;
  }

  // A w x h RGBA texture (rows from v = 0) with the given flags, freed after the test.
  Texture* MakeTexture(int w, int h, const std::vector<unsigned char>& rgba, int flags = 0) {
    Texture* t = Texture::CreateTexture(w, h, flags);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(t);
    return t;
  }

 private:
  bool saved_ = false;
  std::vector<Texture*> textures_;
};
