// TGLShader: a small self-contained GLSL program of the binding layer. It loads a vertex and a
// fragment source file, compiles and links them through the extension loader's ARB shader-object
// entry points, sets uniforms by name, and records what failed in its error fields (never
// raising). Its progress and error lines go to standard output through the framework's printer.
// Nothing else in the system uses it; the engine's own shaders live in engine/render.
#pragma once

#include <string>

#include "framework/runtime.h"

class TGLShader : public Object {
 public:
  static constexpr int SHERROR_NONE = -1;
  static constexpr int SHERROR_VERTEX = 0;
  static constexpr int SHERROR_FRAGMENT = 1;
  static constexpr int SHERROR_LINK = 2;
  static constexpr int SHERROR_VARIABLE = 3;

  int ProgramObject = 0;  // GL program handle; -1 after Load until one is created
  int Error = 0;          // 1 after a failed step
  int ErrorShader = 0;    // one of the SHERROR codes
  int ErrorLine = 0;      // line named by the driver's log, -1 when none
  std::string ErrorMessage;

  TGLShader() = default;
  ~TGLShader() override;  // deletes the program object
  TGLShader(const TGLShader&) = delete;
  TGLShader& operator=(const TGLShader&) = delete;

  // Each of these returns this shader, or null when the step failed (see the error fields).
  // A file that cannot be read sets Error with ErrorShader 0 (vertex) or 1 (fragment) and a
  // message naming the file.
  TGLShader* Load(const std::string& vertex_file, const std::string& fragment_file);
  TGLShader* Compile(const std::string& vertex_source, const std::string& fragment_source);
  TGLShader* link();
  void ErrorReport();
  void Enable();
  void Disable();

  int GetUniformLocation(const std::string& name);
  // 1 when set, 0 when the program has no uniform of that name (Error, ErrorShader 3, message).
  int setUniformFloat1(const std::string& name, float a);
  int setUniformFloat2(const std::string& name, float a, float b);
  int setUniformFloat3(const std::string& name, float a, float b, float c);
  int setUniformFloat4(const std::string& name, float a, float b, float c, float d);
  int setUniformInt1(const std::string& name, int a);
  int setUniformInt2(const std::string& name, int a, int b);
  int setUniformInt3(const std::string& name, int a, int b, int c);
  int setUniformInt4(const std::string& name, int a, int b, int c, int d);
  int setUniformFloatArray1(const std::string& name, int count, const float* values);
  int setUniformMatrix4(const std::string& name, int count, unsigned char transpose, const float* values);

  // Hands the source to the driver for the shader object `handle`.
  static void _LoadShader(const std::string& source, unsigned int handle);
  // Nonzero (-1) when the compile (compile_flag 1) or link (0) of `handle` failed; the driver's
  // log is then read into ErrorLine and message (ParseLog).
  int _CheckForErrors(unsigned int handle, std::string& message, int compile_flag);
  int _CheckForLinkErrors(unsigned int handle, std::string& message, int compile_flag);
  // Reads the first error of a driver log: "0:LINE(COL): error: MSG" and "ERROR: 0:LINE: MSG"
  // give LINE and MSG; any other log gives -1 and the whole log (without trailing line ends).
  static void ParseLog(const std::string& log, int& line, std::string& message);

  // 1 when the current context offers GLSL (the three ARB extensions, or version 2.0 or later).
  static int CheckCompability();
  // The same test on given strings (null counts as empty).
  static int CheckCompability(const char* extensions, const char* version);

  // Load, then link (also after a failed load); 1 on success, 0 after any failure (reported).
  int InitShaders(const std::string& vertex_file, const std::string& fragment_file);

 private:
  void EnsureProgram(const char* announcement);
  bool CompileStage(unsigned int handle, const std::string& source, const char* stage);
  int UniformFailed(const char* family, const std::string& name);
  // Sets a uniform through `set` at its location; a name the program lacks fails with `family`.
  template <class Set>
  int SetUniform(const char* family, const std::string& name, Set set) {
    const int at = GetUniformLocation(name);
    if (at < 0) return UniformFailed(family, name);
    set(at);
    return 1;
  }
};
