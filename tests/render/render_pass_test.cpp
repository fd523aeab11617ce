// The per-camera pass: render-list order, culling, what the walk records, billboards for each
// view mode, and sprite batches (their sizes, and pixels equal to sprites drawn one by one).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "render_fixture.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

namespace {

// Frees the batches a direct call of the per-entity step made (a pass frees its own).
void DropBatches() {
  for (SpriteBatch* b : sprite_batch_list) {
    delete b->surf;
    delete b;
  }
  sprite_batch_list.clear();
}

using RenderListTest = CameraMathsTest;

TEST_F(RenderListTest, OrdersByOrderThenOpaqueThenFarToNear) {
  Camera* cam = UnturnedCamera();
  Camera::render_list.clear();
  auto add = [&](const char* name, int order, float alpha_order) {
    Mesh* m = Mesh::CreateMesh();
    m->NameEntity(name);
    m->order = order;
    m->alpha_order = alpha_order;
    cam->RenderListAdd(m);
  };
  auto names = [] {
    std::string s;
    for (Mesh* m : Camera::render_list) s += m->name;
    return s;
  };
  add("K", 1, 0);
  add("L", 0, 0);
  add("M", 0, 10);
  add("N", 0, 20);
  add("P", -1, 0);
  add("Q", -2, 0);
  add("R", 2, 0);
  EXPECT_EQ(names(), "RKLNMPQ");

  const struct { const char* what; std::vector<std::tuple<const char*, int, float>> meshes; const char* want; } cases[] = {
      {"opaque newest first", {{"A", 0, 0}, {"B", 0, 0}}, "BA"},
      {"equal distances keep their order", {{"A", 0, 5}, {"B", 0, 5}}, "AB"},
      {"equal positive orders newest first", {{"A", 3, 0}, {"B", 3, 0}}, "BA"},
      {"equal negative orders in insertion order", {{"A", -1, 0}, {"B", -1, 0}}, "AB"},
      // No entry of non-negative order has alpha_order 0: the farthest goes before them all.
      {"far transparent before positive orders", {{"A", 1, 3}, {"B", 0, 5}, {"C", 0, 9}}, "CBA"},
      {"negative orders skipped", {{"A", -1, 0}, {"B", 0, 5}}, "BA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Camera::render_list.clear();
    for (const auto& [name, order, alpha] : c.meshes) add(name, order, alpha);
    EXPECT_EQ(names(), c.want);
  }
  Camera::render_list.clear();
}

TEST_F(RenderListTest, WalkLeavesOutWhatCannotBeSeenButRecordsItsPosition) {
  Camera* cam = UnturnedCamera();
  Camera::render_list.clear();
  Mesh* shown = Mesh::CreateCube();
  Mesh* hidden = Mesh::CreateCube();
  Mesh* clear = Mesh::CreateCube();
  Mesh* empty = Mesh::CreateMesh();
  Mesh* behind = Mesh::CreateCube();
  Mesh* grazing = Mesh::CreateCube();
  hidden->HideEntity();
  clear->EntityAlpha(0);
  behind->PositionEntity(0, 0, -10);
  for (Mesh* m : {shown, hidden, clear, empty}) m->PositionEntity(1, 2, 10);
  // A sphere of radius 1 whose centre sits 0.5 behind the near plane (z = 1): it overlaps the
  // view, yet EntityInFrustum gives 0.5, which culls it as well.
  grazing->cull_radius = -1;
  grazing->PositionEntity(0, 0, 0.5f);
  const float grazing_value = cam->EntityInView(grazing);
  EXPECT_GT(grazing_value, 0);
  EXPECT_LT(grazing_value, 1);

  for (Mesh* m : {shown, hidden, clear, empty, behind, grazing}) Camera::UpdateEntityRender(m, cam);
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{shown}));
  for (Mesh* m : {shown, hidden, clear, empty}) {
    EXPECT_EQ(m->old_x, 1);
    EXPECT_EQ(m->old_z, 10);
    EXPECT_EQ(m->old_mat.grid[14], -10);
  }
  Camera::render_list.clear();
}

