// THardwareInfo: driver queries and the plain-text report.
#include "binding/hardware_info.h"

#include <GL/glew.h>

#include "framework/graphics.h"
#include "framework/stream.h"

namespace {

std::string GLText(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  // A null result, such as with no current context, becomes an empty string.
  return text ? text : "";
}

int Has(const std::string& extensions, const char* name) {
  // A plain substring search, so any extension name that contains the given text counts.
  return extensions.find(name) != std::string::npos ? 1 : 0;
}

int GLInt(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

void THardwareInfo::GetInfo() {
  Vendor = GLText(GL_VENDOR);
  Renderer = GLText(GL_RENDERER);
  OGLVersion = GLText(GL_VERSION);
  Extensions = GLText(GL_EXTENSIONS);
  // Extensions is stored before the flags are read from it.
  ReadExtensions(Extensions);
  MaxTextures = GLInt(GL_MAX_TEXTURE_UNITS);
  MaxTexSize = GLInt(GL_MAX_TEXTURE_SIZE);
  MaxLights = GLInt(GL_MAX_LIGHTS);
}

void THardwareInfo::ReadExtensions(const std::string& e) {
  TexCompression = Has(e, "GL_ARB_texture_compression");
  S3TCCompression = Has(e, "GL_EXT_texture_compression_s3tc");
  AnIsoSupport = Has(e, "GL_EXT_texture_filter_anisotropic");
  MultiTexSupport = Has(e, "GL_ARB_multitexture");
  TexBlendSupport = Has(e, "GL_EXT_texture_env_combine");
  CubeMapSupport = Has(e, "GL_ARB_texture_cube_map");
  DepthTexSupport = Has(e, "GL_ARB_depth_texture");
  VBOSupport = Has(e, "GL_ARB_vertex_buffer_object");
  VertexProgSupport = Has(e, "GL_ARB_vertex_program");
  FragmentProgSupport = Has(e, "GL_ARB_fragment_program");
  ShaderSupport = Has(e, "GL_ARB_shader_objects");
  VertexShaderSupport = Has(e, "GL_ARB_vertex_shader");
  FragmentShaderSupport = Has(e, "GL_ARB_fragment_shader");
  SLSupport = Has(e, "GL_ARB_shading_language_100");
  FBOSupport = Has(e, "GL_EXT_framebuffer_object");
  PackedDepthStencil = Has(e, "GL_EXT_packed_depth_stencil");
  // ShaderSupport stays 1 only when both the vertex and fragment shader extensions are also
  // present.
  if (!VertexShaderSupport || !FragmentShaderSupport) ShaderSupport = 0;
  // Texture combining also counts when only the ARB variant of the extension is listed.
  if (!TexBlendSupport) TexBlendSupport = Has(e, "GL_ARB_texture_env_combine");
}

void THardwareInfo::ReadDesktop() {
  DesktopWidth = GetDesktopWidth();
  DesktopHeight = GetDesktopHeight();
  DesktopDepth = GetDesktopDepth();
  DesktopHertz = GetDesktopRate();
}

std::vector<std::string> THardwareInfo::ReportLines() {
  std::vector<std::string> lines = {
      "Hardwareinfo:",
      "",
      "Width:  " + std::to_string(DesktopWidth),
      "Height: " + std::to_string(DesktopHeight),
      "Depth:  " + std::to_string(DesktopDepth),
      "Hertz:  " + std::to_string(DesktopHertz),
      "",
      "Vendor:         " + Vendor,
      "Renderer:       " + Renderer,
      "OpenGL-Version: " + OGLVersion,
      "",
      "Max Texture Units: " + std::to_string(MaxTextures),
      "Max Texture Size:  " + std::to_string(MaxTexSize),
      "Max Lights:        " + std::to_string(MaxLights),
      "",
      "OpenGL Extensions:",
  };
  // One line per name between blanks (an empty piece between two blanks stays an empty line);
  // a last name without a blank after it gets its line too.
  size_t start = 0;
  // For example, "A  B " gives the lines "A", "" and "B"; the trailing blank leaves start at the
  // end, so no extra line is added.
  for (size_t blank; (blank = Extensions.find(' ', start)) != std::string::npos; start = blank + 1)
    lines.push_back(Extensions.substr(start, blank - start));
  if (start < Extensions.size()) lines.push_back(Extensions.substr(start));
  lines.push_back("");
  lines.push_back("- Ready -");
  return lines;
}

void THardwareInfo::DisplayInfo(int to_file) {
  const std::vector<std::string> lines = ReportLines();
  // Zero prints the lines; any other value writes the file.
  if (!to_file) {
    for (const std::string& line : lines) PrintLine(line);
    return;
  }
  TStreamPtr stream = OpenStream("HardwareInfo.txt", false, true);
  // A stream that cannot be opened ends the call silently.
  if (!stream) return;
  for (const std::string& line : lines) StreamWriteLine(stream, line);
  CloseStream(stream);
}
