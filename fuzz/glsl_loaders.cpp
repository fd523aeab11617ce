// Feeds bytes to the GLSL source loaders as a shader file: the engine's shader objects (vertex and
// fragment) and the binding's TGLShader, which reads the file as text, compiles both stages, links
// and reads the driver's log. The bytes also go to the log reader directly, worded as a driver
// might word its log. One headless GL context serves the whole process: making one per input
// would cost far more than the compiles.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glew.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "binding/glsl_loader.h"
#include "engine/render/shader_object.h"
#include "engine/scene/log.h"
#include "scratch_file.h"

namespace {

const std::string& ScratchPath() { return fuzz::ScratchPath("glsl_fuzz_"); }

// A surfaceless pbuffer context, made current for good; a machine without one cannot run this
// target, and says so rather than passing.
void MakeContext() {
  const auto get_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get_display ? get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                   : EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0, count = 0;
  EGLConfig config;
  const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  const EGLint surface_attribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API) ||
      !eglChooseConfig(display, config_attribs, &config, 1, &count) || count == 0) {
    std::fprintf(stderr, "glsl_loaders: no headless EGL display or config\n");
    std::abort();
  }
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attribs);
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
    std::fprintf(stderr, "glsl_loaders: no GL context\n");
    std::abort();
  }
  glewExperimental = GL_TRUE;
  const GLenum err = glewInit();  // under EGL it reports the missing GLX display after loading
  if ((err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) || !GLEW_VERSION_2_0) {
    std::fprintf(stderr, "glsl_loaders: OpenGL 2.0 entry points missing\n");
    std::abort();
  }
}

}  // namespace

// TGLShader loads the extension entry points again for every program it creates, which costs
// more than compiling the shaders. With one context for the whole process they never change, so
// the first load serves every input; this definition stands in for the library's.
extern "C" GLenum glewInit() {
  static const GLenum first = reinterpret_cast<GLenum (*)()>(dlsym(RTLD_NEXT, "glewInit"))();
  return first;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The driver's on-disk shader cache would make each input depend on what earlier inputs (and
  // earlier runs) left on disk, and its link path reads freed memory when a stage failed to
  // compile in this driver version: the loaders are fuzzed, not the cache.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  MakeContext();
  engine::SetLogSink([](std::string_view) {});
  // TGLShader announces every step on standard output; the fuzzer reports on standard error.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int line = 0;
  std::string message;
  TGLShader::ParseLog(std::string(reinterpret_cast<const char*>(data), size), line, message);
  if (message.size() > size) __builtin_trap();  // the message is taken from the log

  if (!fuzz::WriteScratch(ScratchPath(), data, size)) return 0;
  ShaderObject::FreeShaderObject(ShaderObject::LoadVertexShader(ScratchPath()));
  ShaderObject::FreeShaderObject(ShaderObject::LoadFragmentShader(ScratchPath()));
  TGLShader shader;
  shader.InitShaders(ScratchPath(), ScratchPath());
  return 0;
}
