// Mesh drawing, checked through pixels read back and OpenGL state queries: colours, blending and
// its order, fog, lights, textures, the shared state caches, and surfaces with broken data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "dds_writer.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/shader.h"
#include "engine/render/state_cache.h"
#include "render_fixture.h"
#include "support/process_folder.h"

namespace {

class MeshRenderTest : public RenderTest {
 protected:
  // A full-bright quad of half-size `half` facing the camera at depth z, coloured 0 to 255.
  static Mesh* FlatQuad(float x, float y, float z, float half, float r, float g, float b) {
    Mesh* quad = Mesh::CreateQuad();
    quad->PositionEntity(x, y, z);
    quad->ScaleEntity(half, half, 1);
    quad->EntityColor(r, g, b);
    quad->EntityFX(1);
    return quad;
  }

  static int GetInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
  }
};

constexpr int kCx = testgl::kSurfaceWidth / 2;
constexpr int kCy = testgl::kSurfaceHeight / 2;

TEST_F(MeshRenderTest, FullBrightQuadShowsItsBrushColour) {
  WholeSurfaceCamera();
  Mesh* quad = FlatQuad(0, 0, 10, 2, 200, 100, 50);
  quad->brush.red = 1;  // entity colour times surface colour
  quad->GetSurface(1)->brush->red = 0.5f;
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {128, 100, 50, 255});
  ExpectPixel(10, 10, {0, 0, 0, 255});
}

TEST_F(MeshRenderTest, LinearFogBlendsTowardTheFogColour) {
  Camera* cam = WholeSurfaceCamera();
  cam->CameraFogMode(1);
  cam->CameraFogRange(10, 30);
  cam->CameraFogColor(0, 0, 255);
  Mesh* quad = FlatQuad(0, 0, 20, 5, 255, 0, 0);  // halfway through the fog range
  Mesh* clear = FlatQuad(-10, 0, 20, 2, 255, 0, 0);
  clear->EntityFX(1 | 8);  // no fog for this one
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {128, 0, 128, 255});
  ExpectPixel(kCx - 320, kCy, {255, 0, 0, 255});
  EXPECT_TRUE(glIsEnabled(GL_FOG));  // switched on again after the no-fog surface
  (void)quad;
}

// A point light 5 units in front of a quad 2 units across: every corner is at distance
// d = sqrt(2 * 2^2 + 5^2), so the whole quad gets N.L * attenuation = (5 / d) * 1 / (0.5 d).
TEST_F(MeshRenderTest, PointLightFallsOffWithItsRange) {
  WholeSurfaceCamera();
  Mesh* quad = Mesh::CreateQuad();
  quad->PositionEntity(0, 0, 10);
  quad->ScaleEntity(2, 2, 1);
  Light* light = Light::CreateLight(2);
  light->PositionEntity(0, 0, 5);
  light->LightRange(2);
  Global::RenderWorld();
  const float d2 = 2 * 4 + 25;
  const int want = static_cast<int>(std::lround(255 * 10 / d2));
  ExpectPixel(kCx, kCy, {want, want, want, 255});

  // The default range of 1000 leaves the light all but unattenuated: N.L alone, 5 / d.
  light->LightRange(1000);
  Global::RenderWorld();
  const float lit = 5 / std::sqrt(d2) / (0.001f * std::sqrt(d2));
  EXPECT_GT(lit, 1);  // saturates
  ExpectPixel(kCx, kCy, {255, 255, 255, 255});
}

TEST_F(MeshRenderTest, TransparentQuadIsBlendedOverTheOpaqueOneWhateverTheCreationOrder) {
  WholeSurfaceCamera();
  Mesh* glass = FlatQuad(0, 0, 5, 1, 255, 0, 0);
  glass->EntityAlpha(0.5f);
  FlatQuad(0, 0, 10, 4, 0, 255, 0);
  Global::RenderWorld();
  // Alpha too is blended: 0.5 x 0.5 + 0.5 x 1.
  ExpectPixel(kCx, kCy, {128, 128, 0, 191});
  EXPECT_EQ(Camera::render_list.back(), glass);
  // Transparent surfaces write no depth; depth writes are on again afterwards.
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
}

TEST_F(MeshRenderTest, AdditiveBlendingSums) {
  WholeSurfaceCamera();
  Mesh* a = FlatQuad(0, 0, 10, 4, 100, 0, 0);
  Mesh* b = FlatQuad(0, 0, 5, 1, 50, 80, 0);
  a->EntityBlend(3);
  b->EntityBlend(3);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {150, 80, 0, 255});
  ExpectPixel(kCx + 200, kCy, {100, 0, 0, 255});
}

