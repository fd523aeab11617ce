// Entity animation sequences: starting playback, setting the time by hand (wrapped into the
// sequence), the sequence table (extracting, adding, loading from a model) and recording keys.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "engine/geometry/animation.h"
#include "geometry/anim_fixture.h"

namespace {

// Adds nothing to SceneTest; it only groups the animation tests under their own name.
class EntityAnimationTest : public SceneTest {};

// A bone-animated mesh whose sequence 0 runs from 0 to total, with the named bones.
Mesh* BoneAnimatedMesh(int total, std::initializer_list<const char*> names) {
  // Each named bone is keyed over frames 0 to total and hangs under the bone before it, the first
  // under the mesh, so the names form one parent-to-child chain.
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}, {1, 0, 0}}});
  Entity* parent = m;
  for (const char* name : names) {
    Bone* b = KeyedBone(m, parent, total);
    b->NameEntity(name);
    parent = b;
  }
  // Sequence 0 is set by hand to end where the bone keys end.
  m->anim_seqs_last[0] = total;
  return m;
}

TEST_F(EntityAnimationTest, AnimateStartsPlaybackAndJoinsTheAnimateListOnce) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  EXPECT_EQ(m->AnimLength(), 0);
  EXPECT_EQ(m->AnimTime(), 0);

  // Sequence 0 must reach frame 30 before ExtractAnimSeq can carve out sequence 1 as frames 10 to
  // 20, whose length 20 - 10 = 10 is checked further down.
  m->anim_seqs_last[0] = 30;
  m->ExtractAnimSeq(10, 20, 0);
  m->Animate(1, 0.5f, 0, 0);
  EXPECT_EQ(m->anim_time, 0);
  EXPECT_EQ(m->anim_update, 1);
  EXPECT_EQ(m->anim_mode, 1);
  EXPECT_EQ(m->anim_speed, 0.5f);
  EXPECT_EQ(m->AnimLength(), 30);
  // Switching to sequence 1 puts the time at its first frame (10), and the second Animate call
  // must not add the mesh to animate_list a second time.
  m->Animate(2, 1, 1, 0);
  EXPECT_EQ(m->anim_time, 10) << "the first frame of the sequence";
  EXPECT_EQ(m->AnimLength(), 10);
  EXPECT_EQ(std::count(Entity::animate_list.begin(), Entity::animate_list.end(), m), 1);
  EXPECT_EQ(m->anim_list, 1);

  // With a transition of 5, anim_time holds the blend factor rather than a frame.
  m->Animate(1, 1, 1, 5);
  EXPECT_EQ(m->anim_time, 0) << "a transition starts its blend factor at 0";
  EXPECT_EQ(m->anim_trans, 5);
  EXPECT_EQ(m->AnimTime(), 0);

  // Sequence 2 lies past the only extracted one; -1 and INT_MAX are out of range on both sides,
  // and each is ignored.
  for (int bad : {2, -1, INT_MAX}) {
    SCOPED_TRACE(bad);
    m->Animate(3, 7, bad, 0);  // no such sequence: nothing changes
    EXPECT_EQ(m->anim_mode, 1);
    EXPECT_EQ(m->anim_seq, 1);
  }
  // A sequence number set directly out of range makes AnimLength and AnimTime give 0.
  m->anim_seq = 9;
  EXPECT_EQ(m->AnimLength(), 0);
  EXPECT_EQ(m->AnimTime(), 0);

  // Freeing the mesh also takes it off animate_list.
  m->FreeEntity();
  EXPECT_TRUE(Entity::animate_list.empty());
}

