// Particle emitters: the spawn schedule, particle life and motion, the launch spread, hiding,
// copies, and entities freed from outside while an emitter still knows them.
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/render/particle_emitter.h"
#include "engine/scene/random.h"
#include "render_fixture.h"

namespace {

using ParticleEmitterTest = CameraMathsTest;

// Updates on which the emitter spawned, within the first `updates` updates.
std::vector<int> SpawnUpdates(ParticleEmitter* e, int updates) {
  std::vector<int> at;
  for (int u = 1; u <= updates; ++u) {
    const size_t before = e->particles.size();
    e->Update();
    if (e->particles.size() > before) at.push_back(u);
  }
  return at;
}

std::vector<float> Position(const Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "component " << i;
}

// Lives that particle functions saw, in call order.
std::vector<int> seen_lives;
int RecordLife(Entity*, int life) {
  seen_lives.push_back(life);
  return 0;
}

// A particle function that frees the particle it is handed.
int FreeParticle(Entity* particle, int) {
  particle->FreeEntity();
  return 0;
}

TEST_F(ParticleEmitterTest, NewEmitterHangsUnderTheRootAndIsListed) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  EXPECT_EQ(e->GetParent(), Global::root_ent);
  EXPECT_EQ(e->EntityClass(), "Emitter");
  EXPECT_EQ(e->template_ent, tmpl);
  EXPECT_EQ(ParticleEmitter::emitter_list, std::vector<ParticleEmitter*>{e});
  EXPECT_EQ(e->spawn_interval, 1);
  EXPECT_EQ(e->particle_speed, 1);

  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(1, 2, 3);
  ParticleEmitter* child = ParticleEmitter::CreateParticleEmitter(tmpl, parent);
  EXPECT_EQ(child->GetParent(), parent);
  ExpectNear(Position(child), {1, 2, 3});
  e->FreeEntity();
  EXPECT_EQ(ParticleEmitter::emitter_list, std::vector<ParticleEmitter*>{child});
}

TEST_F(ParticleEmitterTest, SpawnsEveryIntervalPlusOneUpdates) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  const struct { const char* what; float rate; std::vector<int> want; } cases[] = {
      {"default interval", -100, {2, 4, 6, 8, 10, 12}},  // -100 stands for "no EmitterRate"
      {"rate 1", 1, {2, 4, 6, 8, 10, 12}},
      {"rate 0.5", 0.5f, {3, 6, 9, 12}},
      {"rate 0.25", 0.25f, {5, 10}},
      {"rate above 1", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"negative rate", -1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"rate 0 never spawns", 0, {}},
      {"reciprocal past the integer range", 1e-12f, {}},
      {"negative reciprocal past the range", -1e-12f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
    e->EmitterParticleLife(100);
    if (c.rate != -100) e->EmitterRate(c.rate);
    EXPECT_EQ(SpawnUpdates(e, 12), c.want);
    e->FreeEntity();
  }
}

TEST_F(ParticleEmitterTest, NeverSpawningCounterDoesNotOverflow) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  e->EmitterRate(0);
  e->spawn_counter = INT_MAX - 1;
  e->Update();
  e->Update();  // would overflow a plain counter
  EXPECT_EQ(e->spawn_counter, INT_MAX);
  EXPECT_TRUE(e->particles.empty());
}

TEST_F(ParticleEmitterTest, ParticlesLiveTheirFramesThenAreFreed) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);  // a spawn on every update
  const size_t base = Entity::entity_list.size();

  // Life 0: freed in the update that spawned it.
  e->Update();
  EXPECT_TRUE(e->particles.empty());
  EXPECT_EQ(Entity::entity_list.size(), base);

  // Life 1: moves once in its spawn update, freed in the next.
  e->EmitterParticleLife(1);
  e->EmitterRate(0.5f);
  e->spawn_counter = 2;  // due now
  e->Update();
  ASSERT_EQ(e->particles.size(), 1u);
  Entity* p = e->particles[0].ent;
  ExpectNear(Position(p), {0, 0, 1});
  EXPECT_EQ(e->particles[0].life, 0);
  e->Update();
  EXPECT_TRUE(e->particles.empty());
  EXPECT_EQ(Entity::entity_list.size(), base);

  // The function sees L, L - 1, ..., 1 and is not called for the freeing update.
  seen_lives.clear();
  e->EmitterParticleLife(3);
  e->EmitterParticleFunction(RecordLife);
  e->spawn_counter = 2;
  e->Update();
  e->EmitterRate(0);
  for (int i = 0; i < 4; ++i) e->Update();
  EXPECT_TRUE(e->particles.empty());
  EXPECT_EQ(seen_lives, (std::vector<int>{3, 2, 1}));
}