TEST_F(MeshRenderTest, MultiplyBlendDarkensWhatIsBehind) {
  WholeSurfaceCamera();
  FlatQuad(0, 0, 10, 4, 200, 200, 200);
  FlatQuad(0, 0, 5, 1, 255, 128, 0)->EntityBlend(2);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {200, 100, 0, 255});
}

TEST_F(MeshRenderTest, TexturedCubeShowsItsTexelsOnTheFrontFace) {
  WholeSurfaceCamera();
  // 2 x 2 texels: v = 0 is the top row of the front face.
  Texture* tex = MakeTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
  Mesh* cube = Mesh::CreateCube();
  cube->PositionEntity(0, 0, 5);
  cube->EntityFX(1);
  cube->EntityColor(255, 255, 128);  // modulates the texels
  cube->EntityTexture(tex);
  Global::RenderWorld();
  // The front face (z = 4) spans 1/4 of the half-width: 160 pixels either side of the centre.
  ExpectPixel(kCx - 80, kCy + 80, {255, 0, 0, 255});
  ExpectPixel(kCx + 80, kCy + 80, {0, 255, 0, 255});
  ExpectPixel(kCx - 80, kCy - 80, {0, 0, 128, 255});
  ExpectPixel(kCx + 80, kCy - 80, {255, 255, 0, 255});
  ExpectPixel(kCx + 170, kCy, {0, 0, 0, 255});
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // units are cleaned after each surface
}

// A DDS file holding its top level only, loaded with the default flags (colour and mipmapped):
// the texture must draw that level, not fall back to no texture for want of smaller levels.
TEST_F(MeshRenderTest, DdsFileWithOneLevelDrawsItUnderMipmappedFlags) {
  WholeSurfaceCamera();
  const auto path = testfiles::ProcessFolder() / "one-level.dds";
  ddstest::DdsWriter::Bgra(4, 4, 1).Append(ddstest::SolidLevel(4, 4, {0, 200, 0, 255})).Save(path.string());
  Texture* tex = Texture::LoadTexture(path.string(), 9);
  ASSERT_NE(tex, nullptr);
  Mesh* quad = FlatQuad(0, 0, 10, 4, 255, 255, 255);
  quad->EntityTexture(tex);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 200, 0, 255});
}

TEST_F(MeshRenderTest, OrderedMeshDrawsOverNearerOnes) {
  WholeSurfaceCamera();
  FlatQuad(0, 0, 5, 1, 0, 0, 255);
  Mesh* behind = FlatQuad(0, 0, 10, 4, 255, 255, 255);
  behind->EntityOrder(1);  // drawn first, no depth test and no depth writes
  Mesh* overlay = FlatQuad(0, 0, 20, 8, 0, 255, 0);
  overlay->EntityOrder(-1);  // drawn last, over everything
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 255, 0, 255});
  EXPECT_EQ(Camera::render_list.front(), behind);
  EXPECT_EQ(Camera::render_list.back(), overlay);

  overlay->HideEntity();
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 0, 255, 255});        // the nearer opaque quad won the depth test
  ExpectPixel(kCx + 200, kCy, {255, 255, 255, 255});
}

TEST_F(MeshRenderTest, MirroredMeshIsNotCulled) {
  Camera* cam = WholeSurfaceCamera();
  Mesh* quad = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  quad->EntityFX(1 | 16);  // both sides, so the mirrored quad still shows
  // The centre lies outside the view, 2.8 past the right plane; the quad spans x 8 to 20, so
  // its left end shows. Only the full scale of 6 (not the 1 of the other axes) keeps it.
  quad->ScaleEntity(-6, 1, 1);
  quad->PositionEntity(14, 0, 10);
  Global::RenderWorld();
  EXPECT_GT(cam->EntityInView(quad), 1);
  ExpectPixel(testgl::kSurfaceWidth - 10, kCy, {255, 255, 255, 255});
}

TEST_F(MeshRenderTest, BlendCachesCallOpenGLOnlyWhenTheStateDiffers) {
  WholeSurfaceCamera()->Update();
  Mesh* a = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  Mesh* b = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  a->EntityBlend(3);
  b->EntityBlend(3);
  a->Alpha();
  b->Alpha();
  a->Render();
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);
  EXPECT_EQ(Global::blend_mode_cache, 3);
  // Behind the cache's back: the second mesh of the same blend makes no call.
  glBlendFunc(GL_ONE, GL_ZERO);
  b->Render();
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_ONE);

  // Blend 4 makes no call at all, but the cache takes it.
  b->EntityBlend(4);
  b->Render();
  EXPECT_EQ(Global::blend_mode_cache, 4);
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_ONE);

  // Entity blend 0 takes the surface's.
  b->brush.blend = 0;
  b->GetSurface(1)->brush->blend = 2;
  b->Render();
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_DST_COLOR);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ZERO);
}

