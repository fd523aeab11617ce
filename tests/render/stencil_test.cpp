// Stencil masks: the values the mask pass leaves in the stencil buffer, the fill and the stencil
// test it leaves behind, checked by reading the pixels, the stencil buffer and the GL state back.
#include <GL/glew.h>

#include "engine/geometry/mesh.h"
#include "engine/render/stencil.h"
#include "engine/render/state_cache.h"
#include "render_fixture.h"

namespace {

constexpr int kCentreX = testgl::kSurfaceWidth / 2;
constexpr int kCentreY = testgl::kSurfaceHeight / 2;
constexpr int kCornerX = 10;
constexpr int kCornerY = 10;

int StencilAt(int x, int y) {
  GLubyte value = 0;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
  return value;
}

float DepthAt(int x, int y) {
  GLfloat value = 0;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
  return value;
}

GLint Integer(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

class StencilTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (Unready()) return;
    cam_ = WholeSurfaceCamera();
    cam_->CameraClsColor(0, 0, 255);
  }
  void TearDown() override {
    for (Stencil* s : std::vector<Stencil*>(Stencil::stencil_list)) s->FreeStencil();
    // Stencil meshes are on no child list: the scene clear does not reach them.
    for (Mesh* m : masks_) m->FreeEntity();
    glDisable(GL_STENCIL_TEST);
    RenderTest::TearDown();
  }

  // A white cube of side 2 at distance z straight ahead, given to the stencil.
  Mesh* MaskCube(Stencil* stencil, float x, float z, int mode) {
    Mesh* cube = Mesh::CreateCube();
    cube->PositionEntity(x, 0, z);
    stencil->StencilMesh(cube, mode);
    masks_.push_back(cube);
    return cube;
  }

  // Draws the world (the camera's blue clear), then the stencil's mask and fill with a white
  // ambient, so the fill shows its own colour.
  void Draw(Stencil* stencil) {
    Global::RenderWorld();
    const GLfloat white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    stencil->UseStencil();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  Camera* cam_ = nullptr;
  std::vector<Mesh*> masks_;
};

TEST_F(StencilTest, BaseFollowsTheStencilBits) {
  Stencil::stencil_base = 0;
  Stencil* stencil = Stencil::CreateStencil();
  EXPECT_EQ(Stencil::stencil_base, 5);  // (8 - 1) ^ 2
  EXPECT_EQ(stencil->ref_offset, 1);
  EXPECT_EQ(stencil->compare_mode, 1);
  EXPECT_EQ(stencil->cls_color, 1);
  EXPECT_EQ(stencil->cls_zbuffer, 1);
  EXPECT_FLOAT_EQ(stencil->alpha, 1);
}

TEST_F(StencilTest, SettersStoreTheirValues) {
  Stencil* stencil = Stencil::CreateStencil();
  stencil->StencilClsColor(51, 102, 255);
  EXPECT_FLOAT_EQ(stencil->cls_r, 0.2f);
  EXPECT_FLOAT_EQ(stencil->cls_g, 0.4f);
  EXPECT_FLOAT_EQ(stencil->cls_b, 1.0f);
  stencil->StencilClsMode(7, 0);
  EXPECT_EQ(stencil->cls_color, 1);
  EXPECT_EQ(stencil->cls_zbuffer, 0);
  stencil->StencilMode(4, 3);
  EXPECT_EQ(stencil->ref_offset, 4);
  EXPECT_EQ(stencil->compare_mode, 3);
}

TEST_F(StencilTest, MeshLeavesTheSceneWalkAndItsParentKeepingItsPlace) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(0, 0, 2);
  Stencil* stencil = Stencil::CreateStencil();
  Mesh* cube = Mesh::CreateCube(holder);
  cube->PositionEntity(0, 0, 3);
  stencil->StencilMesh(cube, 1);
  stencil->StencilMesh(cube, -1);
  masks_.push_back(cube);
  EXPECT_EQ(cube->parent, nullptr);
  EXPECT_TRUE(holder->child_list.empty());
  EXPECT_FLOAT_EQ(cube->EntityZ(1), 5);
  EXPECT_EQ(std::ranges::count(Entity::entity_list, cube), 1);
  EXPECT_EQ(stencil->meshes, (std::vector<Mesh*>{cube, cube}));
  EXPECT_EQ(stencil->modes, (std::vector<int>{1, -1}));

  Global::RenderWorld();
  ExpectPixel(kCentreX, kCentreY, {0, 0, 255, 255});  // the white cube is not drawn
}

TEST_F(StencilTest, MaskOfOneMeshLimitsTheFillToItsPixels) {
  Stencil* stencil = Stencil::CreateStencil();
  stencil->StencilClsColor(255, 0, 0);
  MaskCube(stencil, 0, 5, 1);
  Draw(stencil);
  const int b = Stencil::stencil_base;
  EXPECT_EQ(StencilAt(kCentreX, kCentreY), b + 1);
  EXPECT_EQ(StencilAt(kCornerX, kCornerY), b);
  ExpectPixel(kCentreX, kCentreY, {255, 0, 0, 255});
  ExpectPixel(kCornerX, kCornerY, {0, 0, 255, 255});
  // The fill reset depth to the far value where it drew.
  EXPECT_FLOAT_EQ(DepthAt(kCentreX, kCentreY), 1.0f);

  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
  EXPECT_EQ(Integer(GL_STENCIL_REF), b + 1);
  EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  GLboolean writes[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, writes);
  EXPECT_TRUE(writes[0] && writes[1] && writes[2] && writes[3]);
  EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
}

