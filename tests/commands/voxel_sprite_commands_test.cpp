// The voxel-sprite commands forward to the engine; the sprite draws through the mesh glue's Render.
#include "command_fixture.h"
#include "engine/commands/glue.h"
#include "engine/render/voxel_sprite.h"

namespace {

using VoxelSpriteCommandTest = CommandTest;

TEST_F(VoxelSpriteCommandTest, CreateAddMaterialsAndDraw) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  VoxelSprite* sprite = commands::CreateVoxelSprite(3, holder);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->parent, holder);
  EXPECT_EQ(sprite->CountSurfaces(), 3);
  EXPECT_EQ(sprite->GetSurface(1)->no_tris, 7);
  Texture* material = Texture::CreateTexture(1, 1);  // a fresh name: bound as a volume on first use
  commands::VoxelSpriteMaterial(sprite, material);
  EXPECT_EQ(sprite->no_materials, 1);
  EXPECT_EQ(sprite->materials[0], material);
  Global::camera_in_use = Camera::CreateCamera();
  commands::MeshRender(sprite);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  material->FreeTexture();
}

}  // namespace