TEST_F(ParticleEmitterTest, LaunchFollowsTheEmittersOwnAxisAndTheVector) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  tmpl->HideEntity();
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0);
  parent->RotateEntity(0, 45, 0);  // the parent's turn moves the spawn point, not the launch
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, parent);
  e->PositionEntity(0, 0, 4);
  e->RotateEntity(0, 90, 0);  // own +z now points along the command frame's -x
  e->EmitterParticleSpeed(2);
  e->EmitterParticleLife(10);
  e->EmitterVector(0, -1, 0);
  e->spawn_counter = 1;
  e->Update();
  ASSERT_EQ(e->particles.size(), 1u);
  const Particle& p = e->particles[0];
  const std::vector<float> start = Position(e);
  EXPECT_EQ(p.ent->hide, 0);
  ExpectNear({p.vx, p.vy, p.vz}, {-2, -1, 0});
  ExpectNear(Position(p.ent), {start[0] - 2, start[1] - 1, start[2]});
  e->Update();
  ExpectNear(Position(p.ent), {start[0] - 4, start[1] - 3, start[2]});
  // Only the translation of the particle's matrix moves.
  EXPECT_FLOAT_EQ(p.ent->mat.grid[0], 1);
}

TEST_F(ParticleEmitterTest, SpreadComesFromTheEnginesGenerator) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  e->EmitterVariance(2);
  e->EmitterParticleSpeed(5);
  e->EmitterParticleLife(10);
  Random::Reset();
  const float r1 = static_cast<float>(Random::Next()), r2 = static_cast<float>(Random::Next()),
              r3 = static_cast<float>(Random::Next());
  Random::Reset();
  e->spawn_counter = 1;
  e->Update();
  ASSERT_EQ(e->particles.size(), 1u);
  const float k = 2.0f / 32767;
  ExpectNear({e->particles[0].vx, e->particles[0].vy, e->particles[0].vz},
             {r1 * k - 1, r2 * k - 1, 5 - 1 + r3 * k});
}

TEST_F(ParticleEmitterTest, HiddenEmitterStopsSpawningButItsParticlesLiveOn) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  Pivot* parent = Pivot::CreatePivot(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, parent);
  e->EmitterRate(2);
  e->EmitterParticleLife(2);
  e->Update();
  ASSERT_EQ(e->particles.size(), 1u);
  Entity* p = e->particles[0].ent;

  e->HideEntity();
  e->Update();
  ASSERT_EQ(e->particles.size(), 1u);
  ExpectNear(Position(p), {0, 0, 2});
  e->Update();
  EXPECT_TRUE(e->particles.empty());

  e->ShowEntity();
  parent->HideEntity();  // an ancestor's hide does not stop it
  e->Update();
  EXPECT_EQ(e->particles.size(), 1u);
}

TEST_F(ParticleEmitterTest, CopyStandsAtItsParentAndLaunchesAlongPlusZ) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->PositionEntity(5, 5, 5);
  e->RotateEntity(0, 90, 0);
  e->EmitterParticleLife(7);
  e->EmitterRate(0.5f);
  e->EmitterParticleSpeed(3);
  e->EmitterVector(0, 1, 0);
  e->EmitterParticleFunction(RecordLife);
  Pivot::CreatePivot(e)->NameEntity("child");
  e->spawn_counter = 2;
  e->Update();

  Pivot* holder = Pivot::CreatePivot(nullptr);
  holder->PositionEntity(-1, 2, 8);
  auto* copy = e->CopyEntity(holder);
  EXPECT_EQ(copy->GetParent(), holder);
  EXPECT_EQ(copy->EntityClass(), "Emitter");
  EXPECT_EQ(ParticleEmitter::emitter_list.back(), copy);
  EXPECT_TRUE(copy->particles.empty());
  EXPECT_EQ(copy->spawn_counter, 0);
  EXPECT_EQ(copy->template_ent, tmpl);
  EXPECT_EQ(copy->particle_life, 7);
  EXPECT_EQ(copy->spawn_interval, 2);
  EXPECT_EQ(copy->particle_function, &RecordLife);
  EXPECT_NE(copy->FindChild("child"), nullptr);
  EXPECT_FLOAT_EQ(copy->px, 5);  // kept, but not applied
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(copy->mat.grid[i], holder->mat.grid[i]) << i;

  copy->EmitterVector(0, 0, 0);
  copy->spawn_counter = 2;
  copy->Update();
  ASSERT_EQ(copy->particles.size(), 1u);
  ExpectNear(Position(copy->particles[0].ent), {-1, 2, 11});
}

TEST_F(ParticleEmitterTest, FreeingTheEmitterFreesItsParticlesButNotTheTemplate) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(50);
  for (int i = 0; i < 4; ++i) e->Update();
  ASSERT_EQ(Entity::entity_list.size(), 6u);
  e->FreeEntity();
  EXPECT_EQ(Entity::entity_list, std::vector<Entity*>{tmpl});
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
}