TEST_F(StencilTest, CompareModesAndOffsets) {
  const int b = (8 - 1) ^ 2;
  const struct {
    int offset, mode;
    GLenum func;
    bool centre, corner;  // where the fill shows (centre b + 1, corner b)
  } cases[] = {
      {0, 0, GL_NOTEQUAL, true, false},
      {1, 1, GL_EQUAL, true, false},
      {0, 1, GL_EQUAL, false, true},
      {0, 2, GL_LEQUAL, true, true},     // b <= value
      {1, 2, GL_LEQUAL, true, false},    // b + 1 <= value
      {0, 3, GL_GEQUAL, false, true},    // b >= value
      {1, 3, GL_GEQUAL, true, true},     // b + 1 >= value
      {0, 9, GL_ALWAYS, true, true},     // the mask pass's function stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " mode " << c.mode);
    Stencil* stencil = Stencil::CreateStencil();
    stencil->StencilClsColor(0, 255, 0);
    stencil->StencilMode(c.offset, c.mode);
    Mesh* cube = MaskCube(stencil, 0, 5, 1);
    Draw(stencil);
    EXPECT_EQ(Integer(GL_STENCIL_FUNC), static_cast<GLint>(c.func));
    if (c.mode <= 3) {
      EXPECT_EQ(Integer(GL_STENCIL_REF), b + c.offset);
    }
    const testgl::Rgba green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    ExpectPixel(kCentreX, kCentreY, c.centre ? green : blue);
    ExpectPixel(kCornerX, kCornerY, c.corner ? green : blue);
    stencil->FreeStencil();  // the cube goes back to the scene walk: free it before the next case
    cube->FreeEntity();
    masks_.pop_back();
    glDisable(GL_STENCIL_TEST);
  }
}

TEST_F(StencilTest, OverlapsAddAndSubtractionsClampAtZero) {
  const int b = (8 - 1) ^ 2;
  Stencil* stencil = Stencil::CreateStencil();
  // Two cubes overlapping around x = 0; a subtracting cube to the left.
  MaskCube(stencil, -6, 8, -1);  // first, over pixels still at b
  MaskCube(stencil, -0.5f, 5, 1);
  MaskCube(stencil, 0.5f, 4.5f, 1);
  Draw(stencil);
  EXPECT_EQ(StencilAt(kCentreX, kCentreY), b + 2);
  EXPECT_EQ(StencilAt(kCornerX, kCornerY), b);
  // The subtracting cube's centre lies left of the two adding ones.
  cam_->CameraProject(-6, 0, 8);
  const int x = static_cast<int>(cam_->ProjectedX());
  EXPECT_EQ(StencilAt(x, kCentreY), b - 1);

  // Decrements stop at 0 and increments at 255.
  Stencil::stencil_base = 0;
  stencil->meshes.erase(stencil->meshes.begin() + 1, stencil->meshes.end());
  stencil->modes.erase(stencil->modes.begin() + 1, stencil->modes.end());
  Draw(stencil);
  EXPECT_EQ(StencilAt(x, kCentreY), 0);
  Stencil::stencil_base = 255;
  stencil->modes[0] = 1;
  Draw(stencil);
  EXPECT_EQ(StencilAt(x, kCentreY), 255);
}

TEST_F(StencilTest, FacingModesCountFrontAndBackFaces) {
  const int b = (8 - 1) ^ 2;
  // A single-sided quad seen from its front, and one flipped to show its back.
  const struct {
    int mode;
    bool flipped;
    int want;
  } cases[] = {{2, false, b + 1}, {2, true, b - 1}, {-2, false, b - 1}, {-2, true, b + 1},
               {1, false, b + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.flipped ? " flipped" : ""));
    Stencil* stencil = Stencil::CreateStencil();
    Mesh* quad = Mesh::CreateQuad();
    quad->PositionEntity(0, 0, 5);
    if (c.flipped) quad->FlipMesh();
    stencil->StencilMesh(quad, c.mode);
    masks_.push_back(quad);
    Draw(stencil);
    EXPECT_EQ(StencilAt(kCentreX, kCentreY), c.want);
    EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
    stencil->FreeStencil();
  }
}