TEST_F(RenderListTest, SpriteIsCulledOnlyWhenItsScaledAndShiftedQuadIsOutOfView) {
  // The unturned camera sees x up to z at depth z; every sprite stands right of that edge, at
  // depth 10, where its unscaled sphere (radius sqrt 3) no longer reaches into the view.
  Camera* cam = UnturnedCamera();
  const struct {
    const char* what;
    float x, scale, handle_x;
    bool drawn;
  } cases[] = {
      {"plain sprite past the edge", 13, 1, 0, false},
      {"scaled 4: the quad spans x 9 to 17", 13, 4, 0, true},
      {"handle 3 shifts the quad to x 9.5 to 11.5", 13.5f, 1, 3, true},
      {"scaled 4 but wholly out of view", 30, 4, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Camera::render_list.clear();
    Sprite* sprite = Sprite::CreateSprite();
    sprite->PositionEntity(c.x, 0, 10);
    sprite->ScaleSprite(c.scale, c.scale);
    sprite->HandleSprite(c.handle_x, 0);
    EXPECT_EQ(cam->EntityInView(sprite) >= 1, c.drawn);
    Camera::UpdateEntityRender(sprite, cam);
    EXPECT_EQ(Camera::render_list.size(), c.drawn ? 1u : 0u);
    sprite->FreeEntity();
  }
  Camera::render_list.clear();
}

TEST_F(RenderListTest, TransparentMeshesAreSortedByDistanceFromTheCamera) {
  Camera* cam = UnturnedCamera();
  Camera::render_list.clear();
  Mesh* near = Mesh::CreateCube();
  Mesh* far = Mesh::CreateCube();
  near->PositionEntity(0, 0, 5);
  far->PositionEntity(0, 3, 20);
  for (Mesh* m : {near, far}) {
    m->EntityAlpha(0.5f);
    Camera::UpdateEntityRender(m, cam);
  }
  EXPECT_FLOAT_EQ(near->alpha_order, 25);
  EXPECT_FLOAT_EQ(far->alpha_order, 409);
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{far, near}));
  Camera::render_list.clear();
}

// The list keeps the last pass's entries after the pass, and every later insertion reads them
// all: a mesh freed in between, by itself or with the pivot it hangs on, must have left it.
TEST_F(RenderListTest, FreedMeshesLeaveTheList) {
  Camera* cam = UnturnedCamera();
  for (const bool with_parent : {false, true}) {
    SCOPED_TRACE(with_parent ? "freed with its parent" : "freed itself");
    Camera::render_list.clear();
    Pivot* holder = Pivot::CreatePivot(nullptr);
    Mesh* gone = Mesh::CreateCube(with_parent ? holder : nullptr);
    Mesh* kept = Mesh::CreateCube();
    Mesh* later = Mesh::CreateCube();
    for (Mesh* m : {gone, kept, later}) m->PositionEntity(0, 0, 10);
    for (Mesh* m : {gone, kept}) Camera::UpdateEntityRender(m, cam);
    ASSERT_EQ(Camera::render_list.size(), 2u);

    if (with_parent) holder->FreeEntity(); else gone->FreeEntity();
    EXPECT_EQ(Camera::render_list, std::vector<Mesh*>{kept});
    Camera::UpdateEntityRender(later, cam);
    EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{later, kept}));
  }
}

// ---- Billboards --------------------------------------------------------------------------------

