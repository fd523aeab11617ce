// Shader and picking commands: uniform values and bindings land in the named uniform and in the
// order given, texture slots keep the command's (shader, texture, name, slot) order, and the pick
// commands hand their coordinates to the picker in order.
#include <GL/glew.h>

#include <vector>

#include "command_fixture.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/render/camera.h"
#include "engine/render/program_object.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/pivot.h"
#include "support/log_capture.h"

namespace {

using namespace commands;
using CommandShaderTest = CommandTest;
using CommandPickTest = CommandTest;

// Minimal vertex shader using the fixed-function transform; only the fragment shader's uniforms
// matter to these tests.
constexpr const char* kVertex = "void main() { gl_Position = ftransform(); }";
// Every uniform feeds gl_FragColor, so none is unused; a GLSL compiler may drop an unused uniform,
// and its location would then be -1 and its value unreadable.
constexpr const char* kFragment = R"(
uniform float f1; uniform vec2 f2; uniform vec3 f3; uniform vec4 f4;
uniform int i1; uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;
void main() {
  gl_FragColor = vec4(f1) + vec4(f2, 0.0, 0.0) + vec4(f3, 0.0) + f4 +
                 vec4(float(i1)) + vec4(vec2(i2), 0.0, 0.0) + vec4(vec3(i3), 0.0) + vec4(i4);
})";

// Reads a float uniform into a vector pre-filled with four zeros; glGetUniformfv writes only as
// many values as the uniform has, so a vec2 reads back as {x, y, 0, 0}.
std::vector<float> FloatsOf(const Shader* shader, const char* name) {
  const GLuint program = shader->program->program;
  std::vector<float> v(4, 0);
  glGetUniformfv(program, glGetUniformLocation(program, name), v.data());
  return v;
}

// Integer twin of FloatsOf, with the same four-slot zero padding.
std::vector<int> IntsOf(const Shader* shader, const char* name) {
  const GLuint program = shader->program->program;
  std::vector<int> v(4, 0);
  glGetUniformiv(program, glGetUniformLocation(program, name), v.data());
  return v;
}

// Each Set command must write its components in argument order: SetFloat3(shader, "f3", 3, 4, 5)
// reads back as {3, 4, 5, 0}.
TEST_F(CommandShaderTest, SetCommandsWriteTheirValuesInOrder) {
  Shader* shader = CreateShader("values", kVertex, kFragment);
  ASSERT_NE(shader->program, nullptr);
  SetFloat(shader, "f1", 1.5f);
  SetFloat2(shader, "f2", 1, 2);
  SetFloat3(shader, "f3", 3, 4, 5);
  SetFloat4(shader, "f4", 6, 7, 8, 9);
  SetInteger(shader, "i1", 10);
  SetInteger2(shader, "i2", 11, 12);
  SetInteger3(shader, "i3", 13, 14, 15);
  SetInteger4(shader, "i4", 16, 17, 18, 19);
  EXPECT_FLOAT_EQ(FloatsOf(shader, "f1")[0], 1.5f);
  EXPECT_EQ(FloatsOf(shader, "f2"), (std::vector<float>{1, 2, 0, 0}));
  EXPECT_EQ(FloatsOf(shader, "f3"), (std::vector<float>{3, 4, 5, 0}));
  EXPECT_EQ(FloatsOf(shader, "f4"), (std::vector<float>{6, 7, 8, 9}));
  EXPECT_EQ(IntsOf(shader, "i1")[0], 10);
  EXPECT_EQ(IntsOf(shader, "i2"), (std::vector<int>{11, 12, 0, 0}));
  EXPECT_EQ(IntsOf(shader, "i3"), (std::vector<int>{13, 14, 15, 0}));
  EXPECT_EQ(IntsOf(shader, "i4"), (std::vector<int>{16, 17, 18, 19}));
  FreeShader(shader);
}

