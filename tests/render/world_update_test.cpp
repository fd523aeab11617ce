// The world step: animation times by mode, transitions, the speed factor, and the order in which
// the step runs emitters, actions, animation, constraints, rigid bodies and collisions.
#include <vector>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/action.h"
#include "engine/scene/constraint.h"
#include "engine/scene/rigid_body.h"
#include "render_fixture.h"

namespace {

using WorldUpdateTest = CameraMathsTest;

// A mesh on the animate list, playing frames first..last of sequence 0 in the given mode.
Mesh* AnimatedMesh(int mode, float speed, float time, int first = 0, int last = 10) {
  Mesh* m = Mesh::CreateMesh();
  m->anim = 2;
  m->anim_mode = mode;
  m->anim_speed = speed;
  m->anim_time = time;
  m->anim_seqs_first = {first};
  m->anim_seqs_last = {last};
  m->anim_update = 1;
  m->anim_list = 1;
  Entity::animate_list.push_back(m);
  return m;
}

std::vector<float> Times(Mesh* m, int steps) {
  std::vector<float> times;
  for (int i = 0; i < steps; ++i) {
    Global::UpdateEntityAnim(m);
    times.push_back(m->anim_time);
  }
  return times;
}

// A bone of a new bone-animated mesh (sequence 0 from frame 0 to 10) keyed at x 0 on frame 0 and
// x last_x on frame 10.
Bone* KeyedBone(float last_x) {
  Mesh* m = Mesh::CreateMesh();
  m->CreateSurface()->AddVertex(0, 0, 0);
  Bone* b = m->CreateBone(m);
  b->keys->frames = 10;
  b->keys->Resize(11);
  for (int frame : {0, 10}) {
    b->keys->flags[static_cast<size_t>(frame)] = 1;
    b->keys->px[static_cast<size_t>(frame)] = last_x * static_cast<float>(frame) / 10;
  }
  m->anim = 1;
  m->anim_seqs_last = {10};
  return b;
}

TEST_F(WorldUpdateTest, AnimationTimesByMode) {
  Global::anim_speed_factor = 1;
  const struct {
    const char* what;
    int mode;
    float speed, start;
    std::vector<float> want;
    int first = 0, last = 10;
  } cases[] = {
      {"loop wraps once past last", 1, 3, 0, {3, 6, 9, 2, 5, 8}},
      // The excess past last lands after first: 12 - 10 + 4.
      {"loop wraps to first plus the excess", 1, 4, 4, {8, 6, 10, 8}, 4, 10},
      {"loop does not wrap below first", 1, -1, 0, {-1, -2, -3}},
      {"ping-pong turns at both ends", 2, 4, 8, {4, 0, 0, 4, 8, 4}},
      {"one shot stops at last", 3, 4, 0, {4, 8, 10, 10, 10}},
      {"stopped poses once", 0, 4, 5, {5, 5}},
      {"bone-driven keeps its time", 4, 4, 5, {5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh* m = AnimatedMesh(c.mode, c.speed, c.start, c.first, c.last);
    EXPECT_EQ(Times(m, static_cast<int>(c.want.size())), c.want);
    m->FreeEntity();
  }
}

TEST_F(WorldUpdateTest, OneShotAndStopClearTheUpdateFlag) {
  Mesh* once = AnimatedMesh(3, 4, 0);
  Times(once, 3);  // 4, 8, 10
  EXPECT_EQ(once->anim_mode, 0);
  EXPECT_EQ(once->anim_update, 1);  // the next step poses frame 10 once more
  Global::UpdateEntityAnim(once);
  EXPECT_EQ(once->anim_update, 0);

  Mesh* stopped = AnimatedMesh(0, 1, 3);
  Global::UpdateEntityAnim(stopped);
  EXPECT_EQ(stopped->anim_update, 0);
  stopped->anim_mode = 1;
  Global::UpdateEntityAnim(stopped);  // not stepped until animated anew
  EXPECT_EQ(stopped->anim_time, 3);
}

TEST_F(WorldUpdateTest, PingPongDirection) {
  Mesh* m = AnimatedMesh(2, 4, 8);
  Global::UpdateEntityAnim(m);
  EXPECT_EQ(m->anim_dir, -1);
  Global::UpdateEntityAnim(m);
  Global::UpdateEntityAnim(m);  // -4 is below first: turns forward, time stays
  EXPECT_EQ(m->anim_dir, 1);
  EXPECT_EQ(m->anim_time, 0);
  m->anim_dir = 0;  // neither direction: nothing changes
  Global::UpdateEntityAnim(m);
  EXPECT_EQ(m->anim_time, 0);
}

TEST_F(WorldUpdateTest, TransitionBlendsThenStartsTheSequence) {
  Mesh* m = AnimatedMesh(1, 2, 0, 4, 10);
  m->anim_trans = 3;  // as Animate leaves it: time 0, three frames of transition
  Global::UpdateEntityAnim(m);
  EXPECT_FLOAT_EQ(m->anim_time, 0.5f);  // the blend factor
  EXPECT_EQ(m->anim_trans, 2);
  Global::UpdateEntityAnim(m);  // blends with 1.0 and sets the time to first
  EXPECT_FLOAT_EQ(m->anim_time, 4);
  EXPECT_EQ(m->anim_trans, 1);
  Global::UpdateEntityAnim(m);  // the sequence proper: pose at 4, step to 6
  EXPECT_FLOAT_EQ(m->anim_time, 6);
  EXPECT_EQ(m->anim_trans, 0);

  Mesh* one = AnimatedMesh(1, 2, 0, 4, 10);
  one->anim_trans = 1;  // no blending: the sequence starts from time 0
  Global::UpdateEntityAnim(one);
  EXPECT_FLOAT_EQ(one->anim_time, 2);
}

TEST_F(WorldUpdateTest, TransitionPosesBlendHalfThenWhole) {
  // One bone keyed at x 0 on frame 0 and x 8 on frame 10, last posed at frame 10.
  Bone* b = KeyedBone(8);
  Mesh* m = static_cast<Mesh*>(b->parent);
  Animation::AnimateMesh(m, 10, 0, 10);
  ASSERT_FLOAT_EQ(b->px, 8);

  m->Animate(1, 1, 0, 3);
  std::vector<float> xs, times;
  for (int step = 0; step < 4; ++step) {
    Global::UpdateWorld(1);
    xs.push_back(b->px);
    times.push_back(m->anim_time);
  }
  // Blends 0.5 and 1.0 towards frame 0, then the sequence plays from there.
  EXPECT_EQ(xs, (std::vector<float>{4, 0, 0, 0.8f}));
  EXPECT_EQ(times, (std::vector<float>{0.5f, 0, 1, 2}));
}

TEST_F(WorldUpdateTest, SpeedFactorScalesEveryStepUntilTheNextUpdate) {
  Mesh* m = AnimatedMesh(1, 4, 0);
  Global::UpdateWorld(0.5f);
  EXPECT_FLOAT_EQ(m->anim_time, 2);
  Global::UpdateEntityAnim(m);  // the factor stays 0.5
  EXPECT_FLOAT_EQ(m->anim_time, 4);
  Global::UpdateWorld(1);
  EXPECT_FLOAT_EQ(m->anim_time, 8);
  EXPECT_FLOAT_EQ(Global::anim_speed_factor, 1);
}

TEST_F(WorldUpdateTest, StepsNothingWithoutAnimationOrSequence) {
  Mesh* plain = AnimatedMesh(1, 1, 0);
  plain->anim = 0;
  Mesh* bad_seq = AnimatedMesh(1, 1, 0);
  bad_seq->anim_seq = 3;  // names no sequence
  Mesh* negative_seq = AnimatedMesh(1, 1, 0);
  negative_seq->anim_seq = -1;
  Pivot* pivot = Pivot::CreatePivot(nullptr);  // not a mesh: passed over
  Entity::animate_list.push_back(pivot);
  pivot->anim_list = 1;
  Global::UpdateWorld(1);
  Global::UpdateEntityAnim(nullptr);
  for (Mesh* m : {plain, bad_seq, negative_seq}) EXPECT_EQ(m->anim_time, 0);
}

// ---- Order of the world step ----

// A bone of a new mesh keyed at x 0 on frame 0 and x 10 on frame 10, playing in a loop from
// frame 5 at one frame per update, standing at x 50 before its first pose.
Bone* PlayingBone() {
  Bone* b = KeyedBone(10);
  Mesh* m = static_cast<Mesh*>(b->parent);
  m->Animate(1, 1, 0, 0);
  m->anim_time = 5;
  b->PositionEntity(50, 0, 0);
  return b;
}

Pivot* PivotAt(float x, float y, float z) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->PositionEntity(x, y, z);
  return p;
}

// What the particle function saw when it ran.
Entity* watched_bone = nullptr;
std::vector<float> seen_bone_x;
int WatchBone(Entity*, int) {
  seen_bone_x.push_back(watched_bone->EntityX(1));
  return 0;
}

TEST_F(WorldUpdateTest, StepsRunEmittersActionsAnimationConstraintsRigidBodiesCollisions) {
  // Emitters first: the particle function sees the bone where the last update left it.
  Bone* bone = PlayingBone();
  watched_bone = bone;
  seen_bone_x.clear();
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(1);
  e->EmitterParticleFunction(WatchBone);
  // Actions before animation: the pose replaces the bone's drift.
  Action* drift = Action::CreateAction(bone, 3, nullptr, 100, 0, 0, 0);
  // Animation before constraints: at its posed x 5 the bone is at rest with q, 10 away; anywhere
  // else the constraint would pull q.
  Pivot* q = PivotAt(5, 0, 10);
  Constraint* rest = Constraint::CreateConstraint(bone, q, 10);
  // Constraints before rigid bodies: `carried` stands where the relaxed s does.
  Pivot* s = PivotAt(20, 0, 0);
  Constraint* pull = Constraint::CreateConstraint(s, PivotAt(24, 0, 0), 2);
  Pivot* carried = Pivot::CreatePivot(nullptr);
  RigidBody* carry = RigidBody::CreateRigidBody(carried, s, PivotAt(1, 0, 0), PivotAt(0, 1, 0),
                                                PivotAt(0, 0, 1));
  // Rigid bodies before collisions: `mover` is carried from the origin to x 30, through a sphere
  // at x 10 that stops it.
  Pivot* mover = Pivot::CreatePivot(nullptr);
  mover->EntityType(1);
  PivotAt(10, 0, 0)->EntityType(2);
  Global::Collisions(1, 2, 1, 1);
  RigidBody* move = RigidBody::CreateRigidBody(mover, PivotAt(30, 0, 0), PivotAt(31, 0, 0),
                                               PivotAt(30, 1, 0), PivotAt(30, 0, 1));

  Global::UpdateWorld(1);
  EXPECT_EQ(seen_bone_x, std::vector<float>{50});
  EXPECT_FLOAT_EQ(bone->EntityX(1), 5);
  EXPECT_FLOAT_EQ(q->EntityX(1), 5);
  EXPECT_FLOAT_EQ(q->EntityZ(1), 10);
  EXPECT_LT(s->EntityX(1), 20.9f);  // pulled toward its partner
  EXPECT_GT(s->EntityX(1), 20.1f);
  EXPECT_FLOAT_EQ(carried->EntityX(1), s->EntityX(1));
  EXPECT_NEAR(mover->EntityX(1), 8, 0.05f);
  EXPECT_EQ(mover->CountCollisions(), 1);

  for (Action* a : {drift}) a->FreeAction();
  for (Constraint* c : {rest, pull}) c->FreeConstraint();
  for (RigidBody* r : {carry, move}) r->FreeRigidBody();
  Global::ClearCollisions();
}

// What the particle function saw of the animated mesh when it ran.
Mesh* watched_mesh = nullptr;
std::vector<float> seen_times;
int WatchAnimation(Entity*, int) {
  seen_times.push_back(watched_mesh->anim_time);
  return 0;
}

TEST_F(WorldUpdateTest, EmittersRunBeforeAnimation) {
  watched_mesh = AnimatedMesh(1, 1, 0);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(5);
  e->EmitterParticleFunction(WatchAnimation);
  seen_times.clear();
  Global::UpdateWorld(1);
  Global::UpdateWorld(1);
  // Each particle sees the time the animation step of the same update has not yet advanced.
  EXPECT_EQ(seen_times, (std::vector<float>{0, 1, 1}));
  EXPECT_EQ(watched_mesh->anim_time, 2);
}

}  // namespace
