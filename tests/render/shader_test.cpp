// Shader materials on the headless context: bindings read at every draw, texture slots bound to
// units, the ambient program handed back after drawing, and freeing.
#include "engine/render/shader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/program_object.h"
#include "engine/render/shader_object.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "engine/scene/matrix.h"
#include "shader_test_support.h"
#include "support/log_capture.h"

namespace {

// Feeds the position from the surface being drawn and shows the varying `c`.
constexpr const char* kShowVarying = "varying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

class ShaderTest : public GLTest {
 protected:
  // Frees every material still listed before resetting the globals that tests set (ambient shader,
  // ambient program, buffer threshold), so the next test starts from zero. Texture names are
  // deleted here; the texture records themselves are owned by owned_textures_ and go with the
  // fixture. All of this GL work runs before GLTest::TearDown.
  void TearDown() override {
    // Tests that free a shader themselves call Forget first, so that shader is not in this list
    // and is not freed a second time.
    for (Shader* s : shaders_) s->FreeShader();
    Global::ambient_shader = nullptr;
    Shader::ambient_program = 0;
    Global::vbo_min_tris = 0;
    for (Texture* t : textures_) glDeleteTextures(1, &t->texture);
    shadertest::FreeAllShaderObjects();
    GLTest::TearDown();
  }

  // A material that the fixture frees; pass empty sources to leave the program unlinked.
  Shader* Make(const std::string& vertex = "", const std::string& fragment = "", const std::string& name = "test") {
    // Each material takes the next serial from Shader::next_serial. The program is only compiled
    // when at least one source is given, and a result of 1 is the success value that the tests
    // below rely on.
    Shader* s = Shader::CreateShaderMaterial(name);
    shaders_.push_back(s);
    if (!vertex.empty() || !fragment.empty()) {
      EXPECT_EQ(s->CreateShader(vertex, fragment), 1);
    }
    return s;
  }
  // std::erase removes every entry equal to s, so a shader the test has already freed is skipped
  // by TearDown.
  void Forget(Shader* s) { std::erase(shaders_, s); }

  // The clip-space quad x0..x1, y0..y1 with texture coordinates 0..1 on both sets.
  Surface* Quad(float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
    // Buffers start off, so draws read client arrays until a test sets vbo_enabled and calls
    // UpdateVBO.
    auto s = std::make_unique<Surface>();
    s->vbo_enabled = 0;
    // Arguments are x, y, z, then the two coordinates of set 0. Corners get 0 or 1, so u runs left
    // to right and v runs bottom to top.
    s->AddVertex(x0, y0, 0, 0, 0);
    s->AddVertex(x1, y0, 0, 1, 0);
    s->AddVertex(x1, y1, 0, 1, 1);
    s->AddVertex(x0, y1, 0, 0, 1);
    // Copies each vertex's set-0 coordinates into set 1, so a unit reading either set sees the
    // same 0..1 mapping.
    for (int v = 0; v < 4; ++v) s->VertexTexCoords(v, s->VertexU(v), s->VertexV(v), 0, 1);
    // Two triangles, 0-1-2 and 0-2-3, cover the four corners. Draw sends 3 * no_tris = 6 indices
    // for them.
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    // The fixture keeps ownership. The raw pointer stays valid until the fixture is destroyed,
    // even across loop iterations inside one test.
    surfaces_.push_back(std::move(s));
    return surfaces_.back().get();
  }

  // A w x 1 RGBA texture with nearest filtering, as a loaded texture record.
  Texture* MakeTexture(const std::vector<unsigned char>& texels, int flags = 0) {
    auto* t = new Texture;
    t->flags = flags;
    // Four bytes per texel, so 8 bytes give a 2 x 1 texture.
    t->width = static_cast<int>(texels.size() / 4);
    t->height = 1;
    glGenTextures(1, &t->texture);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    // An unpack alignment of 1 lets a row of any byte count upload as given, for example 2 texels
    // = 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The texture is unbound again so this upload does not leave unit state behind for the tests
    // that inspect bindings.
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(t);
    // textures_ keeps the GL name for deletion in TearDown, and owned_textures_ frees the record.
    owned_textures_.emplace_back(t);
    return t;
  }

  // One draw of the surface between Activate and Deactivate, from client arrays or its buffers.
  static void Draw(Shader* shader, Surface* s, const float* model = nullptr) {
    // Activate gets the model matrix and the surface being drawn. Bindings made with a null
    // surface read from this surface.
    shader->Activate(model, s, nullptr);
    // Unbinds any element buffer, for example one bound by UpdateVBO, so the index pointer below
    // is read from client memory and not taken as an offset into a buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, 3 * s->no_tris, GL_UNSIGNED_SHORT, s->tris.data());
    shader->Deactivate();
  }

  // A result of 0 means no program is in use, which is the fixed pipeline.
  static GLint CurrentProgram() {
    GLint p = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &p);
    return p;
  }

  static GLint Uniform(const Shader* s, const char* name) {
    // Starts at -99 so a read that writes nothing shows as a value that no unit number or test
    // value takes.
    GLint v = -99;
    glGetUniformiv(s->program->program, glGetUniformLocation(s->program->program, name), &v);
    return v;
  }

