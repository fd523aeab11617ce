// Posing animated meshes: bone keys sampled at fractional and out-of-range times, chains of
// bones, skinning with weighted bones, vertex key frames, frame sets, transitions and poses
// taken from the bones' own transforms. Expected values are worked out by hand.
#include "engine/geometry/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/anim_fixture.h"

namespace {

class AnimationTest : public SceneTest {};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST_F(AnimationTest, BonePositionBetweenKeysAtFractionalTimes) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Bone* b = KeyedBone(m, m, 10);
  PositionKey(b, 0, 0, 0, 0);
  PositionKey(b, 10, 10, 20, -30);
  const struct {
    float time, fraction;
  } cases[] = {{2.5f, 0.25f}, {0, 0},    {10, 1},    {7.75f, 0.775f}, {12, 1},
               {-3, 0},       {kInf, 1}, {-kInf, 0}, {kNaN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Animation::AnimateMesh(m, c.time, 0, 10);
    EXPECT_NEAR(b->kx, 10 * c.fraction, 1e-5);
    EXPECT_NEAR(b->ky, 20 * c.fraction, 1e-5);
    EXPECT_NEAR(b->kz, -30 * c.fraction, 1e-5);
    // The bone entity stands where the key puts it (z given back in the command frame).
    EXPECT_NEAR(b->px, 10 * c.fraction, 1e-5);
    EXPECT_NEAR(b->pz, 30 * c.fraction, 1e-5);
    EXPECT_NEAR(b->mat2.grid[12], 10 * c.fraction, 1e-5);
    EXPECT_NEAR(b->mat2.grid[14], -30 * c.fraction, 1e-5);
    EXPECT_EQ(m->anim_render, 1);
  }
}

TEST_F(AnimationTest, BoneRotationSlerpsBetweenKeys) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Bone* b = KeyedBone(m, m, 10);
  RollKey(b, 0, 0);
  RollKey(b, 10, 90);
  Animation::AnimateMesh(m, 5, 0, 10);
  ExpectMatrixNear(b->rotmat, RollMatrix(45));
  EXPECT_NEAR(b->kqw, std::cos(22.5 * M_PI / 180), 1e-5);
  EXPECT_NEAR(b->kqz, std::sin(22.5 * M_PI / 180), 1e-5);
  Animation::AnimateMesh(m, 10, 0, 10);
  ExpectMatrixNear(b->rotmat, RollMatrix(90));
}

TEST_F(AnimationTest, OutsideTheKeysTheNearestKeyHoldsAndMissingKeysGiveTheRestPose) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Bone* keyed = KeyedBone(m, m, 10);
  PositionKey(keyed, 3, 3, 0, 0);
  PositionKey(keyed, 7, 7, 0, 0);
  Bone* one_rotation = KeyedBone(m, m, 10);
  RollKey(one_rotation, 7, 90);
  one_rotation->n_px = 1, one_rotation->n_py = 2, one_rotation->n_pz = 3;
  Bone* short_keys = KeyedBone(m, m, 4);  // arrays end before the range does
  PositionKey(short_keys, 4, 4, 4, 4);

  const struct {
    float time, keyed_x;
  } cases[] = {{0, 3}, {1, 3}, {3, 3}, {5, 5}, {7, 7}, {9, 7}, {10, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Animation::AnimateMesh(m, c.time, 0, 10);
    EXPECT_NEAR(keyed->kx, c.keyed_x, 1e-5) << "held, not extrapolated";
    ExpectMatrixNear(one_rotation->rotmat, RollMatrix(90));
    EXPECT_EQ(one_rotation->kx, 1);
    EXPECT_EQ(one_rotation->ky, 2);
    EXPECT_EQ(one_rotation->kz, 3);
    EXPECT_EQ(short_keys->kx, 4);
  }
  // Keys outside the range are not seen.
  Animation::AnimateMesh(m, 1, 0, 2);
  EXPECT_EQ(keyed->kx, 0) << "rest position";
  Animation::AnimateMesh(m, 4, 4, 8);
  EXPECT_EQ(keyed->kx, 7) << "before the only key in 4..8";
}

