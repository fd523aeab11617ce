// Action, constraint, rigid-body, particle-emitter and particle-batch commands: each action
// creator's row of values, the Newtonian start position, chains, the physics and emitter
// settings, and the trail settings of the batch that draws a sprite's key, found or made the way
// the camera pass makes it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "command_fixture.h"
#include "engine/geometry/surface.h"
#include "engine/render/particle_batch.h"

namespace {

using namespace commands;
using SpecialCommandTest = CommandTest;

template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
  return std::ranges::find(list, item) != list.end();
}

// ---- Actions ----

TEST_F(SpecialCommandTest, EachActionCreatorMakesOneActionOfItsRow) {
  Pivot* ent = CreatePivot(nullptr);
  Pivot* other = CreatePivot(nullptr);
  using Make = std::function<Action*()>;
  const struct Row {
    const char* name;
    Make make;
    int act;
    Entity* target;
    float a, b, c, rate;
  } rows[] = {
      {"ActionMoveBy", [&] { return ActionMoveBy(ent, 1, 2, 3, 0.5f); }, 1, nullptr, 1, 2, 3, 0.5f},
      {"ActionTurnBy", [&] { return ActionTurnBy(ent, 10, 20, 30, 2); }, 2, nullptr, 10, 20, 30, 2},
      {"ActionVector", [&] { return ActionVector(ent, 4, 5, 6); }, 3, nullptr, 4, 5, 6, 0},
      {"ActionMoveTo", [&] { return ActionMoveTo(ent, -1, -2, -3, 0.25f); }, 4, nullptr, -1, -2,
       -3, 0.25f},
      {"ActionTurnTo", [&] { return ActionTurnTo(ent, 45, 90, 0, 3); }, 5, nullptr, 45, 90, 0, 3},
      {"ActionScaleTo", [&] { return ActionScaleTo(ent, 2, 3, 4, 0.1f); }, 6, nullptr, 2, 3, 4,
       0.1f},
      {"ActionFadeTo", [&] { return ActionFadeTo(ent, 0.5f, 0.01f); }, 7, nullptr, 0.5f, 0, 0,
       0.01f},
      {"ActionTintTo", [&] { return ActionTintTo(ent, 255, 128, 0, 5); }, 8, nullptr, 255, 128, 0,
       5},
      {"ActionTrackByPoint", [&] { return ActionTrackByPoint(ent, other, 7, 8, 9, 0.2f); }, 9,
       other, 7, 8, 9, 0.2f},
      {"ActionTrackByDistance", [&] { return ActionTrackByDistance(ent, other, 12, 0.3f); }, 10,
       other, 12, 0, 0, 0.3f},
      {"ActionNewtonian", [&] { return ActionNewtonian(ent, 0.9f); }, 11, nullptr, 0, 0, 0, 0.9f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = Action::action_list.size();
    Action* action = row.make();
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(Action::action_list.size(), before + 1);
    EXPECT_EQ(Action::action_list.back(), action);
    EXPECT_EQ(action->act, row.act);
    EXPECT_EQ(action->ent, ent);
    EXPECT_EQ(action->target, row.target);
    EXPECT_FLOAT_EQ(action->a, row.a);
    EXPECT_FLOAT_EQ(action->b, row.b);
    EXPECT_FLOAT_EQ(action->c, row.c);
    EXPECT_FLOAT_EQ(action->rate, row.rate);
    EXPECT_EQ(action->endact, 0);
  }
}

// The Newtonian action moves by the displacement since the position it last saw, so it must start
// from the entity's global position in the callers' frame: a local or stored-frame start would
// throw the entity on the first update.
TEST_F(SpecialCommandTest, NewtonianStartsFromTheGlobalPositionAndDoesNotJump) {
  Pivot* parent = CreatePivot(nullptr);
  PositionEntity(parent, 5, -1, 2, 0);
  TurnEntity(parent, 0, 90, 0, 0);
  ScaleEntity(parent, 2, 2, 2, 0);
  Pivot* ent = CreatePivot(parent);
  PositionEntity(ent, 1, 2, 3, 1);
  ASSERT_GT(std::abs(EntityZ(ent, 0) - 3), 0.1f);  // local and global differ
  Action* action = ActionNewtonian(ent, 1);
  EXPECT_NEAR(action->a, 1, 1e-4f);
  EXPECT_NEAR(action->b, 2, 1e-4f);
  EXPECT_NEAR(action->c, 3, 1e-4f);

  for (int i = 0; i < 3; ++i) Action::UpdateActions();
  EXPECT_NEAR(EntityX(ent, 1), 1, 1e-4f);
  EXPECT_NEAR(EntityY(ent, 1), 2, 1e-4f);
  EXPECT_NEAR(EntityZ(ent, 1), 3, 1e-4f);

  // Moved from outside, it keeps the pace of that move.
  TranslateEntity(ent, 0, 0, 1, 1);
  Action::UpdateActions();
  EXPECT_NEAR(EntityZ(ent, 1), 5, 1e-4f);
}

TEST_F(SpecialCommandTest, ActionsChainEndAndFreeThroughTheCommands) {
  Pivot* ent = CreatePivot(nullptr);
  Action* first = ActionVector(ent, 0, 0, 1);
  Action* next = ActionMoveBy(ent, 100, 0, 0, 1);
  AppendAction(first, next);
  EXPECT_FALSE(Holds(Action::action_list, next));
  EXPECT_EQ(first->next_actions, std::vector<Action*>{next});

  EndAction(first);
  EXPECT_EQ(first->endact, 2);
  Action::UpdateActions();  // the last step, then the first finishes and its follow-on starts
  Action::UpdateActions();
  EXPECT_TRUE(Holds(Action::ended_list, first));
  EXPECT_TRUE(Holds(Action::action_list, next));

  FreeAction(first);
  EXPECT_FALSE(Holds(Action::ended_list, first));
  EXPECT_FALSE(Holds(Action::action_list, first));
}

// ---- Constraints and rigid bodies ----

TEST_F(SpecialCommandTest, ConstraintPullsItsEntitiesUntilFreed) {
  Pivot* left = CreatePivot(nullptr);
  Pivot* right = CreatePivot(nullptr);
  PositionEntity(right, 4, 0, 0, 0);
  Constraint* constraint = CreateConstraint(left, right, 2);
  ASSERT_NE(constraint, nullptr);
  EXPECT_EQ(Constraint::constraint_list.back(), constraint);
  EXPECT_EQ(constraint->ent1, left);
  EXPECT_EQ(constraint->ent2, right);
  EXPECT_FLOAT_EQ(constraint->length_sq, 4);

  for (int i = 0; i < 50; ++i) UpdateWorld(1);
  EXPECT_NEAR(EntityDistance(left, right), 2, 0.05f);

  FreeConstraint(constraint);
  EXPECT_FALSE(Holds(Constraint::constraint_list, constraint));
}

TEST_F(SpecialCommandTest, RigidBodyFollowsItsPointsUntilFreed) {
  Pivot* body = CreatePivot(nullptr);
  Pivot* points[4];
  const float where[4][3] = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}, {1, 2, 2}};
  for (int i = 0; i < 4; ++i) {
    points[i] = CreatePivot(nullptr);
    PositionEntity(points[i], where[i][0], where[i][1], where[i][2], 0);
  }
  RigidBody* rigid = CreateRigidBody(body, points[0], points[1], points[2], points[3]);
  ASSERT_NE(rigid, nullptr);
  EXPECT_EQ(RigidBody::rigid_body_list.back(), rigid);
  EXPECT_EQ(rigid->body, body);
  EXPECT_EQ(rigid->point1, points[0]);
  EXPECT_EQ(rigid->point4, points[3]);

  UpdateWorld(1);
  EXPECT_NEAR(EntityX(body, 1), 1, 1e-5f);
  EXPECT_NEAR(EntityY(body, 1), 2, 1e-5f);
  EXPECT_NEAR(EntityZ(body, 1), 3, 1e-5f);

  FreeRigidBody(rigid);
  EXPECT_FALSE(Holds(RigidBody::rigid_body_list, rigid));
}

