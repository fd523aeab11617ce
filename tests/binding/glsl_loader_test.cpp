// TGLShader: the demo's shader sources load, compile and link; failures land in the error fields
// with the driver's line and message; uniform setters; the capability test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "binding/glsl_loader.h"
#include "support/gl_context.h"
#include "support/process_folder.h"

namespace {

// For example, "map.vert.glsl" resolves to GAME_DATA_DIR + "/scripts/map.vert.glsl".
std::string ScriptPath(const std::string& name) { return std::string(GAME_DATA_DIR) + "/scripts/" + name; }

// Splits the output at each CRLF. Text after the last CRLF is dropped, so output ending in a bare
// LF, or without a line end, yields fewer lines than printed.
std::vector<std::string> SplitLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = out.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(out.substr(start, at - start));
  return lines;
}

// Writes the text byte for byte into the process's scratch folder and returns the full path. The
// temporary ofstream closes at the end of the statement, so the file is complete before the path
// is used.
std::string WriteScratch(const std::string& name, const std::string& text) {
  std::string path = (testfiles::ProcessFolder() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The fragment source uses every uniform it declares in its output, so each keeps a location for
// the setter tests.
constexpr const char* kVertex =
    "#version 120\nuniform float scale;\nvoid main() { gl_Position = gl_Vertex * scale; }\n";
constexpr const char* kFragment =
    "#version 120\nuniform vec4 tint;\nuniform int mode;\nuniform float weights[3];\n"
    "uniform mat4 extra;\n"
    "void main() { gl_FragColor = extra * tint * float(mode) * weights[2]; }\n";
constexpr const char* kBrokenVertex = "#version 120\nvoid main() {\n  gl_Position = gl_Vertex\n}\n";

class GLShaderTest : public GLTest {};

// For each demo stem, InitShaders must return 1 and print exactly this sequence of lines. The
// linking line carries the program id just made, so it is built after the call.
TEST_F(GLShaderTest, DemoScriptsLoadCompileAndLinkWithTheirProgressLines) {
  for (const char* stem : {"map", "model", "fireplace"}) {
    SCOPED_TRACE(stem);
    std::string vertex = ScriptPath(std::string(stem) + ".vert.glsl");
    std::string fragment = ScriptPath(std::string(stem) + ".frag.glsl");
    ASSERT_TRUE(std::filesystem::exists(vertex)) << vertex;
    TGLShader shader;
    ::testing::internal::CaptureStdout();
    int ok = shader.InitShaders(vertex, fragment);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(shader.Error, 0);
    ASSERT_GT(shader.ProgramObject, 0);
    std::vector<std::string> want = {"Loading vertex file " + vertex,
                                     "Loading fragment file " + fragment,
                                     " compile Create ProgramObject",
                                     "loading vertex...",
                                     "compiling vertex...",
                                     "loading fragment...",
                                     "compiling fragment...",
                                     "compile ok",
                                     "  Linking\xE2\x80\xA6 Program=" + std::to_string(shader.ProgramObject),
                                     "link 2",
                                     " Shader linked OK"};
    EXPECT_EQ(SplitLines(out), want);
    // The link status is read from GL itself, not only from the class's return value.
    GLint linked = 0;
    glGetProgramiv(shader.ProgramObject, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Compile returns null and fills Error, ErrorShader and ErrorLine from the driver log. The message
// keeps no newline, so ErrorReport's last two lines are the header and " - " plus the message.
TEST_F(GLShaderTest, SyntaxErrorInVertexShaderGivesTheDriversLineAndMessage) {
  TGLShader shader;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(shader.Compile(kBrokenVertex, kFragment), nullptr);
  EXPECT_EQ(shader.Error, 1);
  EXPECT_EQ(shader.ErrorShader, TGLShader::SHERROR_VERTEX);
  EXPECT_EQ(shader.ErrorLine, 4);
  EXPECT_NE(shader.ErrorMessage.find("syntax error"), std::string::npos) << shader.ErrorMessage;
  EXPECT_EQ(shader.ErrorMessage.find('\n'), std::string::npos);
  shader.ErrorReport();
  auto lines = SplitLines(::testing::internal::GetCapturedStdout());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Error in vertex shader. Line 4");
  EXPECT_EQ(lines.back(), " - " + shader.ErrorMessage);
}

TEST_F(GLShaderTest, BrokenFragmentShaderIsCode1) {
  TGLShader shader;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(shader.Compile(kVertex, kBrokenVertex), nullptr);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(shader.ErrorShader, TGLShader::SHERROR_FRAGMENT);
  EXPECT_EQ(shader.ErrorLine, 4);
}

// After the compile fails, InitShaders still runs the link, whose "link 2" line follows the error
// report, and still returns 0.
TEST_F(GLShaderTest, FailingVertexShaderStillLinksAndInitShadersReturns0) {
  std::string vertex = WriteScratch("broken.vert.glsl", kBrokenVertex);
  std::string fragment = WriteScratch("good.frag.glsl", kFragment);
  TGLShader shader;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(shader.InitShaders(vertex, fragment), 0);
  auto lines = SplitLines(::testing::internal::GetCapturedStdout());
  auto at = std::find(lines.begin(), lines.end(), "Error in vertex shader. Line 4");
  ASSERT_NE(at, lines.end());
  EXPECT_NE(std::find(at, lines.end(), "link 2"), lines.end());  // link ran after the report
}

// Stage 0 names a missing vertex file, stage 1 a missing fragment file. InitShaders reports line
// -1 and "Cannot read file" with the path, still links, and returns 0. Load alone returns null,
// with ErrorShader equal to the stage number.
TEST_F(GLShaderTest, MissingFileIsAFailureNamingTheFile) {
  std::string fragment = WriteScratch("good2.frag.glsl", kFragment);
  for (int stage = 0; stage < 2; ++stage) {
    SCOPED_TRACE(stage);
    std::string missing = (testfiles::ProcessFolder() / "no-such-shader.glsl").string();
    TGLShader shader;
    ::testing::internal::CaptureStdout();
    int ok = stage == 0 ? shader.InitShaders(missing, fragment) : shader.InitShaders(WriteScratch("v.glsl", kVertex), missing);
    auto lines = SplitLines(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(ok, 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string(stage == 0 ? "Error in vertex shader. Line -1" : "Error in fragment shader. Line -1")),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " - Cannot read file " + missing), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "link 2"), lines.end());
    TGLShader direct;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(stage == 0 ? direct.Load(missing, fragment) : direct.Load(fragment, missing), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(direct.Error, 1);
    EXPECT_EQ(direct.ErrorShader, stage);
    EXPECT_EQ(direct.ErrorMessage, "Cannot read file " + missing);
  }
}

// After compile, link and Enable, each setter returns 1 for a uniform the program has, and two
// values are read back from GL. An unknown name returns 0 and overwrites ErrorMessage with a text
// naming the setter's kind, which the matrix setter shares with the float array setter. Error
// stays at 1 with SHERROR_VARIABLE.
TEST_F(GLShaderTest, UniformSettersReportUnknownNames) {
  TGLShader shader;
  ::testing::internal::CaptureStdout();
  ASSERT_NE(shader.Compile(kVertex, kFragment), nullptr);
  ASSERT_NE(shader.link(), nullptr);
  ::testing::internal::GetCapturedStdout();
  shader.Enable();
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float w[3] = {1, 2, 3};
  EXPECT_EQ(shader.setUniformFloat1("scale", 2), 1);
  EXPECT_EQ(shader.setUniformFloat4("tint", 1, 2, 3, 4), 1);
  EXPECT_EQ(shader.setUniformInt1("mode", 3), 1);
  EXPECT_EQ(shader.setUniformFloatArray1("weights", 3, w), 1);
  EXPECT_EQ(shader.setUniformMatrix4("extra", 1, 0, m), 1);
  EXPECT_EQ(shader.Error, 0);
  GLfloat tint[4] = {};
  glGetUniformfv(shader.ProgramObject, shader.GetUniformLocation("tint"), tint);
  EXPECT_EQ(tint[3], 4.0f);
  GLint mode = 0;
  glGetUniformiv(shader.ProgramObject, shader.GetUniformLocation("mode"), &mode);
  EXPECT_EQ(mode, 3);

  // std::function lets setters with different signatures run through one loop.
  struct Case {
    std::function<int()> set;
    const char* message;
  } cases[] = {
      {[&] { return shader.setUniformFloat1("missing", 1); }, "Problem Setting Uniform Var 'missing'"},
      {[&] { return shader.setUniformFloat2("f2", 1, 2); }, "Problem Setting Uniform Var 'f2'"},
      {[&] { return shader.setUniformFloat3("f3", 1, 2, 3); }, "Problem Setting Uniform Var 'f3'"},
      {[&] { return shader.setUniformInt2("i2", 1, 2); }, "Problem Setting Uniform (int) Var 'i2'"},
      {[&] { return shader.setUniformInt4("i4", 1, 2, 3, 4); }, "Problem Setting Uniform (int) Var 'i4'"},
      {[&] { return shader.setUniformFloatArray1("arr", 1, w); }, "Problem Setting Uniform Float Array Var 'arr'"},
      {[&] { return shader.setUniformMatrix4("mat", 1, 0, m); }, "Problem Setting Uniform Float Array Var 'mat'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.set(), 0);
    EXPECT_EQ(shader.ErrorMessage, c.message);
  }
  EXPECT_EQ(shader.Error, 1);
  EXPECT_EQ(shader.ErrorShader, TGLShader::SHERROR_VARIABLE);
  shader.Disable();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ParseLog reads the first error in a log of the form "0:N(col): error: msg" or "ERROR: 0:N: msg".
// Line and message start as 77 and "old", so the test sees that both are always written. Anything
// else gives line -1 and the whole log, minus its trailing newline, as the message. That includes
// an empty log, a warning, a link error, or a line number too large for an int.
TEST(GLShaderLog, DriverLogsGiveLineAndMessage) {
  struct Case {
    const char* log;
    int line;
    const char* message;
  } cases[] = {
      {"0:4(1): error: syntax error, unexpected '}', expecting ',' or ';'\n", 4,
       "syntax error, unexpected '}', expecting ',' or ';'"},
      {"0:12(7): error: `x' undeclared\n0:13(2): error: more\n", 12, "`x' undeclared"},
      {"ERROR: 0:12: 'foo' : undeclared identifier\n", 12, "'foo' : undeclared identifier"},
      {"ERROR: 0:3: short", 3, "short"},
      {"", -1, ""},
      {"bad", -1, "bad"},
      {"error: linking failed\n", -1, "error: linking failed"},
      {"0:4(1): warning: only a warning\n", -1, "0:4(1): warning: only a warning"},
      {"ERROR: 0:99999999999: too long a number", -1, "ERROR: 0:99999999999: too long a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    int line = 77;
    std::string message = "old";
    TGLShader::ParseLog(c.log, line, message);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(message, c.message);
  }
}

// A version of 2.0 or above passes even with an empty or null extension string. A lower version
// passes only with all three shader extensions. A null version passes with all three extensions,
// and both null fails.
TEST(GLShaderCapability, VersionAndExtensionsDecide) {
  const char* all = "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader ";
  EXPECT_EQ(TGLShader::CheckCompability("GL_ARB_multitexture ", "1.5.0"), 0);
  EXPECT_EQ(TGLShader::CheckCompability("", "2.0.3"), 1);
  EXPECT_EQ(TGLShader::CheckCompability(nullptr, "2.1.2 Vendor"), 1);
  EXPECT_EQ(TGLShader::CheckCompability(all, "1.4"), 1);
  EXPECT_EQ(TGLShader::CheckCompability("GL_ARB_shader_objects GL_ARB_vertex_shader ", "1.5"), 0);
  EXPECT_EQ(TGLShader::CheckCompability(all, nullptr), 1);
  EXPECT_EQ(TGLShader::CheckCompability(nullptr, nullptr), 0);
}

// The form without arguments reads the live context's strings, and the test context must offer
// GLSL.
TEST_F(GLShaderTest, RealContextOffersGlsl) { EXPECT_EQ(TGLShader::CheckCompability(), 1); }

}  // namespace
