// TParticleEmitter and TParticleBatch: creation and forwarding to the command layer.
#include "binding/particle.h"

#include "engine/commands/commands.h"
#include "engine/render/particle_batch.h"
#include "engine/render/particle_emitter.h"

// ---- TParticleEmitter ------------------------------------------------------------------------------

ParticleEmitter* TParticleEmitter::Engine() const { return static_cast<ParticleEmitter*>(instance); }

std::shared_ptr<TParticleEmitter> TParticleEmitter::CreateObject(ParticleEmitter* emitter) {
  return Wrap<TParticleEmitter>(emitter);
}

// The entity lookup narrowed to an emitter: a wrapper of another class at that address gives null,
// as a failed dynamic_pointer_cast does.
std::shared_ptr<TParticleEmitter> TParticleEmitter::GetObject(const Entity* address) {
  return std::dynamic_pointer_cast<TParticleEmitter>(TEntity::GetObject(address));
}

// An emitter keeps no fields beyond the entity's, so only the entity's are bound.
void TParticleEmitter::InitFields() { TEntity::InitFields(); }

std::shared_ptr<TParticleEmitter> TParticleEmitter::CreateParticleEmitter(
    const std::shared_ptr<TEntity>& particle, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateParticleEmitter(GetInstance(particle), GetInstance(parent)));
}

// Each setter goes through Engine(), so on a wrapper whose instance is gone it does nothing and
// reports nothing.
void TParticleEmitter::EmitterVector(float x, float y, float z) {
  if (auto* e = Engine()) commands::EmitterVector(e, x, y, z);
}
void TParticleEmitter::EmitterRate(float rate) {
  if (auto* e = Engine()) commands::EmitterRate(e, rate);
}
void TParticleEmitter::EmitterParticleLife(int frames) {
  if (auto* e = Engine()) commands::EmitterParticleLife(e, frames);
}
void TParticleEmitter::EmitterParticleFunction(ParticleFunction function) {
  if (auto* e = Engine()) commands::EmitterParticleFunction(e, function);
}
void TParticleEmitter::EmitterParticleSpeed(float speed) {
  if (auto* e = Engine()) commands::EmitterParticleSpeed(e, speed);
}
void TParticleEmitter::EmitterVariance(float variance) {
  if (auto* e = Engine()) commands::EmitterVariance(e, variance);
}

std::shared_ptr<TEntity> TParticleEmitter::CopyEntity(const std::shared_ptr<TEntity>& parent) {
  auto* e = Engine();
  // A retired wrapper gives no copy rather than handing the engine a null entity to copy.
  if (!e) return nullptr;
  // The copy's wrapper joins every mirror its entity is on, the pickable list included.
  return CreateObject(static_cast<ParticleEmitter*>(commands::CopyEntity(e, GetInstance(parent))));
}

// ---- TParticleBatch --------------------------------------------------------------------------------

std::shared_ptr<TParticleBatch> TParticleBatch::CreateObject(ParticleBatch* batch) {
  return Wrap<TParticleBatch>(batch);
}

// A batch adds no settings of its own; only the mesh fields are bound.
void TParticleBatch::InitFields() { TMesh::InitFields(); }
