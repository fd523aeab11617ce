/*
 * Sets up one shared headless OpenGL context through EGL's surfaceless Mesa platform, with a
 * pbuffer of kSurfaceWidth x kSurfaceHeight, and gives tests pixel reads, PNG output and colour
 * comparison over it. EnsureContext builds the context on its first call only, remembers a failure
 * and its reason, and on later calls makes the built context current again. GLTest's SetUp calls
 * it, then undoes state an earlier test left behind (attribute stacks, matrices, bindings, errors)
 * and pushes every attribute so that TearDown can pop back to that clean state.
 */
#include "support/gl_context.h"
#include "support/process_folder.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace testgl {
namespace {

// tried keeps a failed creation from being retried on every test; ok and why hold its outcome.
struct Context {
  bool tried = false;
  bool ok = false;
  std::string why;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
};

// A function-local static, so the process has one context that every test shares.
Context& Shared() {
  static Context c;
  return c;
}

int GetInt(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

// Pops mode's stack down to its bottom matrix and makes that the identity.
void ResetMatrixStack(GLenum mode, GLenum depth) {
  // The loop stops at depth 1 because the bottom matrix of a stack cannot be popped.
  glMatrixMode(mode);
  while (GetInt(depth) > 1) glPopMatrix();
  glLoadIdentity();
}

// Returns false so that each step of Create can end with return Fail(...).
bool Fail(Context& c, const std::string& why) {
  c.ok = false;
  c.why = why;
  return false;
}

// Each step needs the one before it, so the first failure ends creation and leaves its reason in
// c.why.
bool Create(Context& c) {
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) return Fail(c, "eglGetPlatformDisplayEXT is missing");
  // The surfaceless platform needs no window system or display server.
  c.display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (c.display == EGL_NO_DISPLAY) return Fail(c, "no surfaceless EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(c.display, &major, &minor)) return Fail(c, "eglInitialize failed");
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail(c, "eglBindAPI(EGL_OPENGL_API) failed");

  const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                   EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  if (!eglChooseConfig(c.display, config_attribs, &config, 1, &count) || count == 0)
    return Fail(c, "no RGBA8/depth24/stencil8 pbuffer config");
  const EGLint surface_attribs[] = {EGL_WIDTH, kSurfaceWidth, EGL_HEIGHT, kSurfaceHeight, EGL_NONE};
  c.surface = eglCreatePbufferSurface(c.display, config, surface_attribs);
  if (c.surface == EGL_NO_SURFACE) return Fail(c, "eglCreatePbufferSurface failed");
  // The compatibility profile keeps the fixed-function calls this file relies on, such as the
  // matrix and attribute stacks.
  const EGLint context_attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, context_attribs);
  if (c.context == EGL_NO_CONTEXT) return Fail(c, "eglCreateContext failed");
  if (!eglMakeCurrent(c.display, c.surface, c.surface, c.context)) return Fail(c, "eglMakeCurrent failed");

  // Makes GLEW load entry points that the context does not list as extensions.
  glewExperimental = GL_TRUE;
  const GLenum err = glewInit();
  // Under EGL, GLEW loads the entry points and then reports that it found no GLX display.
  if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY)
    return Fail(c, std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(err)));
  // The shader and buffer calls used here, such as glUseProgram and glBindBuffer, need OpenGL 2.0.
  if (!GLEW_VERSION_2_0) return Fail(c, "OpenGL 2.0 is not available");
  c.ok = true;
  return true;
}

}  // namespace

// why is written only on failure; after the first call, success only makes the shared context
// current again.
bool EnsureContext(std::string* why) {
  Context& c = Shared();
  if (!c.tried) {
    c.tried = true;
    Create(c);
  } else if (c.ok) {
    eglMakeCurrent(c.display, c.surface, c.surface, c.context);
  }
  if (!c.ok && why) *why = c.why;
  return c.ok;
}

