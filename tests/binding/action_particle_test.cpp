// Action, constraint, rigid-body and particle wrappers and their procedural commands, on real
// engine actions, emitters and batches driven by world updates.
#include <algorithm>
#include <vector>

#include "binding/api.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/render/particle_batch.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene/action.h"
#include "engine/scene/constraint.h"
#include "engine/scene/rigid_body.h"

using namespace bindingtest;

namespace {

// Fixture for these tests: each test leaves actions, constraints and rigid bodies behind, and
// TearDown clears them so that the next test starts on empty engine lists.
class ActionParticleTest : public BindingTest {
 protected:
  void TearDown() override {
    // Every action is freed first, so the binding's action mirror must then be empty; a leftover
    // entry means a wrapper outlived its engine action.
    FreeEveryAction();
    EXPECT_TRUE(TAction::action_list->IsEmpty());
    // Each engine list is walked through a copy, since freeing an entry may change the list being
    // iterated.
    for (Constraint* c : std::vector<Constraint*>(Constraint::constraint_list)) c->FreeConstraint();
    for (RigidBody* r : std::vector<RigidBody*>(RigidBody::rigid_body_list)) r->FreeRigidBody();
    BindingTest::TearDown();
  }
};

// Wrapper pointers in the order of the binding's mirror list. Tests compare this against
// ExpectedActions to check that the mirror follows the engine.
std::vector<TAction*> ActionItems() {
  std::vector<TAction*> out;
  for (const auto& w : *TAction::action_list) out.push_back(w.get());
  return out;
}

// Walks the engine's running list in order and keeps only the actions that have a wrapper.
// Unwrapped actions are skipped, so equality with ActionItems means the mirror holds exactly the
// wrapped actions, in engine order.
std::vector<TAction*> ExpectedActions() {
  std::vector<TAction*> out;
  for (Action* a : Action::action_list)
    if (auto w = TAction::GetObject(a)) out.push_back(w.get());
  return out;
}

// ---- Actions ----

TEST_F(ActionParticleTest, ActionMakersWrapTheirActionsAndTheWorldUpdateRunsThem) {
  auto pivot = TPivot::CreatePivot(nullptr);
  auto move = api::ActionMoveBy(pivot, 10, 0, 0, 1);
  auto fade = api::ActionFadeTo(pivot, 0.5f, 0.25f);
  ASSERT_TRUE(move && fade);
  // Kind numbers match the table in the next test: move by is 1, fade to is 7.
  EXPECT_EQ(*move->act, 1);
  EXPECT_EQ(*fade->act, 7);
  EXPECT_FLOAT_EQ(*move->a, 10);
  EXPECT_FLOAT_EQ(*move->rate, 1);
  EXPECT_EQ(move->ent(), pivot);
  EXPECT_FALSE(move->target());
  EXPECT_EQ(move->exists, 1);
  EXPECT_EQ(ActionItems(), (std::vector<TAction*>{move.get(), fade.get()}));
  // Two actions made through the binding leave the counter at 2, one per wrapped action.
  EXPECT_EQ(TAction::action_list_id, 2);
  // At rate 1, each update moves the pivot 1 of its 10 units. After three updates x is 3 and the
  // lifetime reads 3.
  for (int i = 0; i < 3; ++i) api::UpdateWorld(1);
  EXPECT_FLOAT_EQ(pivot->EntityX(1), 3);
  EXPECT_EQ(*move->lifetime, 3);
  // The entity argument of the trackers and the target cross as their engine addresses.
  auto other = TPivot::CreatePivot(nullptr);
  auto track = api::ActionTrackByDistance(pivot, other, 5, 1);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->target(), other);
  EXPECT_FLOAT_EQ(*track->a, 5);
  // After a third action is added, the mirror still lists the wrapped actions in the engine's
  // order.
  EXPECT_EQ(ActionItems(), ExpectedActions());
}

