// Graphics set-up on the current context and in a window, the overlay text, the 2D bracket, the
// framebuffer status texts and shader variables bound by address, drawn and read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "binding/api.h"
#include "binding/draw2d.h"
#include "binding/hardware_info.h"
#include "binding_fixture.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "framework/graphics.h"
#include "framework/platform/video.h"
#include "graphics_fixture.h"
#include "support/current_context_graphics.h"
#include "support/gl_context.h"
#include "support/x_input_lock.h"

using namespace bindingtest;

namespace {

// -1 and -2 map to fixed flag sets, while 0 and positive values pass through. Depth 0 takes the
// desktop depth in modes 0 and 1, an explicit depth is kept in mode 1, and mode 2 and an unknown
// mode 7 give 0.
TEST(GraphicsRules, FlagsAndDepthAsTheSetUpOpensThem) {
  EXPECT_EQ(GraphicsFlagsFor(-1), 62);
  EXPECT_EQ(GraphicsFlagsFor(-2), 30);
  EXPECT_EQ(GraphicsFlagsFor(0), 0);
  EXPECT_EQ(GraphicsFlagsFor(10), 10);
  EXPECT_EQ(GraphicsDepthFor(0, 1), GetDesktopDepth());
  EXPECT_EQ(GraphicsDepthFor(0, 0), GetDesktopDepth());
  EXPECT_EQ(GraphicsDepthFor(16, 1), 16);
  EXPECT_EQ(GraphicsDepthFor(32, 2), 0);
  EXPECT_EQ(GraphicsDepthFor(24, 7), 0);
}

// The first opening resolves flags -1 to 62 and depth 32 in mode 2 to 0, and sets the depth
// function to LEQUAL.
TEST(GraphicsWindow, OwnGraphicsOpenAWindowWithTheResolvedFlags) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
  XInputLock lock;  // the window comes and goes while no other test counts the display's windows
  // Runs the body in a child process, so the real window and the global state it creates never
  // reach the other tests. The child exits 0 only if every check held.
  EXPECT_EXIT(
      {
        InitEngineModule();
        InitGraphics3D(320, 240, 32, 2, 60, -1, 0);
        TGraphicsPtr g = TGlobal::graphics_context;
        bool ok = g && g->flags == 62 && g->depth == 0 && Global::width == 320 && GetGraphicsWidth() == 320;
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        ok = ok && func == GL_LEQUAL;
        InitGraphics3D(200, 100, 0, 2, 60, -2, 0);  // a second opening replaces the first
        ok = ok && TGlobal::graphics_context != g && TGlobal::graphics_context->flags == 30;
        std::_Exit(ok ? 0 : 1);  // no exit handlers: the window dies with the process
      },
      ::testing::ExitedWithCode(0), "");
}

// With a graphics context already set, InitGraphics3D keeps it and opens nothing. It still sets
// size, rate, the depth function, lighting and scissor, and pushes one attribute level and one
// modelview level, which BeginMini2D takes back.
TEST_F(GraphicsTest, OnTheCurrentContextNothingOpensAndTheEngineStateIsSet) {
  auto kept = testgl::CurrentContextGraphics();
  TGlobal::graphics_context = kept;
  const StackDepths depths = Depths();
  InitGraphics3D(640, 480, 16, 2, 75, -1, 1);
  EXPECT_EQ(TGlobal::graphics_context, kept);
  EXPECT_EQ(Global::width, 640);
  EXPECT_EQ(Global::depth, 0);  // a window (mode 2) has no depth of its own
  EXPECT_EQ(Global::rate, 75);
  EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), depths.attrib + 1);
  EXPECT_EQ(GetInt(GL_MODELVIEW_STACK_DEPTH), depths.modelview + 1);
  EXPECT_EQ(Global::vbo_enabled, THardwareInfo::VBOSupport);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  BeginMini2D();
  EXPECT_EQ(Depths(), depths);
  TGlobal::graphics_context.reset();
  // Opens again at the test surface size, so TearDown's BeginMini2D finds the saved level the
  // fixture expects.
  InitGraphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 0, 2, 60, -1, 1);
  BeginMini2D();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsTest, TexturesLoadedAfterTheSetUpCarryFlags1And8) {
  auto texture = api::CreateTexture(4, 4, 0, 1);
  ASSERT_TRUE(texture);
  // Masking with 9 checks that both bit 1 and bit 8 are set, whatever other flags the texture has.
  EXPECT_EQ(*texture->flags & 9, 9);
  api::FreeTexture(texture);
}

// The state is set opposite to the expected result, so the checks show DrawOverlayText itself
// turned lighting on and blending and texturing off. The text at (0,0) should land in the top 16
// rows of the leftmost 32 columns. More than 20 white pixels there counts as drawn, while a pixel
// near the other corner stays black.
TEST_F(GraphicsTest, OverlayTextIsWhiteAndLeavesLightingOnBlendAndTexturingOff) {
  SetCurrentGraphics(testgl::CurrentContextGraphics());
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  BeginVell2D();
  DrawOverlayText(0, 0, "MMMM");
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  int white = 0;
  for (int x = 0; x < 32; ++x)
    for (int y = testgl::kSurfaceHeight - 16; y < testgl::kSurfaceHeight; ++y)
      if (testgl::ReadPixel(x, y) == testgl::Rgba{255, 255, 255, 255}) ++white;
  EXPECT_GT(white, 20) << Snapshot();
  EXPECT_EQ(testgl::ReadPixel(5, 5), (testgl::Rgba{0, 0, 0, 255}));
  EndVell2D();
}

