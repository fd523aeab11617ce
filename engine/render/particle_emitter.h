// ParticleEmitter: an invisible entity that, once per world update, may spawn a copy of a
// template entity at its world position, launch it along its own +z axis with a random spread,
// accelerate it by a constant vector, move it for a fixed number of updates and then free it.
// Global::UpdateWorld calls Update on every emitter of emitter_list before anything else.
//
// Ownership. The emitter owns the entities of its live particles from spawn to free; it never
// owns its template. A particle entity freed by anyone else simply leaves the emitter's list, and
// a freed template leaves template_ent empty (an emitter without a template spawns nothing).
//
// Random draws come from the engine's own fixed-seed generator (Random::Next, 0 to 32767).
//
// Member order is part of the interface: the emitter's own members follow the entity's.
#pragma once

#include <vector>

#include "engine/scene/entity.h"

// One live particle, held by value in its emitter's list.
struct Particle {
  Entity* ent = nullptr;  // owned by the emitter; null once freed from outside
  int life = 0;           // updates still to move
  float vx = 0, vy = 0, vz = 0;  // velocity per update, command frame
};

class ParticleEmitter : public Entity {
 public:
  using ParticleFunction = int (*)(Entity* particle, int life);

  int spawn_counter = 0;             // updates since the last spawn
  std::vector<Particle> particles;   // live particles, oldest first
  Entity* template_ent = nullptr;    // copied for each particle; not owned
  int spawn_interval = 1;            // a particle is spawned when spawn_counter exceeds this
  int particle_life = 0;             // updates a new particle moves before it is freed
  float vector_x = 0, vector_y = 0, vector_z = 0;  // added to every velocity each update
  float variance = 0;                // width of the random spread of the launch velocity
  float particle_speed = 1;          // launch speed along the emitter's own +z axis
  ParticleFunction particle_function = nullptr;  // called for each live particle before it moves

  // Every emitter, in creation order.
  static inline constinit std::vector<ParticleEmitter*> emitter_list{};

  // A new emitter (class "Emitter") spawning copies of template_ent, under parent (the root pivot
  // when none: an emitter always has a parent).
  static ParticleEmitter* CreateParticleEmitter(Entity* template_ent, Entity* parent = nullptr);

  // A copy under parent (the root pivot when none) with copies of the children and the source's
  // settings and template, but no particles. Its world matrix is the parent's, whatever its own
  // position holds, and its rotation is the identity until its transform next changes.
  ParticleEmitter* CopyEntity(Entity* parent = nullptr) override;
  // Frees the entity of every live particle and then the emitter; the template stays.
  void FreeEntity() override;
  // One world update: counts towards the next spawn, spawns when due (not while the emitter's
  // own hide is set, and never a template whose copies would carry emitters that copy it again,
  // directly or through their own templates: that number of copies has no bound), then moves the live particles and frees those whose life has run out.
  void Update() override;

  void EmitterVector(float x, float y, float z);
  // Spawns one particle every int(1 / rate) + 1 updates; a rate of 0 never spawns, a rate above 1
  // or below 0 spawns every update.
  void EmitterRate(float rate);
  void EmitterVariance(float variance);
  void EmitterParticleLife(int frames);
  void EmitterParticleSpeed(float speed);
  void EmitterParticleFunction(ParticleFunction function);

  // Called for every entity that is freed: a particle entity leaves its emitter, and emitters
  // whose template it was lose their template.
  static void EmittersForgetEntity(const Entity* entity);

 private:
  ParticleEmitter() = default;
  void Spawn();
  // Update's spawn and walk; stops at once when `freed` turns true (this emitter freed by a
  // particle function), after which the record may no longer be used.
  void UpdateParticles(const bool& freed);
};