class BillboardTest : public CameraMathsTest {
 protected:
  void SetUp() override {
    CameraMathsTest::SetUp();
    cam = UnturnedCamera();
    sprite = Sprite::CreateSprite();
    sprite->PositionEntity(1, 2, 3);
  }
  void ExpectAxes(const float* x, const float* y) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(sprite->mat_sp.grid[i], x[i], 1e-5) << "x axis " << i;
      EXPECT_NEAR(sprite->mat_sp.grid[4 + i], y[i], 1e-5) << "y axis " << i;
    }
    EXPECT_FLOAT_EQ(sprite->mat_sp.grid[12], 1);
    EXPECT_FLOAT_EQ(sprite->mat_sp.grid[13], 2);
    EXPECT_FLOAT_EQ(sprite->mat_sp.grid[14], -3);
  }
  Camera* cam = nullptr;
  Sprite* sprite = nullptr;
};

TEST_F(BillboardTest, FullFacingTakesTheCameraOrientation) {
  cam->RotateEntity(20, 30, 40);
  cam->ScaleEntity(2, 2, 2);
  cam->UpdateSprite(sprite);
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 15}) EXPECT_EQ(sprite->mat_sp.grid[i], cam->mat.grid[i]) << i;
  EXPECT_FLOAT_EQ(sprite->mat.grid[12], 1);  // the position stays
}

TEST_F(BillboardTest, YawPitchAndUprightModes) {
  cam->RotateEntity(30, 40, 0);
  const float yw = cam->EntityYaw(1), pt = cam->EntityPitch(1);
  const float cy = std::cos(yw * M_PI / 180), sy = std::sin(yw * M_PI / 180);
  const float cp = std::cos(pt * M_PI / 180), sp = std::sin(pt * M_PI / 180);

  sprite->SpriteViewMode(3);
  cam->UpdateSprite(sprite);
  const float x3[3] = {cy, 0, -sy}, y3[3] = {sp * sy, cp, sp * cy};
  ExpectAxes(x3, y3);
  EXPECT_NEAR(sprite->mat.grid[9], -sp, 1e-5);

  // Mode 4 stays upright however the camera is pitched.
  sprite->SpriteViewMode(4);
  cam->UpdateSprite(sprite);
  const float y4[3] = {0, 1, 0};
  ExpectAxes(x3, y4);

  // Any other mode keeps the sprite's own rotation.
  sprite->RotateEntity(0, 90, 0);
  sprite->SpriteViewMode(7);
  cam->UpdateSprite(sprite);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sprite->mat_sp.grid[i], sprite->mat.grid[i]);
}

TEST_F(BillboardTest, AngleScaleAndHandleShapeTheQuad) {
  sprite->RotateSprite(90);
  sprite->ScaleSprite(2, 3);
  cam->UpdateSprite(sprite);
  // Rolled 90 degrees: X becomes Y and Y becomes -X, then scaled.
  const float x[3] = {0, 2, 0}, y[3] = {-3, 0, 0};
  ExpectAxes(x, y);

  // The handle moves the quad by -handle_y * Y, Y taken after rolling and scaling.
  sprite->HandleSprite(0, 1);
  cam->UpdateSprite(sprite);
  EXPECT_NEAR(sprite->mat_sp.grid[12], 1 + 3, 1e-5);
  EXPECT_NEAR(sprite->mat_sp.grid[13], 2, 1e-5);
}

// ---- Sprites and batches -------------------------------------------------------------------------

using SpriteTest = CameraMathsTest;

TEST_F(SpriteTest, NewSpriteIsAFullBrightQuad) {
  Sprite* s = Sprite::CreateSprite();
  EXPECT_EQ(s->class_name, "Sprite");
  EXPECT_EQ(s->CountSurfaces(), 1);
  Surface* quad = s->GetSurface(1);
  ASSERT_EQ(quad->CountVertices(), 4);
  EXPECT_EQ(quad->CountTriangles(), 2);
  const float want[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(quad->VertexX(v), want[v][0]);
    EXPECT_EQ(quad->VertexY(v), want[v][1]);
    EXPECT_EQ(quad->VertexU(v), want[v][2]);
    EXPECT_EQ(quad->VertexV(v), want[v][3]);
  }
  EXPECT_EQ(quad->TriangleVertex(1, 0), 0);
  EXPECT_EQ(quad->TriangleVertex(1, 1), 2);
  EXPECT_EQ(quad->TriangleVertex(1, 2), 3);
  EXPECT_EQ(s->brush.fx, 1);
  EXPECT_EQ(s->view_mode, 1);
  EXPECT_EQ(s->render_mode, 1);
  EXPECT_EQ(s->scale_x, 1);
  EXPECT_EQ(s->handle_y, 0);
}

