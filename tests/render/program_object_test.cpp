// Shader objects and programs on the headless context: compiling and refusing sources, the table
// of active variables, linking failures, freeing, and the setters checked through what GL holds
// and what it draws.
#include "engine/render/program_object.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/shader_object.h"
#include "shader_test_support.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

namespace {

using shadertest::Build;
using shadertest::DrawClipQuad;
using shadertest::kPassVertex;

// Tests make shader objects without freeing them, so TearDown passes them all to
// shadertest::FreeAllShaderObjects before the base fixture's own tear-down runs.
class ProgramObjectTest : public GLTest {
 protected:
  void TearDown() override {
    shadertest::FreeAllShaderObjects();
    GLTest::TearDown();
  }
};

// Linear search by pointer identity: true only when s itself is in the list.
bool Listed(const std::list<ShaderObject*>& list, const ShaderObject* s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The cases straddle the length threshold. The empty and 12-character sources are refused and the
// 13-character one is made, so sources of 12 characters or fewer are turned away before any
// compile. A long source that does not compile is refused too.
TEST_F(ProgramObjectTest, SourcesAreRefusedWhenTooShortOrNotCompiling) {
  LogCapture log;
  const struct {
    const char* what;
    std::string source;
    bool made;
  } cases[] = {
      {"empty", "", false},
      {"12 characters", "void main(){", false},
      {"13 characters", "void main(){}", true},
      {"syntax error", "void main() { this is not glsl }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is tried on both stages, so the length rule and the compile check hold for vertex
    // and fragment objects alike.
    for (const bool vertex : {true, false}) {
      // The list size is taken first so the check can tell one new entry on success from none on
      // refusal.
      const size_t listed = ShaderObject::shader_object_list.size();
      ShaderObject* s = vertex ? ShaderObject::CreateVertexShader(c.source) : ShaderObject::CreateFragmentShader(c.source);
      EXPECT_EQ(s != nullptr, c.made);
      EXPECT_EQ(ShaderObject::shader_object_list.size(), listed + (c.made ? 1 : 0));
      if (!s) continue;
      EXPECT_EQ(s->type, vertex ? ShaderObject::kVertex : ShaderObject::kFragment);
      // A source given as a string leaves file empty; the file-loading test below expects the path
      // there instead.
      EXPECT_TRUE(s->file.empty());
      EXPECT_EQ(ShaderObject::shader_object_list.back(), s);
    }
  }
  // Refusals, whether short or not compiling, log nothing and leave no GL error pending.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Writes `text` to a fresh file under the temporary folder and returns its path.
std::string WriteTemp(const std::string& leaf, const std::string& text) {
  // The temporary ofstream is flushed and closed at the end of its full expression, so the file is
  // complete once the path is returned.
  const auto dir = testfiles::ProcessFolder("shader-test");
  const std::string path = (dir / leaf).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_F(ProgramObjectTest, SourceFilesAreReadWholeAndRefusedWhenShort) {
  LogCapture log;
  const std::string twelve = WriteTemp("twelve.vert", "void main(){");
  const std::string thirteen = WriteTemp("thirteen.vert", "void main(){}");
  // A NUL inside the file ends the source GL sees, as it ends the one string handed over.
  const std::string nul = WriteTemp("nul.frag", std::string("void main() { gl_FragColor = vec4(1.0); }\0garbage", 49));
  // Binary mode adds no line endings, so the files hold exactly the 12 and 13 bytes of the string
  // cases and test the same threshold.
  ASSERT_EQ(std::filesystem::file_size(twelve), 12u);
  ASSERT_EQ(std::filesystem::file_size(thirteen), 13u);

  EXPECT_EQ(ShaderObject::LoadVertexShader(twelve), nullptr);
  ShaderObject* v = ShaderObject::LoadVertexShader(thirteen);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->file, thirteen);
  EXPECT_EQ(v->type, ShaderObject::kVertex);
  // This loads only because GL stops at the NUL; the "garbage" after it would not compile.
  ShaderObject* f = ShaderObject::LoadFragmentShader(nul);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->type, ShaderObject::kFragment);
  EXPECT_TRUE(log.lines().empty());

  // A file far larger than any source is refused without reading it.
  const std::string huge = WriteTemp("huge.vert", "void main(){}");
  // 64u << 20 is 67,108,864 bytes, the short source padded with zeros by resize_file.
  std::filesystem::resize_file(huge, 64u << 20);
  EXPECT_EQ(ShaderObject::LoadVertexShader(huge), nullptr);

  const std::string missing = twelve + ".missing";
  EXPECT_EQ(ShaderObject::LoadFragmentShader(missing), nullptr);
  // The log must hold exactly this one line, so the refusal of the huge file above wrote nothing
  // to it.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Can't Find Document File '" + missing + "'"});
  // All the files share the "shader-test" folder, the parent of twelve, and removing it takes them
  // all.
  std::filesystem::remove_all(std::filesystem::path(twelve).parent_path());
}

TEST_F(ProgramObjectTest, VariablesFollowEachSuccessfulLink) {
  ProgramObject* p = ProgramObject::Create("stone0");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "stone0");
  EXPECT_EQ(ProgramObject::program_list.back(), p);

  // `unused` is never read, so the compiler drops it and it must not be listed.
  ShaderObject* v = ShaderObject::CreateVertexShader(
      "attribute vec3 position;\nuniform vec2 offset;\nuniform float unused;\n"
      "void main() { gl_Position = vec4(position.xy + offset, position.z, 1.0); }\n");
  ASSERT_NE(v, nullptr);
  // A successful attach returns 1 and records the link both ways: the program lists the object,
  // and the object lists the program.
  EXPECT_EQ(p->AttachVertexShader(v), 1);
  EXPECT_EQ(p->variables, (std::map<std::string, int32_t>{{"offset", 1}, {"position", 2}}));
  EXPECT_EQ(p->vertex_shaders, std::list<ShaderObject*>{v});
  EXPECT_EQ(v->programs, std::list<ProgramObject*>{p});

  ShaderObject* f = ShaderObject::CreateFragmentShader("uniform vec4 colour;\nvoid main() { gl_FragColor = colour; }\n");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(p->AttachFragmentShader(f), 1);
  // The table now spans both stages, the vertex entries kept and colour added, so it is rebuilt
  // from the whole linked program after each link.
  EXPECT_EQ(p->variables, (std::map<std::string, int32_t>{{"colour", 1}, {"offset", 1}, {"position", 2}}));
  EXPECT_EQ(p->fragment_shaders, std::list<ShaderObject*>{f});

  // Setting a dropped or unknown name changes nothing and raises no GL error.
  p->Use();
  p->SetFloat("unused", 3.0f);
  p->SetFloat4("nothing", 1, 2, 3, 4);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The clashing stage is refused, and the program is left as it was: same lists, same variable
// table, and GL still reports a linked program with two objects.
TEST_F(ProgramObjectTest, FailedLinkKeepsTheProgramDrawing) {
  LogCapture log;
  ProgramObject* p = Build(kPassVertex, "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  ASSERT_NE(p, nullptr);
  const auto variables = p->variables;

  // A second fragment stage with its own main cannot link with the first.
  ShaderObject* clash = ShaderObject::CreateFragmentShader("void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n");
  ASSERT_NE(clash, nullptr);
  EXPECT_EQ(p->AttachFragmentShader(clash), 0);
  EXPECT_EQ(p->fragment_shaders.size(), 1u);
  EXPECT_FALSE(Listed(p->fragment_shaders, clash));
  EXPECT_TRUE(clash->programs.empty());
  EXPECT_EQ(p->variables, variables);

  // Read from GL directly, to check that the refused object was taken out of the GL program as
  // well as the lists.
  GLint linked = GL_FALSE, attached = 0;
  glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
  glGetProgramiv(p->program, GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(linked, GL_TRUE);
  EXPECT_EQ(attached, 2);

  p->Use();
  DrawClipQuad();
  // The centre pixel is still red, so the first fragment stage is what draws.
  ExpectPixel(640, 360, {255, 0, 0, 255});
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ProgramObjectTest, FreeingAnObjectDetachesItFromEveryProgram) {
  ShaderObject* v = ShaderObject::CreateVertexShader(kPassVertex);
  ShaderObject* f = ShaderObject::CreateFragmentShader("void main() { gl_FragColor = vec4(1.0); }\n");
  ProgramObject* a = ProgramObject::Create("a");
  ProgramObject* b = ProgramObject::Create("b");
  ASSERT_TRUE(v && f && a && b);
  for (ProgramObject* p : {a, b}) {
    ASSERT_EQ(p->AttachVertexShader(v), 1);
    ASSERT_EQ(p->AttachFragmentShader(f), 1);
  }
  // Each object lists its programs in attach order.
  EXPECT_EQ(v->programs, (std::list<ProgramObject*>{a, b}));
  // Attaching an object the program already holds lists it once, so it is freed once.
  EXPECT_EQ(a->AttachVertexShader(v), 1);
  EXPECT_EQ(a->vertex_shaders.size(), 1u);
  EXPECT_EQ(v->programs.size(), 2u);

  // The GL name is read before freeing so that glIsShader can confirm afterwards that GL deleted
  // the object.
  const GLuint gl_name = v->object;
  ShaderObject::FreeShaderObject(v);
  EXPECT_FALSE(Listed(ShaderObject::shader_object_list, v));
  for (ProgramObject* p : {a, b}) {
    EXPECT_TRUE(p->vertex_shaders.empty());
    EXPECT_EQ(p->fragment_shaders.size(), 1u);
    GLint attached = 0;
    glGetProgramiv(p->program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);
  }
  // Freeing detaches the object from both programs in GL as well as in their lists, and then
  // deletes it.
  EXPECT_EQ(glIsShader(gl_name), GL_FALSE);

  // Freeing a program leaves its objects naming only the programs that remain.
  ProgramObject::FreeProgramObject(a);
  EXPECT_EQ(f->programs, std::list<ProgramObject*>{b});
  // Freeing null is accepted and raises no GL error.
  ShaderObject::FreeShaderObject(nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramObjectTest, FloatSettersReachUniformsAndConstantAttributes) {
  // The left half takes its colour from a uniform, the right half from a constant attribute.
  ProgramObject* p = Build(
      "attribute vec4 tint;\nvarying vec4 shade;\n"
      "void main() { shade = tint; gl_Position = gl_Vertex; }\n",
      "uniform vec4 colour;\nuniform float mixing;\nvarying vec4 shade;\n"
      "void main() { gl_FragColor = mix(colour, shade, mixing); }\n");
  ASSERT_NE(p, nullptr);
  // tint is only an attribute, so this checks that attributes are in the table the setters look
  // names up in.
  ASSERT_EQ(p->variables.count("tint"), 1u);
  p->Use();
  p->SetFloat4("colour", 1.0f, 0.5f, 0.0f, 1.0f);
  p->SetFloat4("tint", 0.0f, 0.25f, 1.0f, 1.0f);
  // With mixing 0, mix gives colour: (1, 0.5, 0, 1) becomes 255, 127.5→128, 0. With mixing 1 it
  // gives shade, the constant tint: 0.25*255 = 63.75→64.
  p->SetFloat("mixing", 0.0f);
  // This covers the left half of clip space, where x = 320 falls; the next quad covers the right
  // half, where x = 960 falls.
  DrawClipQuad(-1, -1, 0, 1);
  p->SetFloat("mixing", 1.0f);
  DrawClipQuad(0, -1, 1, 1);
  ExpectPixel(320, 360, {255, 128, 0, 255});
  ExpectPixel(960, 360, {0, 64, 255, 255});

  // Fewer components fill the rest as GL does: (x, 0, 0, 1) for an attribute.
  p->SetFloat2("tint", 0.5f, 1.0f);
  DrawClipQuad(0, -1, 1, 1);
  ExpectPixel(960, 360, {128, 255, 0, 255});
}

TEST_F(ProgramObjectTest, InterleavedArrayFeedsPositionsTextureCoordinatesAndNormals) {
  ProgramObject* p = Build(
      "attribute vec3 pos;\nattribute vec2 uv;\nattribute vec3 nrm;\nvarying vec4 c;\n"
      "void main() { c = vec4(uv, nrm.z, 1.0); gl_Position = vec4(pos, 1.0); }\n",
      "varying vec4 c;\nvoid main() { gl_FragColor = c; }\n");
  ASSERT_NE(p, nullptr);
  // Two vertices' worth of layout: x, y, z, nx, ny, nz, u, v. Every corner has the same uv and
  // normal, so the quad is flat: (0.25, 0.75, 0.5).
  const float vertices[] = {
      -1, -1, 0, 0, 0, 0.5f, 0.25f, 0.75f,  //
      1,  -1, 0, 0, 0, 0.5f, 0.25f, 0.75f,  //
      1,  1,  0, 0, 0, 0.5f, 0.25f, 0.75f,  //
      -1, 1,  0, 0, 0, 0.5f, 0.25f, 0.75f,
  };
  p->Use();
  // The same array feeds all three attributes, with set numbers 1, 2 and 4 choosing which fields
  // of each interleaved vertex go to pos, uv and nrm.
  p->SetAttributeArray("pos", vertices, 1);
  p->SetAttributeArray("uv", vertices, 2);
  p->SetAttributeArray("nrm", vertices, 4);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  // c = (uv, nrm.z, 1) = (0.25, 0.75, 0.5, 1), which gives 63.75→64, 191.25→191 and 127.5→128.
  ExpectPixel(640, 360, {64, 191, 128, 255});

  // Sets with no array behind them are never switched on.
  const GLint uv = p->GetAttribLocation("uv");
  // Switched off first, so the loop sees whether any of the unsupported set numbers, or a null
  // array, turns it back on.
  glDisableVertexAttribArray(static_cast<GLuint>(uv));
  for (const int set : {0, 5, 6, 7, -1}) {
    SCOPED_TRACE(set);
    p->SetAttributeArray("uv", vertices, set);
    GLint enabled = 1;
    glGetVertexAttribiv(static_cast<GLuint>(uv), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
  }
  p->SetAttributeArray("uv", static_cast<const float*>(nullptr), 2);
  GLint enabled = 1;
  glGetVertexAttribiv(static_cast<GLuint>(uv), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramObjectTest, DirectSettersWriteWhatGLReadsBack) {
  ProgramObject* p = Build(
      "attribute vec4 a;\nattribute vec4 b;\nvarying vec4 c;\n"
      "void main() { c = a + b; gl_Position = gl_Vertex; }\n",
      "uniform int i1;\nuniform ivec2 i2;\nuniform ivec4 i4;\nuniform ivec3 iv;\nuniform vec3 fv;\n"
      "uniform mat2 m2;\nuniform mat3 m3;\nuniform mat4 m4;\nvarying vec4 c;\n"
      "void main() { gl_FragColor = c + vec4(float(i1 + i2.x + i4.w + iv.y), fv) + vec4(m2[0], m3[1].xy)"
      " + m4[3]; }\n");
  ASSERT_NE(p, nullptr);
  p->Use();
  // GL writes as many values as the uniform has; the lambda keeps the first n of a zeroed buffer
  // of four.
  const auto ints = [&](const char* name, int n) {
    GLint v[4] = {0, 0, 0, 0};
    glGetUniformiv(p->program, p->GetUniformLocation(name), v);
    return std::vector<int>(v, v + n);
  };
  const auto floats = [&](const char* name, int n) {
    GLfloat v[16] = {};
    glGetUniformfv(p->program, p->GetUniformLocation(name), v);
    return std::vector<float>(v, v + n);
  };
  p->SetInteger("i1", 7);
  p->SetInteger2("i2", 1, -2);
  p->SetInteger4("i4", 1, 2, 3, 4);
  const int32_t iv[] = {5, 6, 7};
  p->SetIntegerVector("iv", 3, iv);
  const float fv[] = {0.5f, 1.5f, 2.5f};
  p->SetFloatVector("fv", 3, fv);
  EXPECT_EQ(ints("i1", 1), std::vector<int>{7});
  EXPECT_EQ(ints("i2", 2), (std::vector<int>{1, -2}));
  EXPECT_EQ(ints("i4", 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ints("iv", 3), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(floats("fv", 3), (std::vector<float>{0.5f, 1.5f, 2.5f}));

  std::vector<float> m(16);
  // The values 1 to 16 make any misordered or skipped element show. For size n, SetMatrix must
  // write the first n*n floats unchanged, as GL reads them back.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
  for (const int size : {2, 3, 4}) {
    SCOPED_TRACE(size);
    const std::string name = "m" + std::to_string(size);
    p->SetMatrix(name, size, m.data());
    EXPECT_EQ(floats(name.c_str(), size * size), std::vector<float>(m.begin(), m.begin() + size * size));
  }

  const auto attribute = [&](const char* name) {
    GLfloat v[4] = {};
    glGetVertexAttribfv(static_cast<GLuint>(p->GetAttribLocation(name)), GL_CURRENT_VERTEX_ATTRIB, v);
    return std::vector<float>(v, v + 4);
  };
  const float shorts[] = {3.9f, -2.5f, 70000.0f, 1e20f};
  p->SetAttributeShort("a", 4, shorts);
  // The expected conversions: 3.9 truncates to 3 and -2.5 to -2, 70000 wraps to 4464, and 1e20
  // gives 0.
  EXPECT_EQ(attribute("a"), (std::vector<float>{3, -2, 70000 - 65536, 0}));
  p->SetAttributeShort("a", 1, shorts + 1);
  // One component leaves the attribute as (x, 0, 0, 1), with nothing kept from the earlier
  // four-component value.
  EXPECT_EQ(attribute("a"), (std::vector<float>{-2, 0, 0, 1}));
  const double doubles[] = {0.25, 0.5, 0.75, 2.0};
  p->SetAttributeDouble("b", 3, doubles);
  // Three doubles are taken and the fourth component becomes 1, so the 2.0 in the array is never
  // read.
  EXPECT_EQ(attribute("b"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Detaching takes the object out of the list and GL; an object it does not hold is ignored.
  ShaderObject* v = p->vertex_shaders.front();
  // v is a vertex object, so detaching it as a fragment stage changes nothing.
  p->DetachFragmentShader(v);
  EXPECT_EQ(p->vertex_shaders.size(), 1u);
  p->DetachVertexShader(v);
  EXPECT_TRUE(p->vertex_shaders.empty());
  EXPECT_TRUE(v->programs.empty());
  GLint attached = 0;
  glGetProgramiv(p->program, GL_ATTACHED_SHADERS, &attached);
  // Only the fragment object is left attached in GL.
  EXPECT_EQ(attached, 1);
}

}  // namespace