TEST_F(EntityAnimationTest, SetAnimTimeWrapsIntoTheSequence) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  m->anim_seqs_last[0] = 30;
  // Offsets count from the start of sequence 0 (frame 0), so sequence 1 spans 30 to 50 and
  // sequence 2 is the zero-length 12 to 12.
  EXPECT_EQ(m->ExtractAnimSeq(30, 50, 0), 1);
  EXPECT_EQ(m->ExtractAnimSeq(12, 12, 0), 2);
  // Playback is started first so the loop can see SetAnimTime switch it off.
  m->Animate(1, 2, 0, 3);
  // Sequence 0 spans 0 to 30: 35 wraps to 5 and -5 to 25, 30 stays at the end, and 60 and -30 land
  // on the ends. 1e9 - 30 * 33333333 = 10. In sequence 1 (30 to 50), 25 is stored as 35 while
  // AnimTime reports 5. In zero-length sequence 2, 7 is not wrapped and is stored as 12 + 7.
  // Infinity gives 0, and NaN gives the sequence start.
  const struct {
    float time;
    int seq;
    float stored, anim_time;
  } cases[] = {
      {35, 0, 5, 5},
      {-5, 0, 25, 25},
      {30, 0, 30, 30},
      {0, 0, 0, 0},
      {60, 0, 30, 30},
      {-30, 0, 0, 0},
      {95, 0, 5, 5},
      {-65, 0, 25, 25},
      {25, 1, 35, 5},
      {7, 2, 19, 7},
      {1e9f, 0, 10, 10},
      {2.5f, 0, 2.5f, 2.5f},
      {std::numeric_limits<float>::infinity(), 0, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 1, 30, 0},
  };
  // Each call switches to manual mode -1 and clears the transition, update flag and speed.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " in sequence " << c.seq);
    m->SetAnimTime(c.time, c.seq);
    EXPECT_FLOAT_EQ(m->anim_time, c.stored);
    EXPECT_FLOAT_EQ(m->AnimTime(), c.anim_time);
    EXPECT_EQ(m->anim_mode, -1);
    EXPECT_EQ(m->anim_seq, c.seq);
    EXPECT_EQ(m->anim_trans, 0);
    EXPECT_EQ(m->anim_update, 0);
    EXPECT_EQ(m->anim_speed, 0);
  }
  // The last case left sequence 1, and an unknown sequence keeps it.
  m->SetAnimTime(3, 7);  // no such sequence
  EXPECT_EQ(m->anim_seq, 1);
}

TEST_F(EntityAnimationTest, SetAnimTimePosesTheMesh) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  m->AddAnimSeq(20);
  // One vertex takes 3 floats, so index 4 is y in the key block for frame 20; y then rises by 1
  // each frame.
  m->surf_list[0]->vert_coords[4] = 20;  // y rises one a frame
  // 45 wraps into 0 to 20 as 5, so y is 5.
  m->SetAnimTime(45, 0);
  EXPECT_NEAR(m->anim_surf_list[0]->VertexY(0), 5, 1e-5);

  Pivot* p = Pivot::CreatePivot(nullptr);
  // A new pivot's sequence 0 spans 0 to 0, so, as in the zero-length case above, 3 is kept
  // unwrapped.
  p->SetAnimTime(3, 0);  // not a mesh: only the time is kept
  EXPECT_EQ(p->anim_time, 3);
}

TEST_F(EntityAnimationTest, ExtractAnimSeqCountsFromTheStartOfTheGivenSequence) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->anim_seqs_last[0] = 60;
  EXPECT_EQ(p->ExtractAnimSeq(10, 20, 0), 1);
  EXPECT_EQ(p->ExtractAnimSeq(30, 40, 0), 2);
  EXPECT_EQ(p->ExtractAnimSeq(5, 9, 0), 3);
  // This moves sequence 3's start to 30 so the next extraction counts from there: 0 to 5 becomes
  // 30 to 35. Sequence 3's own last frame stays at 9.
  p->anim_seqs_first[3] = 30;
  EXPECT_EQ(p->ExtractAnimSeq(0, 5, 3), 4);
  EXPECT_EQ(p->anim_seqs_first, (std::vector<int>{0, 10, 30, 30, 30}));
  EXPECT_EQ(p->anim_seqs_last, (std::vector<int>{60, 20, 40, 9, 35}));
  EXPECT_EQ(p->no_seqs, 4);
  // With 4 sequences, 5 and -1 are out of range and give 0 without adding anything.
  EXPECT_EQ(p->ExtractAnimSeq(1, 2, 5), 0) << "no sequence 5";
  EXPECT_EQ(p->ExtractAnimSeq(1, 2, -1), 0);
  // 30 + INT_MAX would overflow int, so the frame is clamped to INT_MAX.
  EXPECT_EQ(p->ExtractAnimSeq(INT_MAX, INT_MAX, 4), 5) << "frames clamp instead of overflowing";
  EXPECT_EQ(p->anim_seqs_first[5], INT_MAX);
  EXPECT_EQ(p->no_seqs, 5);
}

