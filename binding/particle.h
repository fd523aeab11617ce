// TParticleEmitter and TParticleBatch: the entity wrappers of the engine's particle emitters and
// particle batches. Both use the entity family's instance map and mirrors; they add the
// emitter's settings and nothing else. Batches are made by the engine (one per particle key) and
// wrapped when met, through TMesh::CreateObject as any mesh.
#pragma once

#include <memory>

#include "binding/entity.h"
#include "binding/mesh.h"

class Entity;
class ParticleBatch;
class ParticleEmitter;

class TParticleEmitter : public TEntity {
 public:
  using EngineClass = ParticleEmitter;
  // Called by the engine for every live particle before it moves: the particle entity and the
  // updates it still has to live; the result is not used.
  using ParticleFunction = int (*)(Entity* particle, int life);

  static std::shared_ptr<TParticleEmitter> CreateObject(ParticleEmitter* emitter);
  static std::shared_ptr<TParticleEmitter> GetObject(const Entity* address);
  void InitFields() override;

  // A new emitter spawning copies of the particle entity, under parent (the root for none).
  static std::shared_ptr<TParticleEmitter> CreateParticleEmitter(const std::shared_ptr<TEntity>& particle,
                                                                 const std::shared_ptr<TEntity>& parent);
  void EmitterVector(float x, float y, float z);
  void EmitterRate(float rate);
  void EmitterParticleLife(int frames);
  void EmitterParticleFunction(ParticleFunction function);
  void EmitterParticleSpeed(float speed);
  void EmitterVariance(float variance);

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override {}

 private:
  ParticleEmitter* Engine() const;
};

class TParticleBatch : public TMesh {
 public:
  using EngineClass = ParticleBatch;
  static std::shared_ptr<TParticleBatch> CreateObject(ParticleBatch* batch);
  void InitFields() override;
};
