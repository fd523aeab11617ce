// Particle emitters: creation, copying, freeing, the settings and the per-update spawn and move.
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/scene/entity_copy.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"
#include "engine/scene/random.h"
#include "engine/scene/references.h"

namespace {

// The emitter that owns each live particle entity, so that freeing any entity can tell at once
// whether an emitter still lists it.
std::unordered_map<const Entity*, ParticleEmitter*>& ParticleOwners() {
  static std::unordered_map<const Entity*, ParticleEmitter*> owners;
  return owners;
}

// Frees a particle's entity after making sure the free hook will not look for it again.
void FreeParticleEntity(Entity* ent) {
  ParticleOwners().erase(ent);
  ent->FreeEntity();
}

// One value of the launch spread: 0 to variance, drawn from the engine's generator.
float Spread(float variance) {
  return static_cast<float>(Random::Next()) * (variance / static_cast<float>(Random::kMax));
}

// The emitters whose Update or FreeEntity is running, innermost first: one of them freed from
// inside its own walk (by a particle function, or by the free of a particle it hangs below) must
// stay allocated until that walk has ended.
struct RunningUpdate {
  ParticleEmitter* emitter;
  bool freed;
  RunningUpdate* outer;
};
RunningUpdate* running_updates = nullptr;

}  // namespace

// ---- Creation, copying, freeing ----------------------------------------------------------------

ParticleEmitter* ParticleEmitter::CreateParticleEmitter(Entity* template_ent, Entity* parent) {
  parent = engine::ParentOrRoot(parent);
  auto* emitter = new ParticleEmitter();
  emitter->template_ent = template_ent;
  emitter->class_name = "Emitter";
  emitter->AddParent(parent);
  entity_list.push_back(emitter);
  emitter->UpdateMat();
  emitter_list.push_back(emitter);
  return emitter;
}

ParticleEmitter* ParticleEmitter::CopyEntity(Entity* parent) {
  parent = engine::ParentOrRoot(parent);
  auto* copy = engine::CopyShell(*this, new ParticleEmitter(), parent, &emitter_list);
  // The copy stands exactly where its parent does until its own transform next changes.
  copy->mat = parent->mat;
  copy->cull_radius = 0;

  copy->template_ent = template_ent;
  copy->spawn_interval = spawn_interval;
  copy->particle_life = particle_life;
  copy->vector_x = vector_x;
  copy->vector_y = vector_y;
  copy->vector_z = vector_z;
  copy->variance = variance;
  copy->particle_speed = particle_speed;
  copy->particle_function = particle_function;
  return copy;
}

void ParticleEmitter::FreeEntity() {
  std::erase(emitter_list, this);
  // A particle's free can free more of this list (particles hung below it, which the forgetter
  // marks empty here) or this emitter itself (hung below one of its particles): the record keeps
  // the emitter allocated until this loop ends, and the inner free does the entity's part.
  RunningUpdate freeing{this, false, running_updates};
  running_updates = &freeing;
  for (size_t i = 0; i < particles.size(); ++i)
    if (Entity* ent = std::exchange(particles[i].ent, nullptr)) FreeParticleEntity(ent);
  running_updates = freeing.outer;
  particles.clear();
  if (!freeing.freed) Entity::FreeEntity();
  for (RunningUpdate* u = running_updates; u != nullptr; u = u->outer)
    if (u->emitter == this) {
      u->freed = true;  // the running Update or free deletes the record when its walk ends
      return;
    }
  delete this;
}

void ParticleEmitter::EmittersForgetEntity(const Entity* entity) {
  auto& owners = ParticleOwners();
  if (auto it = owners.find(entity); it != owners.end()) {
    // Marked rather than erased: the owner may be walking its list right now (a particle
    // function freeing a particle); the walk drops the empty entries.
    for (Particle& p : it->second->particles)
      if (p.ent == entity) p.ent = nullptr;
    owners.erase(it);
  }
  for (ParticleEmitter* emitter : emitter_list)
    if (emitter->template_ent == entity) emitter->template_ent = nullptr;
}

namespace {

// Installed at start-up: emitters and their particles are made only here, so the forgetter is in
// place before any of them can name an entity.
struct EmitterHooks {
  EmitterHooks() { AddEntityForgetter(ParticleEmitter::EmittersForgetEntity); }
} emitter_hooks;

}  // namespace

// ---- Settings ----------------------------------------------------------------------------------

void ParticleEmitter::EmitterVector(float x, float y, float z) {
  vector_x = x;
  vector_y = y;
  vector_z = z;
}