TEST_F(GraphicsTest, AfterBeginVell2DAPixmapAtTheOriginLandsTopLeft) {
  SetCurrentGraphics(testgl::CurrentContextGraphics());
  auto pixmap = CreatePixmap(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) WritePixel(pixmap, x, y, 0xFFFF0000);
  // Texture unit 1 is enabled first to show that BeginVell2D turns texturing off on every unit,
  // not only unit 0.
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  BeginVell2D();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  glActiveTexture(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
  // The 8×8 red pixmap at the origin covers pixel (1, top − 2) but not x 9 or the bottom rows.
  DrawPixmap2D(pixmap, 0, 0);
  ExpectPixel(1, testgl::kSurfaceHeight - 2, {255, 0, 0, 255});
  ExpectPixel(9, testgl::kSurfaceHeight - 2, {0, 0, 0, 255});
  ExpectPixel(1, 1, {0, 0, 0, 255});
  EndVell2D();
  // EndVell2D turns depth testing and lighting back on and leaves the state caches at these
  // values.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(Global::blend_enabled_cache, 0);
  EXPECT_EQ(Global::blend_mode_cache, 1);
  EXPECT_EQ(Global::fullbright_cache, 0);
  EXPECT_EQ(Global::vertex_colour_cache, 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With fog on the current camera over 10..20 and global fog enabled, BeginVell2D turns fog off and
// EndVell2D applies the camera's fog again, range included. fog_enabled goes back to 0, so later
// tests start without fog.
TEST_F(GraphicsTest, EndVell2DBringsTheCurrentCamerasFogBack) {
  EndVell2D();  // no camera yet: nothing to call
  auto camera = api::CreateCamera();
  ASSERT_EQ(TGlobal::current_camera, camera);
  api::CameraFogMode(camera, 1);
  api::CameraFogRange(camera, 10, 20);
  Global::fog_enabled = 1;
  BeginVell2D();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EndVell2D();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLfloat start = 0, end = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 20);
  Global::fog_enabled = 0;
}

// EndMini2D pushes one attribute level and one texture matrix level and turns 2D texturing off.
// BeginMini2D pops both back, leaving every stack depth as before.
TEST_F(GraphicsTest, EndMini2DThenBeginMini2DLeaveEveryStackAsItWas) {
  const StackDepths depths = Depths();
  EndMini2D();
  EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), depths.attrib + 1);
  EXPECT_EQ(GetInt(GL_TEXTURE_STACK_DEPTH), depths.texture + 1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  BeginMini2D();
  EXPECT_EQ(Depths(), depths);
  EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_TEXTURE);  // no colour matrix on this driver
  EXPECT_FALSE(TKorv2D::ColourMatrixOffered());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The debug log hook collects lines into a local vector. The previous hook is put back before the
// assertions, so no hook pointing at the vector outlives the test.
TEST_F(GraphicsTest, FramebufferStatusTextsReachTheDebugLog) {
  std::vector<std::string> lines;
  auto previous = SetDebugLogHook([&](const std::string& line) { lines.push_back(line); });
  GLuint fbo = 0, tex = 0;
  glGenFramebuffersEXT(1, &fbo);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
  TGlobal::CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);  // nothing attached
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, tex, 0);
  // With a colour texture attached, the framebuffer is complete: the check returns 0 and logs "FBO
  // created".
  EXPECT_EQ(TGlobal::CheckFramebufferStatus(GL_FRAMEBUFFER_EXT), 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDeleteFramebuffersEXT(1, &fbo);
  glDeleteTextures(1, &tex);
  SetDebugLogHook(previous);
  EXPECT_EQ(lines, (std::vector<std::string>{"Missing attachment", "FBO created"}));
  // One status gives a generic text with its code in decimal, and another has its own text.
  EXPECT_EQ(TGlobal::FramebufferStatusText(0x8CD8), "FBO unsuccessful: 36056");
  EXPECT_EQ(TGlobal::FramebufferStatusText(0x8CDD), "Type is not Supported");
}

// api::Wireframe and TGlobal::Wireframe both switch the polygon mode to lines. Each is switched
// back off, so later drawing stays filled.
TEST_F(GraphicsTest, WireframeCommandAndWorldMethodDoTheSame) {
  GLint modes[2] = {};
  api::Wireframe(1);
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  api::Wireframe(0);
  TGlobal::Wireframe(1);
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  TGlobal::Wireframe(0);
}

// UseFloat binds the shader variable to the float's address, so changing level between frames
// changes the colour with no further call. 0.25 × 255 = 63.75 draws red 64, and 0.75 × 255 =
// 191.25 draws 191, on the centre pixel that the cube at z 5 covers.
TEST_F(GraphicsTest, UseFloatFollowsTheVariableFromFrameToFrame) {
  auto camera = api::CreateCamera();
  api::CameraClsColor(camera, 0, 0, 0);
  auto cube = api::CreateCube();
  api::PositionEntity(cube, 0, 0, 5);
  auto shader = api::CreateShader("", "void main() { gl_Position = ftransform(); }",
                                  "uniform float level; void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }");
  ASSERT_TRUE(shader);
  api::ShadeEntity(cube, shader);
  EXPECT_EQ(api::GetSurface(cube, 1)->ShaderMat, shader);
  float level = 0.25f;
  api::UseFloat(shader, "level", &level);
  api::RenderWorld();
  ExpectPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2, {64, 0, 0, 255});
  level = 0.75f;
  api::RenderWorld();
  ExpectPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2, {191, 0, 0, 255});
  api::FreeShader(shader);
  // Freeing the shader clears its instance, after which a second free and a SetFloat on it do
  // nothing.
  EXPECT_EQ(shader->instance, nullptr);
  api::FreeShader(shader);  // a second free does nothing
  api::SetFloat(shader, "level", 1);
}

}  // namespace