TEST_F(AnimationTest, ChildBonesComposeWithTheirParentBonesOfTheSamePose) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  m->PositionEntity(100, 0, 0);
  Bone* parent = KeyedBone(m, m, 10);
  Bone* child = KeyedBone(m, parent, 10);
  Bone* grandchild = KeyedBone(m, child, 10);
  PositionKey(parent, 0, 5, 0, 0);
  RollKey(parent, 0, 0);
  RollKey(parent, 10, 120);
  PositionKey(child, 0, 1, 0, 0);
  PositionKey(grandchild, 0, 0, 2, 0);

  // At frame 7.5 the parent is turned 90 degrees: its x axis points down -y, its y axis along +x.
  Animation::AnimateMesh(m, 7.5f, 0, 10);
  EXPECT_NEAR(parent->mat2.grid[12], 5, 1e-5) << "a bone under the mesh takes no parent factor";
  EXPECT_NEAR(parent->mat2.grid[13], 0, 1e-5);
  EXPECT_NEAR(child->mat2.grid[12], 5, 1e-5);
  EXPECT_NEAR(child->mat2.grid[13], -1, 1e-5);
  EXPECT_NEAR(grandchild->mat2.grid[12], 7, 1e-5);
  EXPECT_NEAR(grandchild->mat2.grid[13], -1, 1e-5);
  ExpectMatrixNear(child->tform_mat, child->mat2);  // identity inverse bind pose

  // The bone entities follow in world space, under the mesh's own position.
  EXPECT_NEAR(grandchild->EntityX(1), 107, 1e-4);
  EXPECT_NEAR(grandchild->EntityY(1), -1, 1e-4);
}

TEST_F(AnimationTest, SkinningWeighsUpToFourBonesAndStopsAtTheFirstMissingOne) {
  Mesh* m = MeshWithSurfaces({{{4, 8, 12}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
  Bone* bones[4];
  for (int k = 0; k < 4; ++k) {
    bones[k] = m->CreateBone(m);
    bones[k]->tform_mat.Translate(0, 0, static_cast<float>(-10 * (k + 1)));  // +10(k+1) along z
  }
  bones[0]->tform_mat.LoadIdentity();
  bones[1]->tform_mat.LoadIdentity();
  Surface* s = m->anim_surf_list[0];
  Bind(s, 0, {{1, 0.5f}, {2, 0.25f}});
  Bind(s, 1, {{2, 1.0f}, {0, 1.0f}, {3, 1.0f}, {1, 1.0f}});  // the chain ends at the 0
  Bind(s, 2, {{3, 0.5f}, {4, 0.5f}});
  Bind(s, 3, {{99, 1.0f}, {3, 1.0f}});  // names no bone: the vertex stays
  Bind(s, 4, {{3, 1.0f}, {-1, 1.0f}, {4, 1.0f}});
  s->reset_vbo = 0;
  Animation::VertexDeform(m);
  EXPECT_EQ(s->reset_vbo & 1, 1);
  ExpectVertex(s, 0, 3, 6, 9);  // scaled by 0.75
  ExpectVertex(s, 1, 1, 1, 1);
  ExpectVertex(s, 2, 1, 1, 1 + 0.5f * 30 + 0.5f * 40);
  ExpectVertex(s, 3, 1, 1, 1);
  ExpectVertex(s, 4, 1, 1, 31);
}

TEST_F(AnimationTest, SkinnedMeshPosedAtTwoTimesMovesItsVerticesByHand) {
  // A slide bone with its bind pose at x = 2, and a turning bone at the origin.
  Mesh* m = MeshWithSurfaces({{{3, 0, 1}, {1, 0, 0}, {2, 1, 0}}});
  Bone* slide = KeyedBone(m, m, 10);
  slide->n_px = 2;
  slide->inv_mat.Translate(-2, 0, 0);
  PositionKey(slide, 0, 2, 0, 0);
  PositionKey(slide, 10, 2, 5, 0);
  Bone* turn = KeyedBone(m, m, 10);
  RollKey(turn, 0, 0);
  RollKey(turn, 10, 90);
  Surface* s = m->anim_surf_list[0];
  Bind(s, 0, {{1, 1.0f}});
  Bind(s, 1, {{2, 1.0f}});
  Bind(s, 2, {{1, 0.5f}, {2, 0.5f}});

  Animation::AnimateMesh(m, 0, 0, 10);
  ExpectVertex(s, 0, 3, 0, 1);
  ExpectVertex(s, 1, 1, 0, 0);
  ExpectVertex(s, 2, 2, 1, 0);

  // Frame 4: the slide bone has risen 2; the turning bone has turned 36 degrees, which takes
  // (x, y) to (x cos a + y sin a, -x sin a + y cos a) in this convention.
  Animation::AnimateMesh(m, 4, 0, 10);
  const double a = 36 * M_PI / 180;
  ExpectVertex(s, 0, 3, 2, 1);
  ExpectVertex(s, 1, static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)), 0);
  ExpectVertex(s, 2, static_cast<float>(0.5 * 2 + 0.5 * (2 * std::cos(a) + std::sin(a))),
               static_cast<float>(0.5 * 3 + 0.5 * (-2 * std::sin(a) + std::cos(a))), 0);

  Animation::AnimateMesh(m, 10, 0, 10);
  ExpectVertex(s, 0, 3, 5, 1);
  ExpectVertex(s, 1, 0, -1, 0);
  ExpectVertex(s, 2, 0.5f * 2 + 0.5f * 1, 0.5f * 6 + 0.5f * -2, 0);
  EXPECT_EQ(m->surf_list[0]->VertexX(1), 1) << "the rest pose is left alone";
}

TEST_F(AnimationTest, VertexKeyFramesInterpolateBetweenKeyTimes) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}, {1, 0, 0}}});
  m->AddAnimSeq(20);
  Surface* base = m->surf_list[0];
  Surface* twin = m->anim_surf_list[0];
  // Key 1 moves both vertices 8 up and 4 away.
  for (int v = 0; v < 2; ++v) {
    base->vert_coords[6 + 3 * v + 1] += 8;
    base->vert_coords[6 + 3 * v + 2] -= 4;
  }
  const struct {
    float time, f;
  } cases[] = {{5, 0.25f}, {0, 0}, {-5, 0}, {20, 1}, {10, 0.5f}, {25, 1}, {kNaN, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    twin->reset_vbo = 0;
    Animation::AnimateMesh(m, c.time, 0, 20);
    EXPECT_EQ(twin->reset_vbo, 1);
    ExpectVertex(twin, 0, 0, 8 * c.f, 4 * c.f);
    ExpectVertex(twin, 1, 1, 8 * c.f, 4 * c.f);
  }

  // Key times with no coordinates behind them are never read past.
  twin->vert_weight4 = {0, 20, 40, 60};
  Animation::AnimateMesh(m, 50, 0, 60);
  ExpectVertex(twin, 0, 0, 8, 4);
  base->vert_coords.resize(4);  // not even a whole first block
  Animation::AnimateMesh(m, 5, 0, 20);
  ExpectVertex(twin, 0, 0, 8, 4);
}

