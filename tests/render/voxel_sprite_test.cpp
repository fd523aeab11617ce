// Voxel sprites: the stacks and level subsets they are built with, the levels and counts drawn,
// the vertex buffers filled at creation, and their drawing by pixels: a volume texture with one
// colour per slab shows the slab of the slice nearest the camera, the stack facing the camera is
// the one drawn, buffers and client arrays give the same picture, and the GL state left behind
// is what mesh drawing expects.
#include <GL/glew.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/geometry/surface.h"
#include "engine/render/state_cache.h"
#include "engine/render/voxel_sprite.h"
#include "render_fixture.h"

namespace {

constexpr int kCentreX = testgl::kSurfaceWidth / 2;
constexpr int kCentreY = testgl::kSurfaceHeight / 2;

GLint Integer(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

class VoxelSpriteTest : public RenderTest {
 protected:
  void TearDown() override {
    for (Texture* t : volumes_) t->FreeTexture();
    RenderTest::TearDown();
  }

  // A material whose volume has `slabs` slabs along one axis (0 s, 1 t, 2 r), slab i coloured
  // colours[i]; nearest filtering, clamped at the edges so that a coordinate of 1 reads the last
  // slab.
  Texture* Volume(int axis, const std::vector<testgl::Rgba>& colours) {
    const int slabs = static_cast<int>(colours.size());
    int size[3] = {1, 1, 1};
    size[axis] = slabs;
    std::vector<unsigned char> texels;
    for (int r = 0; r < size[2]; ++r)
      for (int t = 0; t < size[1]; ++t)
        for (int s = 0; s < size[0]; ++s) {
          const int slab = axis == 0 ? s : axis == 1 ? t : r;
          for (int c : colours[slab]) texels.push_back(static_cast<unsigned char>(c));
        }
    Texture* tex = Texture::CreateTexture(1, 1);  // a fresh name, made a volume here
    volumes_.push_back(tex);
    tex->flags = 0;
    tex->blend = 0;  // replace: the texel colour shows as it is
    glBindTexture(GL_TEXTURE_3D, tex->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, size[0], size[1], size[2], 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
      glTexParameteri(GL_TEXTURE_3D, wrap, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_3D, 0);
    return tex;
  }

  std::vector<Texture*> volumes_;
};

// Where the slices come from: 1 the stack's vertex buffers, 0 its client arrays.
void DrawFrom(VoxelSprite* v, int vbo_enabled) {
  for (Surface* s : v->surf_list) s->vbo_enabled = vbo_enabled;
}

const char* RoadName(int vbo_enabled) { return vbo_enabled == 1 ? "buffers" : "client arrays"; }

// How many pixels of two whole-surface read-backs differ.
int PixelsDiffering(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (size_t i = 0; i < a.size(); i += 4) differing += !std::equal(&a[i], &a[i] + 4, &b[i]);
  return differing;
}

std::vector<unsigned char> WholeSurface() {
  return testgl::ReadBlock(0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
}

const testgl::Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kBackground{0, 0, 0, 255}, kClear{0, 0, 0, 0};

// The scene every level is seen in: a camera with range 1 to 160 (a level every 10 units of
// distance) and a sprite of 5 slices a stack scaled by 4, its z stack facing the camera, whose
// masked volume gives slice i of that stack slab i: 0 see-through, then red, green, blue,
// yellow. The slices lie at distance d - 4, d - 2, d, d + 2, d + 4 and a slice at distance z
// spans 4 / z x 640 pixels either side of the centre, so the nearest drawn opaque slice shows in
// the centre and the picture's edge tells which slice it is.
class VoxelLevelScene : public VoxelSpriteTest {
 protected:
  VoxelSprite* MakeScene() {
    Camera* cam = WholeSurfaceCamera();
    cam->CameraRange(1, 160);
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
    v->ScaleEntity(4, 4, 4);
    Texture* volume = Volume(2, {kClear, kRed, kGreen, kBlue, kYellow});
    volume->flags = 4;  // masked: the see-through slab is not drawn
    v->VoxelSpriteMaterial(volume);
    return v;
  }

  struct Probe {
    int offset;  // pixels right of the centre
    testgl::Rgba colour;
  };
  struct View {
    const char* what;
    float distance;
    std::vector<Probe> probes;
  };
  // Level 0 at 8: slice 1 (426.7 pixels) red over the see-through slice 0. Level 1 at 15: slices
  // 0, 2, 4, so green (170.7 pixels) and nothing where slice 1 (196.9) would be. Level 2 at 25:
  // slices 0 and 4, yellow (88.3) and nothing where slices 2 (102.4) or 3 (94.8) would be. Level 5
  // at 55, past the last subset: the coarsest one, slice 4 (43.4) yellow.
  static std::vector<View> Views() {
    return {{"level 0", 8, {{0, kRed}, {400, kRed}, {500, kBackground}}},
            {"level 1", 15, {{0, kGreen}, {160, kGreen}, {185, kBackground}}},
            {"level 2", 25, {{0, kYellow}, {80, kYellow}, {98, kBackground}}},
            {"level 5", 55, {{0, kYellow}, {38, kYellow}}}};
  }
};

class VoxelSpriteRoad : public VoxelLevelScene, public ::testing::WithParamInterface<int> {};

// ---- Building -----------------------------------------------------------------------------------

TEST_F(VoxelSpriteTest, StacksHoldTheSlicesThenTheLevelSubsets) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  EXPECT_EQ(v->class_name, "VoxelSprite");
  ASSERT_EQ(v->CountSurfaces(), 3);
  EXPECT_FLOAT_EQ(v->cull_radius, -1.7320508f);
  EXPECT_EQ(v->reset_bounds, 0);
  EXPECT_EQ(std::vector<float>({v->min_x, v->min_y, v->min_z, v->max_x, v->max_y, v->max_z}),
            std::vector<float>({-1, -1, -1, 1, 1, 1}));
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const Surface& s = *v->GetSurface(axis + 1);
    EXPECT_EQ(s.no_verts, 20);
    EXPECT_EQ(s.no_tris, 5);
    // Full stack, then level 1 (slices 0, 2, 4) and level 2 (slices 0, 4).
    std::vector<uint16_t> want;
    for (int i = 0; i < 20; ++i) want.push_back(static_cast<uint16_t>(i));
    for (int slice : {0, 2, 4, 0, 4})
      for (int c = 0; c < 4; ++c) want.push_back(static_cast<uint16_t>(4 * slice + c));
    EXPECT_EQ(s.tris, want);
    EXPECT_EQ(v->level_offsets[axis][0], 0);
    EXPECT_EQ(v->level_offsets[axis][1], 20);
    EXPECT_EQ(v->level_offsets[axis][2], 32);
    EXPECT_EQ(v->level_offsets[axis][3], 0);
    ASSERT_EQ(s.vert_tex_coords1.size(), 60u);
    for (int vid = 0; vid < 20; ++vid) {
      const float p[3] = {s.VertexX(vid), s.VertexY(vid), s.VertexZ(vid)};
      // Slice j / n along its own axis, the 3D coordinate of its place in the cube.
      EXPECT_FLOAT_EQ(p[axis], (vid / 4 - 2) / 2.0f);
      for (int k = 0; k < 3; ++k) {
        if (k != axis) {
          EXPECT_EQ(std::fabs(p[k]), 1.0f);
        }
        EXPECT_FLOAT_EQ(s.vert_tex_coords1[3 * vid + k], (p[k] + 1) / 2);
      }
      EXPECT_EQ(s.vert_norm[3 * vid + 2], -1);
      EXPECT_EQ(s.VertexAlpha(vid), 1);
    }
  }
  // Corner order within a slice: x stack (x, -1, -1), (x, 1, -1), (x, 1, 1), (x, -1, 1).
  const Surface& x = *v->GetSurface(1);
  EXPECT_EQ(std::vector<float>({x.VertexY(0), x.VertexZ(0), x.VertexY(1), x.VertexZ(1), x.VertexY(2),
                                x.VertexZ(2), x.VertexY(3), x.VertexZ(3)}),
            std::vector<float>({-1, -1, 1, -1, 1, 1, -1, 1}));
}

TEST_F(VoxelSpriteTest, SliceCountsAreBounded) {
  const struct {
    int slices, per_stack;
  } cases[] = {{0, 3}, {-5, 3}, {1, 3}, {9000, 2 * 8191 + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slices);
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(c.slices, nullptr);
    for (const Surface* s : v->surf_list) {
      EXPECT_EQ(s->no_tris, c.per_stack);
      EXPECT_LE(s->no_verts, 65535);
      EXPECT_TRUE(std::ranges::all_of(s->tris, [&](uint16_t i) { return i < s->no_verts; }));
    }
    v->FreeEntity();
  }
}

TEST_F(VoxelSpriteTest, LevelsAreClampedAndDrawTheirWholeSubset) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float z, far;
    int level;
  } levels[] = {{-5, 160, 0},    {-15, 160, 1},   {-159, 160, 15},  {-1000, 160, 15},
                {5, 160, 0},     {-15, 0, 0},     {-15, -10, 0},
                // Numbers that are not finite, or past an int: the nearest or the last level.
                {kNaN, 160, 0},  {-kInf, 160, 15}, {kInf, 160, 0},  {-3e38f, 1e-30f, 15},
                {-15, kNaN, 0},  {-15, kInf, 0},  {-kInf, kInf, 0}, {-15, 3e38f, 0}};
  for (const auto& l : levels) EXPECT_EQ(VoxelSprite::Level(l.z, l.far), l.level) << l.z << " " << l.far;