TEST_F(SpriteTest, TexCoordsAndVertexColoursOnTheQuad) {
  Sprite* s = Sprite::CreateSprite();
  s->SpriteTexCoords(32, 0, 32, 16, 128, 64, 0);
  Surface* quad = s->GetSurface(1);
  const float want[4][2] = {{0.25f, 0.25f}, {0.25f, 0}, {0.5f, 0}, {0.5f, 0.25f}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(quad->VertexU(v), want[v][0]);
    EXPECT_FLOAT_EQ(quad->VertexV(v), want[v][1]);
  }
  quad->VertexColor(2, 0, 0, 0, 0.25f);
  s->SpriteVertexColor(2, 255, 0, 51);
  EXPECT_FLOAT_EQ(quad->VertexRed(2), 255);
  EXPECT_NEAR(quad->VertexBlue(2), 51, 1e-4);
  EXPECT_EQ(quad->VertexAlpha(2), 1);
}

TEST_F(SpriteTest, CopiesShareTheQuadAndOutliveTheirSource) {
  Sprite* src = Sprite::CreateSprite();
  src->TurnEntity(0, 45, 0);
  src->ScaleSprite(2, 3);
  src->SpriteRenderMode(2);
  src->EntityColor(255, 0, 0);
  Sprite* copy = src->CopyEntity();
  EXPECT_EQ(copy->class_name, "Sprite");
  EXPECT_EQ(copy->scale_y, 3);
  EXPECT_EQ(copy->render_mode, 2);
  EXPECT_EQ(copy->brush.green, 0);
  EXPECT_EQ(copy->GetSurface(1), src->GetSurface(1));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copy->mat.grid[i], src->mat.grid[i]);

  copy->SpriteVertexColor(0, 0, 255, 0);
  EXPECT_EQ(src->GetSurface(1)->VertexGreen(0), 255);

  src->FreeEntity();
  Surface* quad = copy->GetSurface(1);
  EXPECT_EQ(quad->CountVertices(), 4);  // still alive (the sanitizer would object otherwise)
  Sprite* second = copy->CopyEntity();
  copy->FreeEntity();
  EXPECT_EQ(second->GetSurface(1)->CountTriangles(), 2);
}

TEST_F(SpriteTest, BatchesMergeSpritesOfOneTextureBlendAndOrder) {
  Camera* cam = UnturnedCamera();
  Texture tex;
  tex.texture = 5;
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 4; ++i) {
    Sprite* s = Sprite::CreateSprite();
    s->PositionEntity(static_cast<float>(i), 0, 10);
    s->SpriteRenderMode(2);
    s->EntityTexture(&tex);
    sprites.push_back(s);
  }
  sprites[3]->EntityBlend(3);
  for (Sprite* s : sprites) Camera::UpdateEntityRender(s, cam);
  EXPECT_TRUE(Camera::render_list.empty());  // batched sprites are not listed themselves
  ASSERT_EQ(sprite_batch_list.size(), 2u);
  const Surface* merged = sprite_batch_list[0]->surf;
  EXPECT_EQ(merged->CountVertices(), 12);
  EXPECT_EQ(merged->CountTriangles(), 6);
  EXPECT_EQ(merged->vbo_enabled, 0);
  EXPECT_EQ(sprite_batch_list[0]->tex, &tex);
  EXPECT_EQ(sprite_batch_list[1]->blend, 3);
  EXPECT_EQ(sprite_batch_list[1]->surf->CountVertices(), 4);
  // In walk order: the second sprite's quad starts at x = 1 - 1.
  EXPECT_FLOAT_EQ(merged->VertexX(4), 0);
  EXPECT_FLOAT_EQ(merged->VertexX(6), 2);
  EXPECT_FLOAT_EQ(merged->VertexZ(4), 10);
  DropBatches();
}

