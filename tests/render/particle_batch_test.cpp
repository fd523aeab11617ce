// Particle batches: one batch per key, the trail settings, points collected by the camera pass,
// drawn as point sprites, aged and faded along their trail.
#include <vector>

#include "engine/geometry/surface.h"
#include "engine/render/particle_batch.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "render_fixture.h"
#include "shader_test_support.h"

namespace {

using ParticleBatchTest = CameraMathsTest;

// The batch's one surface holds one vertex per collected point; it is dereferenced unchecked, so
// the freed-surface test counts surfaces instead of calling this.
Surface& Points(ParticleBatch* b) { return *b->GetSurface(1); }

// A batch is found by its texture, blend and order together: repeating all three returns the same
// batch, and changing any one of them makes a new batch.
TEST_F(ParticleBatchTest, OneBatchPerKeyListedUnderTheRoot) {
  Texture a, b;
  ParticleBatch* first = ParticleBatch::GetParticleBatch(&a, 3, 0);
  EXPECT_EQ(ParticleBatch::GetParticleBatch(&a, 3, 0), first);
  ParticleBatch* by_texture = ParticleBatch::GetParticleBatch(&b, 3, 0);
  ParticleBatch* by_blend = ParticleBatch::GetParticleBatch(&a, 1, 0);
  ParticleBatch* by_order = ParticleBatch::GetParticleBatch(&a, 3, 2);
  // The list keeps the batches in creation order.
  EXPECT_EQ(ParticleBatch::particle_batch_list,
            (std::vector<ParticleBatch*>{first, by_texture, by_blend, by_order}));

  // A batch has no parent, yet is reachable as a child of the root and from the entity list.
  EXPECT_EQ(first->GetParent(), nullptr);
  EXPECT_EQ(Global::root_ent->GetChild(1), first);
  EXPECT_EQ(Entity::entity_list.front(), first);
  EXPECT_EQ(first->trail, 1);
  EXPECT_EQ(first->brush.tex[0], &a);
  EXPECT_EQ(first->brush.blend, 3);
  EXPECT_EQ(by_order->order, 2);
  EXPECT_EQ(first->CountSurfaces(), 1);
  EXPECT_EQ(Points(first).vbo_enabled, 0);
  EXPECT_EQ(Points(first).ShaderMat, Global::ambient_shader);
  // Bounds start at plus and minus 1e9 with reset_bounds set, so a batch passes culling before it
  // has measured any points.
  EXPECT_EQ(first->reset_bounds, 1);
  EXPECT_FLOAT_EQ(first->min_x, -1e9f);
  EXPECT_FLOAT_EQ(first->max_z, 1e9f);
  EXPECT_EQ(first->hide, 0);
}

// AddSprite appends one vertex per call to the batch of the sprite's key, with no triangles, since
// the points are drawn as point sprites.
TEST_F(ParticleBatchTest, SpritesShareTheBatchOfTheirKey) {
  Sprite* s1 = Sprite::CreateSprite();
  Sprite* s2 = Sprite::CreateSprite();
  s1->PositionEntity(1, 2, 3);
  s1->EntityColor(255, 0, 51);
  s1->EntityAlpha(0.5f);
  ParticleBatch::AddSprite(*s1);
  ParticleBatch::AddSprite(*s2);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(*s2);
  Surface& s = Points(batch);
  EXPECT_EQ(s.no_verts, 2);
  // Coordinates are stored with z negated: the sprite at z = 3 becomes -3; the second sprite sits
  // at the origin.
  EXPECT_EQ(s.vert_coords, (std::vector<float>{1, 2, -3, 0, 0, 0}));
  // Colours are scaled from 0 to 255 down to 0 to 1, so 51 gives 0.2; alpha 0.5 comes from
  // EntityAlpha, and the untouched sprite is opaque white.
  EXPECT_EQ(s.vert_col, (std::vector<float>{1, 0, 0.2f, 0.5f, 1, 1, 1, 1}));
  EXPECT_EQ(s.no_tris, 0);

  // A changed blend is a different key, so this call makes and fills a second batch.
  s2->EntityBlend(3);  // another key
  ParticleBatch::AddSprite(*s2);
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), 2u);
}