TEST_F(ActionParticleTest, EveryMakerGivesItsKindAndNoEntityGivesNoAction) {
  auto pivot = TPivot::CreatePivot(nullptr);
  auto target = TPivot::CreatePivot(nullptr);
  // One row per maker: a label for the trace, a captureless lambda converted to a function
  // pointer, and the kind number that the maker's act must read.
  const struct {
    const char* what;
    api::ActionP (*make)(const api::EntityP&, const api::EntityP&);
    int kind;
  } cases[] = {
      {"move by", [](const api::EntityP& e, const api::EntityP&) { return api::ActionMoveBy(e, 1, 2, 3, 1); }, 1},
      {"turn by", [](const api::EntityP& e, const api::EntityP&) { return api::ActionTurnBy(e, 1, 2, 3, 1); }, 2},
      {"vector", [](const api::EntityP& e, const api::EntityP&) { return api::ActionVector(e, 1, 2, 3); }, 3},
      {"move to", [](const api::EntityP& e, const api::EntityP&) { return api::ActionMoveTo(e, 1, 2, 3, 1); }, 4},
      {"turn to", [](const api::EntityP& e, const api::EntityP&) { return api::ActionTurnTo(e, 1, 2, 3, 1); }, 5},
      {"scale to", [](const api::EntityP& e, const api::EntityP&) { return api::ActionScaleTo(e, 1, 2, 3, 1); }, 6},
      {"fade to", [](const api::EntityP& e, const api::EntityP&) { return api::ActionFadeTo(e, 1, 1); }, 7},
      {"tint to", [](const api::EntityP& e, const api::EntityP&) { return api::ActionTintTo(e, 1, 2, 3, 1); }, 8},
      {"track by point",
       [](const api::EntityP& e, const api::EntityP& t) { return api::ActionTrackByPoint(e, t, 1, 2, 3, 1); }, 9},
      {"track by distance",
       [](const api::EntityP& e, const api::EntityP& t) { return api::ActionTrackByDistance(e, t, 4, 1); }, 10},
      {"Newtonian", [](const api::EntityP& e, const api::EntityP&) { return api::ActionNewtonian(e, 0.5f); }, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto action = c.make(pivot, target);
    ASSERT_TRUE(action);
    EXPECT_EQ(*action->act, c.kind);
    EXPECT_EQ(action->ent(), pivot);
    EXPECT_FALSE(c.make(nullptr, target));
  }
  EXPECT_EQ(ActionItems(), ExpectedActions());
  EXPECT_EQ(Action::action_list.size(), std::size(cases));
}

// Frees a kind-3 action while it runs, then ends it and traces its removal step by step: running,
// finished, on the engine's ended list, and finally freed.
TEST_F(ActionParticleTest, FreeActionWaitsUntilTheActionHasFinished) {
  auto pivot = TPivot::CreatePivot(nullptr);
  auto drift = api::ActionVector(pivot, 0, 1, 0);
  auto other = api::ActionVector(pivot, 0, 0, 1);
  ASSERT_TRUE(drift && other);
  // The engine pointer is kept so that the ended list can still be searched after the wrapper lets
  // go of it.
  Action* engine_drift = TAction::GetInstance(drift);
  api::FreeAction(drift);  // kind 3 still runs: nothing happens
  EXPECT_EQ(*drift->act, 3);
  EXPECT_EQ(drift->exists, 1);
  EXPECT_EQ(ActionItems(), (std::vector<TAction*>{drift.get(), other.get()}));
  api::EndAction(drift);
  api::UpdateWorld(1);  // the last step, then finished
  ASSERT_EQ(*drift->act, 0);
  api::UpdateWorld(1);  // onto the engine's ended list
  EXPECT_EQ(std::count(Action::ended_list.begin(), Action::ended_list.end(), engine_drift), 1);
  // Rebuilds the mirror from the engine list. The finished drift is no longer on that list, so
  // only other remains.
  TAction::CopyList_(TAction::action_list);
  EXPECT_EQ(ActionItems(), std::vector<TAction*>{other.get()});
  // Now that it has finished, the free takes effect. Every link is cleared: the exists flag, the
  // instance, act, the reverse lookup and the entry on the ended list.
  api::FreeAction(drift);
  EXPECT_EQ(drift->exists, 0);
  EXPECT_EQ(TAction::GetInstance(drift), nullptr);
  EXPECT_EQ(drift->act, nullptr);
  EXPECT_FALSE(TAction::GetObject(engine_drift));
  EXPECT_EQ(std::count(Action::ended_list.begin(), Action::ended_list.end(), engine_drift), 0);
  EXPECT_EQ(ActionItems(), std::vector<TAction*>{other.get()});
  api::FreeAction(drift);  // a freed wrapper does nothing
  api::EndAction(drift);
  EXPECT_EQ(ActionItems(), ExpectedActions());
}

// Freeing an action that has finished but is still on the engine's running list drops it from the
// mirror at once, without waiting for the next pass.
TEST_F(ActionParticleTest, FreeingAFinishedActionStillRunningListedTakesItOutOfTheMirror) {
  auto pivot = TPivot::CreatePivot(nullptr);
  auto first = api::ActionVector(pivot, 1, 0, 0);
  auto second = api::ActionVector(pivot, 0, 1, 0);
  api::EndAction(first);
  api::UpdateWorld(1);  // finished, still on the engine's running list until the next pass
  ASSERT_EQ(*first->act, 0);
  api::FreeAction(first);
  EXPECT_EQ(first->exists, 0);
  EXPECT_EQ(ActionItems(), std::vector<TAction*>{second.get()});
  EXPECT_EQ(ActionItems(), ExpectedActions());
  // A new action after the free is appended in step with the engine list.
  auto third = api::ActionMoveBy(pivot, 1, 1, 1, 1);
  EXPECT_EQ(ActionItems(), ExpectedActions());
  EXPECT_EQ(ActionItems().back(), third.get());
}

// Checks that an action's entity accessors read no object, both when the entity has no wrapper and
// when it has been freed.
TEST_F(ActionParticleTest, ActionEntitiesAreNeverGoneWrappers) {
  // An entity without a wrapper: the action's ent is no object.
  Entity* bare = commands::CreatePivot(nullptr);
  // The pivot is made below the binding, so it has no wrapper. Wrapping the action directly
  // therefore gives an ent() that reads no object.
  auto bare_action = TAction::CreateObject(commands::ActionMoveBy(bare, 1, 0, 0, 1));
  ASSERT_TRUE(bare_action);
  EXPECT_FALSE(bare_action->ent());
  // Freeing the entity and the target finishes their actions and clears both.
  auto pivot = TPivot::CreatePivot(nullptr);
  auto target = TPivot::CreatePivot(nullptr);
  auto track = api::ActionTrackByPoint(pivot, target, 0, 0, 0, 1);
  auto follow = api::ActionTrackByDistance(target, pivot, 2, 1);
  ASSERT_TRUE(track && follow);
  // target is the target of track and the entity of follow. Freeing it finishes both actions, and
  // each action then drops both of its entities.
  target->FreeEntity();
  EXPECT_EQ(*track->act, 0);
  EXPECT_FALSE(track->ent());  // the engine forgets both entities of a finished action
  EXPECT_FALSE(track->target());
  // Only target was freed. The pivot lives on even though neither action refers to it any more.
  EXPECT_EQ(pivot->exists, 1);
  EXPECT_FALSE(follow->ent());
  EXPECT_FALSE(follow->target());
  EXPECT_EQ(*follow->act, 0);
  // The finished actions free as any other.
  api::FreeAction(track);
  EXPECT_EQ(track->exists, 0);
  EXPECT_EQ(ActionItems(), ExpectedActions());
}

// Wrapped returns the wrapper an engine action already has, and makes one only when none exists.
// Two calls give the same pointer, and the mirror holds a single entry.
TEST_F(ActionParticleTest, WrappedHandsBackTheWrapperAnActionAlreadyHas) {
  auto pivot = TPivot::CreatePivot(nullptr);
  Action* engine_action = commands::ActionMoveBy(TEntity::GetInstance(pivot), 1, 0, 0, 1);
  auto first = TAction::Wrapped(engine_action);
  EXPECT_EQ(TAction::Wrapped(engine_action), first);
  EXPECT_EQ(TAction::GetObject(engine_action), first);
  EXPECT_EQ(ActionItems(), std::vector<TAction*>{first.get()});
  EXPECT_FALSE(TAction::Wrapped(nullptr));
  EXPECT_FALSE(TAction::CreateObject(nullptr));
}

// After appending, next waits behind leader and is absent from the mirror. The leader moves x by 2
// in two updates at rate 1, then next moves y by 2, so six updates leave both coordinates at 2.
TEST_F(ActionParticleTest, AppendedActionsLeaveTheMirrorUntilTheirLeaderFinishes) {
  auto pivot = TPivot::CreatePivot(nullptr);
  auto leader = api::ActionMoveBy(pivot, 2, 0, 0, 1);
  auto next = api::ActionMoveBy(pivot, 0, 2, 0, 1);
  api::AppendAction(leader, next);
  EXPECT_EQ(ActionItems(), std::vector<TAction*>{leader.get()});
  for (int i = 0; i < 6; ++i) api::UpdateWorld(1);
  EXPECT_FLOAT_EQ(pivot->EntityX(1), 2);
  EXPECT_FLOAT_EQ(pivot->EntityY(1), 2);
  // Resyncs the mirror from the engine. It then matches the engine list, and the counter equals
  // the engine list's length.
  CopyList(TAction::action_list);
  EXPECT_EQ(ActionItems(), ExpectedActions());
  EXPECT_EQ(TAction::action_list_id, static_cast<int>(Action::action_list.size()));
  api::AppendAction(nullptr, next);  // no object: nothing
  api::AppendAction(leader, nullptr);
}

// ---- Constraints and rigid bodies ----

TEST_F(ActionParticleTest, ConstraintsAndRigidBodiesPassTheirEntitiesInOrder) {
  auto a = TPivot::CreatePivot(nullptr);
  auto b = TPivot::CreatePivot(nullptr);
  // Places b 4 units from a, while the rope's rest length is 2, so one update must pull them
  // closer.
  b->PositionEntity(4, 0, 0, 1);
  auto rope = api::CreateConstraint(a, b, 2);
  ASSERT_TRUE(rope);
  EXPECT_EQ(rope->instance->ent1, TEntity::GetInstance(a));
  EXPECT_EQ(rope->instance->ent2, TEntity::GetInstance(b));
  api::UpdateWorld(1);
  EXPECT_LT(a->EntityDistance(b), 4);  // pulled toward the rest length
  // The second entity may be left out. The constraint is made with ent2 null, and updates pass it
  // over.
  auto loose = api::CreateConstraint(a, nullptr, 1);
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->instance->ent2, nullptr);
  api::UpdateWorld(1);  // a constraint without its second entity is skipped
  EXPECT_EQ(TConstraint::GetInstance(nullptr), nullptr);
  EXPECT_FALSE(TConstraint::CreateObject(nullptr));

  std::shared_ptr<TPivot> p[5];
  for (auto& e : p) e = TPivot::CreatePivot(nullptr);
  auto body = api::CreateRigidBody(p[0], p[1], p[2], p[3], p[4]);
  ASSERT_TRUE(body);
  const Entity* expected[5] = {body->instance->body, body->instance->point1, body->instance->point2,
                               body->instance->point3, body->instance->point4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], TEntity::GetInstance(p[i])) << i;
  EXPECT_EQ(TRigidBody::GetInstance(body), body->instance);
  EXPECT_EQ(TRigidBody::GetInstance(nullptr), nullptr);
  EXPECT_FALSE(TRigidBody::CreateObject(nullptr));
}

