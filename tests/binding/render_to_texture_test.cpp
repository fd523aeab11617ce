// Render to texture through the texture wrapper: the engine's road and the framebuffer-extension
// road (forced here, as every driver we test offers OpenGL 2.1) give the same pixels, both keep one
// framebuffer pair in the engine texture, a cube face outside the six gets nothing, the depth copy
// takes the top-left block, and pixels go in and out through the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/api.h"
#include "binding/hardware_info.h"
#include "graphics_fixture.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

using namespace bindingtest;

namespace {

constexpr int kSize = 64;

// A red full-bright cube in front of a camera that clears to blue into a kSize x kSize viewport.
class RenderToTextureTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (Unready()) return;
    packed_ = THardwareInfo::PackedDepthStencil;
    camera_ = api::CreateCamera();
    api::CameraViewport(camera_, 0, 0, kSize, kSize);
    api::CameraClsColor(camera_, 0, 0, 255);
    cube_ = api::CreateCube();
    api::PositionEntity(cube_, 0, 0, 5);
    api::EntityColor(cube_, 255, 0, 0);
    api::EntityFX(cube_, 1);
    TGlobal::current_camera.reset();  // a new camera becomes current
  }
  void TearDown() override {
    TTexture::force_extension_road = false;
    THardwareInfo::PackedDepthStencil = packed_;
    for (auto& t : textures_) api::FreeTexture(t);
    camera_.reset();
    cube_.reset();
    GraphicsTest::TearDown();
  }
  api::TextureP NewTexture(int flags = 1) {
    textures_.push_back(api::CreateTexture(kSize, kSize, flags, 1));
    return textures_.back();
  }
  static std::vector<unsigned char> Read(const api::TextureP& t) {
    std::vector<unsigned char> out(kSize * kSize * 4);
    api::TexToBuffer(t, out.data(), 0);
    return out;
  }
  static testgl::Rgba At(const std::vector<unsigned char>& pixels, int x, int y) {
    const unsigned char* p = &pixels[(size_t(y) * kSize + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  int packed_ = 0;
  api::CameraP camera_;
  api::MeshP cube_;
  std::vector<api::TextureP> textures_;
};

struct Road {
  const char* what;
  bool extension;
  int packed;
};
constexpr Road kRoads[] = {
    {"engine", false, 1},
    {"extension, packed depth and stencil", true, 1},
    {"extension, depth only", true, 0},
};

TEST_F(RenderToTextureTest, EveryRoadRendersTheSamePicture) {
  std::vector<unsigned char> first;
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.what);
    TTexture::force_extension_road = road.extension;
    THardwareInfo::PackedDepthStencil = road.packed;
    auto texture = NewTexture();
    api::CameraToTex(texture, camera_, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto pixels = Read(texture);
    EXPECT_EQ(At(pixels, kSize / 2, kSize / 2), (testgl::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 1, 1), (testgl::Rgba{0, 0, 255, 255}));
    if (first.empty())
      first = pixels;
    else
      EXPECT_EQ(pixels, first);
    EXPECT_EQ(TGlobal::current_camera, road.extension ? camera_ : nullptr);
    TGlobal::current_camera.reset();
  }
  // The extension road's depth form with a camera renders the picture into the colour image too.
  TTexture::force_extension_road = true;
  auto texture = NewTexture();
  api::DepthBufferToTex(texture, camera_);
  EXPECT_EQ(Read(texture), first);
  TGlobal::current_camera.reset();
}

TEST_F(RenderToTextureTest, OnePairPerTextureSharedByEveryWrapperAndRoadAndFreedWithIt) {
  TTexture::force_extension_road = true;
  auto texture = NewTexture();
  EXPECT_EQ(texture->framebuffer(), nullptr);
  api::CameraToTex(texture, camera_, 0);
  unsigned int* pair = texture->framebuffer();
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair, texture->instance->framebuffer);
  const unsigned int names[2] = {pair[0], pair[1]};
  EXPECT_TRUE(glIsFramebuffer(names[0]));
  EXPECT_TRUE(glIsRenderbuffer(names[1]));

  // A second wrapper of the same texture (as a brush's fields make one) finds the same pair.
  auto second = TTexture::CreateObject(texture->instance);
  EXPECT_EQ(second->framebuffer(), pair);
  second->CameraToTexEXT(camera_, 0);
  TTexture::force_extension_road = false;
  api::CameraToTex(second, camera_, 0);
  EXPECT_EQ(texture->instance->framebuffer, pair);
  EXPECT_EQ(pair[0], names[0]);
  EXPECT_EQ(pair[1], names[1]);
  EXPECT_EQ(At(Read(second), kSize / 2, kSize / 2), (testgl::Rgba{255, 0, 0, 255}));

  api::FreeTexture(texture);
  EXPECT_EQ(second->exists, 0);
  EXPECT_FALSE(glIsFramebuffer(names[0]));
  EXPECT_FALSE(glIsRenderbuffer(names[1]));
}