TEST_F(ParticleBatchTest, TrailSettings) {
  ParticleBatch* b = ParticleBatch::GetParticleBatch(nullptr, 0, 0);
  // Colour arguments are divided by 255 and offset by 2, while alpha is only offset by 2: here
  // -255 gives 2 - 1 = 1, 51 gives 2.2, and -1 gives 1.
  b->ParticleColor(0, 0, 0, 0);
  EXPECT_EQ((std::vector<float>{b->brush.red, b->brush.green, b->brush.blue, b->brush.alpha}),
            (std::vector<float>{2, 2, 2, 2}));
  b->ParticleColor(-255, 51, 0, -1);
  EXPECT_FLOAT_EQ(b->brush.red, 1);
  EXPECT_FLOAT_EQ(b->brush.green, 2.2f);
  EXPECT_FLOAT_EQ(b->brush.alpha, 1);

  // Any length of 1 or below is stored as 1.
  const struct { int length, stored; } trails[] = {{10, 10}, {1, 1}, {0, 1}, {-4, 1}};
  for (const auto& t : trails) {
    b->ParticleTrail(t.length);
    EXPECT_EQ(b->trail, t.stored) << "length " << t.length;
  }
  b->ParticleVector(0, 0, 1);
  EXPECT_EQ((std::vector<float>{b->px, b->py, b->pz}), (std::vector<float>{0, 0, 1}));
}

// An alpha of -2 gives a stored trail alpha of 0, and AddSprite then skips the batch however often
// it is called.
TEST_F(ParticleBatchTest, BatchWithTrailAlphaZeroCollectsNothing) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch* b = ParticleBatch::GetParticleBatch(*s);
  b->ParticleColor(0, 0, 0, -2);
  for (int i = 0; i < 5; ++i) ParticleBatch::AddSprite(*s);
  EXPECT_EQ(Points(b).no_verts, 0);
  EXPECT_TRUE(Points(b).vert_coords.empty());
}

// The points' surface can be freed like any mesh's: the batch then collects nothing.
TEST_F(ParticleBatchTest, BatchWhoseSurfaceWasFreedCollectsNothing) {
  Sprite* s = Sprite::CreateSprite();
  ParticleBatch* b = ParticleBatch::GetParticleBatch(*s);
  Mesh::FreeSurface(b->GetSurface(1));
  ASSERT_EQ(b->CountSurfaces(), 0);
  ParticleBatch::AddSprite(*s);
  EXPECT_EQ(b->CountSurfaces(), 0);
}

TEST_F(ParticleBatchTest, FreedBatchLeavesTheList) {
  ParticleBatch* b = ParticleBatch::GetParticleBatch(nullptr, 0, 0);
  ParticleBatch* kept = ParticleBatch::GetParticleBatch(nullptr, 1, 0);
  b->FreeEntity();
  EXPECT_EQ(ParticleBatch::particle_batch_list, std::vector<ParticleBatch*>{kept});
  // A key whose batch was freed gets a fresh batch at the back of the list; ClearWorld then
  // empties the list.
  ParticleBatch* again = ParticleBatch::GetParticleBatch(nullptr, 0, 0);
  EXPECT_EQ(ParticleBatch::particle_batch_list.back(), again);
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(ParticleBatch::particle_batch_list.empty());
}

// ---- Drawn through the camera pass ----

