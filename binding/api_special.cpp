// Procedural commands of the action, constraint, rigid-body, particle and terrain families. The action
// makers and the particle-batch settings call the command layer themselves.
#include "binding/api.h"
#include "binding/api_support.h"
#include "engine/commands/commands.h"
#include "engine/render/sprite.h"
#include "engine/terrain/geosphere.h"

namespace api {

namespace {

// The entity's engine address when its wrapper is live, else null.
Entity* Live(const EntityP& entity) { return TEntity::GetInstance(entity); }

// A sprite wrapper goes through the entity accessor and comes out narrowed to Sprite* by
// static_cast, so the result is null exactly when that accessor gives null.
Sprite* LiveSprite(const SpriteP& sprite) { return static_cast<Sprite*>(TEntity::GetInstance(sprite)); }

// Runs an action maker on a live entity and hands its action back as a wrapper.
template <class Make>
ActionP Acting(const EntityP& entity, Make make) {
  // Resolves the engine entity first; when it is null the maker is never run and no action is
  // created.
  Entity* e = Live(entity);
  // Only a non-null engine entity reaches make, and its raw result is wrapped; otherwise the
  // caller gets an empty ActionP.
  return e ? TAction::Wrapped(make(e)) : nullptr;
}

}  // namespace

// ---- Actions ----

ActionP ActionMoveBy(const EntityP& entity, float x, float y, float z, float rate) {
  // The lambda captures the arguments by reference, which holds because Acting runs it at once,
  // before this function returns.
  return Acting(entity, [&](Entity* e) { return commands::ActionMoveBy(e, x, y, z, rate); });
}
ActionP ActionTurnBy(const EntityP& entity, float pitch, float yaw, float roll, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionTurnBy(e, pitch, yaw, roll, rate); });
}
ActionP ActionVector(const EntityP& entity, float x, float y, float z) {
  return Acting(entity, [&](Entity* e) { return commands::ActionVector(e, x, y, z); });
}
ActionP ActionMoveTo(const EntityP& entity, float x, float y, float z, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionMoveTo(e, x, y, z, rate); });
}
ActionP ActionTurnTo(const EntityP& entity, float pitch, float yaw, float roll, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionTurnTo(e, pitch, yaw, roll, rate); });
}
ActionP ActionScaleTo(const EntityP& entity, float x, float y, float z, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionScaleTo(e, x, y, z, rate); });
}
ActionP ActionFadeTo(const EntityP& entity, float alpha, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionFadeTo(e, alpha, rate); });
}
ActionP ActionTintTo(const EntityP& entity, float red, float green, float blue, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionTintTo(e, red, green, blue, rate); });
}
// The target is resolved with Live too, but only the tracking entity must be live; a target with
// no engine object reaches the command layer as null.
ActionP ActionTrackByPoint(const EntityP& entity, const EntityP& target, float x, float y, float z, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionTrackByPoint(e, Live(target), x, y, z, rate); });
}
ActionP ActionTrackByDistance(const EntityP& entity, const EntityP& target, float distance, float rate) {
  // Same rule as ActionTrackByPoint: a missing target still lets the action be made, with a null
  // target pointer.
  return Acting(entity, [&](Entity* e) { return commands::ActionTrackByDistance(e, Live(target), distance, rate); });
}
ActionP ActionNewtonian(const EntityP& entity, float rate) {
  return Acting(entity, [&](Entity* e) { return commands::ActionNewtonian(e, rate); });
}

// Only the receiving action is tested; other is forwarded even when null.
void AppendAction(const ActionP& action, const ActionP& other) {
  return With(action, [&](TAction& self) { return self.AppendAction(other); });
}
void EndAction(const ActionP& action) {
  return With(action, [&](TAction& self) { return self.EndAction(); });
}
// With a null action nothing is freed and the call returns quietly.
void FreeAction(const ActionP& action) {
  return With(action, [&](TAction& self) { return self.FreeAction(); });
}

// ---- Constraints and rigid bodies ----

ConstraintP CreateConstraint(const EntityP& a, const EntityP& b, float length) {
  // Both entities and the length go to the static maker unchecked.
  return TConstraint::CreateConstraint(a, b, length);
}
RigidBodyP CreateRigidBody(const EntityP& body, const EntityP& point1, const EntityP& point2, const EntityP& point3,
                           const EntityP& point4) {
  // Five entity handles pass through in order and none of them is tested here.
  return TRigidBody::CreateRigidBody(body, point1, point2, point3, point4);
}

// ---- Particle emitters ----

EmitterP CreateParticleEmitter(const EntityP& particle, const EntityP& parent) {
  // Static maker with no receiver; particle and parent are forwarded as given.
  return TParticleEmitter::CreateParticleEmitter(particle, parent);
}
void EmitterVector(const EmitterP& emitter, float x, float y, float z) {
  // The emitter setters below all do nothing on a null emitter and forward their values unchanged.
  return With(emitter, [&](TParticleEmitter& self) { return self.EmitterVector(x, y, z); });
}
void EmitterRate(const EmitterP& emitter, float rate) {
  return With(emitter, [&](TParticleEmitter& self) { return self.EmitterRate(rate); });
}
void EmitterParticleLife(const EmitterP& emitter, int frames) {
  return With(emitter, [&](TParticleEmitter& self) { return self.EmitterParticleLife(frames); });
}
// The callback value is handed over as is; this layer never calls it.
void EmitterParticleFunction(const EmitterP& emitter, TParticleEmitter::ParticleFunction function) {
  return With(emitter, [&](TParticleEmitter& self) { return self.EmitterParticleFunction(function); });
}
void EmitterParticleSpeed(const EmitterP& emitter, float speed) {
  return With(emitter, [&](TParticleEmitter& self) { return self.EmitterParticleSpeed(speed); });
}
void EmitterVariance(const EmitterP& emitter, float variance) {
  return With(emitter, [&](TParticleEmitter& self) { return self.EmitterVariance(variance); });
}