// ---- Particle emitters ----

int particle_calls = 0;
int last_life = -1;
int CountParticle(Entity* /*particle*/, int life) {
  ++particle_calls;
  last_life = life;
  return 0;
}

TEST_F(SpecialCommandTest, EmitterCommandsSetTheEmitter) {
  Pivot* particle = CreatePivot(nullptr);
  Pivot* parent = CreatePivot(nullptr);
  ParticleEmitter* emitter = CreateParticleEmitter(particle, parent);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->GetParent(), parent);
  EXPECT_EQ(emitter->template_ent, particle);
  EXPECT_TRUE(Holds(ParticleEmitter::emitter_list, emitter));

  EmitterVector(emitter, 1, 2, 3);
  EmitterParticleSpeed(emitter, 0.5f);
  EmitterVariance(emitter, 0.25f);
  EmitterParticleLife(emitter, 7);
  EmitterRate(emitter, 0.5f);  // one particle every three updates
  EmitterParticleFunction(emitter, CountParticle);
  EXPECT_EQ((std::vector<float>{emitter->vector_x, emitter->vector_y, emitter->vector_z}),
            (std::vector<float>{1, 2, 3}));
  EXPECT_FLOAT_EQ(emitter->particle_speed, 0.5f);
  EXPECT_FLOAT_EQ(emitter->variance, 0.25f);
  EXPECT_EQ(emitter->particle_life, 7);
  EXPECT_EQ(emitter->spawn_interval, 2);
  EXPECT_EQ(emitter->particle_function, &CountParticle);

  particle_calls = 0;
  for (int i = 0; i < 3; ++i) UpdateWorld(1);
  ASSERT_EQ(emitter->particles.size(), 1u);
  EXPECT_EQ(particle_calls, 1);
  EXPECT_EQ(last_life, 7);
}

// ---- Particle batches ----

