// TGLShader: loading, compiling and linking through the ARB shader-object entry points, and the
// reading of the driver's error log.
#include "binding/glsl_loader.h"

#include <GL/glew.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "framework/stream.h"
#include "framework/text.h"

namespace {

// Digits (after optional blanks and sign) at pos; false when there are none.
bool ReadNumber(const std::string& text, size_t& pos, int& value) {
  // Reads only ASCII digits starting exactly at pos; pos moves past them even when false is
  // returned, but every caller gives up on the first false.
  size_t start = pos;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
  // At most nine digits are accepted (999999999 fits an int), so stoi cannot overflow.
  if (pos == start || pos - start > 9) return false;
  value = std::stoi(text.substr(start, pos - start));
  return true;
}

// Advances past literal only on an exact match; a log too short to hold it compares unequal and
// fails.
bool Expect(const std::string& text, size_t& pos, const char* literal) {
  size_t n = std::strlen(literal);
  if (text.compare(pos, n, literal) != 0) return false;
  pos += n;
  return true;
}

// The rest of the line from `from`, up to the first CR or LF, or the whole tail when there is
// neither.
std::string FirstLine(const std::string& text, size_t from) {
  size_t end = text.find_first_of("\r\n", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Strips any trailing mix of LF, CR and NUL characters.
std::string WithoutTrailingEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) text.pop_back();
  return text;
}

// "0:LINE(COL): error: MSG"
bool ParseColumnForm(const std::string& log, int& line, std::string& message) {
  size_t pos = 0;
  int source = 0, column = 0, number = 0;
  if (!ReadNumber(log, pos, source) || !Expect(log, pos, ":") || !ReadNumber(log, pos, number)) return false;
  if (!Expect(log, pos, "(") || !ReadNumber(log, pos, column) || !Expect(log, pos, "): error: ")) return false;
  line = number;
  message = FirstLine(log, pos);
  return true;
}

// "ERROR: 0:LINE: MSG"
bool ParseErrorForm(const std::string& log, int& line, std::string& message) {
  size_t pos = 0;
  int source = 0, number = 0;
  if (!Expect(log, pos, "ERROR: ") || !ReadNumber(log, pos, source) || !Expect(log, pos, ":")) return false;
  if (!ReadNumber(log, pos, number) || !Expect(log, pos, ": ")) return false;
  line = number;
  message = FirstLine(log, pos);
  return true;
}

}  // namespace

TGLShader::~TGLShader() {
  // Deletes only a created program (handle above 0), and only when the extension entry point is
  // loaded.
  if (ProgramObject > 0 && glDeleteObjectARB) glDeleteObjectARB(static_cast<GLhandleARB>(ProgramObject));
}

// ---- Loading, compiling, linking ----

TGLShader* TGLShader::Load(const std::string& vertex_file, const std::string& fragment_file) {
  // -1 makes the EnsureProgram call in Compile create a new program object.
  ProgramObject = -1;
  Error = 0;
  ErrorShader = SHERROR_NONE;
  ErrorLine = -1;
  ErrorMessage = "";
  std::string sources[2];
  const std::string* files[2] = {&vertex_file, &fragment_file};
  const char* announcements[2] = {"Loading vertex file ", "Loading fragment file "};
  // Stage 0 is the vertex file and stage 1 the fragment file; the order matches the SHERROR codes.
  for (int stage = 0; stage < 2; ++stage) {
    PrintLine(announcements[stage] + *files[stage]);
    try {
      sources[stage] = LoadText(*files[stage]);
    } catch (const RuntimeError&) {
      // A file that does not load is a failure of its stage, not a silent success.
      Error = 1;
      ErrorShader = stage == 0 ? SHERROR_VERTEX : SHERROR_FRAGMENT;
      ErrorMessage = "Cannot read file " + *files[stage];
      return nullptr;
    }
  }
  // Compile's result is not passed on, so this returns the shader even after a failed compile;
  // Error tells which.
  Compile(sources[0], sources[1]);
  return this;
}

void TGLShader::EnsureProgram(const char* announcement) {
  // Reuses a created program; the values 0 and -1 both lead to a new one, with glewInit run before
  // the first extension call.
  if (ProgramObject > 0) return;
  PrintLine(announcement);
  glewInit();  // under a headless context this reports a missing display after loading everything
  ProgramObject = static_cast<int>(glCreateProgramObjectARB());
}

bool TGLShader::CompileStage(unsigned int handle, const std::string& source, const char* stage) {
  PrintLine(std::string("loading ") + stage + "...");
  _LoadShader(source, handle);
  PrintLine(std::string("compiling ") + stage + "...");
  glCompileShaderARB(handle);
  // _CheckForErrors returns 0 on success, and on failure fills ErrorLine and ErrorMessage from the
  // driver log.
  return _CheckForErrors(handle, ErrorMessage, 1) == 0;
}