class ParticleDrawTest : public RenderTest {
 protected:
  // A particle sprite at (x, y, z) with a white texture w texels wide.
  Sprite* ParticleSprite(float x, float y, float z, Texture* tex) {
    Sprite* s = Sprite::CreateSprite();
    // Render mode 3 is what makes the camera pass collect this sprite into its particle batch, as
    // every draw test below relies on.
    s->SpriteRenderMode(3);
    s->EntityTexture(tex);
    s->PositionEntity(x, y, z);
    return s;
  }
  // w by w texels of four bytes each, every byte 255.
  Texture* White(int w) { return MakeTexture(w, w, std::vector<unsigned char>(4 * w * w, 255)); }
  // Lit pixels along the row through y, from x0 to x1.
  int LitRun(int y, int x0, int x1) {
    int lit = 0;
    // Only the red channel is tested; above half intensity counts as lit.
    for (int x = x0; x < x1; ++x) lit += testgl::ReadPixel(x, y)[0] > 127;
    return lit;
  }
};

TEST_F(ParticleDrawTest, TrailKeepsEachPointForTrailDraws) {
  if (Unready()) return;
  WholeSurfaceCamera();
  Texture* tex = White(2);
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 10; ++i) sprites.push_back(ParticleSprite(-5.0f + i, 0, 30, tex));
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(*sprites[0]);
  batch->ParticleTrail(3);
  std::vector<int> drawn, kept;
  // After each draw, count / trail points (integer division) are dropped, oldest first: 10 drawn
  // keep 10 - 3 = 7, then 17 keep 17 - 5 = 12, and so on until 30 drawn keep 30 - 10 = 20 every
  // frame.
  for (int frame = 0; frame < 9; ++frame) {
    const int before = batch->GetSurface(1)->no_verts;
    Global::RenderWorld();
    drawn.push_back(before + 10);
    kept.push_back(batch->GetSurface(1)->no_verts);
  }
  EXPECT_EQ(drawn, (std::vector<int>{10, 17, 22, 25, 27, 28, 29, 30, 30}));
  EXPECT_EQ(kept, (std::vector<int>{7, 12, 15, 17, 18, 19, 20, 20, 20}));

  // With trail 1, n - n / 1 leaves no points, and the colour array is emptied as well.
  batch->ParticleTrail(1);
  Global::RenderWorld();
  EXPECT_EQ(batch->GetSurface(1)->no_verts, 0);
  EXPECT_TRUE(batch->GetSurface(1)->vert_col.empty());
}

TEST_F(ParticleDrawTest, PointSideIsViewHeightTimesTextureWidthOverTwiceTheDistance) {
  if (Unready()) return;
  GLfloat range[2] = {};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
  WholeSurfaceCamera();  // viewport height 720
  const struct { int width; float distance; int side; } cases[] = {
      {2, 24, 30},   // 720 * 2 / 2 / 24
      {2, 12, 60},
      {4, 36, 40},
  };
  // The expected side must stay below the largest point size the implementation reports, or the
  // sprite would be clamped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    ASSERT_LT(c.side, range[1]);
    Sprite* s = ParticleSprite(0, 0, c.distance, White(c.width));
    Global::RenderWorld();
    // A 200-pixel window around the centre column 640 holds every expected side.
    EXPECT_NEAR(LitRun(360, 540, 740), c.side, 1);
    ExpectPixel(640, 360, {255, 255, 255, 255});
    s->FreeEntity();
  }
}

TEST_F(ParticleDrawTest, TrailPointsFadeAndDriftAsComputed) {
  if (Unready()) return;
  WholeSurfaceCamera();
  Sprite* s = ParticleSprite(0, 0, 24, White(2));  // 30 pixels wide at 24 units
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(*s);
  batch->ParticleTrail(3);
  // Deltas per draw are argument / 255 / trail: -153 / 255 / 3 = -0.2 and -76.5 / 255 / 3 = -0.1,
  // so a point one draw old shows red 204 and green 230, and one two draws old shows 153 and 204.
  batch->ParticleColor(-153, -76.5f, 0, 0);  // per draw: red -0.2, green -0.1
  batch->ParticleVector(3, 0, 0);            // 80 pixels to the right at 24 units
  // After three draws the newest point is at the centre, and the older two have drifted 80 and 160
  // pixels to the right.
  for (int frame = 0; frame < 3; ++frame) Global::RenderWorld();
  ExpectPixel(640, 360, {255, 255, 255, 255});
  ExpectPixel(720, 360, {204, 230, 255, 255});
  ExpectPixel(800, 360, {153, 204, 255, 255});
  // Three points drawn, the oldest third dropped after the draw.
  EXPECT_EQ(batch->GetSurface(1)->no_verts, 2);
}