  // n = 2 (5 slices): 0 all, 1 slices 0 2 4, 2 slices 0 4, beyond: the last subset.
  const struct {
    int n, level, indices;
  } counts[] = {{2, 0, 20}, {2, 1, 12}, {2, 2, 8}, {2, 3, 8}, {2, 15, 8},
                {1, 0, 12}, {1, 1, 8},  {1, 5, 8}, {3, 1, 16}, {3, 2, 8}};
  for (const auto& c : counts)
    EXPECT_EQ(VoxelSprite::LevelIndexCount(c.n, c.level), c.indices) << c.n << " " << c.level;
  EXPECT_EQ(VoxelSprite::LastLevel(1), 1);
  EXPECT_EQ(VoxelSprite::LastLevel(2), 2);
  EXPECT_EQ(VoxelSprite::LastLevel(3), 2);
  EXPECT_EQ(VoxelSprite::LastLevel(8191), 13);
}

TEST_F(VoxelSpriteTest, MaterialsStopAtEight) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(1, nullptr);
  Texture* t = Volume(0, {kRed});
  v->VoxelSpriteMaterial(nullptr);
  for (int i = 0; i < 9; ++i) v->VoxelSpriteMaterial(t);
  EXPECT_EQ(v->no_materials, 8);
  EXPECT_TRUE(std::ranges::all_of(v->materials, [&](Texture* m) { return m == t; }));
}