TGLShader* TGLShader::Compile(const std::string& vertex_source, const std::string& fragment_source) {
  EnsureProgram(" compile Create ProgramObject");
  GLhandleARB vertex = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  GLhandleARB fragment = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  // When the vertex stage fails, the fragment stage is never compiled.
  if (!CompileStage(vertex, vertex_source, "vertex")) {
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);  // made above and not needed any more
    Error = 1;
    ErrorShader = SHERROR_VERTEX;
    return nullptr;
  }
  if (!CompileStage(fragment, fragment_source, "fragment")) {
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);
    Error = 1;
    ErrorShader = SHERROR_FRAGMENT;
    return nullptr;
  }
  const auto program = static_cast<GLhandleARB>(ProgramObject);
  glAttachObjectARB(program, vertex);
  glAttachObjectARB(program, fragment);
  glDeleteObjectARB(vertex);  // the program keeps them
  glDeleteObjectARB(fragment);
  Error = 0;
  PrintLine("compile ok");
  return this;
}

TGLShader* TGLShader::link() {
  EnsureProgram(" link Create ProgramObject");
  // The decimal digits of ProgramObject are ASCII, so widening each char gives the same text in
  // UTF-32.
  PrintLine(U"  Linking\u2026 Program=" + [this] {
    std::string digits = std::to_string(ProgramObject);
    return std::u32string(digits.begin(), digits.end());
  }());
  glLinkProgramARB(static_cast<GLhandleARB>(ProgramObject));
  PrintLine("link 2");
  // Compile flag 0 selects the link status and the program's info log.
  if (_CheckForLinkErrors(static_cast<unsigned int>(ProgramObject), ErrorMessage, 0) != 0) {
    PrintLine("link 3");
    Error = 1;
    ErrorShader = SHERROR_LINK;
    return nullptr;
  }
  Error = 0;
  PrintLine(" Shader linked OK");
  return this;
}

void TGLShader::ErrorReport() {
  const char* heading = nullptr;
  // ErrorShader codes other than vertex, fragment and link print no heading, only the message
  // line.
  switch (ErrorShader) {
    case SHERROR_VERTEX: heading = "Error in vertex shader. Line "; break;
    case SHERROR_FRAGMENT: heading = "Error in fragment shader. Line "; break;
    case SHERROR_LINK: heading = "Error in linking vertex and fragment shaders. Line "; break;
    default: break;
  }
  if (heading) PrintLine(heading + std::to_string(ErrorLine));
  PrintLine(" - " + ErrorMessage);
}

void TGLShader::Enable() { glUseProgramObjectARB(static_cast<GLhandleARB>(ProgramObject)); }

void TGLShader::Disable() { glUseProgramObjectARB(0); }

int TGLShader::InitShaders(const std::string& vertex_file, const std::string& fragment_file) {
  // Each failed step is reported at once and makes the result 0; a later success does not restore
  // it.
  int result = 1;
  Load(vertex_file, fragment_file);
  if (Error) {
    ErrorReport();
    result = 0;
  }
  // Runs even when Load failed, as the header states.
  link();
  if (Error) {
    ErrorReport();
    result = 0;
  }
  return result;
}

// ---- The driver's status and log ----

void TGLShader::_LoadShader(const std::string& source, unsigned int handle) {
  // The converted text is held in `text` until the driver has been given it. The explicit length
  // passes exactly source.size() characters.
  auto text = StringToCString(source);
  const GLcharARB* strings[1] = {text.get()};
  GLint lengths[1] = {static_cast<GLint>(source.size())};
  glShaderSourceARB(handle, 1, strings, lengths);
}