TEST_F(SpriteTest, FullBatchIsFollowedByAnotherOfTheSameKey) {
  // 16-bit corners number at most 65,536 vertices: 16,384 quads fill a batch, and the next quad
  // of that key starts a second batch instead of naming vertices past the first one's reach.
  Camera* cam = UnturnedCamera();
  Sprite* s = Sprite::CreateSprite();
  s->PositionEntity(0, 0, 10);
  s->SpriteRenderMode(2);
  for (int i = 0; i < 16385; ++i) Camera::UpdateEntityRender(s, cam);
  ASSERT_EQ(sprite_batch_list.size(), 2u);
  const Surface* full = sprite_batch_list[0]->surf;
  const Surface* next = sprite_batch_list[1]->surf;
  EXPECT_EQ(full->CountVertices(), 65536);
  EXPECT_EQ(*std::max_element(full->tris.begin(), full->tris.end()), 65535);
  EXPECT_EQ(next->CountVertices(), 4);
  EXPECT_EQ(next->CountTriangles(), 2);
  EXPECT_EQ(*std::max_element(next->tris.begin(), next->tris.end()), 3);
  DropBatches();
}

TEST_F(SpriteTest, BatchColoursComeFromTheBrushOrTheQuad) {
  Camera* cam = UnturnedCamera();
  Sprite* plain = Sprite::CreateSprite();
  plain->SpriteRenderMode(2);
  plain->PositionEntity(0, 0, 10);
  plain->EntityColor(255, 51, 0);
  plain->EntityAlpha(0.5f);
  Camera::UpdateEntityRender(plain, cam);
  const Surface* s = sprite_batch_list[0]->surf;
  EXPECT_FLOAT_EQ(s->VertexRed(3), 255);
  EXPECT_NEAR(s->VertexGreen(3), 51, 1e-3);
  EXPECT_FLOAT_EQ(s->VertexAlpha(3), 0.5f);
  DropBatches();

  plain->EntityFX(2 | 32);
  plain->GetSurface(1)->VertexColor(1, 0, 255, 0, 0.25f);
  Camera::UpdateEntityRender(plain, cam);
  s = sprite_batch_list[0]->surf;
  EXPECT_FLOAT_EQ(s->VertexGreen(1), 255);
  EXPECT_FLOAT_EQ(s->VertexRed(1), 0);
  EXPECT_FLOAT_EQ(s->VertexAlpha(1), 0.25f);
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 1);
  DropBatches();
}

// ---- Drawn sprites ---------------------------------------------------------------------------------

class SpriteDrawTest : public RenderTest {
 protected:
  // A TGA image file of w x h texels, all of one colour, in the test output folder.
  static std::string WriteTga(const std::string& name, int w, int h, unsigned char r, unsigned char g,
                              unsigned char b) {
    const std::string path = (testfiles::ProcessFolder() / name).string();
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      static_cast<unsigned char>(w), 0, static_cast<unsigned char>(h), 0, 32, 8};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < w * h; ++i) {
      const unsigned char bgra[4] = {b, g, r, 255};
      out.write(reinterpret_cast<const char*>(bgra), 4);
    }
    return path;
  }
};