TEST_F(VoxelSpriteTest, CopyIsAPlainMesh) {
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  Mesh* copy = v->CopyEntity(nullptr);
  EXPECT_EQ(dynamic_cast<VoxelSprite*>(copy), nullptr);
  EXPECT_EQ(copy->CountSurfaces(), 3);
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(VoxelSpriteTest, NearestSliceShowsItsSlab) {
  // Camera at the origin looking along +z, the sprite 5 ahead: the z stack faces the camera and
  // its slice at z = -1 (r = 0) is nearest; from the other side the slice at z = 1 (r = 1).
  WholeSurfaceCamera();
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  v->PositionEntity(0, 0, 5);
  v->VoxelSpriteMaterial(Volume(2, {kRed, kGreen, kBlue, kYellow}));
  Global::RenderWorld();
  ExpectPixel(kCentreX + 20, kCentreY + 20, kRed);
  v->PositionEntity(0, 0, 5);
  v->TurnEntity(0, 180, 0);
  Global::RenderWorld();
  ExpectPixel(kCentreX + 20, kCentreY + 20, kYellow);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VoxelSpriteTest, StackFacingTheCameraIsDrawn) {
  // One colour everywhere: a stack seen edge-on leaves the pixel between its slices empty.
  const struct {
    const char* what;
    float pitch, yaw;
  } views[] = {{"along z", 0, 0}, {"turned 90 about y", 0, 90}, {"from above", 90, 0}};
  WholeSurfaceCamera();
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(1, nullptr);
  v->VoxelSpriteMaterial(Volume(0, {kGreen}));
  for (const auto& view : views) {
    SCOPED_TRACE(view.what);
    v->RotateEntity(view.pitch, view.yaw, 0);
    v->PositionEntity(0, 0, 6);
    Global::RenderWorld();
    // Half-way between the middle slice and an outer one, whichever two axes lie across the view.
    ExpectPixel(kCentreX + 26, kCentreY + 26, kGreen);
  }
  ExpectPixel(10, 10, kBackground);
}

TEST_F(VoxelSpriteTest, FarLevelsStillDrawTheNearestSlice) {
  // Seen from behind, the nearest slice is the last of the stack: every level's subset holds it.
  Camera* cam = WholeSurfaceCamera();
  cam->CameraRange(1, 160);
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  v->ScaleEntity(4, 4, 4);
  v->TurnEntity(0, 180, 0);
  v->VoxelSpriteMaterial(Volume(2, {kRed, kGreen, kBlue, kYellow}));
  for (float distance : {10.0f, 15.0f, 25.0f, 35.0f, 155.0f}) {
    SCOPED_TRACE(distance);
    v->PositionEntity(0, 0, distance);
    Global::RenderWorld();
    ExpectPixel(kCentreX, kCentreY, kYellow);
  }
}

TEST_F(VoxelSpriteTest, WithoutMaterialsTheSlicesTakeTheBrushColour) {
  Global::AmbientLight(255, 255, 255);
  WholeSurfaceCamera();
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  v->PositionEntity(0, 0, 5);
  v->EntityColor(255, 0, 0);
  Global::RenderWorld();
  ExpectPixel(kCentreX + 20, kCentreY + 20, kRed);
}

TEST_F(VoxelSpriteTest, LeavesTheStateMeshDrawingExpects) {
  WholeSurfaceCamera();
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  v->PositionEntity(0, 0, 5);
  v->VoxelSpriteMaterial(Volume(2, {kRed, kBlue}));
  v->VoxelSpriteMaterial(Volume(0, {kGreen}));
  engine::CacheFullbright(true);
  Global::camera_in_use = Camera::cam_list.front();
  Global::camera_in_use->Update();
  v->Render();
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(Integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
  for (int unit = 0; unit < 2; ++unit) {
    SCOPED_TRACE(unit);
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  }
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(Global::fullbright_cache, glIsEnabled(GL_NORMAL_ARRAY) ? 0 : 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- Vertex buffers -----------------------------------------------------------------------------

GLint BufferParameter(GLenum target, GLuint name, GLenum what) {
  GLint value = 0;
  glBindBuffer(target, name);
  glGetBufferParameteriv(target, what, &value);
  glBindBuffer(target, 0);
  return value;
}

template <typename T>
std::vector<T> BufferContents(GLenum target, GLuint name, size_t count) {
  std::vector<T> data(count);
  glBindBuffer(target, name);
  glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(count * sizeof(T)), data.data());
  glBindBuffer(target, 0);
  return data;
}

TEST_F(VoxelSpriteTest, CreationFillsEveryStacksBuffers) {
  // 5 slices of 4 vertices a stack; 40 indices with the two level subsets.
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  const struct {
    int slot;
    GLenum target;
    int bytes;
  } buffers[] = {{0, GL_ARRAY_BUFFER, 20 * 12},
                 {2, GL_ARRAY_BUFFER, 20 * 12},  // set 1 at three floats a vertex
                 {3, GL_ARRAY_BUFFER, 20 * 12},
                 {4, GL_ARRAY_BUFFER, 20 * 16},
                 {5, GL_ELEMENT_ARRAY_BUFFER, 40 * 2}};  // every index, not 3 x no_tris
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const Surface& s = *v->GetSurface(axis + 1);
    EXPECT_EQ(s.vbo_enabled, 1);
    EXPECT_EQ(s.reset_vbo, 0);
    for (const auto& b : buffers) {
      SCOPED_TRACE(b.slot);
      const GLuint name = s.vbo_id[b.slot];
      ASSERT_TRUE(glIsBuffer(name));
      EXPECT_EQ(BufferParameter(b.target, name, GL_BUFFER_SIZE), b.bytes);
      EXPECT_EQ(BufferParameter(b.target, name, GL_BUFFER_USAGE), GL_STATIC_DRAW);
    }
    EXPECT_EQ(BufferContents<float>(GL_ARRAY_BUFFER, s.vbo_id[0], 60), s.vert_coords);
    EXPECT_EQ(BufferContents<float>(GL_ARRAY_BUFFER, s.vbo_id[2], 60), s.vert_tex_coords1);
    EXPECT_EQ(BufferContents<float>(GL_ARRAY_BUFFER, s.vbo_id[3], 60), s.vert_norm);
    EXPECT_EQ(BufferContents<float>(GL_ARRAY_BUFFER, s.vbo_id[4], 80), s.vert_col);
    EXPECT_EQ(BufferContents<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, s.vbo_id[5], 40), s.tris);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VoxelSpriteTest, EachRoadDrawsFromItsOwnSource) {
  // The z stack faces the camera; with buffers every array and the indices come from its
  // buffers, without them from client memory with no buffer bound.
  WholeSurfaceCamera();
  VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2, nullptr);
  v->PositionEntity(0, 0, 5);
  v->VoxelSpriteMaterial(Volume(2, {kRed, kBlue}));
  const Surface& z = *v->GetSurface(3);
  ASSERT_TRUE(glIsBuffer(z.vbo_id[0]));
  Global::camera_in_use = Camera::cam_list.front();
  Global::camera_in_use->Update();
  for (int road : {1, 0}) {
    SCOPED_TRACE(RoadName(road));
    DrawFrom(v, road);
    v->Render();
    const auto want = [&](int slot) { return road == 1 ? static_cast<GLint>(z.vbo_id[slot]) : 0; };
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BUFFER_BINDING), want(0));
    EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING), want(2));  // unit 0's, the last set
    EXPECT_EQ(Integer(GL_NORMAL_ARRAY_BUFFER_BINDING), want(3));
    EXPECT_EQ(Integer(GL_COLOR_ARRAY_BUFFER_BINDING), want(4));
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), want(5));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- The same picture from buffers and from client arrays ------------------------------------