// The fill covers the viewport whatever the camera's near range and zoom.
TEST_F(StencilTest, FillCoversTheViewportForAnyCameraProjection) {
  cam_->CameraRange(5, 100);
  cam_->CameraZoom(0.5f);
  Stencil* stencil = Stencil::CreateStencil();
  stencil->StencilClsColor(255, 255, 0);
  stencil->StencilMode(0, 1);  // equal to the cleared value: everywhere
  Draw(stencil);
  for (auto [x, y] : {std::pair{1, 1}, {testgl::kSurfaceWidth - 2, testgl::kSurfaceHeight - 2},
                      {kCentreX, kCentreY}, {1, testgl::kSurfaceHeight - 2}})
    ExpectPixel(x, y, {255, 255, 0, 255});
}

TEST_F(StencilTest, TranslucentFillBlendsAndTheCachesAgree) {
  Stencil* stencil = Stencil::CreateStencil();
  stencil->StencilClsColor(255, 0, 0);
  stencil->StencilAlpha(0.5f);
  MaskCube(stencil, 0, 5, 1);
  engine::CacheBlendEnabled(false);
  Draw(stencil);
  // Alpha blends too: 0.5 x 0.5 + 1 x 0.5.
  ExpectPixel(kCentreX, kCentreY, {128, 0, 128, 191}, 4);
  EXPECT_EQ(Global::blend_enabled_cache, glIsEnabled(GL_BLEND) ? 1 : 0);
  EXPECT_EQ(Global::blend_mode_cache, 1);
  EXPECT_EQ(Global::fullbright_cache, glIsEnabled(GL_NORMAL_ARRAY) ? 0 : 1);
  EXPECT_EQ(Global::vertex_colour_cache, glIsEnabled(GL_COLOR_ARRAY) ? 1 : 0);
}

TEST_F(StencilTest, FillWithoutColourOrDepthWrites) {
  Stencil* stencil = Stencil::CreateStencil();
  stencil->StencilClsColor(255, 0, 0);
  stencil->StencilClsMode(0, 0);
  MaskCube(stencil, 0, 5, 1);
  Global::RenderWorld();
  // A depth to keep: the fill must not reset it.
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1);
  const GLfloat white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  stencil->UseStencil();
  ExpectPixel(kCentreX, kCentreY, {0, 0, 255, 255});
  EXPECT_NEAR(DepthAt(kCentreX, kCentreY), 0.25f, 1e-3);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean writes[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, writes);
  EXPECT_TRUE(writes[0] && writes[1] && writes[2] && writes[3]);
}

TEST_F(StencilTest, FreedMeshLeavesEveryStencil) {
  Stencil* first = Stencil::CreateStencil();
  Stencil* second = Stencil::CreateStencil();
  Mesh* cube = Mesh::CreateCube();
  Mesh* kept = Mesh::CreateCube();
  first->StencilMesh(cube, 1);
  first->StencilMesh(kept, -1);
  first->StencilMesh(cube, 2);
  second->StencilMesh(cube, 1);
  masks_.push_back(kept);
  cube->FreeEntity();
  EXPECT_EQ(first->meshes, std::vector<Mesh*>{kept});
  EXPECT_EQ(first->modes, std::vector<int>{-1});
  EXPECT_TRUE(second->meshes.empty());
  EXPECT_TRUE(second->modes.empty());
  Draw(first);  // reads no freed mesh (ASan)
}

TEST_F(StencilTest, FreedParentLeavesItsStencilMeshAtItsWorldMatrix) {
  Stencil* stencil = Stencil::CreateStencil();
  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(0, 0, 5);
  Mesh* cube = Mesh::CreateCube(holder);
  stencil->StencilMesh(cube, 1);
  masks_.push_back(cube);
  const Matrix before = cube->mat;
  holder->FreeEntity();
  EXPECT_EQ(cube->parent, nullptr);
  EXPECT_EQ(std::ranges::count(Entity::entity_list, cube), 1);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(cube->mat.grid[i], before.grid[i]);
  Draw(stencil);
  EXPECT_EQ(StencilAt(kCentreX, kCentreY), Stencil::stencil_base + 1);
}

// A framebuffer with depth but no stencil bits: the test would pass everywhere and the fill cover
// the whole viewport, so nothing is drawn and the test stays off.
TEST_F(StencilTest, NoStencilBitsDrawsNothing) {
  if (!GLEW_VERSION_3_0 && !GLEW_ARB_framebuffer_object) GTEST_SKIP() << "no framebuffer objects";
  Stencil* stencil = Stencil::CreateStencil();
  stencil->StencilClsColor(255, 0, 0);
  stencil->StencilMode(0, 1);
  MaskCube(stencil, 0, 5, 1);
  GLuint fbo = 0, rb[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, testgl::kSurfaceWidth,
                        testgl::kSurfaceHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  EXPECT_EQ(Integer(GL_STENCIL_BITS), 0);
  Draw(stencil);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  const testgl::Rgba centre = testgl::ReadPixel(kCentreX, kCentreY);
  const testgl::Rgba corner = testgl::ReadPixel(kCornerX, kCornerY);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(2, rb);
  EXPECT_TRUE(testgl::Near(centre, {0, 0, 255, 255}, 3)) << testgl::ToString(centre);
  EXPECT_TRUE(testgl::Near(corner, {0, 0, 255, 255}, 3)) << testgl::ToString(corner);
}

}  // namespace