TEST_F(SpriteDrawTest, LoadSpriteBlendsAdditivelyUnlessTheTextureHasAlpha) {
  const std::string file = WriteTga("sprite_red.tga", 4, 4, 255, 0, 0);
  const struct { int flags, blend; } cases[] = {{1, 3}, {2, 0}, {4, 0}, {1 | 2 | 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    Sprite* s = Sprite::LoadSprite(file, c.flags);
    ASSERT_NE(s->brush.tex[0], nullptr);
    EXPECT_EQ(s->brush.blend, c.blend);
    s->FreeEntity();
  }
}

TEST_F(SpriteDrawTest, SpriteOfAMissingFileIsDrawnUntextured) {
  WholeSurfaceCamera();
  LogCapture log;
  Sprite* s = Sprite::LoadSprite("no/such/sprite.png", 2);
  EXPECT_EQ(s->brush.tex[0], nullptr);
  for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("Error: ", 0), 0u) << line;
  EXPECT_FALSE(log.lines().empty());
  s->PositionEntity(0, 0, 10);
  s->EntityColor(0, 255, 0);
  for (int mode : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "render mode " << mode);
    s->SpriteRenderMode(mode);
    Global::RenderWorld();
    ExpectPixel(640, 360, {0, 255, 0, 255});
    EXPECT_TRUE(sprite_batch_list.empty());
  }
}

TEST_F(SpriteDrawTest, BatchedSpritesLookLikeSpritesDrawnOneByOne) {
  Camera* cam = WholeSurfaceCamera();
  cam->TurnEntity(10, 20, 0);
  Texture* tex = MakeTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  for (int i = 0; i < 3; ++i) {
    Sprite* s = Sprite::CreateSprite();
    s->EntityTexture(tex);
    s->PositionEntity(-3.0f + 3.0f * i, 0.5f * i, 12);
    s->RotateSprite(15.0f * i);
    s->ScaleSprite(1, 1.5f);
  }
  Global::RenderWorld();
  const auto alone = testgl::ReadBlock(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  for (Entity* e : Entity::entity_list)
    if (auto* s = dynamic_cast<Sprite*>(e)) s->SpriteRenderMode(2);
  Global::RenderWorld();
  EXPECT_TRUE(Camera::render_list.empty());  // only the batch was drawn, and it is gone
  const auto batched = testgl::ReadBlock(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  ASSERT_EQ(alone.size(), batched.size());
  int differing = 0, lit = 0;
  for (size_t i = 0; i < alone.size(); i += 4) {
    if (alone[i] + alone[i + 1] + alone[i + 2] > 0) ++lit;
    for (int c = 0; c < 3; ++c)
      if (std::abs(alone[i + c] - batched[i + c]) > 2) {
        ++differing;
        break;
      }
  }
  EXPECT_GT(lit, 10000);
  EXPECT_EQ(differing, 0);
  if (differing != 0) Snapshot("batched");
  EXPECT_TRUE(sprite_batch_list.empty());
  // A batch always blends and writes no depth.
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
}

TEST_F(SpriteDrawTest, BatchDrawsWithoutWritingDepth) {
  // A batch's mesh sits at the world origin and is sorted by its distance from the camera: keep
  // the camera off the origin so the batch sorts as a transparent mesh.
  WholeSurfaceCamera()->PositionEntity(0, 0, -1);
  Sprite* front = Sprite::CreateSprite();
  front->PositionEntity(0, 0, 5);
  front->EntityColor(255, 0, 0);
  front->SpriteRenderMode(2);
  Mesh* wall = Mesh::CreateQuad();
  wall->PositionEntity(0, 0, 10);
  wall->ScaleEntity(5, 5, 1);
  wall->EntityFX(1);
  wall->EntityColor(0, 0, 255);
  wall->EntityOrder(-1);  // drawn after the batch, without depth test
  Global::RenderWorld();
  ExpectPixel(640, 360, {0, 0, 255, 255});
  wall->EntityOrder(0);  // now drawn first; the batch goes over it
  Global::RenderWorld();
  // The batch's mesh is gone after the pass, and so is its entry: the list names live meshes only.
  EXPECT_EQ(Camera::render_list, (std::vector<Mesh*>{wall}));
  ExpectPixel(640, 360, {255, 0, 0, 255});
}

}  // namespace