TEST_P(VoxelSpriteRoad, LevelsShowTheirSlices) {
  VoxelSprite* v = MakeScene();
  DrawFrom(v, GetParam());
  for (const View& view : Views()) {
    SCOPED_TRACE(view.what);
    v->PositionEntity(0, 0, view.distance);
    Global::RenderWorld();
    for (const Probe& p : view.probes) {
      SCOPED_TRACE(p.offset);
      ExpectPixel(kCentreX + p.offset, kCentreY, p.colour);
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Roads, VoxelSpriteRoad, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 1 ? "Buffers" : "ClientArrays");
                         });

TEST_F(VoxelLevelScene, BuffersAndClientArraysGiveTheSamePicture) {
  VoxelSprite* v = MakeScene();
  // The levels, then the other two stacks: turned 90 about y (x stack) and seen from above (y).
  struct Pose {
    const char* what;
    float pitch, yaw, distance;
  };
  std::vector<Pose> poses;
  for (const View& view : Views()) poses.push_back({view.what, 0, 0, view.distance});
  poses.push_back({"turned 90 about y", 0, 90, 15});
  poses.push_back({"from above", 90, 0, 15});
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.what);
    v->RotateEntity(pose.pitch, pose.yaw, 0);
    v->PositionEntity(0, 0, pose.distance);
    std::vector<unsigned char> pictures[2];
    for (int road : {1, 0}) {
      DrawFrom(v, road);
      Global::RenderWorld();
      pictures[road] = WholeSurface();
    }
    EXPECT_EQ(PixelsDiffering(pictures[1], pictures[0]), 0) << Snapshot(pose.what);
    // Something was drawn, and not everywhere.
    EXPECT_FALSE(testgl::Near(testgl::ReadPixel(kCentreX, kCentreY), kBackground, 3));
    ExpectPixel(10, 10, kBackground);
  }
}