TEST_F(MeshRenderTest, CustomBlendsWithDifferentFactorsAreBothApplied) {
  WholeSurfaceCamera()->Update();
  Mesh* a = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  Mesh* b = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  a->EntityBlend(6);
  b->EntityBlend(6);
  a->GetSurface(1)->brush->blend_src = GL_ONE;
  a->GetSurface(1)->brush->blend_dst = GL_ONE;
  b->GetSurface(1)->brush->blend_src = GL_ZERO;
  b->GetSurface(1)->brush->blend_dst = GL_SRC_COLOR;
  a->Render();
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);
  b->Render();
  EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_ZERO);
  EXPECT_EQ(GetInt(GL_BLEND_DST), GL_SRC_COLOR);
}

TEST_F(MeshRenderTest, ArrayCachesFollowFullBrightAndVertexColours) {
  WholeSurfaceCamera()->Update();
  Mesh* m = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  const struct { int fx; bool normals, colours; } cases[] = {
      {1, false, false}, {0, true, false}, {2, true, true}, {3, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fx " << c.fx);
    m->EntityFX(c.fx);
    m->Render();
    EXPECT_EQ(glIsEnabled(GL_NORMAL_ARRAY), c.normals);
    EXPECT_EQ(glIsEnabled(GL_COLOR_ARRAY), c.colours);
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), c.colours);
    EXPECT_EQ(Global::fullbright_cache, c.normals ? 0 : 1);
    EXPECT_EQ(Global::vertex_colour_cache, c.colours ? 1 : 0);
  }
}

TEST_F(MeshRenderTest, ShininessCombinesEntityAndSurface) {
  WholeSurfaceCamera()->Update();
  Mesh* m = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  const struct { float entity, surface, want; } cases[] = {
      {0, 0.5f, 0.25f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.25f}, {0, 0, 0}};
  for (const auto& c : cases) {
    m->brush.shine = c.entity;
    m->GetSurface(1)->brush->shine = c.surface;
    m->Render();
    float specular[4] = {};
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    EXPECT_FLOAT_EQ(specular[0], c.want) << c.entity << " and " << c.surface;
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 100);
  }
}

TEST_F(MeshRenderTest, OrderedMeshDrawsWithoutDepthTestAndRestoresDepthWrites) {
  WholeSurfaceCamera()->Update();
  Mesh* m = FlatQuad(0, 0, 10, 1, 255, 255, 255);
  m->EntityOrder(5);
  m->Render();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  m->EntityOrder(0);
  m->Render();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(MeshRenderTest, TransparencyMarksLaterSurfacesToo) {
  Mesh* m = Mesh::CreateMesh();
  Surface* s1 = m->CreateSurface();
  Surface* s2 = m->CreateSurface();
  Surface* s3 = m->CreateSurface();
  Texture see_through;
  see_through.flags = 2;
  s2->brush->tex[0] = &see_through;
  EXPECT_EQ(m->Alpha(), 1);
  EXPECT_EQ(s1->alpha_enable, 0);
  EXPECT_EQ(s2->alpha_enable, 1);
  EXPECT_EQ(s3->alpha_enable, 1);

  s2->brush->tex[0] = nullptr;
  EXPECT_EQ(m->Alpha(), 0);
  EXPECT_EQ(s3->alpha_enable, 0);

  const struct { const char* what; void (*set)(Brush&); } reasons[] = {
      {"alpha", [](Brush& b) { b.alpha = 0.99f; }},
      {"multiply", [](Brush& b) { b.blend = 2; }},
      {"add", [](Brush& b) { b.blend = 3; }},
      {"vertex alpha", [](Brush& b) { b.fx = 32; }},
  };
  for (const auto& r : reasons) {
    SCOPED_TRACE(r.what);
    m->brush = Brush();
    r.set(m->brush);
    EXPECT_EQ(m->Alpha(), 1);
    EXPECT_EQ(s1->alpha_enable, 1);
  }
}

TEST_F(MeshRenderTest, TriangleNamingAMissingVertexIsLeftOut) {
  WholeSurfaceCamera();
  Mesh* m = FlatQuad(0, 0, 10, 4, 255, 255, 255);
  Surface* s = m->GetSurface(1);
  s->AddTriangle(0, 2, 60000);  // reads past every array
  for (int vbo : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "buffer objects " << vbo);
    s->vbo_enabled = vbo;
    Global::RenderWorld();
    ExpectPixel(kCx, kCy, {255, 255, 255, 255});
  }
  // Arrays shorter than the vertex count are not read past either.
  s->vert_norm.resize(3);
  m->EntityFX(0);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {0, 0, 0, 255});
}