// Ten frames of two surfaces: 20 entries, set i from entry 2i; time 3.9 draws entries 6 and 7.
TEST_F(AnimationTest, FrameSetsPickABakedSetAndKeepEveryBakedSet) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}, {{1, 0, 0}}});
  m->AddAnimSeq(9);
  for (Surface* s : m->surf_list) s->vert_coords[4] = 9;  // y 0 at frame 0, 9 at frame 9
  Mesh* rep = m->RepeatMesh(nullptr);
  ASSERT_EQ(m->anim, 64);
  ASSERT_EQ(rep->anim_surf_list.size(), 20u);
  const std::vector<Surface*> baked = rep->anim_surf_list;
  EXPECT_NEAR(baked[6]->VertexY(0), 3, 1e-5);
  EXPECT_NEAR(baked[19]->VertexY(0), 9, 1e-5);

  Animation::AnimateMesh(rep, 3.9f, 0, 9);
  EXPECT_EQ(rep->anim_surf_list[0], baked[6]);
  EXPECT_EQ(rep->anim_surf_list[1], baked[7]);
  EXPECT_NEAR(rep->anim_surf_list[1]->VertexY(0), 3, 1e-5);
  EXPECT_EQ(m->anim_surf_list[0], baked[0]) << "each mesh draws its own choice";
  EXPECT_EQ(rep->anim_render, 1);
  Animation::AnimateMesh(rep, 9, 0, 9);
  EXPECT_EQ(rep->anim_surf_list[1], baked[19]) << "the last frame is a set of its own";

  Animation::AnimateMesh(rep, 0, 0, 9);
  EXPECT_EQ(rep->anim_surf_list[0], baked[0]) << "frame 0 is still there to go back to";
  EXPECT_EQ(rep->anim_surf_list[1], baked[1]);
  EXPECT_EQ(rep->anim_surf_list, baked);

  // A copy made while another frame is drawn has its own first frame to go back to.
  Animation::AnimateMesh(m, 5, 0, 9);
  Mesh* copy = m->CopyEntity();
  ASSERT_EQ(copy->anim_surf_list.size(), 20u);
  const std::vector<Surface*> copied = copy->anim_surf_list;
  Animation::AnimateMesh(copy, 0, 0, 9);
  EXPECT_NE(copy->anim_surf_list[0], copied[0]);
  EXPECT_EQ(copy->anim_surf_list[0], copy->FirstFrameSet()[0]);
  EXPECT_NEAR(copy->anim_surf_list[1]->VertexY(0), 0, 1e-5);
  EXPECT_EQ(std::count(baked.begin(), baked.end(), copy->anim_surf_list[0]), 0) << "its own surfaces";

  for (float t : {10.0f, -1.0f, -5.0f, 1e9f, kNaN, kInf}) {
    SCOPED_TRACE(t);
    Animation::AnimateMesh(rep, 2, 0, 9);
    Animation::AnimateMesh(rep, t, 0, 9);  // never baked: nothing changes
    EXPECT_EQ(rep->anim_surf_list[0], baked[4]);
  }
}

