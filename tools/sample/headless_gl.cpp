/*
 * Creates an off-screen desktop OpenGL context on an EGL pbuffer through the surfaceless platform,
 * loads the GL entry points with GLEW, and reads the framebuffer back into a PNG with
 * stb_image_write. CreateContext must succeed before WritePng, because glReadPixels reads from the
 * current context and its pbuffer. Each step in CreateContext depends on the one before it, so the
 * first failure returns at once with its reason.
 */
#include "tools/sample/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glew.h>

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace headless {

bool CreateContext(int width, int height, std::string* why) {
  // Stores the reason only when why is non-null, and returns false so each check can return the
  // result directly.
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // eglGetPlatformDisplayEXT is an extension function fetched at run time; a null pointer means
  // this EGL lacks it.
  auto get_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return fail("eglGetPlatformDisplayEXT is missing");
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return fail("no EGL display");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("no desktop OpenGL through EGL");
  // One config must support both pbuffer surfaces and desktop OpenGL; count stays 0 when none
  // matches.
  const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                   EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count == 0)
    return fail("no RGBA8/depth24/stencil8 pbuffer configuration");
  const EGLint surface_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attribs);
  if (surface == EGL_NO_SURFACE) return fail("eglCreatePbufferSurface failed");
  const EGLint context_attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
  if (context == EGL_NO_CONTEXT) return fail("eglCreateContext failed");
  if (!eglMakeCurrent(display, surface, surface, context)) return fail("eglMakeCurrent failed");
  // Makes GLEW try to load every entry point instead of only those named in the extension string.
  glewExperimental = GL_TRUE;
  const GLenum err = glewInit();
  // Under EGL, GLEW loads the entry points and then reports that it found no GLX display.
  if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) return fail("glewInit failed");
  return true;
}

bool WritePng(const std::string& path, int width, int height) {
  // Four bytes per pixel, multiplied in size_t; 1280 x 720 gives 3,686,400 bytes.
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
  // Rows are packed with no padding, which matches the width * 4 stride given to stbi_write_png.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's row 0 is the bottom of the picture, so flipping on write puts the top row first.
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

}  // namespace headless