TEST_F(EntityAnimationTest, AddAnimSeqMakesAStaticMeshVertexAnimatedThenExtendsIt) {
  Mesh* m = MeshWithSurfaces({{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}}});
  const std::vector<float> coords = m->surf_list[0]->vert_coords;
  // The first call on a static mesh returns 0, marks it vertex-animated (anim 2), and gives each
  // surface a twin. The twin's vert_weight4 lists the key frames and its coords hold the rest
  // shape, while the source surface gains a second block of coordinates as the key for frame 20.
  EXPECT_EQ(m->AddAnimSeq(20), 0);
  EXPECT_EQ(m->anim, 2);
  EXPECT_EQ(m->anim_render, 1);
  EXPECT_EQ(m->anim_seqs_last[0], 20);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);
  const Surface* twin = m->anim_surf_list[0];
  EXPECT_EQ(twin->vert_weight4, (std::vector<float>{0, 20}));
  EXPECT_EQ(twin->vert_coords, coords);
  EXPECT_EQ(twin->no_verts, 2);
  std::vector<float> doubled = coords;
  doubled.insert(doubled.end(), coords.begin(), coords.end());
  EXPECT_EQ(m->surf_list[0]->vert_coords, doubled);
  EXPECT_EQ(m->surf_list[1]->vert_coords.size(), 6u);

  // The later call adds sequence 1 for frames 20 to 30 and moves the last key from frame 20 to
  // frame 30, rather than adding a block.
  EXPECT_EQ(m->AddAnimSeq(10), 1);
  EXPECT_EQ(m->anim_seqs_first, (std::vector<int>{0, 20}));
  EXPECT_EQ(m->anim_seqs_last, (std::vector<int>{30, 30}));
  EXPECT_EQ(twin->vert_weight4, (std::vector<float>{0, 30}));
  EXPECT_EQ(m->surf_list[0]->vert_coords, doubled) << "no new key block";

  // A negative length returns 0 and changes nothing.
  EXPECT_EQ(m->AddAnimSeq(-4), 0);
  EXPECT_EQ(m->no_seqs, 1);
  EXPECT_EQ(m->anim_seqs_last[0], 30);

  Pivot* p = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(p->AddAnimSeq(5), 0);
  EXPECT_EQ(p->anim, 0);

  // A repeat borrows its surfaces; keying them would change its source.
  Mesh* src = MeshWithSurfaces({{{0, 0, 0}}});
  // A repeated mesh returns 0 and stays static, and its source keeps a single block of 3 floats.
  Mesh* rep = src->RepeatMesh(nullptr);
  EXPECT_EQ(rep->AddAnimSeq(5), 0);
  EXPECT_EQ(rep->anim, 0);
  EXPECT_EQ(src->surf_list[0]->vert_coords.size(), 3u);
}

TEST_F(EntityAnimationTest, AddAnimSeqGrowsEveryBonesKeys) {
  // Frames 0 to 40 are keyed; the key at frame 40 marks the old last frame.
  Mesh* m = BoneAnimatedMesh(40, {"hip", "knee"});
  PositionKey(m->bones[0], 40, 1, 2, 3);
  // The new sequence starts at the old last frame (40), and every bone's arrays grow to frame 50,
  // which is 51 entries. The new frames carry no flags.
  EXPECT_EQ(m->AddAnimSeq(10), 1);
  EXPECT_EQ(m->anim_seqs_first[1], 40);
  EXPECT_EQ(m->anim_seqs_last[1], 50);
  EXPECT_EQ(m->anim_seqs_last[0], 50);
  for (Bone* b : m->bones) {
    EXPECT_EQ(b->keys->frames, 50);
    EXPECT_EQ(b->keys->Reach(), 51u);
    EXPECT_EQ(b->keys->flags[50], 0);
  }
  EXPECT_EQ(m->bones[0]->keys->px[40], 1) << "existing keys stay";
}

