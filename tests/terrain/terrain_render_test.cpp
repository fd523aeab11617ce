// Terrains drawn through the render walk, checked by pixels read back and by the OpenGL state the
// draw leaves for whatever is drawn after it.
#include <gtest/gtest.h>

#include "engine/geometry/mesh.h"
#include "engine/render/shader.h"
#include "engine/terrain/terrain.h"
#include "render/render_fixture.h"

namespace {

constexpr int kCx = testgl::kSurfaceWidth / 2;
constexpr int kCy = testgl::kSurfaceHeight / 2;

class TerrainRenderTest : public RenderTest {
 protected:
  void TearDown() override {
    RenderTest::TearDown();
    EXPECT_TRUE(Terrain::terrain_list.empty());
  }

  // A camera at (x, y, z) looking straight down.
  static Camera* DownCamera(float x, float y, float z) {
    Camera* cam = WholeSurfaceCamera();
    cam->PositionEntity(x, y, z);
    cam->RotateEntity(-90, 0, 0);
    return cam;
  }

  // A flat full-bright terrain of the given colour, at height 0.
  static Terrain* FlatTerrain(int size, float r, float g, float b) {
    Terrain* t = Terrain::CreateTerrain(size);
    t->EntityColor(r, g, b);
    t->EntityFX(1);
    return t;
  }

  static bool UnitEnabled(int unit, GLenum what) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    const bool on = what == GL_TEXTURE_COORD_ARRAY ? glIsEnabled(GL_TEXTURE_COORD_ARRAY) : glIsEnabled(what);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    return on;
  }
};

TEST_F(TerrainRenderTest, FullBrightTerrainShowsItsColourAndStaysOffTheRenderList) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 200, 100, 50);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {200, 100, 50, 255});
  EXPECT_TRUE(Camera::render_list.empty());
  EXPECT_GT(Terrain::tri_count, 2);
  EXPECT_EQ(t->eyepoint, Global::camera_in_use);

  t->EntityAlpha(0);  // alpha 0: not drawn at all
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 0, 0, 255});
  t->EntityAlpha(1);
  t->HideEntity();
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 0, 0, 255});
}

TEST_F(TerrainRenderTest, TexturedTerrainRepeatsOncePerCell) {
  Camera* cam = DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 255, 255, 255);
  // Red then green along u; u runs with x, one repeat per grid cell, so a quarter into any cell
  // shows red and three quarters in green (the texel centres, unmixed by the linear filter).
  Texture* tex = MakeTexture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
  tex->blend = 2;
  t->EntityTexture(tex);
  cam->CameraProject(0, 0, 0);  // the next update captures the viewport for projecting
  Global::RenderWorld();
  for (float cell : {5.0f, 8.0f, 11.0f}) {
    for (auto [dx, want] : {std::pair{0.25f, testgl::Rgba{255, 0, 0, 255}}, {0.75f, testgl::Rgba{0, 255, 0, 255}}}) {
      cam->CameraProject(cell + dx, 0, -7.5f);
      const int px = static_cast<int>(Camera::ProjectedX());
      const int py = testgl::kSurfaceHeight - 1 - static_cast<int>(Camera::ProjectedY());
      ExpectPixel(px, py, want, 12);
    }
  }
  EXPECT_FALSE(UnitEnabled(0, GL_TEXTURE_2D));
  EXPECT_FALSE(UnitEnabled(0, GL_TEXTURE_COORD_ARRAY));
}

TEST_F(TerrainRenderTest, SlotsZeroAndTwoAreSetUpAndEveryUnitCleaned) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 255, 255, 255);
  Texture* red = MakeTexture(1, 1, {255, 0, 0, 255});
  Texture* half = MakeTexture(1, 1, {128, 255, 255, 255});
  red->blend = 2;
  half->blend = 2;
  t->EntityTexture(red, 0, 0);
  t->EntityTexture(half, 0, 2);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {128, 0, 0, 255});  // both units modulate
  for (int unit = 0; unit < 3; ++unit) {
    EXPECT_FALSE(UnitEnabled(unit, GL_TEXTURE_2D)) << unit;
    EXPECT_FALSE(UnitEnabled(unit, GL_TEXTURE_COORD_ARRAY)) << unit;
  }
}

TEST_F(TerrainRenderTest, FreedTextureDrawsUntextured) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 0, 0, 255);
  Texture* red = MakeTexture(1, 1, {255, 0, 0, 255});
  red->blend = 0;  // replace: the texture alone would show red
  t->EntityTexture(red);
  Texture* record = red;
  record->texture = 0;  // what a free leaves in the record
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 0, 255, 255});
}