// The API has no call that frees a constraint or a rigid body: the world clear frees them all,
// those made below the binding too, and every wrapper still held reads no object from then on.
TEST_F(ActionParticleTest, WorldClearFreesConstraintsAndRigidBodies) {
  auto a = api::CreatePivot();
  auto b = api::CreatePivot();
  auto rope = api::CreateConstraint(a, b, 2);
  // A second wrapper over the same engine constraint. The clear must make both wrappers read no
  // object.
  auto second_wrapper = TConstraint::CreateObject(TConstraint::GetInstance(rope));
  // Made through the engine commands, with no wrapper. The clear still frees it, which is why the
  // list holds 2.
  commands::CreateConstraint(a->instance, b->instance, 1);
  // The same pivots may serve as several points of one body.
  auto body = api::CreateRigidBody(a, b, a, b, a);
  ASSERT_EQ(Constraint::constraint_list.size(), 2u);
  ASSERT_EQ(RigidBody::rigid_body_list.size(), 1u);
  api::ClearWorld(1, 0, 0);
  EXPECT_TRUE(Constraint::constraint_list.empty());
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
  EXPECT_EQ(TConstraint::GetInstance(rope), nullptr);
  EXPECT_EQ(TConstraint::GetInstance(second_wrapper), nullptr);
  EXPECT_EQ(TRigidBody::GetInstance(body), nullptr);
  api::ClearWorld(1, 0, 0);  // nothing left: nothing happens
}