TEST_F(AnimationTest, BoneTransitionBlendsFromTheSampledPoseTowardsTheSequenceStart) {
  Mesh* m = MeshWithSurfaces({{{1, 0, 0}}});
  Bone* b = KeyedBone(m, m, 20);
  PositionKey(b, 0, 0, 0, 0);
  RollKey(b, 0, 0);
  PositionKey(b, 12, 8, 4, 0);
  RollKey(b, 14, 90);
  Bone* no_keys = KeyedBone(m, m, 20);
  no_keys->n_py = 6;
  Bind(m->anim_surf_list[0], 0, {{1, 1.0f}});
  Animation::AnimateMesh(m, 0, 0, 20);
  no_keys->kx = 50;  // a sampled pose it must not blend from

  Animation::AnimateMesh2(m, 0.5f, 10, 20);
  EXPECT_NEAR(b->px, 4, 1e-5);
  EXPECT_NEAR(b->py, 2, 1e-5);
  ExpectMatrixNear(b->rotmat, RollMatrix(45));
  EXPECT_EQ(b->kx, 0) << "the sampled pose stays the start of the blend";
  EXPECT_EQ(no_keys->py, 6) << "no key in the range: the rest pose, unblended";
  EXPECT_EQ(no_keys->px, 0);

  Animation::AnimateMesh2(m, 1, 10, 20);
  EXPECT_NEAR(b->px, 8, 1e-5);
  ExpectMatrixNear(b->rotmat, RollMatrix(90));
  // The skin follows: (1, 0, 0) turned a quarter and moved by (8, 4).
  ExpectVertex(m->anim_surf_list[0], 0, 8, 3, 0, 1e-4f);
}

TEST_F(AnimationTest, VertexTransitionMovesAShareOfTheRemainingWay) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  m->AddAnimSeq(10);
  m->AddAnimSeq(10);  // key times 0 and 20
  Surface* base = m->surf_list[0];
  Surface* twin = m->anim_surf_list[0];
  base->vert_coords[3] = 8;  // key 1 at x = 8
  const struct {
    int trans, first;
    float x;
  } cases[] = {{2, 10, 4},  {4, 10, 2}, {1, 10, 8}, {0, 10, 8},
               {-3, 10, 8}, {2, 0, 0},  {2, -5, 0}, {2, 30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "trans " << c.trans << " first " << c.first);
    twin->vert_coords = {0, 0, 0};
    m->anim_trans = c.trans;
    Animation::AnimateMesh2(m, 0.5f, c.first, 20);
    EXPECT_NEAR(twin->VertexX(0), c.x, 1e-5);
  }
}

TEST_F(AnimationTest, BoneDrivenPoseRecordsTheBonesOwnTransforms) {
  Mesh* m = MeshWithSurfaces({{{1, 0, 0}}});
  Bone* parent = m->CreateBone(m);
  Bone* child = m->CreateBone(parent);
  parent->PositionEntity(3, 0, 0);
  parent->RotateEntity(0, 0, 90);
  child->PositionEntity(1, 0, -2);
  Bind(m->anim_surf_list[0], 0, {{2, 1.0f}});

  Animation::AnimateMesh3(m);
  EXPECT_EQ(parent->kx, 3);
  EXPECT_EQ(child->kz, 2) << "stored frame";
  Matrix from_key;
  Quaternion::QuatToMat(parent->kqw, parent->kqx, parent->kqy, parent->kqz, &from_key);
  ExpectMatrixNear(from_key, parent->rotmat);
  Matrix want = parent->mat2;
  Matrix local;
  local.grid[12] = 1, local.grid[14] = 2;
  want.Multiply(&local);
  ExpectMatrixNear(child->mat2, want);
  ExpectVertex(m->anim_surf_list[0], 0, want.grid[12] + want.grid[0], want.grid[13] + want.grid[1],
               -(want.grid[14] + want.grid[2]));

  Mesh* v = MeshWithSurfaces({{{0, 0, 0}}});
  v->AddAnimSeq(5);
  v->anim_surf_list[0]->vert_coords = {9, 9, 9};
  Animation::AnimateMesh3(v);
  EXPECT_EQ(v->anim_surf_list[0]->vert_coords, (std::vector<float>{9, 9, 9})) << "anim 2: nothing";
  EXPECT_EQ(v->anim_render, 1) << "left as AddAnimSeq set it";
}

TEST_F(AnimationTest, MeshesThatAreNotAnimatedAreLeftAlone) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Animation::AnimateMesh(m, 3, 0, 10);
  Animation::AnimateMesh2(m, 0.5f, 0, 10);
  Animation::AnimateMesh3(m);
  EXPECT_EQ(m->anim_render, 0);
  Animation::AnimateMesh(nullptr, 0, 0, 0);
  Animation::AnimateMesh2(nullptr, 0, 0, 0);
  Animation::AnimateMesh3(nullptr);
  Animation::VertexDeform(nullptr);
}

}  // namespace