TEST_F(TerrainRenderTest, FullBrightSwitchesTheNormalArrayThroughTheCache) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 255, 255, 255);
  Global::RenderWorld();
  EXPECT_EQ(Global::fullbright_cache, 1);
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  t->EntityFX(0);
  Global::AmbientLight(255, 0, 0);  // lit by the ambient colour only (no lights)
  Global::RenderWorld();
  EXPECT_EQ(Global::fullbright_cache, 0);
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
  ExpectPixel(kCx, kCy, {255, 0, 0, 255});
}

TEST_F(TerrainRenderTest, NoFogEffectTurnsFogOffForThisDrawOnly) {
  Camera* cam = DownCamera(8, 20, -8);
  cam->CameraFogMode(1);
  cam->CameraFogRange(0, 20);
  cam->CameraFogColor(0, 0, 255);
  Terrain* t = FlatTerrain(16, 255, 0, 0);
  Global::RenderWorld();
  const testgl::Rgba fogged = testgl::ReadPixel(kCx, kCy);
  EXPECT_GT(fogged[2], 200) << testgl::ToString(fogged);  // at the far end of the fog range
  t->EntityFX(1 | 8);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {255, 0, 0, 255});
  EXPECT_TRUE(glIsEnabled(GL_FOG));
}

TEST_F(TerrainRenderTest, BlendOutsideZeroToThreeLeavesTheFactorsInForce) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 255, 255, 255);
  t->EntityBlend(3);
  Global::RenderWorld();
  EXPECT_EQ(Global::blend_mode_cache, 3);
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE);
  t->EntityBlend(6);
  Global::RenderWorld();
  EXPECT_EQ(Global::blend_mode_cache, 3);
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE);
}

TEST_F(TerrainRenderTest, MirroredTerrainIsStillDrawn) {
  Camera* cam = DownCamera(-60, 30, -8);
  cam->CameraZoom(4);
  Terrain* t = FlatTerrain(16, 0, 255, 0);
  t->EntityFX(1 | 16);  // no back-face culling: the mirror turns the winding round
  t->ScaleEntity(-4, 1, 1);  // spans x from -64 to 0; its middle lies outside the view
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 255, 0, 255});
}

TEST_F(TerrainRenderTest, MeshDrawnAfterATerrainKeepsItsOwnBlendingAndTexturing) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 0, 0, 100);
  Texture* tex = MakeTexture(1, 1, {255, 255, 255, 255});
  t->EntityTexture(tex, 0, 1);  // on unit 1, which the mesh never uses
  t->EntityBlend(3);
  Mesh* quad = Mesh::CreateQuad();
  quad->PositionEntity(8, 10, -8);
  quad->RotateEntity(-90, 0, 0);
  quad->ScaleEntity(2, 2, 1);
  quad->EntityColor(255, 0, 0);
  quad->EntityAlpha(0.5f);
  quad->EntityFX(1 | 16);
  // Two frames: in the second the terrain's additive factors come between the mesh's draws.
  Global::RenderWorld();
  Global::RenderWorld();
  // Half red over the terrain's blue (which itself was added onto black).
  ExpectPixel(kCx, kCy, {128, 0, 50, 191}, 4);  // additive would leave blue at 100
  EXPECT_FALSE(UnitEnabled(1, GL_TEXTURE_2D));
  EXPECT_FALSE(UnitEnabled(1, GL_TEXTURE_COORD_ARRAY));
}

TEST_F(TerrainRenderTest, ShaderMaterialDrawsTheVertexArray) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 255, 0, 0);
  Shader* shader = Shader::CreateShaderMaterial("terrain");
  ASSERT_EQ(shader->CreateShader("void main() { gl_Position = ftransform(); }\n",
                                 "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"),
            1);
  t->ShaderMat = shader;
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 255, 0, 255});
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);  // handed back after the draw
  shader->FreeShader();
}

TEST_F(TerrainRenderTest, FreeingTheShaderClearsTheTerrainsMaterial) {
  DownCamera(8, 20, -8);
  Terrain* t = FlatTerrain(16, 255, 0, 0);
  Shader* shader = Shader::CreateShaderMaterial("terrain");
  t->ShaderMat = shader;
  shader->FreeShader();
  EXPECT_EQ(t->ShaderMat, nullptr);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {255, 0, 0, 255});
}

}  // namespace
