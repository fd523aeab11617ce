// The world functions: the OpenGL start-up state read back from a real context, the version test
// that turns buffer objects off, the ambient light, and clearing the world.
#include "engine/scene/global.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/geometry/picker.h"
#include "engine/render/texture.h"
#include "engine/scene/pivot.h"
#include "support/gl_context.h"
#include "support/process_folder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

class GlobalGraphicsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (Unready()) return;
    // Graphics changes state that the rest of this binary's tests do not expect.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    Texture::ClearTextureFilters();
  }
  void TearDown() override {
    if (!Unready()) {
      glPopClientAttrib();
      glPopAttrib();
      Texture::ClearTextureFilters();
      Global::vbo_enabled = 1;
    }
    GLTest::TearDown();
  }
};

TEST_F(GlobalGraphicsTest, GraphicsSetsTheStartUpState) {
  Global::Graphics();
  auto integer = [](GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
  };
  EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(integer(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
  EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
  GLfloat ref = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &ref);
  EXPECT_FLOAT_EQ(ref, 0.5f);
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_NORMALIZE, GL_VERTEX_ARRAY,
                     GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
    EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));  // the function is set, the test left to the textures
  EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
  GLfloat ambient[4] = {};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(ambient[1], 0.5f);
  EXPECT_FLOAT_EQ(ambient[2], 0.5f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  EXPECT_EQ(integer(GL_LIGHT_MODEL_TWO_SIDE), 0);
  EXPECT_EQ(Global::vbo_enabled, 1);  // this context is far above 1.5
  ASSERT_EQ(tex_filter_list.size(), 1u);
  EXPECT_EQ(tex_filter_list[0].text, "");
  EXPECT_EQ(tex_filter_list[0].flags, 9);

  // Running it again adds a second, identical filter.
  Global::Graphics();
  ASSERT_EQ(tex_filter_list.size(), 2u);
  EXPECT_EQ(tex_filter_list[1].text, "");
  EXPECT_EQ(tex_filter_list[1].flags, 9);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlobalVersion, BufferObjectsGoOffBelowOnePointFiveForGood) {
  const struct {
    const char* version;
    int enabled;
  } cases[] = {{"1.4.0 Mesa 7.0", 0}, {"1.5", 1},     {"2.1 Mesa", 1},        {"4.5 (Compatibility Profile)", 1},
               {"not a number", 0},   {nullptr, 0},   {"1.49", 0},            {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "null");
    Global::vbo_enabled = 1;
    Global::CheckGLVersion(c.version);
    EXPECT_EQ(Global::vbo_enabled, c.enabled);
  }
  // Once off, a newer context does not turn them on again.
  Global::vbo_enabled = 1;
  Global::CheckGLVersion("1.4");
  Global::CheckGLVersion("2.1");
  EXPECT_EQ(Global::vbo_enabled, 0);
  Global::vbo_enabled = 1;
}

TEST(GlobalAmbient, AmbientLightScalesToOne) {
  Global::AmbientLight(255, 128, 0);
  EXPECT_FLOAT_EQ(Global::ambient_red, 1.0f);
  EXPECT_NEAR(Global::ambient_green, 0.50196f, 1e-5f);
  EXPECT_FLOAT_EQ(Global::ambient_blue, 0.0f);
  Global::ambient_red = Global::ambient_green = Global::ambient_blue = 0.5f;
}

class ClearWorldTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (Unready()) return;
    dir_ = testfiles::ProcessFolder("clear-world");
  }
  void TearDown() override {
    if (!Unready()) Global::ClearWorld(1, 1, 1);
    GLTest::TearDown();
  }
  Texture* Load(const std::string& name, int flags) {
    const unsigned char texels[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    const std::string path = (dir_ / name).string();
    stbi_write_png(path.c_str(), 2, 2, 4, texels, 8);
    return Texture::LoadTexture(path, flags);
  }
  std::filesystem::path dir_;
};

TEST_F(ClearWorldTest, EntitiesGoAndTheRootStays) {
  Pivot* root = Global::root_ent;
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot::CreatePivot(a);
  Pivot* b = Pivot::CreatePivot(nullptr);
  b->pick_mode = 1;
  Picker::pick_list.push_back(b);
  Texture* t = Load("kept.png", 0);
  ASSERT_FALSE(Entity::entity_list.empty());

  Global::ClearWorld(0, 1, 0);  // brushes alone change nothing
  EXPECT_EQ(Entity::entity_list.size(), 3u);
  EXPECT_EQ(Texture::tex_list.size(), 1u);

  Global::ClearWorld(1, 0, 0);
  EXPECT_EQ(Global::root_ent, root);
  EXPECT_TRUE(root->child_list.empty());
  EXPECT_TRUE(Entity::entity_list.empty());
  EXPECT_TRUE(Entity::animate_list.empty());
  EXPECT_TRUE(Picker::pick_list.empty());
  EXPECT_EQ(Texture::tex_list, std::vector<Texture*>{t});  // textures stay without their flag

  // The scene works on afterwards.
  Pivot* c = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(root->child_list, std::vector<Entity*>{c});
}

TEST_F(ClearWorldTest, TexturesAreAllFreedEvenWhenListedTwice) {
  Texture* a = Load("a.png", 0);
  Texture* b = Load("b.png", 0);
  Texture::tex_list.push_back(a);  // listed twice
  // Two textures of one file whose flags were made equal by hand.
  Texture* c = Load("c.png", 2);
  Texture* d = Load("c.png", 4);
  d->flags = c->flags;
  const GLuint names[4] = {a->texture, b->texture, c->texture, d->texture};

  Global::ClearWorld(0, 0, 1);
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_TRUE(Texture::tex_list_all.empty());
  for (GLuint name : names) EXPECT_FALSE(glIsTexture(name));
  // Holders keep valid records that now draw untextured.
  for (Texture* t : {a, b, c, d}) EXPECT_EQ(t->texture, 0u);
  // Loading the file again makes a new texture.
  Texture* again = Load("a.png", 0);
  EXPECT_NE(again->texture, 0u);
}

}  // namespace