  // Materials to free in TearDown; Forget removes entries.
  std::vector<Shader*> shaders_;
  // Textures whose GL names TearDown deletes.
  std::vector<Texture*> textures_;
  std::vector<std::unique_ptr<Texture>> owned_textures_;
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

// ---------------------------------------------------------------------------------------------
// Creation and loading

TEST_F(ShaderTest, MaterialsAreNamedAndNumberedInCreationOrder) {
  // The serial is static and keeps counting across tests, so expectations are made relative to its
  // value now.
  const int32_t first = Shader::next_serial;
  Shader* unnamed = Make("", "", "");
  Shader* named = Make("", "", "torch");
  // An empty name becomes "NoName", and the program name appends the serial. If first is 7, the
  // programs are "NoName7" and "torch8".
  EXPECT_EQ(unnamed->name, "NoName");
  EXPECT_EQ(unnamed->serial, first);
  EXPECT_EQ(unnamed->program->name, "NoName" + std::to_string(first));
  EXPECT_EQ(named->serial, first + 1);
  EXPECT_EQ(named->program->name, "torch" + std::to_string(first + 1));
  EXPECT_EQ(Shader::next_serial, first + 2);
  // A fresh material has no slots filled, no sampler work pending and no bindings.
  EXPECT_EQ(unnamed->tex_count, 0);
  EXPECT_FALSE(unnamed->samplers_dirty);
  EXPECT_TRUE(unnamed->bindings.empty());
  for (const auto& slot : unnamed->slots) EXPECT_EQ(slot, nullptr);
}

TEST_F(ShaderTest, StagesThatFailAreDroppedAndTheRestKept) {
  LogCapture log;
  // The count is taken before, so the checks below measure only what this test adds.
  const size_t objects = ShaderObject::shader_object_list.size();

  // A missing vertex file prints its line; the fragment stage still links.
  Shader* a = Make();
  // A missing file yields 0 and exactly one printed line.
  EXPECT_EQ(a->LoadShader("no/such/file.vert", ""), 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Can't Find Document File 'no/such/file.vert'"});
  // An empty vertex source means only a fragment stage is made.
  EXPECT_EQ(a->CreateShader("", "void main() { gl_FragColor = vec4(1.0); }\n"), 1);
  EXPECT_EQ(a->program->fragment_shaders.size(), 1u);

  // A second fragment stage that cannot link with the first is freed, not left listed.
  EXPECT_EQ(a->CreateShader("", "void main() { gl_FragColor = vec4(0.5); }\n"), 0);
  EXPECT_EQ(a->program->fragment_shaders.size(), 1u);
  EXPECT_EQ(ShaderObject::shader_object_list.size(), objects + 1);

  // Text that does not compile makes nothing and prints nothing.
  log.clear();
  // A compile failure returns 0 with no log line and no new shader object.
  EXPECT_EQ(a->CreateShader("void main() { nonsense; }", ""), 0);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(ShaderObject::shader_object_list.size(), objects + 1);
}

// ---------------------------------------------------------------------------------------------
// Bindings read at every draw

TEST_F(ShaderTest, FloatBindingShowsTheCallersLatestValueEachFrame) {
  Shader* s = Make("attribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
                   "uniform float level;\nvoid main() { gl_FragColor = vec4(level, 0.0, 1.0 - level, 1.0); }\n");
  float level = 0.25f;
  // A null surface with set 1 feeds position from whatever surface Activate is given, here the
  // quad passed to Draw.
  s->UseSurface("position", nullptr, 1);
  // The binding keeps the pointer and reads it at each Activate.
  s->UseFloat("level", &level);
  // Neither this call nor the all-null UseInteger4 below adds a binding, so only position and the
  // first level binding remain.
  s->UseFloat("level", nullptr);  // nothing to read at the next draw: refused
  s->UseInteger4("level", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(s->bindings.size(), 2u);
  Surface* quad = Quad();

  Draw(s, quad);
  // 0.25 * 255 gives 64 in red, and 1 - 0.25 gives 191 in blue.
  ExpectPixel(640, 360, {64, 0, 191, 255});
  // Only the caller's variable changes, yet the second draw shows 0.75: red 191, blue 64.
  level = 0.75f;  // no call into the shader between the frames
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(s, quad);
  ExpectPixel(640, 360, {191, 0, 64, 255});
}

TEST_F(ShaderTest, IntegerAndMatrixBindingsFeedTheProgram) {
  // Without a camera being rendered, view and projection are the identity, so model-view is the
  // model matrix itself.
  Shader* s = Make(
      "attribute vec3 position;\nuniform mat4 model;\nuniform mat4 modelview;\nuniform mat4 view;\n"
      "uniform mat4 projection;\nvarying vec4 c;\n"
      "void main() {\n"
      "  vec4 p = vec4(position, 1.0);\n"
      "  c = vec4(distance(model * p, modelview * p) < 0.001 ? 1.0 : 0.0,\n"
      "           distance(view * p, p) + distance(projection * p, p) < 0.001 ? 1.0 : 0.0, 0.0, 1.0);\n"
      "  gl_Position = projection * modelview * p;\n"
      "}\n",
      "uniform ivec2 pick;\nvarying vec4 c;\nvoid main() { gl_FragColor = vec4(c.rg, float(pick.x * pick.y) / 10.0, 1.0); }\n");
  // The fragment shader shows pick.x * pick.y / 10 = 2 * 4 / 10 = 0.8 as blue, which is 204.
  int32_t x = 2, y = 4;
  // Seven Use calls leave six bindings, so one of them adds nothing, yet the draw still succeeds.
  s->UseSurface("position", nullptr, 1);
  s->UseMatrix("model", 0);
  s->UseMatrix("view", 1);
  s->UseMatrix("projection", 2);
  s->UseMatrix("modelview", 3);
  s->UseMatrix("ignored", 4);
  s->UseInteger2("pick", &x, &y);
  EXPECT_EQ(s->bindings.size(), 6u);

  // Half size, moved right by 0.5: the quad covers clip x 0..1, y -0.5..0.5.
  const float model[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
  ASSERT_EQ(Global::camera_in_use, nullptr);
  Draw(s, Quad(), model);
  // Red 255 because model times p equals modelview times p, and green 255 because view and
  // projection leave p unchanged. Pixels left of the quad and below it stay black.
  ExpectPixel(960, 360, {255, 255, 204, 255});
  ExpectPixel(320, 360, {0, 0, 0, 255}, 0);
  ExpectPixel(960, 620, {0, 0, 0, 255}, 0);
}

TEST_F(ShaderTest, MatrixBindingsReadTheCameraBeingRendered) {
  // The program is never drawn. Each Activate/Deactivate pair only writes the uniforms, which
  // read() then fetches back.
  Shader* s = Make("uniform mat4 model;\nuniform mat4 view;\nuniform mat4 projection;\nuniform mat4 modelview;\n"
                   "void main() { gl_Position = projection * view * modelview * model * gl_Vertex; }\n",
                   "void main() { gl_FragColor = vec4(1.0); }\n");
  s->UseMatrix("model", 0);
  s->UseMatrix("view", 1);
  s->UseMatrix("projection", 2);
  s->UseMatrix("modelview", 3);
  const auto read = [&](const char* name) {
    Matrix m;
    glGetUniformfv(s->program->program, glGetUniformLocation(s->program->program, name), m.grid);
    return m;
  };
  const auto expect_near = [](const Matrix& a, const Matrix& b) {
    // Tolerance of 1e-5 because the camera and model matrices are computed in float.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.grid[i], b.grid[i], 1e-5f) << "element " << i;
  };
  Matrix model;
  model.Translate(4, -5, 6);
  model.Rotate(10, 20, 30);

  // A camera at the origin without rotation: model-view is the model matrix unchanged.
  Camera* camera = Camera::CreateCamera();
  // Setting camera_in_use by hand makes Activate treat this camera as the one being rendered.
  Global::camera_in_use = camera;
  s->Activate(model.grid, nullptr, nullptr);
  s->Deactivate();
  expect_near(read("modelview"), model);
  expect_near(read("view"), Matrix());
  // The projection is compared exactly, so it must be copied from proj_mat without any arithmetic.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(read("projection").grid[i], camera->proj_mat[i]);

  // Moved and turned: the view matrix undoes the camera's world matrix.
  camera->PositionEntity(1, 2, 3);
  camera->RotateEntity(15, 90, -20);
  s->Activate(model.grid, nullptr, nullptr);
  s->Deactivate();
  // view times the camera's world matrix gives the identity, so view is the inverse of
  // camera->mat.
  Matrix undone = read("view");
  undone.Multiply(&camera->mat);
  expect_near(undone, Matrix());
  // The expected model-view is the view read back times the model matrix.
  Matrix modelview = read("view");
  modelview.Multiply(&model);
  expect_near(read("modelview"), modelview);

  // Freeing the camera leaves no camera being rendered: the identity again.
  camera->FreeEntity();
  EXPECT_EQ(Global::camera_in_use, nullptr);
  s->Activate(model.grid, nullptr, nullptr);
  s->Deactivate();
  expect_near(read("view"), Matrix());
  expect_near(read("projection"), Matrix());
}

TEST_F(ShaderTest, SurfaceBindingsFeedEachAttributeSet) {
  // One quad whose every vertex carries the same values, so each set shows as one flat colour.
  Surface* quad = Quad();
  for (int v = 0; v < 4; ++v) {
    quad->VertexTexCoords(v, 0.25f, 0.5f, 0, 0);
    quad->VertexTexCoords(v, 0.75f, 0.125f, 0, 1);
    quad->VertexNormal(v, 0.5f, 0.25f, -1.0f);  // stored z negated: 1.0
    quad->VertexColor(v, 255, 128, 0, 0.5f);
  }
  // Set codes as this table pairs them. 2 gives set-0 coordinates (0.25, 0.5 → 64, 128). 3 gives
  // set-1 coordinates (0.75, 0.125 → 191, 32). 4 gives the normal (0.5, 0.25, 1 → 128, 64, 255). 5
  // gives colour RGB and 6 gives RGBA with alpha 0.5 → 128. 0 and 7 enable no array.
  const struct {
    int set;
    testgl::Rgba want;  // attribute shown as colour; sets without an array leave (0, 0, 0, 1)
  } cases[] = {
      {2, {64, 128, 0, 255}}, {3, {191, 32, 0, 255}}, {4, {128, 64, 255, 255}},
      {5, {255, 128, 0, 255}},  // RGB of the RGBA colour; alpha comes from the default 1
      {6, {255, 128, 0, 128}}, {0, {0, 0, 0, 255}}, {7, {0, 0, 0, 255}},
  };
  // Each case runs twice: from client arrays, then from buffers that UpdateVBO has filled.
  for (const bool buffers : {false, true}) {
    quad->vbo_enabled = buffers ? 1 : 0;
    if (buffers) quad->UpdateVBO();
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "set " << c.set << (buffers ? " from buffers" : " from arrays"));
      // A new material per case, so no binding carries over from the previous case.
      Shader* s = Make("attribute vec3 position;\nattribute vec4 a;\nvarying vec4 c;\n"
                       "void main() { c = a; gl_Position = vec4(position, 1.0); }\n",
                       kShowVarying);
      s->UseSurface("position", quad, 1);
      s->UseSurface("a", nullptr, c.set);
      // Sets the generic value used when no array is enabled, so sets 0 and 7 show (0, 0, 0, 1)
      // and not a value left by an earlier case.
      glVertexAttrib4f(static_cast<GLuint>(s->program->GetAttribLocation("a")), 0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      Draw(s, quad);
      ExpectPixel(640, 360, c.want);
      // Starts at 1, so a query that writes nothing fails the check.
      GLint enabled = 1;
      glGetVertexAttribiv(static_cast<GLuint>(s->program->GetAttribLocation("a")), GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                          &enabled);
      EXPECT_EQ(enabled, 0) << "Deactivate leaves the array on";
    }
  }
  // Checked once after all fourteen draws; any GL error raised by any of them would still be
  // reported here.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, AttributeArraysReadBuffersOnlyWhenUpToDate) {
  Shader* s = Make("attribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
                   "void main() { gl_FragColor = vec4(1.0); }\n");
  Surface* quad = Quad();
  quad->vbo_enabled = 1;
  // Buffers are enabled and up to date, with enough triangles for the threshold of 0, which is the
  // only case in this test that uses them.
  quad->UpdateVBO();
  s->UseSurface("position", quad, 1);
  const auto source = [&] {
    GLint buffer = -1;
    glGetVertexAttribiv(static_cast<GLuint>(s->program->GetAttribLocation("position")),
                        GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    return buffer;
  };
  s->Activate(nullptr, nullptr, nullptr);
  // With up-to-date buffers, the attribute is sourced from the surface's first buffer.
  EXPECT_EQ(source(), static_cast<GLint>(quad->vbo_id[0]));
  s->Deactivate();
  EXPECT_EQ(quad->reset_vbo, 0) << "binding an attribute must not mark buffers for refilling";

  // Moved vertices not yet loaded, too few triangles for buffers, or buffers off: client arrays.
  const struct {
    const char* what;
    int reset_vbo, min_tris, vbo_enabled;
  } cases[] = {{"dirty", 1, 0, 1}, {"below the threshold", 0, 3, 1}, {"buffers off", 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quad->reset_vbo = c.reset_vbo;
    // The threshold is global, and TearDown puts it back to 0.
    Global::vbo_min_tris = c.min_tris;
    quad->vbo_enabled = c.vbo_enabled;
    s->Activate(nullptr, nullptr, nullptr);
    EXPECT_EQ(source(), 0);
    s->Deactivate();
    // Activation neither clears nor sets the flag, whichever value it had.
    EXPECT_EQ(quad->reset_vbo, c.reset_vbo);
  }
}

TEST_F(ShaderTest, InterleavedArrayFeedsSurfaceBindingsWithoutBindingTextures) {
  Shader* s = Make("attribute vec3 position;\nattribute vec2 uv;\nvarying vec4 c;\n"
                   "void main() { c = vec4(uv, 0.0, 1.0); gl_Position = vec4(position, 1.0); }\n",
                   kShowVarying);
  s->UseSurface("position", nullptr, 1);
  s->UseSurface("uv", nullptr, 3);
  s->ShaderTexture(MakeTexture({255, 255, 255, 255}), "unused", 0);
  // Eight floats per vertex: x, y, z, then five more. The set-3 binding reads the last two, 0.5
  // and 1, which show as (128, 255).
  const float vertices[] = {-1, -1, 0, 0, 0, 1, 0.5f, 1, 1, -1, 0, 0, 0, 1, 0.5f, 1,
                            1,  1,  0, 0, 0, 1, 0.5f, 1, -1, 1, 0, 0, 0, 1, 0.5f, 1};
  // Unit 0 is cleared first, so any texture bound by Activate would show as a non-zero name.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // When Activate gets an interleaved array, the slot's texture is not bound to its unit.
  s->Activate(nullptr, nullptr, vertices);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  // No index list comes with the array, so the four vertices are drawn as a fan.
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  s->Deactivate();
  ExpectPixel(640, 360, {128, 255, 0, 255});
}

// ---------------------------------------------------------------------------------------------
// Texture slots

TEST_F(ShaderTest, SamplerSlotTexturesTheQuadWithTheTextureTransform) {
  // Left texel red, right texel green; the texture matrix reaches the shader.
  Texture* t = MakeTexture({255, 0, 0, 255, 0, 255, 0, 255});
  // The vertex shader applies gl_TextureMatrix[0], so a u_pos change reaches the coordinates only
  // through the unit's texture matrix.
  Shader* s = Make("attribute vec3 position;\n"
                   "void main() { gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;"
                   " gl_Position = vec4(position, 1.0); }\n",
                   "uniform sampler2D tex;\nvoid main() { gl_FragColor = texture2D(tex, gl_TexCoord[0].st); }\n");
  s->UseSurface("position", nullptr, 1);
  // ShaderTexture returns the texture it stored.
  EXPECT_EQ(s->ShaderTexture(t, "tex", 0), t);
  Surface* quad = Quad();
  Draw(s, quad);
  ExpectPixel(320, 360, {255, 0, 0, 255});
  ExpectPixel(960, 360, {0, 255, 0, 255});

  // Moved by half a texture (stored negated) the halves swap colours, with wrapping.
  t->u_pos = -0.5f;
  // Flags 0 give GL_REPEAT wrapping, so shifting u by half a texture swaps the halves: left shows
  // green, right shows red.
  Draw(s, quad);
  ExpectPixel(320, 360, {0, 255, 0, 255});
  ExpectPixel(960, 360, {255, 0, 0, 255});

  // Deactivate leaves the unit clean: no texture target, no coordinate array, identity matrix.
  GLfloat m[16];
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  glMatrixMode(GL_MODELVIEW);
  // Element 12 is the x translation. It is 0 again, so Deactivate reset the matrix that u_pos had
  // moved.
  EXPECT_EQ(m[12], 0.0f);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glClientActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
}

TEST_F(ShaderTest, SlotsAreBoundUpToTheFirstEmptySlot) {
  // Slot 1 is left empty between slots 0 and 2.
  Texture* t0 = MakeTexture({255, 0, 0, 255});
  Texture* t2 = MakeTexture({0, 0, 255, 255});
  Shader* s = Make("attribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
                   "uniform sampler2D s0;\nuniform sampler2D s2;\n"
                   "void main() { gl_FragColor = texture2D(s0, vec2(0.5)) + texture2D(s2, vec2(0.5)); }\n");
  s->UseSurface("position", nullptr, 1);
  s->ShaderTexture(t0, "s0", 0);
  s->ShaderTexture(t2, "s2", 2);
  // tex_count is 2 for the two filled slots, and the sampler uniforms are marked for writing at
  // the next Activate.
  EXPECT_EQ(s->tex_count, 2);
  EXPECT_TRUE(s->samplers_dirty);
  // Values the activation must overwrite (s0) or leave alone (s2).
  s->SetInteger("s0", 5);
  s->SetInteger("s2", 6);
  // Units 0..2 are cleared so the checks see only what Activate binds.
  for (const int unit : {0, 1, 2}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  s->Activate(nullptr, Quad(), nullptr);
  // Activate writes the sampler uniforms and clears the flag.
  EXPECT_FALSE(s->samplers_dirty);
  GLint bound[3] = {-1, -1, -1};
  for (const int unit : {0, 1, 2}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[unit]);
  }
  // Binding stops at empty slot 1. Unit 0 holds t0 and s0 is set to 0, while unit 2 stays empty
  // and s2 keeps the 6 from SetInteger.
  EXPECT_EQ(bound[0], static_cast<GLint>(t0->texture));
  EXPECT_EQ(bound[1], 0);
  EXPECT_EQ(bound[2], 0);
  EXPECT_EQ(Uniform(s, "s0"), 0);
  EXPECT_EQ(Uniform(s, "s2"), 6);
  s->Deactivate();

  // Filling slot 1 makes all three bound, each sampler on its own unit.
  Texture* t1 = MakeTexture({0, 255, 0, 255});
  // With slot 1 filled, no gap remains, so slot 2 is bound to unit 2 and s2 becomes 2. s1 is not
  // in the program, yet no GL error follows.
  s->ShaderTexture(t1, "s1", 1);
  s->Activate(nullptr, Quad(), nullptr);
  glActiveTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[2]);
  EXPECT_EQ(bound[2], static_cast<GLint>(t2->texture));
  EXPECT_EQ(Uniform(s, "s2"), 2);
  s->Deactivate();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, TextureFlagsAndBlendBecomeUnitState) {
  // Flags come from the texture record and blend from t->blend. In this table blend 0 gives
  // GL_REPLACE, 1 GL_DECAL, 2 GL_MODULATE, 3 GL_ADD, 4 GL_COMBINE with dot3 and 5 GL_COMBINE with
  // scale 2. Blend 6 and 99 both leave GL_MODULATE.
  const struct {
    int flags, blend;
    GLint min, mag, wrap_s, wrap_t;
    bool alpha_test;
    GLint env, combine_rgb, rgb_scale;  // 0: not checked
  } cases[] = {
      {0, 2, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false, GL_MODULATE, 0, 0},
      {8 | 16, 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT, false, GL_REPLACE, 0, 0},
      {4 | 32, 3, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE, true, GL_ADD, 0, 0},
      {0, 1, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false, GL_DECAL, 0, 0},
      {0, 4, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false, GL_COMBINE, GL_DOT3_RGB_EXT, 0},
      {0, 5, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false, GL_COMBINE, GL_MODULATE, 2},
      {0, 6, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false, GL_MODULATE, 0, 0},
      {0, 99, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, false, GL_MODULATE, 0, 0},
  };
  Surface* quad = Quad();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " blend " << c.blend);
    // A fresh texture and a material with no program per case, so no unit state carries over from
    // an earlier case.
    Texture* t = MakeTexture({255, 255, 255, 255}, c.flags);
    t->blend = c.blend;
    Shader* s = Make();
    s->ShaderTexture(t, "tex", 0);
    s->Activate(nullptr, quad, nullptr);
    glActiveTexture(GL_TEXTURE0);
    const auto param = [](GLenum name) {
      GLint v = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
      return v;
    };
    const auto env = [](GLenum name) {
      GLint v = 0;
      glGetTexEnviv(GL_TEXTURE_ENV, name, &v);
      return v;
    };
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), c.min);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), c.mag);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), c.wrap_s);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), c.wrap_t);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) == GL_TRUE, c.alpha_test);
    EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), c.env);
    if (c.combine_rgb) {
      EXPECT_EQ(env(GL_COMBINE_RGB), c.combine_rgb);
    }
    if (c.rgb_scale) {
      EXPECT_EQ(env(GL_RGB_SCALE), c.rgb_scale);
    }
    s->Deactivate();
    // Alpha test and env mode are reset by hand, so each case starts from GL's defaults whatever
    // Deactivate leaves.
    glDisable(GL_ALPHA_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, SphereMappedUnitMirrorsAndLaterUnitsStopGenerating) {
  Shader* s = Make();
  // Flag 64 on slot 0 turns on sphere-map generation for unit 0. Slot 1 has no flags.
  s->ShaderTexture(MakeTexture({255, 255, 255, 255}, 64), "env", 0);
  s->ShaderTexture(MakeTexture({255, 255, 255, 255}, 0), "plain", 1);
  glActiveTexture(GL_TEXTURE1);
  // Unit 1 generation is switched on first, to show that Activate turns it off for a slot without
  // the flag.
  glEnable(GL_TEXTURE_GEN_S);  // left on by some earlier draw
  s->Activate(nullptr, Quad(), nullptr);

  glActiveTexture(GL_TEXTURE0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
  GLint mode = 0;
  glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
  EXPECT_EQ(mode, GL_SPHERE_MAP);
  GLfloat m[16];
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  // Unit 0's texture matrix becomes a scale of (1, -1, -1), mirroring t and r.
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[5], -1.0f);
  EXPECT_EQ(m[10], -1.0f);
  glActiveTexture(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));

  // Deactivate turns generation off and puts unit 0's matrix back to the identity.
  s->Deactivate();
  glActiveTexture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  EXPECT_EQ(m[5], 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, SlotCallsReplaceRefuseAndCount) {
  Shader* s = Make();
  Texture* a = MakeTexture({1, 2, 3, 4});
  Texture* b = MakeTexture({5, 6, 7, 8});
  EXPECT_EQ(s->ShaderTexture(a, "first", 0), a);
  // A second texture on slot 0 replaces the first texture and name in that slot, yet tex_count
  // still rises to 2.
  EXPECT_EQ(s->ShaderTexture(b, "second", 0), b);
  EXPECT_EQ(s->tex_count, 2);
  ASSERT_NE(s->slots[0], nullptr);
  EXPECT_EQ(s->slots[0]->texture, b);
  EXPECT_EQ(s->slots[0]->name, "second");
  EXPECT_EQ(s->slots[0]->index, 0);
  EXPECT_EQ(s->slots[0]->is_material, 0);
  // Index 254 is accepted and marked as a material slot, and tex_count becomes 3.
  EXPECT_EQ(s->ShaderMaterial(a, "volume", 254), 3);
  EXPECT_EQ(s->slots[254]->is_material, 1);

  // Indices outside 0..254 are refused. ShaderTexture gives null, ShaderMaterial still returns 3,
  // and tex_count stays 3.
  for (const int index : {-1, 255, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(s->ShaderTexture(a, "out", index), nullptr);
    EXPECT_EQ(s->ShaderMaterial(a, "out", index), 3);
  }
  // A null texture is refused: slot 1 stays empty and the count does not change.
  EXPECT_EQ(s->ShaderTexture(nullptr, "none", 1), nullptr);
  EXPECT_EQ(s->slots[1], nullptr);
  EXPECT_EQ(s->tex_count, 3);
}

TEST_F(ShaderTest, MaterialSlotBindsAThreeDimensionalTexture) {
  // The record is built by hand because MakeTexture only makes 2D textures. It is registered in
  // both lists so TearDown deletes it.
  auto* m = new Texture;
  owned_textures_.emplace_back(m);
  textures_.push_back(m);
  glGenTextures(1, &m->texture);
  const unsigned char voxels[] = {255, 0, 0, 255, 0, 0, 255, 255};  // two 1x1 slices
  glBindTexture(GL_TEXTURE_3D, m->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A 1 x 1 x 2 volume: the first slice is red, the second blue.
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, voxels);
  Shader* s = Make("attribute vec3 position;\n"
                   "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = vec4(position, 1.0); }\n",
                   "uniform sampler3D volume;\n"
                   "void main() { gl_FragColor = texture3D(volume, gl_TexCoord[0].stp); }\n");
  s->UseSurface("position", nullptr, 1);
  s->ShaderMaterial(m, "volume", 0);
  // Three coordinates a vertex in set 1, w at the centre of the first slice.
  Surface* quad = Quad();
  quad->UpdateTexCoords();
  // w = 0.25 falls inside the first of the two slices, so the centre pixel is red.
  for (int v = 0; v < 4; ++v) quad->VertexTexCoords(v, 0.5f, 0.5f, 0.25f, 2);
  Draw(s, quad);
  GLint filter = 0;
  glBindTexture(GL_TEXTURE_3D, m->texture);
  glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, &filter);
  // A material slot gets GL_LINEAR minification on its texture.
  EXPECT_EQ(filter, GL_LINEAR);
  ExpectPixel(640, 360, {255, 0, 0, 255});
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));

  // With two coordinates a vertex in set 1, the unit reads two (three would run past the array).
  s->Activate(nullptr, Quad(), nullptr);
  glClientActiveTexture(GL_TEXTURE0);
  GLint size = 0;
  glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
  EXPECT_EQ(size, 2);
  s->Deactivate();
}