// ---- Particle emitters and batches ----

int particle_calls = 0;
// Written by CountParticle so that the test can see whether the emitter called its particle
// function, and with what life.
int last_life = -1;
int CountParticle(Entity*, int life) {
  ++particle_calls;
  last_life = life;
  return 0;
}

// Configures an emitter through the binding, checks that each setting reaches the engine emitter,
// then runs four updates so that at rate 1 particles are spawned and the function is called.
TEST_F(ActionParticleTest, EmittersSpawnCopiesOfTheirTemplateAndCallTheParticleFunction) {
  auto particle = TPivot::CreatePivot(nullptr);
  auto emitter = api::CreateParticleEmitter(particle);
  ASSERT_TRUE(emitter);
  EXPECT_EQ(api::EntityClass(emitter), "Emitter");
  EXPECT_EQ(emitter->GetParent(), TGlobal::root_pivot);
  api::EmitterRate(emitter, 1);
  api::EmitterParticleLife(emitter, 3);
  api::EmitterParticleSpeed(emitter, 2);
  api::EmitterVariance(emitter, 0);
  api::EmitterVector(emitter, 0, -1, 0);
  // The counter is a global that survives across tests, so it is reset before the function is
  // attached.
  particle_calls = 0;
  api::EmitterParticleFunction(emitter, &CountParticle);
  auto* engine_emitter = static_cast<ParticleEmitter*>(TEntity::GetInstance(emitter));
  EXPECT_EQ(engine_emitter->particle_life, 3);
  EXPECT_FLOAT_EQ(engine_emitter->particle_speed, 2);
  EXPECT_FLOAT_EQ(engine_emitter->vector_y, -1);
  EXPECT_EQ(engine_emitter->particle_function, &CountParticle);
  for (int i = 0; i < 4; ++i) api::UpdateWorld(1);
  EXPECT_FALSE(engine_emitter->particles.empty());
  EXPECT_GT(particle_calls, 0);
  EXPECT_GE(last_life, 0);
  ExpectMirrorsHold("particles are entities without wrappers");
  // No object as the emitter does nothing.
  api::EmitterRate(nullptr, 1);
  api::EmitterParticleFunction(nullptr, &CountParticle);
}