// The Use commands store addresses rather than values, so every binding points into the same two
// local arrays and the checks compare pointers.
TEST_F(CommandShaderTest, UseCommandsBindTheVariablesInOrder) {
  Shader* shader = CreateShader("bindings", kVertex, kFragment);
  float f[4] = {};
  int i[4] = {};
  Mesh* mesh = CreateMesh(nullptr);
  Surface* surf = CreateSurface(mesh, nullptr);
  UseFloat(shader, "f1", &f[0]);
  UseFloat2(shader, "f2", &f[0], &f[1]);
  UseFloat3(shader, "f3", &f[0], &f[1], &f[2]);
  UseFloat4(shader, "f4", &f[0], &f[1], &f[2], &f[3]);
  UseInteger(shader, "i1", &i[0]);
  UseInteger2(shader, "i2", &i[0], &i[1]);
  UseInteger3(shader, "i3", &i[0], &i[1], &i[2]);
  UseInteger4(shader, "i4", &i[0], &i[1], &i[2], &i[3]);
  UseSurface(shader, "position", surf, 3);
  UseMatrix(shader, "view", 1);

  // Bindings are appended in call order, so the ten calls above give ten entries, indexed 0 to 9.
  const std::vector<UniformBinding>& b = shader->bindings;
  ASSERT_EQ(b.size(), 10u);
  const struct { const char* name; int kind; std::vector<void*> addresses; } want[] = {
      {"f1", UniformBinding::kFloat, {&f[0]}},
      {"f2", UniformBinding::kFloat2, {&f[0], &f[1]}},
      {"f3", UniformBinding::kFloat3, {&f[0], &f[1], &f[2]}},
      {"f4", UniformBinding::kFloat4, {&f[0], &f[1], &f[2], &f[3]}},
      {"i1", UniformBinding::kInteger, {&i[0]}},
      {"i2", UniformBinding::kInteger2, {&i[0], &i[1]}},
      {"i3", UniformBinding::kInteger3, {&i[0], &i[1], &i[2]}},
      {"i4", UniformBinding::kInteger4, {&i[0], &i[1], &i[2], &i[3]}},
  };
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(want[k].name);
    EXPECT_EQ(b[k].name, want[k].name);
    EXPECT_EQ(b[k].kind, want[k].kind);
    // Collects the four address slots so they can be checked by position against the expected
    // list.
    void* const got[4] = {b[k].p1, b[k].p2, b[k].p3, b[k].p4};
    for (size_t a = 0; a < want[k].addresses.size(); ++a) EXPECT_EQ(got[a], want[k].addresses[a]);
  }
  EXPECT_EQ(b[8].name, "position");
  EXPECT_EQ(b[8].kind, UniformBinding::kSurface);
  EXPECT_EQ(b[8].p1, surf);
  // UseSurface's last argument is kept in the pointer slot p2 as an integer, so 3 comes back
  // through the cast.
  EXPECT_EQ(reinterpret_cast<intptr_t>(b[8].p2), 3);
  EXPECT_EQ(b[9].name, "view");
  EXPECT_EQ(b[9].kind, UniformBinding::kViewMatrix);
  FreeShader(shader);
}

// The commands take (shader, texture, name, slot); the engine (texture, name, index).
TEST_F(CommandShaderTest, TextureSlotsKeepTheCommandsArgumentOrder) {
  // Empty sources are enough here: only the slot bookkeeping is checked, not a compiled program.
  Shader* shader = CreateShader("slots", "", "");
  Texture* tex = CreateTexture(4, 4, 0, 1);
  Texture* volume = CreateTexture(4, 4, 0, 1);
  // ShaderTexture answers the texture it was handed, and stores it in slot 5 under the given name.
  EXPECT_EQ(ShaderTexture(shader, tex, "diffuse", 5), tex);
  ShaderMaterial(shader, volume, "volume", 7);
  ASSERT_NE(shader->slots[5], nullptr);
  EXPECT_EQ(shader->slots[5]->name, "diffuse");
  EXPECT_EQ(shader->slots[5]->texture, tex);
  EXPECT_EQ(shader->slots[5]->is_material, 0);
  ASSERT_NE(shader->slots[7], nullptr);
  EXPECT_EQ(shader->slots[7]->name, "volume");
  EXPECT_EQ(shader->slots[7]->texture, volume);
  EXPECT_EQ(shader->slots[7]->is_material, 1);
  // A null texture is refused and null comes back.
  EXPECT_EQ(ShaderTexture(shader, nullptr, "none", 6), nullptr);  // the engine refuses it
  FreeShader(shader);
  FreeTexture(tex);
  FreeTexture(volume);
}