TEST_F(ParticleDrawTest, BatchIsNeverCulledByItsFirstBounds) {
  if (Unready()) return;
  Camera* cam = WholeSurfaceCamera();
  Texture* tex = White(2);
  Sprite* s = ParticleSprite(0, 0, 24, tex);
  Global::RenderWorld();  // the batch measures its bounds around this one point
  // Bounds kept from the first draw would put the batch, now 500 units away, outside them, so the
  // point shows only if those bounds are not used to cull it.
  cam->PositionEntity(500, 0, 0);
  s->PositionEntity(500, 0, 24);
  Global::RenderWorld();
  ExpectPixel(640, 360, {255, 255, 255, 255});
}

TEST_F(ParticleDrawTest, BatchWithTrailAlphaZeroIsNotDrawn) {
  if (Unready()) return;
  WholeSurfaceCamera();
  Sprite* s = ParticleSprite(0, 0, 24, White(2));
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(*s);
  // With trail alpha 0, three frames leave nothing drawn and nothing kept.
  batch->ParticleColor(0, 0, 0, -2);
  for (int frame = 0; frame < 3; ++frame) Global::RenderWorld();
  ExpectPixel(640, 360, {0, 0, 0, 255});
  EXPECT_EQ(batch->GetSurface(1)->no_verts, 0);
}

TEST_F(ParticleDrawTest, BatchMadeUnderAnAmbientShaderDrawsThroughIt) {
  if (Unready()) return;
  Shader* ambient = Shader::CreateShaderMaterial("points");
  ASSERT_EQ(ambient->CreateShader("void main() { gl_Position = ftransform(); }\n",
                                  "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"),
            1);
  // The ambient shader set when the batch is created is the one its surface takes.
  Global::ambient_shader = ambient;
  WholeSurfaceCamera();
  Sprite* s = ParticleSprite(0, 0, 24, White(2));
  ParticleBatch* batch = ParticleBatch::GetParticleBatch(*s);
  Global::ambient_shader = nullptr;  // the batch's surface keeps it
  ASSERT_EQ(batch->GetSurface(1)->ShaderMat, ambient);
  GLint bound = -1;
  Global::RenderWorld();
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  // One pixel of the shader's colour: no point sprite sized from the texture, nothing bound.
  ExpectPixel(640, 360, {255, 0, 0, 255});
  ExpectPixel(642, 360, {0, 0, 0, 255});
  EXPECT_EQ(size, 1);
  EXPECT_EQ(bound, 0);
  // Freed in order: the sprite and the batch that use the shader, then the shader, then its
  // leftover objects.
  s->FreeEntity();
  batch->FreeEntity();
  ambient->FreeShader();
  shadertest::FreeAllShaderObjects();
}

TEST_F(ParticleDrawTest, EmittedSpritesBecomePointsOfTheirBatch) {
  if (Unready()) return;
  WholeSurfaceCamera();
  Sprite* tmpl = ParticleSprite(0, 0, 0, White(2));
  tmpl->HideEntity();  // its copies are shown
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->PositionEntity(0, 0, 24);
  // At speed 0 the copies stay where they spawned, in front of the camera at the centre.
  e->EmitterParticleSpeed(0);
  e->EmitterParticleLife(4);
  for (int frame = 0; frame < 4; ++frame) {
    Global::UpdateWorld(1);
    Global::RenderWorld();
  }
  // Every copy shares the template's key, so they all fall into one batch.
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  EXPECT_EQ(e->particles.size(), 2u);  // spawned on updates 2 and 4
  ExpectPixel(640, 360, {255, 255, 255, 255});
}

}  // namespace