void ParticleEmitter::EmitterRate(float rate) {
  // The counter must exceed the interval, so INT_MAX (with a counter that stops there) means
  // never; reciprocals beyond the integer range are clamped rather than converted.
  if (rate == 0 || std::isnan(rate)) {
    spawn_interval = INT_MAX;
    return;
  }
  spawn_interval = SaturatingCast<int>(1.0 / static_cast<double>(rate));
}

void ParticleEmitter::EmitterVariance(float v) { variance = v; }
void ParticleEmitter::EmitterParticleLife(int frames) { particle_life = frames; }
void ParticleEmitter::EmitterParticleSpeed(float speed) { particle_speed = speed; }
void ParticleEmitter::EmitterParticleFunction(ParticleFunction function) {
  particle_function = function;
}

// ---- Update ------------------------------------------------------------------------------------

void ParticleEmitter::Spawn() {
  spawn_counter = 0;
  Entity* ent = template_ent->CopyEntity(nullptr);
  ent->px = mat.grid[12];
  ent->py = mat.grid[13];
  ent->pz = -mat.grid[14];
  ent->hide = 0;

  float gx = 0, gy = 0, gz = particle_speed;
  if (variance > 1e-9f) {
    gx = Spread(variance) - variance * 0.5f;
    gy = Spread(variance) - variance * 0.5f;
    gz = particle_speed - variance * 0.5f + Spread(variance);
  }
  // Turned by the emitter's own rotation only, from the stored frame back into the command frame.
  const float* r = rotmat.grid;
  const float f = 1 / (r[3] + r[7] + r[11] + r[15]);
  Particle p;
  p.ent = ent;
  p.life = particle_life;
  p.vx = f * (r[0] * gx + r[4] * gy - r[8] * gz);
  p.vy = f * (r[1] * gx + r[5] * gy - r[9] * gz);
  p.vz = -f * (r[2] * gx + r[6] * gy - r[10] * gz);
  particles.push_back(p);
  ParticleOwners()[ent] = this;
}

void ParticleEmitter::Update() {
  RunningUpdate running{this, false, running_updates};
  running_updates = &running;
  UpdateParticles(running.freed);
  running_updates = running.outer;
  if (running.freed) delete this;
}

namespace {

// Whether copies of tmpl carry emitters that, directly or through their own templates, copy a
// template of the path again: each such copy spawns more copies, so their number has no bound.
bool Breeds(const Entity* tmpl, std::vector<const Entity*>& path) {
  if (std::find(path.begin(), path.end(), tmpl) != path.end()) return true;
  path.push_back(tmpl);
  std::vector<const Entity*> walk{tmpl};
  for (size_t i = 0; i < walk.size(); ++i) {
    const auto* emitter = dynamic_cast<const ParticleEmitter*>(walk[i]);
    if (emitter != nullptr && emitter->template_ent != nullptr && Breeds(emitter->template_ent, path)) return true;
    for (const Entity* child : walk[i]->child_list) walk.push_back(child);
  }
  path.pop_back();
  return false;
}

bool Breeds(const Entity* tmpl) {
  std::vector<const Entity*> path;
  return Breeds(tmpl, path);
}

}  // namespace

void ParticleEmitter::UpdateParticles(const bool& freed) {
  if (spawn_counter < INT_MAX) ++spawn_counter;
  if (hide == 0 && spawn_counter > spawn_interval && template_ent != nullptr && !Breeds(template_ent)) Spawn();

  // By index, and through the index each time: a particle function may free particles (which
  // empties their entries) or make the list grow.
  for (size_t i = 0; i < particles.size(); ++i) {
    if (particles[i].ent == nullptr) continue;
    if (particles[i].life <= 0) {
      Entity* ent = particles[i].ent;
      particles[i].ent = nullptr;
      FreeParticleEntity(ent);
      continue;
    }
    if (particle_function != nullptr) {
      particle_function(particles[i].ent, particles[i].life);
      if (freed) return;  // the function freed this emitter, and its particles with it
      if (particles[i].ent == nullptr) continue;  // freed by the function
    }
    Particle& p = particles[i];
    p.vx += vector_x;
    p.vy += vector_y;
    p.vz += vector_z;
    Entity* e = p.ent;
    e->px += p.vx;
    e->py += p.vy;
    e->pz += p.vz;
    // Only the translation: rotation and scale stay as the copy got them, children stay put.
    e->mat.grid[12] = e->px;
    e->mat.grid[13] = e->py;
    e->mat.grid[14] = -e->pz;
    --p.life;
  }
  std::erase_if(particles, [](const Particle& p) { return p.ent == nullptr; });
}
