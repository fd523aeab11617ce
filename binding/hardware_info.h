// THardwareInfo: what the OpenGL driver offers (strings, extension flags, limits), read once the
// graphics are open, and a plain-text report of it. The graphics set-up decides from the flags
// whether the engine may use vertex buffer objects and which render-buffer format the
// framebuffer road takes. Class-wide state only.
#pragma once

#include <string>
#include <vector>

#include "framework/runtime.h"

class THardwareInfo : public Object {
 public:
  static inline std::string Vendor, Renderer, OGLVersion, Extensions;
  // 1 when the extension string names the extension (see ReadExtensions), else 0.
  static inline int TexCompression = 0;
  static inline int S3TCCompression = 0;
  static inline int AnIsoSupport = 0;
  static inline int MultiTexSupport = 0;
  static inline int TexBlendSupport = 0;
  static inline int CubeMapSupport = 0;
  static inline int DepthTexSupport = 0;
  static inline int VBOSupport = 0;
  static inline int VertexProgSupport = 0;
  static inline int FragmentProgSupport = 0;
  static inline int ShaderSupport = 0;
  static inline int VertexShaderSupport = 0;
  static inline int FragmentShaderSupport = 0;
  static inline int SLSupport = 0;
  static inline int FBOSupport = 0;
  static inline int PackedDepthStencil = 0;
  static inline int MaxTextures = 0, MaxTexSize = 0, MaxLights = 0;
  // The desktop mode, read once when the binding starts (ReadDesktop).
  static inline int DesktopWidth = 0, DesktopHeight = 0, DesktopDepth = 0, DesktopHertz = 0;

  // Reads every value from the current GL context.
  static void GetInfo();
  // The sixteen flags and their two corrections, from an extension string.
  static void ReadExtensions(const std::string& extensions);
  // Reads the desktop's width, height, colour depth and refresh rate from the framework.
  static void ReadDesktop();

  // The report lines (without line ends).
  static std::vector<std::string> ReportLines();
  // Nonzero: writes the report to "HardwareInfo.txt" in the current directory (nothing, and no
  // failure, when the file cannot be created); 0: prints it on standard output.
  static void DisplayInfo(int to_file);
};