// Particles hung below other particles, and the emitter itself hung below one of its own: each
// free reaches the rest of the list or the emitter from inside its own free, and every entity is
// freed once (AddressSanitizer sees a second free or a freed emitter read).
TEST_F(ParticleEmitterTest, FreeingTheEmitterFreesParticlesHungBelowEachOtherAndAboveIt) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  for (const bool by_update : {false, true}) {
    SCOPED_TRACE(by_update ? "a particle function frees the particle above the emitter" : "FreeEntity");
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
    e->EmitterRate(2);
    e->EmitterParticleLife(50);
    for (int i = 0; i < 4; ++i) e->Update();
    ASSERT_EQ(e->particles.size(), 4u);
    e->particles[3].ent->EntityParent(e->particles[1].ent, 1);
    e->particles[2].ent->EntityParent(e->particles[3].ent, 1);
    e->EntityParent(e->particles[0].ent, 1);
    if (by_update) {
      e->EmitterParticleFunction(FreeParticle);
      e->Update();
    } else {
      e->FreeEntity();
    }
    EXPECT_EQ(Entity::entity_list, std::vector<Entity*>{tmpl});
    EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
  }
}

TEST_F(ParticleEmitterTest, ParticleFreedElsewhereLeavesItsEmitter) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(3);
  e->Update();
  e->Update();
  ASSERT_EQ(e->particles.size(), 2u);
  Entity* second = e->particles[1].ent;
  e->particles[0].ent->FreeEntity();  // by the application
  e->Update();
  ASSERT_EQ(e->particles.size(), 2u);
  EXPECT_EQ(e->particles[0].ent, second);
  // Whole scene cleared with the particles still listed: each is freed exactly once.
  Global::ClearWorld(1, 0, 0);
  EXPECT_TRUE(ParticleEmitter::emitter_list.empty());
}

TEST_F(ParticleEmitterTest, ParticleFunctionMayFreeItsParticle) {
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(Pivot::CreatePivot(nullptr), nullptr);
  e->EmitterRate(2);
  e->EmitterParticleLife(3);
  e->EmitterParticleFunction(FreeParticle);
  const size_t base = Entity::entity_list.size();
  for (int i = 0; i < 3; ++i) e->Update();
  EXPECT_TRUE(e->particles.empty());
  EXPECT_EQ(Entity::entity_list.size(), base);
}

// A particle function that frees the emitter whose particle it is handed.
ParticleEmitter* emitter_to_free = nullptr;
int FreeEmitter(Entity*, int) {
  if (emitter_to_free != nullptr) std::exchange(emitter_to_free, nullptr)->FreeEntity();
  return 0;
}

TEST_F(ParticleEmitterTest, ParticleFunctionMayFreeItsEmitter) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  const size_t base = Entity::entity_list.size();
  // Freed in the middle of its walk, with three live particles (the walk is at the oldest).
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  ParticleEmitter* next = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  for (ParticleEmitter* em : {e, next}) {
    em->EmitterRate(2);
    em->EmitterParticleLife(5);
  }
  for (int i = 0; i < 3; ++i) Global::UpdateWorld(1);
  ASSERT_EQ(e->particles.size(), 3u);
  e->EmitterParticleFunction(FreeEmitter);
  emitter_to_free = e;
  Global::UpdateWorld(1);
  EXPECT_EQ(emitter_to_free, nullptr);
  EXPECT_EQ(ParticleEmitter::emitter_list, std::vector<ParticleEmitter*>{next});
  // The emitter after the freed one was still updated in that frame.
  EXPECT_EQ(next->particles.size(), 4u);
  next->FreeEntity();
  EXPECT_EQ(Entity::entity_list.size(), base);  // every particle went with its emitter
}

TEST_F(ParticleEmitterTest, WithoutATemplateNothingIsSpawned) {
  Pivot* tmpl = Pivot::CreatePivot(nullptr);
  ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  ParticleEmitter* other = ParticleEmitter::CreateParticleEmitter(tmpl, nullptr);
  auto* copy = e->CopyEntity(nullptr);
  EXPECT_EQ(copy->template_ent, tmpl);
  tmpl->FreeEntity();
  for (ParticleEmitter* em : {e, other, copy}) EXPECT_EQ(em->template_ent, nullptr);
  EXPECT_TRUE(SpawnUpdates(e, 4).empty());

  ParticleEmitter* bare = ParticleEmitter::CreateParticleEmitter(nullptr, nullptr);
  EXPECT_TRUE(SpawnUpdates(bare, 4).empty());
}

}  // namespace
