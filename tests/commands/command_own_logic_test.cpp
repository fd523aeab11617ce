// The commands that do their own work on engine members rather than forwarding: animation state,
// the fixed cull radius, the GL brush settings, the texture fields and environment list, the
// display size, wireframe, projection and view queries, vector angles and the shading commands.
#include <GL/glew.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>

#include "command_fixture.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/pivot.h"
#include "support/log_capture.h"

namespace {

using namespace commands;
using CommandOwnLogicTest = CommandTest;

constexpr int kWidth = testgl::kSurfaceWidth;
constexpr int kHeight = testgl::kSurfaceHeight;

// A camera over the whole test surface, at the origin looking along +z, clearing to grey.
Camera* GreyCamera() {
  Graphics3D(kWidth, kHeight, 32, 2, 60);
  Camera* cam = CreateCamera(nullptr);
  CameraClsColor(cam, 128, 128, 128);
  return cam;
}

// A full-bright quad of two triangles facing the camera, 2 x 2 at depth z, in its own surface
// made with the brush (so the surface takes every brush setting, custom blend factors included).
Mesh* FacingQuad(float z, Brush* brush) {
  Mesh* mesh = CreateMesh(nullptr);
  Surface* surf = CreateSurface(mesh, brush);
  AddVertex(surf, -1, -1, z, 0, 0, 0);
  AddVertex(surf, -1, 1, z, 0, 0, 0);
  AddVertex(surf, 1, 1, z, 0, 0, 0);
  AddVertex(surf, 1, -1, z, 0, 0, 0);
  AddTriangle(surf, 0, 1, 2);
  AddTriangle(surf, 0, 2, 3);
  return mesh;
}

TEST_F(CommandOwnLogicTest, AnimatingCountsATransitionAndAnimSeqReadsTheField) {
  Pivot* pivot = CreatePivot(nullptr);
  const struct { int mode, trans, want; } cases[] = {
      {0, 0, 0}, {1, 0, 1}, {0, 3, 1}, {-1, 0, 1}, {2, 5, 1}};
  for (const auto& c : cases) {
    pivot->anim_mode = c.mode;
    pivot->anim_trans = c.trans;
    EXPECT_EQ(Animating(pivot), c.want) << c.mode << ", " << c.trans;
  }
  pivot->anim_seq = 5;  // names no sequence: no engine operation would answer it
  EXPECT_EQ(AnimSeq(pivot), 5);
}

TEST_F(CommandOwnLogicTest, MeshCullRadiusSurvivesTheBoundsComputation) {
  Mesh* cube = CreateCube(nullptr);
  MeshCullRadius(cube, 10);
  EXPECT_EQ(cube->cull_radius, -10);
  cube->reset_bounds = 1;
  cube->GetBounds();
  EXPECT_EQ(cube->cull_radius, -10);
  ScaleMesh(cube, 3, 3, 3);
  cube->GetBounds();
  EXPECT_EQ(cube->cull_radius, -10);
}

TEST_F(CommandOwnLogicTest, BrushGLColorStoresValuesAsGiven) {
  Brush* gl = CreateBrush(0, 0, 0);
  Brush* scaled = CreateBrush(0, 0, 0);
  BrushGLColor(gl, 0.5f, 0.5f, 0.5f, 1);
  BrushColor(scaled, 0.5f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(gl->red, 0.5f);
  EXPECT_FLOAT_EQ(gl->alpha, 1);
  EXPECT_NEAR(scaled->red, 0.00196, 1e-5);
  FreeBrush(gl);
  FreeBrush(scaled);
}

// Grey (0.5) behind, a red quad of alpha 0.5 in front: the custom factors decide the pixel.
TEST_F(CommandOwnLogicTest, BrushGLBlendFactorsReachTheBlendFunction) {
  const struct { const char* what; int src, dst; testgl::Rgba want; } cases[] = {
      {"add", GL_ONE, GL_ONE, {255, 128, 128, 255}},
      {"multiply", GL_ZERO, GL_SRC_COLOR, {128, 0, 0, 128}},
      {"keep the background", GL_ZERO, GL_ONE, {128, 128, 128, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GreyCamera();
    Brush* brush = CreateBrush(255, 0, 0);
    BrushFX(brush, 1);
    BrushGLColor(brush, 1, 0, 0, 0.5f);
    BrushGLBlend(brush, c.src, c.dst);
    EXPECT_EQ(brush->blend, 6);
    FacingQuad(5, brush);
    FreeBrush(brush);
    RenderWorld();
    ExpectPixel(kWidth / 2, kHeight / 2, c.want);
    ClearScene();
  }
}

TEST_F(CommandOwnLogicTest, TextureGLTexEnvKeepsTwelveTriples) {
  Texture* tex = CreateTexture(4, 4, 0, 1);
  for (int i = 1; i <= 13; ++i) TextureGLTexEnv(tex, GL_TEXTURE_ENV, 100 + i, 200 + i);
  EXPECT_EQ(tex->texenv_count, 12);
  EXPECT_EQ(tex->blend, 6);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(tex->texenv_target[i], GL_TEXTURE_ENV) << i;
    EXPECT_EQ(tex->texenv_pname[i], 101 + i) << i;  // the 13th triple wrote nothing
    EXPECT_EQ(tex->texenv_param[i], 201 + i) << i;
  }

  // A target of 0 starts the list afresh with that triple.
  tex->blend = 2;
  TextureGLTexEnv(tex, 0, 7, 8);
  EXPECT_EQ(tex->texenv_count, 1);
  EXPECT_EQ(tex->texenv_target[0], 0);
  EXPECT_EQ(tex->texenv_pname[0], 7);
  EXPECT_EQ(tex->blend, 6);
  TextureGLTexEnv(tex, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  EXPECT_EQ(tex->texenv_count, 2);
  FreeTexture(tex);
}

TEST_F(CommandOwnLogicTest, TextureFieldCommandsStoreOnly) {
  const std::string file = WritePng("command_fields.png", 8, 4, [](int x, int) {
    return std::array<unsigned char, 4>{static_cast<unsigned char>(x * 30), 0, 0, 255};
  });
  Texture* tex = LoadTexture(file.c_str(), 1);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(TextureWidth(tex), 8);
  EXPECT_EQ(TextureHeight(tex), 4);

  const unsigned int name = tex->texture;
  GLint before = 0, after = 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &before);
  TextureFlags(tex, 1 | 8 | 16 | 32);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &after);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(tex->flags, 1 | 8 | 16 | 32);
  EXPECT_EQ(tex->texture, name);
  EXPECT_EQ(after, before);

  SetCubeFace(tex, 3);
  SetCubeMode(tex, 2);
  EXPECT_EQ(tex->cube_face, 3);
  EXPECT_EQ(tex->cube_mode, 2);
}

TEST_F(CommandOwnLogicTest, Graphics3DSizesTheViewportOfNewCameras) {
  Camera* before = CreateCamera(nullptr);
  Graphics3D(800, 600, 32, 1, 60);
  Camera* after = CreateCamera(nullptr);
  EXPECT_EQ(Global::width, 800);
  EXPECT_EQ(Global::height, 600);
  EXPECT_EQ(after->vwidth, 800);
  EXPECT_EQ(after->vheight, 600);
  EXPECT_NE(before->vwidth, 800);
}

TEST_F(CommandOwnLogicTest, WireframeDrawsFrontFacesAsLines) {
  // Inside the quad and off its diagonal edge, which runs through the middle of the view.
  constexpr int kInsideX = kWidth / 2 + 60, kInsideY = kHeight / 2 - 30;
  Camera* cam = GreyCamera();
  CameraClsColor(cam, 0, 0, 0);
  Brush* white = CreateBrush(255, 255, 255);
  BrushFX(white, 1);
  FacingQuad(5, white);
  FreeBrush(white);

  for (int enable : {2, 1, -1}) {
    SCOPED_TRACE(enable);
    Wireframe(enable);
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_FILL);  // back faces keep theirs
    RenderWorld();
    ExpectPixel(kInsideX, kInsideY, {0, 0, 0, 255});  // the inside stays empty
  }
  Wireframe(0);
  RenderWorld();
  ExpectPixel(kInsideX, kInsideY, {255, 255, 255, 255});
}

TEST_F(CommandOwnLogicTest, ProjectedValuesComeFromTheLastProjection) {
  Camera* first = GreyCamera();
  Camera* second = CreateCamera(nullptr);
  CameraProject(first, 0, 0, 10);  // asks the next update to capture the viewport
  RenderWorld();
  CameraProject(first, 0, 0, 10);
  EXPECT_NEAR(ProjectedX(), kWidth / 2, 0.01);
  EXPECT_NEAR(ProjectedY(), kHeight / 2, 0.01);
  const float depth = ProjectedZ();
  EXPECT_GT(depth, 0);
  EXPECT_LT(depth, 1);

  CameraProject(first, 1, 1, 10);  // right and up: x grows, y (from the top) shrinks
  const float x = ProjectedX(), y = ProjectedY();
  EXPECT_GT(x, kWidth / 2);
  EXPECT_LT(y, kHeight / 2);
  // The same for every camera until the next projection.
  EXPECT_EQ(second->ProjectedX(), x);
  EXPECT_EQ(ProjectedX(), x);
  EXPECT_EQ(ProjectedY(), y);
}

TEST_F(CommandOwnLogicTest, EntityInViewTruncatesTheCamerasAnswer) {
  Camera* cam = UnturnedCamera();
  Mesh* ahead = CreateCube(nullptr);
  PositionEntity(ahead, 0, 0, 10, 0);
  Mesh* behind = CreateCube(nullptr);
  PositionEntity(behind, 0, 0, -10, 0);
  Mesh* tiny = CreateCube(nullptr);
  ScaleEntity(tiny, 0.01f, 0.01f, 0.01f, 0);
  PositionEntity(tiny, 0, 0, 1.2f, 0);

  EXPECT_EQ(EntityInView(ahead, cam), static_cast<int>(cam->EntityInView(ahead)));
  EXPECT_GE(EntityInView(ahead, cam), 9);
  EXPECT_EQ(EntityInView(behind, cam), 0);
  const float tiny_answer = cam->EntityInView(tiny);
  EXPECT_GT(tiny_answer, 0);  // in view ...
  EXPECT_LT(tiny_answer, 1);
  EXPECT_EQ(EntityInView(tiny, cam), 0);  // ... and still 0

  // An answer past the int range is held to it; one that is no number gives 0.
  MeshCullRadius(ahead, 1e10f);
  ASSERT_GT(cam->EntityInView(ahead), 2147483648.0f);
  EXPECT_EQ(EntityInView(ahead, cam), INT_MAX);
  MeshCullRadius(ahead, std::numeric_limits<float>::quiet_NaN());
  ASSERT_TRUE(std::isnan(cam->EntityInView(ahead)));
  EXPECT_EQ(EntityInView(ahead, cam), 0);
}

TEST_F(CommandOwnLogicTest, VectorAngles) {
  const struct { float x, y, z, yaw, pitch; } cases[] = {
      {1, 0, 0, -90, 0},  {0, 0, 1, 0, 0},   {-1, 0, 0, 90, 0},  {1, 0, 1, -45, 0},
      {0, 1, 0, 0, 90},   {0, -1, 0, 0, -90}, {0, 1, 1, 0, 45},   {3, -4, 0, -90, -53.130102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
    EXPECT_NEAR(VectorYaw(c.x, c.y, c.z), c.yaw, 1e-4);
    EXPECT_NEAR(VectorPitch(c.x, c.y, c.z), c.pitch, 1e-4);
  }
  EXPECT_EQ(VectorPitch(1, 0, 0), 0.0f);  // exactly 0 near the plane
}

TEST_F(CommandOwnLogicTest, ShaderCreatorsReturnTheShaderWhateverCompiles) {
  LogCapture log;
  Shader* unnamed = CreateShader("", "", "");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->name, "NoName");
  Shader* broken = CreateShader("broken", "void main() { this is not glsl }", "");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->name, "broken");
  Shader* missing = LoadShader("missing", "no/such/file.vert", "no/such/file.frag");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->name, "missing");
  Shader* good = CreateShader("good", "void main() { gl_Position = ftransform(); }",
                              "void main() { gl_FragColor = vec4(1.0); }");
  ASSERT_NE(good, nullptr);
  ASSERT_NE(good->program, nullptr);
  for (Shader* s : {unnamed, broken, missing, good}) FreeShader(s);
}