std::vector<float> TrailColour(const ParticleBatch* b) {
  return {b->brush.red, b->brush.green, b->brush.blue, b->brush.alpha};
}

TEST_F(SpecialCommandTest, SpritesOfOneKeyShareTheBatchTheCommandsSet) {
  Sprite* first = CreateSprite(nullptr);
  Sprite* second = CreateSprite(nullptr);  // same key: no texture, same blend and order
  ParticleTrail(second, 10);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  ParticleBatch* batch = ParticleBatch::particle_batch_list.front();
  EXPECT_EQ(ParticleBatch::GetParticleBatch(*first), batch);
  EXPECT_EQ(batch->trail, 10);
  // Made as the camera pass makes a batch: listed, under the root, with no parent, one surface.
  EXPECT_EQ(batch->brush.tex[0], nullptr);
  EXPECT_EQ(batch->GetParent(), nullptr);
  EXPECT_TRUE(Holds(Entity::entity_list, static_cast<Entity*>(batch)));
  EXPECT_EQ(batch->CountSurfaces(), 1);

  const struct { int length, stored; } trails[] = {{1, 1}, {2, 2}, {0, 1}, {-5, 1}, {INT_MIN, 1}};
  for (const auto& t : trails) {
    ParticleTrail(first, t.length);
    EXPECT_EQ(batch->trail, t.stored) << "length " << t.length;
  }

  ParticleColor(first, 0, 0, 0, 0);
  EXPECT_EQ(TrailColour(batch), (std::vector<float>{2, 2, 2, 2}));
  ParticleColor(second, 255, 51, -255, -0.5f);
  const std::vector<float> colour = TrailColour(batch);
  const float want[4] = {3, 2.2f, 1, 1.5f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(colour[i], want[i]) << "channel " << i;

  ParticleVector(first, 0, 0, 1);  // stored as given: z is not negated
  EXPECT_EQ((std::vector<float>{batch->px, batch->py, batch->pz}), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
}

TEST_F(SpecialCommandTest, AnotherKeyMakesAnotherBatch) {
  Texture* tex = MakeTexture(1, 1, {255, 255, 255, 255});
  Sprite* plain = CreateSprite(nullptr);
  Sprite* blended = CreateSprite(nullptr);
  EntityBlend(blended, 3);
  Sprite* ordered = CreateSprite(nullptr);
  EntityOrder(ordered, 2);
  Sprite* textured = CreateSprite(nullptr);
  EntityTexture(textured, tex, 0, 0);

  const struct { Sprite* sprite; int trail; } cases[] = {
      {plain, 2}, {blended, 3}, {ordered, 4}, {textured, 5}};
  for (const auto& c : cases) ParticleTrail(c.sprite, c.trail);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 4u);
  for (const auto& c : cases) {
    ParticleBatch* batch = ParticleBatch::GetParticleBatch(*c.sprite);
    EXPECT_EQ(batch->trail, c.trail);
    EXPECT_EQ(batch->brush.tex[0], c.sprite->brush.tex[0]);
    EXPECT_EQ(batch->brush.blend, c.sprite->brush.blend);
    EXPECT_EQ(batch->order, c.sprite->order);
  }
  EXPECT_EQ(ParticleBatch::particle_batch_list.size(), 4u);
}

// The commands set a batch before anything is drawn; the particle sprites the camera pass meets
// later with that key are drawn by it, with its trail, colour change and drift.
TEST_F(SpecialCommandTest, BatchSetBeforeTheFirstDrawDrawsTheLaterSprites) {
  if (Unready()) return;
  Graphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 32, 2, 60);
  CreateCamera(nullptr);
  Texture* white = MakeTexture(2, 2, std::vector<unsigned char>(16, 255));
  Sprite* sprite = CreateSprite(nullptr);
  EntityTexture(sprite, white, 0, 0);
  ParticleTrail(sprite, 2);
  ParticleColor(sprite, -255, 0, 0, 0);  // red falls by half over the trail's two draws
  ParticleVector(sprite, 3, 0, 1);       // 3 right and 1 nearer the camera per draw
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  ParticleBatch* batch = ParticleBatch::particle_batch_list.front();

  SpriteRenderMode(sprite, 3);
  PositionEntity(sprite, 0, 0, 24, 0);
  RenderWorld();
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), 1u);
  Surface& points = *batch->GetSurface(1);
  ASSERT_EQ(points.no_verts, 1);  // one point drawn, none of them old enough to leave
  EXPECT_EQ(points.vert_coords, (std::vector<float>{3, 0, -23}));  // stored z: -24 + 1

  // The kept point one draw on: 3 units right at 23 units and half as red; the new one centred.
  PositionEntity(sprite, 0, 0, 23, 0);
  ParticleVector(sprite, 0, 0, 0);
  RenderWorld();
  ExpectPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2, {255, 255, 255, 255});
  const int right = testgl::kSurfaceWidth / 2 + 3 * testgl::kSurfaceWidth / 2 / 23;
  ExpectPixel(right, testgl::kSurfaceHeight / 2, {128, 255, 255, 255}, 4);
}

}  // namespace