TEST_F(ShaderTest, SlotsBeyondTheUnitsGLOffersAreNotBound) {
  GLint coords = 0;
  glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
  // Assumes GL offers fewer coordinate units than the material has slots, so the loop reaches
  // slots GL cannot bind.
  ASSERT_LT(coords, Shader::kSlotCount);
  Shader* s = Make();
  Texture* t = MakeTexture({255, 255, 255, 255});
  // Fills slots 0 through coords + 3 with one texture, so three slots sit beyond GL's last unit
  // and there is no gap.
  for (int i = 0; i <= coords + 3; ++i) s->ShaderTexture(t, "t" + std::to_string(i), i);
  s->Activate(nullptr, Quad(), nullptr);
  s->Deactivate();
  // Slots beyond GL's units must be skipped; binding them would raise a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// The ambient shader and freeing

TEST_F(ShaderTest, AmbientProgramIsBackInUseAfterAMaterialDraws) {
  Shader* ambient = Make(shadertest::kPassVertex, "uniform float glow;\nvoid main() { gl_FragColor = vec4(glow); }\n");
  Shader* other = Make(shadertest::kPassVertex, "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  Global::ambient_shader = ambient;
  // Activating the ambient shader once records its program in Shader::ambient_program.
  ambient->Activate(nullptr, nullptr, nullptr);
  ambient->Deactivate();
  EXPECT_EQ(Shader::ambient_program, ambient->program->program);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  other->Activate(nullptr, nullptr, nullptr);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(other->program->program));
  other->Deactivate();
  // After another material's Deactivate, the ambient program is in use again.
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  // Set... on another shader also hands the program back.
  other->SetFloat("missing", 1.0f);
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));

  // The ambient shader does not put its program in use again while it is the ambient program:
  // with GL's current program changed behind its back, its Set... has no program to write into.
  glUseProgram(0);
  ambient->SetFloat("glow", 0.5f);
  EXPECT_EQ(CurrentProgram(), 0);
  // glUniform with no program in use raises GL_INVALID_OPERATION, and the uniform keeps its
  // initial 0.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
  glUseProgram(ambient->program->program);
  GLfloat glow = -1;
  glGetUniformfv(ambient->program->program, glGetUniformLocation(ambient->program->program, "glow"), &glow);
  EXPECT_EQ(glow, 0.0f);
}