TEST_F(ActionParticleTest, CopiesOfEmittersAreEmitterWrappersOnThePickListWhenPickable) {
  auto particle = TPivot::CreatePivot(nullptr);
  auto emitter = api::CreateParticleEmitter(particle);
  // A copy of an emitter must come back as an emitter wrapper, or the cast gives null.
  auto plain_copy = std::dynamic_pointer_cast<TParticleEmitter>(api::CopyEntity(emitter, nullptr));
  ASSERT_TRUE(plain_copy);
  EXPECT_FALSE(TPick::pick_list->Contains(plain_copy));
  // The copy below is made after the source becomes pickable, and only that copy joins the pick
  // list.
  api::EntityPickMode(emitter, 2, 1);
  auto pickable_copy = std::dynamic_pointer_cast<TParticleEmitter>(api::CopyEntity(emitter, nullptr));
  ASSERT_TRUE(pickable_copy);
  EXPECT_TRUE(TPick::pick_list->Contains(pickable_copy));
  // The reverse lookup from the copy's engine entity returns this same wrapper, not a fresh one.
  EXPECT_EQ(TParticleEmitter::GetObject(TEntity::GetInstance(pickable_copy)), pickable_copy);
  ExpectMirrorsHold();
}

// Particle settings from two sprites with the same key go to one batch. A sprite with a different
// entity order gets a batch of its own.
TEST_F(ActionParticleTest, ParticleSettingsOfSpritesSharingAKeyMeetInOneBatch) {
  auto first = TSprite::CreateSprite(nullptr);
  auto second = TSprite::CreateSprite(nullptr);
  auto apart = TSprite::CreateSprite(nullptr);
  api::EntityOrder(apart, 5);  // another order: another key
  const size_t before = ParticleBatch::particle_batch_list.size();
  api::ParticleColor(first, 255, 0, -255, 0.5f);
  api::ParticleTrail(second, 4);
  api::ParticleVector(second, 1, 2, 3);
  // Calls on first and second together create just one batch, so that batch shows second's trail
  // and vector alongside first's colour.
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), before + 1);
  ParticleBatch* shared = ParticleBatch::particle_batch_list.back();
  EXPECT_EQ(ParticleBatch::GetParticleBatch(*TEntity::GetInstance(first)), shared);
  EXPECT_EQ(shared->trail, 4);
  EXPECT_FLOAT_EQ(shared->px, 1);
  EXPECT_FLOAT_EQ(shared->pz, 3);
  EXPECT_NEAR(shared->brush.red, 3, 1e-5);     // 2 plus the change over the trail
  EXPECT_NEAR(shared->brush.blue, 1, 1e-5);
  EXPECT_NEAR(shared->brush.alpha, 2.5f, 1e-5);
  // A batch met by the binding is wrapped as a batch.
  auto wrapped = TMesh::CreateObject(shared);
  EXPECT_TRUE(std::dynamic_pointer_cast<TParticleBatch>(wrapped));
  EXPECT_EQ(wrapped->CountSurfaces(), static_cast<int>(shared->surf_list.size()));
  // A setting on apart makes a second batch and leaves the shared batch's trail at 4.
  api::ParticleTrail(apart, 7);
  ASSERT_EQ(ParticleBatch::particle_batch_list.size(), before + 2);
  EXPECT_EQ(shared->trail, 4);
  EXPECT_EQ(ParticleBatch::particle_batch_list.back()->trail, 7);
  api::ParticleTrail(nullptr, 9);  // no object: nothing
  ExpectMirrorsHold();
}

}  // namespace