// ---- Particle batches ----

void ParticleColor(const SpriteP& sprite, float red, float green, float blue, float alpha) {
  // Skips With and works on the engine sprite directly, so the call is dropped both for a null
  // wrapper and for a wrapper whose engine object is gone.
  if (Sprite* s = LiveSprite(sprite)) commands::ParticleColor(s, red, green, blue, alpha);
}
void ParticleVector(const SpriteP& sprite, float x, float y, float z) {
  if (Sprite* s = LiveSprite(sprite)) commands::ParticleVector(s, x, y, z);
}
void ParticleTrail(const SpriteP& sprite, int length) {
  // The trail length is forwarded without bounds checks.
  if (Sprite* s = LiveSprite(sprite)) commands::ParticleTrail(s, length);
}

// ---- Terrains ----

TerrainP CreateTerrain(int grid_size, const EntityP& parent) { return TTerrain::CreateTerrain(grid_size, parent); }
// Static loader: runs even for a null parent, which is forwarded.
TerrainP LoadTerrain(const std::string& file, const EntityP& parent) { return TTerrain::LoadTerrain(file, parent); }
// The integer x and z plus the height pass straight to the terrain; a null terrain makes this a
// no-op.
void ModifyTerrain(const TerrainP& terrain, int x, int z, float height) {
  return With(terrain, [&](TTerrain& self) { return self.ModifyTerrain(x, z, height); });
}
// Answers 0.0f for a null terrain, as the With rule sets for float results.
float TerrainHeight(const TerrainP& terrain, int x, int z) {
  return With(terrain, [&](TTerrain& self) { return self.TerrainHeight(x, z); });
}
// TerrainX, TerrainY and TerrainZ each take a full point and answer 0.0f when the terrain is null.
float TerrainX(const TerrainP& terrain, float x, float y, float z) {
  return With(terrain, [&](TTerrain& self) { return self.TerrainX(x, y, z); });
}
float TerrainY(const TerrainP& terrain, float x, float y, float z) {
  return With(terrain, [&](TTerrain& self) { return self.TerrainY(x, y, z); });
}
float TerrainZ(const TerrainP& terrain, float x, float y, float z) {
  return With(terrain, [&](TTerrain& self) { return self.TerrainZ(x, y, z); });
}

// ---- Geospheres ----

GeosphereP CreateGeosphere(int size, const EntityP& parent) { return TGeosphere::CreateGeosphere(size, parent); }
GeosphereP LoadGeosphere(const std::string& file, const EntityP& parent) {
  return TGeosphere::LoadGeosphere(file, parent);
}
// Same shape as ModifyTerrain, and likewise a no-op on a null geosphere.
void ModifyGeosphere(const GeosphereP& geosphere, int x, int z, float height) {
  return With(geosphere, [&](TGeosphere& self) { return self.ModifyGeosphere(x, z, height); });
}
// Calls the command layer itself.
void GeosphereHeight(const GeosphereP& geosphere, float height) {
  // The entity accessor's pointer is narrowed to Geosphere* by static_cast, and the command runs
  // only when it is non-null.
  if (auto* g = static_cast<Geosphere*>(TEntity::GetInstance(geosphere))) commands::GeosphereHeight(g, height);
}

// ---- Octrees ----

OcTreeP CreateOcTree(float width, float height, float depth, const EntityP& parent) {
  // Static maker: the three sizes and the parent are forwarded unchecked.
  return TOcTree::CreateOcTree(width, height, depth, parent);
}
void OctreeBlock(const OcTreeP& octree, const MeshP& mesh, int level, float x, float y, float z, float near,
                 float far) {
  // Only the octree is tested; mesh, level, position and the near and far values pass through in
  // order.
  return With(octree, [&](TOcTree& self) { return self.OctreeBlock(mesh, level, x, y, z, near, far); });
}
void OctreeMesh(const OcTreeP& octree, const MeshP& mesh, int level, float x, float y, float z, float near,
                float far) {
  return With(octree, [&](TOcTree& self) { return self.OctreeMesh(mesh, level, x, y, z, near, far); });
}

FluidP CreateFluid() { return TFluid::CreateFluid(); }
// The raw data pointer and its three sizes go through unchanged; with a null fluid the pointer is
// never handed on.
void FluidArray(const FluidP& fluid, float* data, int width, int height, int depth) {
  return With(fluid, [&](TFluid& self) { return self.FluidArray(data, width, height, depth); });
}
void FluidFunction(const FluidP& fluid, TFluid::FieldFunction function) {
  return With(fluid, [&](TFluid& self) { return self.FluidFunction(function); });
}
void FluidThreshold(const FluidP& fluid, float threshold) {
  return With(fluid, [&](TFluid& self) { return self.FluidThreshold(threshold); });
}
// Neither the fluid nor the parent is tested before the static maker gets them.
BlobP CreateBlob(const FluidP& fluid, float charge, const EntityP& parent) {
  return TBlob::CreateBlob(fluid, charge, parent);
}
VoxelSpriteP CreateVoxelSprite(int slices, const EntityP& parent) { return TVoxelSprite::CreateVoxelSprite(slices, parent); }
// The material handle is forwarded even when null; only the voxel sprite receiver is tested.
void VoxelSpriteMaterial(const VoxelSpriteP& sprite, const TextureP& material) {
  return With(sprite, [&](TVoxelSprite& self) { return self.VoxelSpriteMaterial(material); });
}

}  // namespace api