TEST_F(ShaderTest, MaterialWhoseStagesNeverLinkedLeavesTheProgramInUseAlone) {
  Shader* ambient = Make(shadertest::kPassVertex, "uniform int mode;\nvoid main() { gl_FragColor = vec4(float(mode)); }\n");
  Global::ambient_shader = ambient;
  ambient->Activate(nullptr, nullptr, nullptr);
  ambient->Deactivate();
  Shader* broken = Make();
  // A compile failure leaves the material without a linked program.
  EXPECT_EQ(broken->CreateShader("void main() { not glsl }", ""), 0);
  int32_t mode = 3;
  // The binding, the slot and the SetInteger below all name the ambient program's "mode" uniform,
  // yet must not write it.
  broken->UseInteger("mode", &mode);
  broken->ShaderTexture(MakeTexture({255, 255, 255, 255}), "mode", 0);
  broken->SetInteger("mode", 7);
  broken->Activate(nullptr, Quad(), nullptr);
  broken->Deactivate();
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(ambient->program->program));
  // The ambient program stays in use, and its mode is still 0: neither the binding's 3 nor
  // SetInteger's 7 reached it.
  EXPECT_EQ(Uniform(ambient, "mode"), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, FreeingAShaderTakesItOffEverySurface) {
  Shader* ambient = Make(shadertest::kPassVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
  Shader* kept = Make(shadertest::kPassVertex, "void main() { gl_FragColor = vec4(0.5); }\n");
  Global::ambient_shader = ambient;
  Mesh* mesh = Mesh::CreateMesh();
  // A surface created while an ambient shader is set takes it as its material.
  Surface* first = mesh->CreateSurface();  // takes the ambient shader
  Surface* second = mesh->CreateSurface();
  second->ShaderMat = kept;
  // The repeat shares both surfaces, so freeing the shader must not leave them holding a freed
  // pointer through either mesh.
  Mesh* repeat = mesh->RepeatMesh();  // shares both surfaces
  ASSERT_EQ(first->ShaderMat, ambient);

  Forget(ambient);
  // Freeing clears only the surfaces that used this shader and clears the ambient global, so later
  // surfaces get no material.
  ambient->FreeShader();
  EXPECT_EQ(first->ShaderMat, nullptr);
  EXPECT_EQ(second->ShaderMat, kept);
  EXPECT_EQ(Global::ambient_shader, nullptr);
  EXPECT_EQ(mesh->CreateSurface()->ShaderMat, nullptr);
  repeat->FreeEntity();
  mesh->FreeEntity();
}

// A surface that no mesh lists (a copy not yet taken, a surface of one's own) keeps its material
// as any other does, and loses it when the shader is freed.
TEST_F(ShaderTest, FreeingAShaderTakesItOffSurfacesNoMeshLists) {
  Shader* shader = Make(shadertest::kPassVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
  Surface* quad = Quad();
  quad->ShaderMat = shader;
  // The copy starts with the same material as the quad and is owned by this test.
  std::unique_ptr<Surface> copy(quad->Copy());
  ASSERT_EQ(copy->ShaderMat, shader);

  Forget(shader);
  // Both surfaces, listed by no mesh, lose the material.
  shader->FreeShader();
  EXPECT_EQ(quad->ShaderMat, nullptr);
  EXPECT_EQ(copy->ShaderMat, nullptr);
}

// A surface is the engine's own: its deletion, however it comes about, drops every binding that
// feeds an attribute from it, in every shader, so the next draw reads nothing freed. Bindings of
// other surfaces stay.
TEST_F(ShaderTest, DeletedSurfaceLeavesEveryBindingThatNamesIt) {
  const std::string vertex = "attribute vec3 position;\nattribute vec4 a;\nvarying vec4 c;\n"
                             "void main() { c = a; gl_Position = vec4(position, 1.0); }\n";
  Surface* quad = Quad();
  // Runs once with the surface freed alone, then once with its whole mesh freed. The fixture's
  // quad serves both rounds.
  for (const bool whole_mesh : {false, true}) {
    SCOPED_TRACE(whole_mesh ? "its mesh freed" : "FreeSurface");
    Shader* first = Make(vertex, kShowVarying);
    Shader* second = Make(vertex, kShowVarying);
    Mesh* mesh = Mesh::CreateCube();
    Surface* extra = mesh->GetSurface(1);
    // first binds the quad and the mesh surface. second binds only the mesh surface, twice with
    // different sets.
    first->UseSurface("position", quad, 1);
    first->UseSurface("a", extra, 6);
    second->UseSurface("a", extra, 2);
    second->UseSurface("a", extra, 4);

    // Either way of deleting the surface must drop every binding of it in both shaders: first
    // keeps only its quad binding and second keeps none.
    if (whole_mesh) mesh->FreeEntity(); else Mesh::FreeSurface(extra);
    ASSERT_EQ(first->bindings.size(), 1u);
    EXPECT_EQ(first->bindings[0].p1, quad);
    EXPECT_TRUE(second->bindings.empty());
    // The draws read no freed surface, so no GL error appears.
    for (Shader* s : {first, second}) Draw(s, quad);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // After FreeSurface the mesh is still alive and is freed here.
    if (!whole_mesh) mesh->FreeEntity();
  }
}

TEST_F(ShaderTest, FreeingTheAmbientShaderLeavesNothingNamingItsProgram) {
  Shader* ambient = Make(shadertest::kPassVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
  Global::ambient_shader = ambient;
  ambient->Activate(nullptr, nullptr, nullptr);
  ambient->Deactivate();
  ProgramObject* program = ambient->program;
  // The stage objects are copied out before freeing, so the checks below do not go through the
  // freed program.
  const std::list<ShaderObject*> objects = {program->vertex_shaders.front(), program->fragment_shaders.front()};

  Forget(ambient);
  ambient->FreeShader();
  EXPECT_EQ(Global::ambient_shader, nullptr);
  // Freeing the ambient shader clears the global, the recorded program and the program in use.
  EXPECT_EQ(Shader::ambient_program, 0u);
  EXPECT_EQ(CurrentProgram(), 0);
  // The program and both of its stage objects are gone from the global lists.
  EXPECT_EQ(std::find(ProgramObject::program_list.begin(), ProgramObject::program_list.end(), program),
            ProgramObject::program_list.end());
  for (ShaderObject* o : objects)
    EXPECT_EQ(std::find(ShaderObject::shader_object_list.begin(), ShaderObject::shader_object_list.end(), o),
              ShaderObject::shader_object_list.end());

  // A material drawn afterwards hands back to the fixed pipeline.
  Shader* other = Make(shadertest::kPassVertex, "void main() { gl_FragColor = vec4(1.0); }\n");
  other->Activate(nullptr, nullptr, nullptr);
  other->Deactivate();
  // With no ambient program recorded, Deactivate leaves program 0, the fixed pipeline.
  EXPECT_EQ(CurrentProgram(), 0);
}

}  // namespace
