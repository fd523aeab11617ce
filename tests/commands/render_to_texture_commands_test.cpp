// The render-to-texture commands forward to the texture.
#include "command_fixture.h"

namespace {

using RenderToTextureCommandTest = CommandTest;

TEST_F(RenderToTextureCommandTest, RoundTripAndCameraRender) {
  // The texture is 4 x 2 pixels of four bytes each, 32 bytes in all. i * 9 wraps modulo 256, so i
  // = 30 gives 14.
  Texture* tex = commands::CreateTexture(4, 2, 0, 1);
  std::vector<unsigned char> bytes(4 * 2 * 4), back(bytes.size(), 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 9);
  commands::BufferToTex(tex, bytes.data(), 0);
  commands::TexToBuffer(tex, back.data(), 0);
  EXPECT_EQ(back, bytes);

  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 4, 2);
  // The camera clears to green, so the first pixel reads red 0 and green 255.
  cam->CameraClsColor(0, 255, 0);
  commands::CameraToTex(tex, cam, 0);
  commands::TexToBuffer(tex, back.data(), 0);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 255);
  // Rendering through CameraToTex leaves cam as the camera in use.
  EXPECT_EQ(Global::camera_in_use, cam);

  // This clears the current framebuffer to red, which BackBufferToTex then copies.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  commands::BackBufferToTex(tex, 0);
  commands::TexToBuffer(tex, back.data(), 0);
  EXPECT_EQ(back[0], 255);

  Texture* depth = commands::CreateTexture(4, 2, 0, 1);
  commands::DepthBufferToTex(depth, cam);
  // Copying depth gives the texture a framebuffer.
  EXPECT_NE(depth->framebuffer, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  commands::FreeTexture(depth);
  commands::FreeTexture(tex);
}

}  // namespace