TEST_F(RenderToTextureTest, CubeFaceOutsideTheSixGetsNoColourAttachment) {
  TTexture::force_extension_road = true;
  auto cube_map = NewTexture(1 + 128);
  api::SetCubeFace(cube_map, 2);
  api::CameraToTex(cube_map, camera_, 0);
  api::CameraClsColor(camera_, 0, 255, 0);
  api::SetCubeFace(cube_map, 6);
  api::CameraToTex(cube_map, camera_, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, cube_map->framebuffer()[0]);
  GLint attached = -1;
  glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  EXPECT_EQ(attached, 0);

  // Face 2 (positive X) still holds the first picture; no face took the green clear.
  std::vector<unsigned char> face(kSize * kSize * 4);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube_map->instance->texture);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  EXPECT_EQ(At(face, kSize / 2, kSize / 2), (testgl::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(face, 1, 1), (testgl::Rgba{0, 0, 255, 255}));
  for (GLenum other = GL_TEXTURE_CUBE_MAP_POSITIVE_X; other < GL_TEXTURE_CUBE_MAP_POSITIVE_X + 6; ++other) {
    glGetTexImage(other, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
    EXPECT_NE(At(face, 1, 1), (testgl::Rgba{0, 255, 0, 255})) << other;
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Both roads refuse, with the engine's line, a cube map whose faces cannot be square and a 2D
// texture given the cube flag afterwards: no framebuffer pair is made for them, and the cube map
// bound beside keeps its faces (a failed bind would have left it there to be written).
TEST_F(RenderToTextureTest, EveryRoadRefusesCubeMapsThatCannotBe) {
  for (bool extension : {false, true}) {
    SCOPED_TRACE(extension ? "extension road" : "engine road");
    TTexture::force_extension_road = extension;
    textures_.push_back(api::CreateTexture(8, 8, 1 + 128, 1));
    const auto bystander = textures_.back();
    std::vector<unsigned char> small(8 * 8 * 4, 40);
    api::BufferToTex(bystander, small.data(), 0);
    textures_.push_back(api::CreateTexture(kSize, 16, 1 + 128, 1));
    const auto oblong = textures_.back();
    auto flat = NewTexture();
    std::vector<unsigned char> pixels(kSize * kSize * 4, 90);
    api::BufferToTex(flat, pixels.data(), 0);
    api::TextureFlags(flat, 1 + 128);

    LogCapture log;
    glBindTexture(GL_TEXTURE_CUBE_MAP, bystander->instance->texture);
    api::CameraToTex(oblong, camera_, 0);
    api::CameraToTex(flat, camera_, 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Error: Cube Map Faces Not Square: 64 x 16",
                                                     "Error: Texture Is Not A Cube Map: "}));
    EXPECT_EQ(oblong->framebuffer(), nullptr);
    EXPECT_EQ(flat->framebuffer(), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBindTexture(GL_TEXTURE_CUBE_MAP, bystander->instance->texture);
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face < GL_TEXTURE_CUBE_MAP_POSITIVE_X + 6; ++face) {
      GLint width = 0;
      glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &width);
      EXPECT_EQ(width, 8) << face;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    api::TextureFlags(flat, 1);
    EXPECT_EQ(Read(flat), pixels);
  }
}

// A cube map of 12 x 12 faces, which the mipmap builder stores at 16 x 16, made empty or loaded
// from a strip: faces 1 and 3, written through the wrappers by the buffer, the back buffer or
// either camera road, read back as written, and the other faces keep what they had.
TEST_F(RenderToTextureTest, CubeFacesKeepTheirPixelsOnEveryRoad) {
  constexpr int kFace = 12;
  const auto colour = [](int face, int salt) { return testgl::Rgba{40 * face + salt, 250 - 40 * face, 60 + salt, 255}; };
  const auto solid = [](const testgl::Rgba& c) {
    std::vector<unsigned char> bytes(kFace * kFace * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(c[i % 4]);
    return bytes;
  };
  std::vector<unsigned char> strip(6 * kFace * kFace * 4);
  for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<unsigned char>(colour(int(i / 4 % (6 * kFace)) / kFace, 0)[i % 4]);
  const std::string path = (testfiles::ProcessFolder() / "binding-written-cube-strip.png").string();
  testgl::WritePng(path, 6 * kFace, kFace, 4, strip.data());
  const int kSegmentOfFace[6] = {0, 1, 2, 3, 5, 4};  // a strip holds +Y before -Y

  enum Kind { kBuffer, kBackBuffer, kCamera };
  const struct {
    const char* what;
    Kind kind;
    bool extension;
  } roads[] = {{"buffer", kBuffer, false}, {"back buffer", kBackBuffer, false},
               {"camera, engine road", kCamera, false}, {"camera, extension road", kCamera, true}};
  api::HideEntity(cube_);
  api::CameraViewport(camera_, 0, 0, kFace, kFace);
  for (bool loaded : {false, true}) {
    for (const auto& road : roads) {
      SCOPED_TRACE(testing::Message() << (loaded ? "loaded, " : "created, ") << road.what);
      TTexture::force_extension_road = road.extension;
      // Each road takes a texture of its own (a second load would share the first).
      const auto cube_map = loaded ? api::LoadTexture(path, 1 + 128) : api::CreateTexture(kFace, kFace, 1 + 128, 1);
      ASSERT_TRUE(cube_map);
      EXPECT_EQ(cube_map->framebuffer(), nullptr);
      for (int face : {1, 3}) {
        const testgl::Rgba c = colour(face, 7);
        api::SetCubeFace(cube_map, face);
        if (road.kind == kBuffer) {
          auto bytes = solid(c);
          api::BufferToTex(cube_map, bytes.data(), 0);
        } else if (road.kind == kBackBuffer) {
          glScissor(0, 0, kFace, kFace);
          glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
          glClear(GL_COLOR_BUFFER_BIT);
          api::BackBufferToTex(cube_map, 0);
        } else {
          api::CameraClsColor(camera_, c[0], c[1], c[2]);
          api::CameraToTex(cube_map, camera_, 0);
        }
      }
      for (int face = 0; face < 6; ++face) {
        api::SetCubeFace(cube_map, face);
        std::vector<unsigned char> back(kFace * kFace * 4, 99);
        api::TexToBuffer(cube_map, back.data(), 0);
        const bool written = face == 1 || face == 3;
        if (written || loaded) {
          const testgl::Rgba want = written ? colour(face, 7) : colour(kSegmentOfFace[face], 0);
          EXPECT_EQ(back, solid(want)) << "face " << face;
        }
      }
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      TGlobal::current_camera.reset();
      api::FreeTexture(cube_map);
    }
  }
}

// The depth buffer holds 0.25 in the screen's top-left 16 x 16 block and 1 elsewhere.
TEST_F(RenderToTextureTest, DepthCopyWithoutCameraTakesTheTopLeftBlockOnTheExtensionRoad) {
  constexpr int kBlock = 16;
  glClearDepth(1);
  glScissor(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  glClear(GL_DEPTH_BUFFER_BIT);
  glScissor(0, testgl::kSurfaceHeight - kBlock, kBlock, kBlock);
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1);
  glScissor(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);

  const struct {
    const char* what;
    bool extension;
    float depth;
  } cases[] = {{"extension road: top left", true, 0.25f}, {"engine road: bottom left", false, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTexture::force_extension_road = c.extension;
    textures_.push_back(api::CreateTexture(kBlock, kBlock, 1, 1));
    api::DepthBufferToTex(textures_.back());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<float> depth(kBlock * kBlock, -1);
    glBindTexture(GL_TEXTURE_2D, textures_.back()->instance->texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_NEAR(depth.front(), c.depth, 1e-4);
    EXPECT_NEAR(depth.back(), c.depth, 1e-4);
  }
}

TEST_F(RenderToTextureTest, PixelsGoInAndOutThroughTheEngine) {
  auto texture = NewTexture();
  std::vector<unsigned char> in(kSize * kSize * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7);
  api::BufferToTex(texture, in.data(), 0);
  EXPECT_EQ(Read(texture), in);

  // The back buffer's lower-left block: the camera's blue clear with the red cube in the middle.
  api::RenderWorld();
  api::BackBufferToTex(texture, 0);
  const auto copied = Read(texture);
  EXPECT_EQ(At(copied, kSize / 2, kSize / 2), (testgl::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(copied, 1, 1), (testgl::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderToTextureTest, NoObjectDoesNothing) {
  auto texture = NewTexture();
  api::CameraToTex(nullptr, camera_, 0);
  api::CameraToTex(texture, nullptr, 0);
  api::BufferToTex(texture, nullptr, 0);
  api::TexToBuffer(nullptr, nullptr, 0);
  api::BackBufferToTex(nullptr, 0);
  TTexture::force_extension_road = true;
  api::CameraToTex(texture, nullptr, 0);
  EXPECT_EQ(texture->framebuffer(), nullptr);
  EXPECT_FALSE(TGlobal::current_camera);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
