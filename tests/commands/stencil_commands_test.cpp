// The stencil commands forward to the engine; StencilMode takes (mode, offset) where the engine
// takes (offset, mode). No stencil turns the stencil test off.
#include "command_fixture.h"
#include "engine/render/stencil.h"

namespace {

using StencilCommandTest = CommandTest;

TEST_F(StencilCommandTest, ForwardEachSettingToItsField) {
  Stencil* stencil = commands::CreateStencil();
  ASSERT_NE(stencil, nullptr);
  EXPECT_EQ(Stencil::stencil_base, 5);
  commands::StencilMode(stencil, 3, 7);
  EXPECT_EQ(stencil->compare_mode, 3);
  EXPECT_EQ(stencil->ref_offset, 7);
  commands::StencilClsColor(stencil, 255, 0, 51);
  EXPECT_FLOAT_EQ(stencil->cls_r, 1);
  EXPECT_FLOAT_EQ(stencil->cls_b, 0.2f);
  commands::StencilClsMode(stencil, 0, 2);
  EXPECT_EQ(stencil->cls_color, 0);
  EXPECT_EQ(stencil->cls_zbuffer, 1);
  commands::StencilAlpha(stencil, 0.25f);
  EXPECT_FLOAT_EQ(stencil->alpha, 0.25f);

  Mesh* cube = Mesh::CreateCube();
  commands::StencilMesh(stencil, cube, -2);
  EXPECT_EQ(stencil->meshes, std::vector<Mesh*>{cube});
  EXPECT_EQ(stencil->modes, std::vector<int>{-2});
  commands::UseStencil(stencil);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  commands::UseStencil(nullptr);  // no stencil turns the test off
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  commands::FreeStencil(stencil);
  EXPECT_TRUE(Stencil::stencil_list.empty());
  commands::FreeStencil(nullptr);  // does nothing
  cube->FreeEntity();
}

}  // namespace