TEST_F(EntityAnimationTest, SetAnimKeyRecordsTheBonesOwnTransforms) {
  Mesh* m = BoneAnimatedMesh(10, {"hip", "knee"});
  Bone* hip = m->bones[0];
  hip->PositionEntity(1, 2, 3);
  hip->RotateEntity(0, 0, 30);
  hip->ScaleEntity(2, 2, 2);

  // The arguments are position, rotation and scale. From this and the later calls, the flags are 1
  // for position, 4 for rotation and 2 for scale, so 5 means position and rotation. Every bone is
  // keyed, not just the hip.
  m->SetAnimKey(5, 1, 1, 0);
  for (Bone* b : m->bones) EXPECT_EQ(b->keys->flags[5], 5);
  const AnimationKeys& k = *hip->keys;
  EXPECT_EQ(k.px[5], 1);
  EXPECT_EQ(k.py[5], 2);
  // The position key stores z negated: local z 3 is stored as -3.
  EXPECT_EQ(k.pz[5], -3);
  EXPECT_EQ(k.sx[5], 0) << "no scale key asked for";
  Matrix from_key;
  Quaternion::QuatToMat(k.qw[5], k.qx[5], k.qy[5], k.qz[5], &from_key);
  ExpectMatrixNear(from_key, hip->rotmat);

  // Played back, the key gives the pose it recorded.
  m->SetAnimTime(5, 0);
  ExpectMatrixNear(hip->rotmat, from_key);
  EXPECT_NEAR(hip->EntityZ(), 3, 1e-5);

  // 5.9 truncates to frame 5, and the flags are replaced rather than combined, leaving only scale
  // (2).
  m->SetAnimKey(5.9f, 0, 0, 1);
  EXPECT_EQ(hip->keys->flags[5], 2);
  EXPECT_EQ(k.sx[5], 2);
  m->SetAnimKey(5, 0, 0, 0);
  EXPECT_EQ(hip->keys->flags[5], 0);

  // 11 lies past the last frame (10), and the negatives, 1e12 and NaN are out of range too. None
  // of them grows the arrays.
  for (float frame : {11.0f, -1.0f, -7.0f, 1e12f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(frame);
    m->SetAnimKey(frame, 1, 1, 1);  // no room: nothing recorded
    EXPECT_EQ(hip->keys->Reach(), 11u);
  }
  // -0.5 truncates to 0, which is in range.
  m->SetAnimKey(-0.5f, 1, 0, 0);
  EXPECT_EQ(hip->keys->flags[0], 1) << "frames truncate toward zero";
}

TEST_F(EntityAnimationTest, SetAnimKeyInsertsAVertexKeyFromTheMeshTransform) {
  Mesh* m = MeshWithSurfaces({{{1, 0, 0}, {0, 1, 2}}});
  m->AddAnimSeq(20);
  m->PositionEntity(10, 20, 30);
  // The key for frame 10 goes between 0 and 20: three blocks of 2 vertices × 3 floats = 18. Each
  // key vertex is the rest vertex moved by the mesh's transform, so (1,0,0) becomes (11,20,30),
  // and frame 5 lies halfway at (6,10,15).
  m->SetAnimKey(10, 1, 0, 0);
  const Surface* twin = m->anim_surf_list[0];
  EXPECT_EQ(twin->vert_weight4, (std::vector<float>{0, 10, 20}));
  ASSERT_EQ(m->surf_list[0]->vert_coords.size(), 18u);
  m->SetAnimTime(10, 0);
  ExpectVertex(twin, 0, 11, 20, 30);
  ExpectVertex(twin, 1, 10, 21, 32);
  m->SetAnimTime(5, 0);
  ExpectVertex(twin, 0, 6, 10, 15);

  // Scale, then a turn about z applied as the rotation matrix maps points.
  m->PositionEntity(0, 0, 0);
  m->ScaleEntity(2, 2, 2);
  m->RotateEntity(0, 0, 90);
  // Vertex (1,0,0) is scaled to (2,0,0) and then rotated, which gives twice the first row of
  // rotmat.
  m->SetAnimKey(15, 1, 1, 1);
  EXPECT_EQ(twin->vert_weight4, (std::vector<float>{0, 10, 15, 20}));
  m->SetAnimTime(15, 0);
  const float* r = m->rotmat.grid;
  ExpectVertex(twin, 0, 2 * r[0], 2 * r[1], 0);

  // A key before every other goes first and becomes the rest shape.
  m->ScaleEntity(1, 1, 1);
  m->RotateEntity(0, 0, 0);
  m->PositionEntity(0, 5, 0);
  // A key before frame 0 goes first, and its block becomes the one the source surface's vertex 0
  // reads, here y = 0 + 5.
  m->SetAnimKey(-2, 1, 0, 0);
  EXPECT_EQ(twin->vert_weight4.front(), -2);
  EXPECT_NEAR(m->surf_list[0]->VertexY(0), 5, 1e-6);

  // Key data that does not reach the insertion point is left alone.
  Mesh* broken = MeshWithSurfaces({{{0, 0, 0}}});
  broken->AddAnimSeq(20);
  // This claims four keys while the coordinates hold only two blocks of 3 floats. An insert at 15
  // would need a third block, so nothing changes.
  broken->anim_surf_list[0]->vert_weight4 = {0, 5, 10, 20};
  broken->SetAnimKey(15, 1, 1, 1);
  EXPECT_EQ(broken->anim_surf_list[0]->vert_weight4.size(), 4u);
  EXPECT_EQ(broken->surf_list[0]->vert_coords.size(), 6u);
}

// A stand-in model reader: a bone-animated mesh whose sequence 0 runs from 0 to 20, with a
// "hip" bone keyed at x = frame and a "tail" bone no mesh of the tests has.
Mesh* ReadTwentyFrames(const std::string& file, Entity* parent) {
  // Any other name gives nullptr, as a missing file would.
  if (file != "walk.b3d") return nullptr;
  Mesh* m = Mesh::CreateMesh(parent);
  Bone* hip = KeyedBone(m, m, 20);
  hip->NameEntity("hip");
  for (int f = 0; f <= 20; ++f) PositionKey(hip, f, static_cast<float>(f), 0, 0);
  KeyedBone(m, hip, 20)->NameEntity("tail");
  m->anim_seqs_last[0] = 20;
  return m;
}

class LoadAnimSeqTest : public EntityAnimationTest {
 protected:
  // The fake reader replaces the b3d reader for each test, and TearDown puts the saved one back so
  // other tests see the reader they had.
  void SetUp() override {
    EntityAnimationTest::SetUp();
    saved_ = Mesh::readers.b3d;
    Mesh::readers.b3d = ReadTwentyFrames;
  }
  void TearDown() override {
    Mesh::readers.b3d = saved_;
    EntityAnimationTest::TearDown();
  }
  Mesh::Readers::Reader saved_ = nullptr;
};

TEST_F(LoadAnimSeqTest, AppendsTheFilesFramesToBonesOfTheSameName) {
  Mesh* m = BoneAnimatedMesh(40, {"hip", "arm"});
  // Negative x values at frames 39 and 40 tell the old keys apart from the loaded ones.
  PositionKey(m->bones[0], 39, -1, 0, 0);
  PositionKey(m->bones[0], 40, -2, 0, 0);
  const size_t entities = Entity::entity_list.size();

  // The file's 20 frames are appended from the old last frame: sequence 1 spans 40 to 60, and
  // sequence 0 grows to 60.
  EXPECT_EQ(m->LoadAnimSeq("walk.b3d"), 1);
  EXPECT_EQ(m->anim_seqs_first[1], 40);
  EXPECT_EQ(m->anim_seqs_last[1], 60);
  EXPECT_EQ(m->anim_seqs_last[0], 60);
  EXPECT_EQ(Entity::entity_list.size(), entities) << "the loaded model is freed";

  const AnimationKeys& hip = *m->bones[0]->keys;
  EXPECT_EQ(hip.frames, 60);
  EXPECT_EQ(hip.Reach(), 61u);
  EXPECT_EQ(hip.px[39], -1);
  EXPECT_EQ(hip.px[40], 0) << "the file's frame 0 replaces the old last frame";
  // Frame 55 is the file's frame 55 - 40 = 15, and the file keys x as the frame number.
  EXPECT_EQ(hip.px[55], 15);
  const AnimationKeys& arm = *m->bones[1]->keys;
  EXPECT_EQ(arm.Reach(), 61u) << "a bone without a namesake gets empty frames";
  EXPECT_EQ(arm.flags[50], 0);

  // The new sequence plays from the file's keys.
  m->SetAnimTime(5, 1);
  EXPECT_NEAR(m->bones[0]->px, 5, 1e-5);
}

TEST_F(LoadAnimSeqTest, NothingToLoadChangesNothing) {
  Mesh* m = BoneAnimatedMesh(40, {"hip"});
  Mesh* still = MeshWithSurfaces({{{0, 0, 0}}});
  const size_t entities = Entity::entity_list.size();
  // Three cases return 0: a missing file (the reader gives nullptr), a mesh with no animation, and
  // a pivot.
  EXPECT_EQ(m->LoadAnimSeq("missing.b3d"), 0);
  EXPECT_EQ(still->LoadAnimSeq("walk.b3d"), 0) << "a mesh without animation";
  EXPECT_EQ(Pivot::CreatePivot(nullptr)->LoadAnimSeq("walk.b3d"), 0);
  EXPECT_EQ(Entity::entity_list.size(), entities + 1) << "only the pivot; loaded models freed";
  EXPECT_EQ(m->no_seqs, 0);
  EXPECT_EQ(m->bones[0]->keys->Reach(), 41u);
  EXPECT_EQ(still->no_seqs, 0);

  // With no reader installed, loading returns 0 as well.
  Mesh::readers.b3d = nullptr;  // no model reader installed
  EXPECT_EQ(m->LoadAnimSeq("walk.b3d"), 0);
  EXPECT_EQ(m->no_seqs, 0);
}

}  // namespace