TEST_F(CommandOwnLogicTest, ShadingCommandsSetTheSurfacesMaterial) {
  Shader* shader = CreateShader("shade", "", "");
  Mesh* mesh = CreateMesh(nullptr);
  for (int i = 0; i < 3; ++i) CreateSurface(mesh, nullptr);
  ShadeMesh(mesh, shader);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(GetSurface(mesh, i)->ShaderMat, shader) << i;

  // A repeat counts no surfaces of its own: it shades none.
  Shader* other = CreateShader("other", "", "");
  ShadeMesh(RepeatMesh(mesh, nullptr), other);
  EXPECT_EQ(GetSurface(mesh, 1)->ShaderMat, shader);

  ShadeSurface(GetSurface(mesh, 2), other);
  EXPECT_EQ(GetSurface(mesh, 2)->ShaderMat, other);
  EXPECT_EQ(GetSurface(mesh, 1)->ShaderMat, shader);

  Mesh* cube = CreateCube(nullptr);
  ShadeEntity(cube, other);
  EXPECT_EQ(GetSurface(cube, 1)->ShaderMat, other);
  Pivot* pivot = CreatePivot(nullptr);
  ShadeEntity(pivot, other);  // no surfaces: nothing changes
  ShadeEntity(nullptr, other);
  EXPECT_EQ(GetSurface(mesh, 1)->ShaderMat, shader);

  FreeShader(other);
  FreeShader(shader);
}

TEST_F(CommandOwnLogicTest, AmbientShaderReachesOnlyLaterSurfaces) {
  Shader* shader = CreateShader("ambient", "", "");
  Mesh* mesh = CreateMesh(nullptr);
  Surface* earlier = CreateSurface(mesh, nullptr);
  AmbientShader(shader);
  Surface* later = CreateSurface(mesh, nullptr);
  EXPECT_EQ(earlier->ShaderMat, nullptr);
  EXPECT_EQ(later->ShaderMat, shader);
  EXPECT_EQ(GetSurface(CreateCube(nullptr), 1)->ShaderMat, shader);
  AmbientShader(nullptr);
  EXPECT_EQ(CreateSurface(mesh, nullptr)->ShaderMat, nullptr);
  FreeShader(shader);
}

}  // namespace