// A cube at (x, y, 5) that picks by its triangles.
Mesh* PickableCube(float x, float y) {
  // CreateCube spans -1 to 1 on each axis, so placed at z = 5 its front face lies at z = 4.
  Mesh* cube = CreateCube(nullptr);
  PositionEntity(cube, x, y, 5, 0);
  EntityPickMode(cube, 2, 0);
  return cube;
}

TEST_F(CommandPickTest, LinePickReportsTheHit) {
  Mesh* cube = PickableCube(3, 1);
  // A line from (3, 1, 0) along (0, 0, 10) meets the front face at z = 4, four tenths of the way
  // along, hence time 0.4 and a normal of (0, 0, -1) facing back toward the start.
  EXPECT_EQ(LinePick(3, 1, 0, 0, 0, 10, 0), cube);
  EXPECT_EQ(PickedEntity(), cube);
  EXPECT_NEAR(PickedX(), 3, 1e-4);
  EXPECT_NEAR(PickedY(), 1, 1e-4);
  EXPECT_NEAR(PickedZ(), 4, 1e-4);
  EXPECT_NEAR(PickedNX(), 0, 1e-4);
  EXPECT_NEAR(PickedNY(), 0, 1e-4);
  EXPECT_NEAR(PickedNZ(), -1, 1e-4);
  EXPECT_NEAR(PickedTime(), 0.4, 1e-4);
  EXPECT_EQ(PickedSurface(), GetSurface(cube, 1));
  EXPECT_EQ(PickedTriangle(), Picker::picked_triangle);
  // Each coordinate has its own place: along y or z from the same start misses.
  EXPECT_EQ(LinePick(3, 1, 0, 0, 10, 0, 0), nullptr);
  // Swapping the x and y of the start puts the line at x = 1, y = 3, outside the cube's x range of
  // 2 to 4.
  EXPECT_EQ(LinePick(1, 3, 0, 0, 0, 10, 0), nullptr);
  // The radius thickens the line.
  EXPECT_EQ(LinePick(4.5f, 1, 0, 0, 0, 10, 0.6f), cube);
}

TEST_F(CommandPickTest, EntityPickAndVisibility) {
  Pivot* eye = CreatePivot(nullptr);
  Mesh* cube = PickableCube(0, 0);
  // From the origin the cube's face at z = 4 is within a range of 10 but not of 3.
  EXPECT_EQ(EntityPick(eye, 10), cube);
  EXPECT_EQ(EntityPick(eye, 3), nullptr);  // the range falls short
  Pivot* beyond = CreatePivot(nullptr);
  PositionEntity(beyond, 0, 0, 10, 0);
  Pivot* aside = CreatePivot(nullptr);
  PositionEntity(aside, 5, 0, 0, 0);
  // The pivot at z = 10 lies behind the cube, so the line to it is blocked; the one at x = 5 has a
  // clear line.
  EXPECT_EQ(EntityVisible(eye, beyond), 0);
  EXPECT_EQ(EntityVisible(eye, aside), 1);
}

TEST_F(CommandPickTest, CameraPickTakesViewportXThenY) {
  Graphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 32, 2, 60);
  Camera* cam = CreateCamera(nullptr);
  Mesh* cube = PickableCube(2, 1);
  // The first projection comes before a render, so the second, after RenderWorld, has a viewport
  // to project into.
  CameraProject(cam, 2, 1, 5);
  RenderWorld();
  CameraProject(cam, 2, 1, 4);  // the middle of the cube's front face
  const float x = ProjectedX();
  // ProjectedY counts from the top of the surface, so it is flipped before reaching the picker.
  const float y = testgl::kSurfaceHeight - ProjectedY();  // the picker counts y from the bottom
  EXPECT_EQ(CameraPick(cam, x, y), cube);
  EXPECT_NEAR(PickedX(), 2, 1e-3);
  EXPECT_NEAR(PickedY(), 1, 1e-3);
  // With x and y swapped the point falls off the cube, which shows the picker takes viewport x
  // first.
  EXPECT_EQ(CameraPick(cam, y, x), nullptr);
}

}  // namespace