TEST_F(MeshRenderTest, TrianglesRewrittenInPlaceShowInTheNextDraw) {
  WholeSurfaceCamera();
  Mesh* m = FlatQuad(0, 0, 10, 4, 255, 255, 255);
  Surface* s = m->GetSurface(1);
  const std::vector<uint16_t> kept = s->tris;
  for (int vbo : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "buffer objects " << vbo);
    s->vbo_enabled = vbo;
    Global::RenderWorld();
    ExpectPixel(kCx, kCy, {255, 255, 255, 255});
    // Each triangle now names a vertex the arrays do not hold; the list keeps its storage and
    // length, so only the triangle bit tells that it changed.
    for (size_t t = 0; t < s->tris.size(); t += 3) s->tris[t] = 60000;
    s->reset_vbo |= 16;
    Global::RenderWorld();
    ExpectPixel(kCx, kCy, {0, 0, 0, 255});
    std::copy(kept.begin(), kept.end(), s->tris.begin());
    s->reset_vbo |= 16;
    Global::RenderWorld();
    ExpectPixel(kCx, kCy, {255, 255, 255, 255});
  }
}

TEST_F(MeshRenderTest, AnimatedMeshWithoutTwinsDrawsItsOwnCoordinates) {
  WholeSurfaceCamera();
  Mesh* m = FlatQuad(0, 0, 10, 4, 0, 255, 0);
  m->anim = 1;
  m->anim_render = 1;
  ASSERT_TRUE(m->anim_surf_list.empty());
  for (int vbo : {1, 0}) {
    m->GetSurface(1)->vbo_enabled = vbo;
    Global::RenderWorld();
    ExpectPixel(kCx, kCy, {0, 255, 0, 255});
  }
}

TEST_F(MeshRenderTest, CustomTextureBlendFromTheEntityBrushIssuesNoTriples) {
  WholeSurfaceCamera();
  Texture* tex = MakeTexture(1, 1, {255, 255, 255, 255});
  tex->blend = 6;
  tex->texenv_count = 1;
  tex->texenv_target[0] = GL_TEXTURE_ENV;
  tex->texenv_pname[0] = GL_TEXTURE_ENV_MODE;
  tex->texenv_param[0] = GL_ADD;
  Mesh* m = FlatQuad(0, 0, 10, 4, 255, 0, 0);
  m->EntityTexture(tex);  // in the entity brush only
  glActiveTexture(GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  Global::RenderWorld();
  EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);

  // In the surface's own brush the triples apply.
  m->EntityTexture(nullptr);
  m->GetSurface(1)->brush->BrushTexture(tex, 0, 0);
  Global::RenderWorld();
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_ADD);
}

TEST_F(MeshRenderTest, TexturesFromBothBrushesFillTheirSlots) {
  WholeSurfaceCamera();
  Texture* red = MakeTexture(1, 1, {255, 0, 0, 255});
  Texture* green = MakeTexture(1, 1, {0, 255, 0, 255});
  red->blend = 2;
  green->blend = 3;  // added on the second unit
  Mesh* m = FlatQuad(0, 0, 10, 4, 255, 255, 255);
  m->GetSurface(1)->brush->BrushTexture(red, 0, 0);
  m->EntityTexture(green, 0, 1);
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {255, 255, 0, 255});

  // A freed texture leaves its slot untextured.
  green->FreeTexture();
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {255, 0, 0, 255});
}

TEST_F(MeshRenderTest, ShaderMaterialDrawsTheSurfaceWithUniformsReadAtEachDraw) {
  WholeSurfaceCamera();
  Shader* shader = Shader::CreateShaderMaterial("tint");
  ASSERT_EQ(shader->CreateShader("void main() { gl_Position = ftransform(); }",
                                 "uniform float level; void main() { gl_FragColor = vec4(level, 0.4, 0.6, 1.0); }"),
            1);
  float level = 0.2f;
  shader->UseFloat("level", &level);
  Mesh* quad = FlatQuad(0, 0, 10, 4, 255, 255, 255);
  quad->GetSurface(1)->ShaderMat = shader;
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {51, 102, 153, 255});
  level = 1;
  Global::RenderWorld();
  ExpectPixel(kCx, kCy, {255, 102, 153, 255});
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);  // handed back after the draw
  shader->FreeShader();
}

TEST_F(MeshRenderTest, BareGeometryDrawsEverySurfaceUnderItsMatrix) {
  Camera* cam = WholeSurfaceCamera();
  cam->Update();
  Mesh* quad = FlatQuad(2, 0, 10, 1, 255, 255, 255);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_COLOR_ARRAY);
  glColor4f(1, 0, 1, 1);
  quad->UpdateShadow();
  ExpectPixel(kCx + 128, kCy, {255, 0, 255, 255});
  ExpectPixel(kCx, kCy, {0, 0, 0, 255});
}

}  // namespace