TEST_F(VoxelLevelScene, StaleBuffersAreFilledAgainBeforeTheDraw) {
  // Each change leaves the z stack's buffers out of step with its arrays; the buffer draw must
  // show the arrays as they are now, as the client-array draw does. At level 1 (slices 0, 2, 4)
  // slice 2 shows green 170.7 pixels either side of the centre, slice 4 yellow behind it 134.7.
  const struct {
    const char* what;
    void (*change)(Surface& z);
    testgl::Rgba at_120;  // 120 pixels right of the centre
  } changes[] = {
      {"buffers freed", [](Surface& z) { z.FreeVBO(); }, kGreen},
      // Set 1 at two floats a vertex and only 3 x no_tris indices: no level subset.
      {"refilled in the plain surface layout",
       [](Surface& z) {
         z.reset_vbo = -1;
         z.UpdateVBO();
       },
       kGreen},
      // Slice 2 shrunk to half its size (85.3 pixels): slice 4 shows around it.
      {"slice moved",
       [](Surface& z) {
         for (int vid = 8; vid < 12; ++vid) z.VertexCoords(vid, z.VertexX(vid) / 2, z.VertexY(vid) / 2, z.VertexZ(vid));
       },
       kYellow},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    VoxelSprite* v = MakeScene();
    v->PositionEntity(0, 0, 15);
    c.change(*v->GetSurface(3));
    std::vector<unsigned char> pictures[2];
    for (int road : {1, 0}) {
      SCOPED_TRACE(RoadName(road));
      DrawFrom(v, road);
      Global::RenderWorld();
      ExpectPixel(kCentreX, kCentreY, kGreen);
      ExpectPixel(kCentreX + 120, kCentreY, c.at_120);
      ExpectPixel(kCentreX + 185, kCentreY, kBackground);
      pictures[road] = WholeSurface();
    }
    EXPECT_EQ(PixelsDiffering(pictures[1], pictures[0]), 0) << Snapshot(c.what);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ClearScene();
  }
}