namespace {

std::string ReadLog(unsigned int handle, bool program) {
  GLint length = 0;
  glGetObjectParameterivARB(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  // An empty log, or a length query that does not fill the value, gives an empty string.
  if (length <= 0) return "";
  // One extra zeroed byte keeps the buffer terminated even when the driver writes the full length.
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  GLsizei written = 0;
  if (program)
    glGetProgramInfoLog(handle, length, &written, buffer.data());
  else
    glGetInfoLogARB(handle, length, &written, buffer.data());
  // Clamps the written count to [0, length] before building the string.
  written = std::max<GLsizei>(0, std::min<GLsizei>(written, length));
  return std::string(buffer.data(), static_cast<size_t>(written));
}

}  // namespace

int TGLShader::_CheckForErrors(unsigned int handle, std::string& message, int compile_flag) {
  GLint status = 0;
  if (compile_flag)
    glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
  else
    glGetProgramiv(handle, GL_LINK_STATUS, &status);
  if (status) return 0;
  // Failures here always read the log of a shader object, even with compile_flag 0.
  ParseLog(ReadLog(handle, false), ErrorLine, message);
  return -1;
}

int TGLShader::_CheckForLinkErrors(unsigned int handle, std::string& message, int compile_flag) {
  GLint status = 0;
  if (compile_flag)
    glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
  else
    glGetProgramiv(handle, GL_LINK_STATUS, &status);
  if (status) return 0;
  ParseLog(ReadLog(handle, true), ErrorLine, message);
  return -1;
}

void TGLShader::ParseLog(const std::string& log, int& line, std::string& message) {
  // The column form is tried first, then the ERROR form; the fallback stores line -1 and the whole
  // log.
  if (ParseColumnForm(log, line, message) || ParseErrorForm(log, line, message)) return;
  line = -1;
  message = WithoutTrailingEnds(log);
}

// ---- Uniforms ----

int TGLShader::GetUniformLocation(const std::string& name) {
  auto text = StringToCString(name);
  // Gives -1 when the linked program has no active uniform of that name, which SetUniform treats
  // as failure.
  return glGetUniformLocationARB(static_cast<GLhandleARB>(ProgramObject), text.get());
}

int TGLShader::UniformFailed(const char* family, const std::string& name) {
  Error = 1;
  ErrorShader = SHERROR_VARIABLE;
  // For example, kFloatFamily with "color" gives "Problem Setting Uniform Var 'color'".
  ErrorMessage = family + name + "'";
  return 0;
}

namespace {
constexpr const char* kFloatFamily = "Problem Setting Uniform Var '";
constexpr const char* kIntFamily = "Problem Setting Uniform (int) Var '";
constexpr const char* kArrayFamily = "Problem Setting Uniform Float Array Var '";
}  // namespace

int TGLShader::setUniformFloat1(const std::string& name, float a) {
  return SetUniform(kFloatFamily, name, [&](int at) { glUniform1fARB(at, a); });
}

int TGLShader::setUniformFloat2(const std::string& name, float a, float b) {
  return SetUniform(kFloatFamily, name, [&](int at) { glUniform2fARB(at, a, b); });
}

int TGLShader::setUniformFloat3(const std::string& name, float a, float b, float c) {
  return SetUniform(kFloatFamily, name, [&](int at) { glUniform3fARB(at, a, b, c); });
}

int TGLShader::setUniformFloat4(const std::string& name, float a, float b, float c, float d) {
  return SetUniform(kFloatFamily, name, [&](int at) { glUniform4fARB(at, a, b, c, d); });
}

int TGLShader::setUniformInt1(const std::string& name, int a) {
  return SetUniform(kIntFamily, name, [&](int at) { glUniform1iARB(at, a); });
}

int TGLShader::setUniformInt2(const std::string& name, int a, int b) {
  return SetUniform(kIntFamily, name, [&](int at) { glUniform2iARB(at, a, b); });
}

int TGLShader::setUniformInt3(const std::string& name, int a, int b, int c) {
  return SetUniform(kIntFamily, name, [&](int at) { glUniform3iARB(at, a, b, c); });
}

int TGLShader::setUniformInt4(const std::string& name, int a, int b, int c, int d) {
  return SetUniform(kIntFamily, name, [&](int at) { glUniform4iARB(at, a, b, c, d); });
}

int TGLShader::setUniformFloatArray1(const std::string& name, int count, const float* values) {
  return SetUniform(kArrayFamily, name, [&](int at) { glUniform1fv(at, count, values); });
}

int TGLShader::setUniformMatrix4(const std::string& name, int count, unsigned char transpose, const float* values) {
  return SetUniform(kArrayFamily, name, [&](int at) { glUniformMatrix4fv(at, count, transpose, values); });
}

// ---- Capability ----

int TGLShader::CheckCompability() {
  // A null extension or version string is accepted and treated as empty by the overload.
  return CheckCompability(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                          reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

int TGLShader::CheckCompability(const char* extensions, const char* version) {
  std::string ext = extensions ? extensions : "";
  // Takes the piece SubstringAt returns for 1 and 3 and drops the dots; for example, a piece "2.1"
  // becomes 21.
  std::string number = ReplaceAll(SubstringAt(version ? version : "", 1, 3), ".", "");
  int version_number = StringToInt(number);
  bool has_all = ext.find("GL_ARB_shader_objects") != std::string::npos &&
                 ext.find("GL_ARB_vertex_shader") != std::string::npos &&
                 ext.find("GL_ARB_fragment_shader") != std::string::npos;
  // Either all three extensions or a version number of 20 or more gives 1.
  return has_all || version_number >= 20 ? 1 : 0;
}