// Coordinates follow GL's window convention: y = 0 is the bottom row.
Rgba ReadPixel(int x, int y) {
  unsigned char p[4] = {0, 0, 0, 0};
  // Packs rows with no padding, so they match a buffer of exactly w * h * 4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> ReadBlock(int x, int y, int w, int h) {
  std::vector<unsigned char> data(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
  return data;
}

// GL returns rows bottom first, so the write is flipped to give a PNG stored top row first.
std::string SavePng(const std::string& name, int w, int h) {
  std::string safe = name;
  for (char& ch : safe)
    if (ch == '/' || ch == ' ') ch = '_';
  const std::string path = (testfiles::ProcessFolder() / (safe + ".png")).string();
  std::vector<unsigned char> rows = ReadBlock(0, 0, w, h);
  stbi_flip_vertically_on_write(1);
  stbi_write_png(path.c_str(), w, h, 4, rows.data(), w * 4);
  return path;
}

void WritePng(const std::string& path, int w, int h, int channels, const unsigned char* pixels) {
  // The flip setting is global in stb and SavePng leaves it on, so it is cleared here for pixels
  // already stored top first.
  stbi_flip_vertically_on_write(0);
  stbi_write_png(path.c_str(), w, h, channels, pixels, w * channels);
}

// Only the exact value "1" allows skipping.
bool MaySkipMissingGraphics() {
  const char* allow = std::getenv("ALLOW_MISSING_GRAPHICS");
  return allow && std::string(allow) == "1";
}

// Every channel, alpha included, must lie within tolerance: (10, 20, 30, 255) against (12, 20, 30,
// 255) passes at 2 and fails at 1.
bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

std::string ToString(const Rgba& c) {
  std::ostringstream s;
  s << "(" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3] << ")";
  return s.str();
}

void ResetUnsavedState() {
  // First the saved levels: popping them rebinds what they held.
  while (GetInt(GL_ATTRIB_STACK_DEPTH) > 0) glPopAttrib();
  while (GetInt(GL_CLIENT_ATTRIB_STACK_DEPTH) > 0) glPopClientAttrib();
  // Each texture coordinate unit has its own texture matrix stack, so each one is reset in turn.
  const int units = GetInt(GL_MAX_TEXTURE_COORDS);
  for (int unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    ResetMatrixStack(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH);
  }
  glActiveTexture(GL_TEXTURE0);
  ResetMatrixStack(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH);
  ResetMatrixStack(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH);
  glUseProgram(0);
  if (glBindFramebufferEXT != nullptr) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  if (glBindRenderbufferEXT != nullptr) glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
    glBindBuffer(target, 0);
  // Drains every pending error flag, so a test's own glGetError checks start clean.
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace testgl

void GLTest::SetUp() {
  std::string why;
  if (!testgl::EnsureContext(&why)) {
    GRAPHICS_MISSING("no headless OpenGL context: " << why);
  }
  testgl::ResetUnsavedState();
  // The push comes after the reset, so TearDown's pops return to the reset state, not to the state
  // of an earlier test.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glViewport(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLTest::TearDown() {
  // Returns when no context exists, as happens after SetUp reported missing graphics.
  if (!testgl::EnsureContext()) return;
  glFinish();
  // The level set-up saved, and any the test left above it.
  while (testgl::GetInt(GL_ATTRIB_STACK_DEPTH) > 0) glPopAttrib();
  while (testgl::GetInt(GL_CLIENT_ATTRIB_STACK_DEPTH) > 0) glPopClientAttrib();
}

// Names the picture Suite.Test, with -suffix appended when a suffix is given.
std::string GLTest::Snapshot(const std::string& suffix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  if (!suffix.empty()) name += "-" + suffix;
  return testgl::SavePng(name);
}

// Writes at most one picture per fixture, on its first failing pixel, and reports every failing
// pixel.
void GLTest::ExpectPixel(int x, int y, const testgl::Rgba& want, int tolerance) {
  const testgl::Rgba got = testgl::ReadPixel(x, y);
  if (testgl::Near(got, want, tolerance)) return;
  std::string path;
  if (!snapshot_written_) {
    path = Snapshot();
    snapshot_written_ = true;
  }
  ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << testgl::ToString(got) << ", want "
                << testgl::ToString(want) << " within " << tolerance
                << (path.empty() ? "" : "; picture written to " + path);
}