TEST_F(VoxelLevelScene, StacksNoLongerHoldingTheirSlicesAreNotDrawn) {
  // The indices name vertices the arrays no longer hold, or a textured draw would read three
  // floats a vertex from a set 1 of two: neither road draws (nor reads past the arrays or buffers).
  const struct {
    const char* what;
    void (*change)(Surface& s);
  } changes[] = {
      {"vertices cleared, indices kept", [](Surface& s) { s.ClearSurface(1, 0); }},
      {"set 1 at two floats a vertex",
       [](Surface& s) { s.vert_tex_coords1.resize(2 * static_cast<size_t>(s.no_verts)); }},
  };
  for (const auto& c : changes) {
    for (int road : {1, 0}) {
      SCOPED_TRACE(std::string(c.what) + ", " + RoadName(road));
      VoxelSprite* v = MakeScene();
      v->PositionEntity(0, 0, 8);
      for (Surface* s : v->surf_list) c.change(*s);
      DrawFrom(v, road);
      Global::RenderWorld();
      ExpectPixel(kCentreX, kCentreY, kBackground);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      ClearScene();
    }
  }
}

TEST_F(VoxelLevelScene, ClientArraysAfterAMeshDrawnFromBuffers) {
  // The cube, drawn first (opaque meshes draw newest first), leaves its buffers bound; the
  // sprite's volume coordinates must still come from its own array. The cube sits off to the
  // left, clear of the probes.
  Global::AmbientLight(255, 255, 255);  // the cube white; the sprite's replaced texels unchanged
  VoxelSprite* v = MakeScene();
  Mesh* cube = Mesh::CreateCube(nullptr);
  cube->PositionEntity(-30, 0, 40);
  DrawFrom(v, 0);
  v->PositionEntity(0, 0, 15);
  Global::RenderWorld();
  ExpectPixel(kCentreX, kCentreY, kGreen);
  ExpectPixel(kCentreX + 185, kCentreY, kBackground);
  ExpectPixel(kCentreX - 30 * 640 / 40, kCentreY, {255, 255, 255, 255});  // the cube was drawn
}

}  // namespace
