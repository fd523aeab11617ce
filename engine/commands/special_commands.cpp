// Action, constraint, rigid-body, octree, particle-emitter, particle-batch and terrain commands.
// The action creators each make one action of their kind from one row of a table; the
// particle-batch commands set the trail of the batch that draws the sprite's key, finding or
// making it through the same batch construction the camera pass uses. The iso-surface commands
// make fluids and blobs and set a fluid's field and threshold.
#include "engine/commands/commands.h"
#include "engine/render/particle_batch.h"
#include "engine/terrain/geosphere.h"
#include "engine/terrain/terrain.h"

namespace commands {

// ---- Actions ----

namespace {

// The action kinds, as Action::act numbers them.
enum ActionKind {
  kMoveBy = 1,
  kTurnBy,
  kVector,
  kMoveTo,
  kTurnTo,
  kScaleTo,
  kFadeTo,
  kTintTo,
  kTrackByPoint,
  kTrackByDistance,
  kNewtonian,
};

Action* MakeAction(Entity* ent, ActionKind act, Entity* target, float a, float b, float c,
                   float rate) {
  return Action::CreateAction(ent, act, target, a, b, c, rate);
}

}  // namespace

Action* ActionMoveBy(Entity* ent, float x, float y, float z, float rate) {
  return MakeAction(ent, kMoveBy, nullptr, x, y, z, rate);
}
Action* ActionTurnBy(Entity* ent, float pitch, float yaw, float roll, float rate) {
  return MakeAction(ent, kTurnBy, nullptr, pitch, yaw, roll, rate);
}
// A constant velocity: it has no goal, so no rate.
Action* ActionVector(Entity* ent, float x, float y, float z) {
  return MakeAction(ent, kVector, nullptr, x, y, z, 0);
}
Action* ActionMoveTo(Entity* ent, float x, float y, float z, float rate) {
  return MakeAction(ent, kMoveTo, nullptr, x, y, z, rate);
}
Action* ActionTurnTo(Entity* ent, float pitch, float yaw, float roll, float rate) {
  return MakeAction(ent, kTurnTo, nullptr, pitch, yaw, roll, rate);
}
Action* ActionScaleTo(Entity* ent, float x, float y, float z, float rate) {
  return MakeAction(ent, kScaleTo, nullptr, x, y, z, rate);
}
Action* ActionFadeTo(Entity* ent, float alpha, float rate) {
  return MakeAction(ent, kFadeTo, nullptr, alpha, 0, 0, rate);
}
Action* ActionTintTo(Entity* ent, float red, float green, float blue, float rate) {
  return MakeAction(ent, kTintTo, nullptr, red, green, blue, rate);
}
Action* ActionTrackByPoint(Entity* ent, Entity* target, float x, float y, float z, float rate) {
  return MakeAction(ent, kTrackByPoint, target, x, y, z, rate);
}
Action* ActionTrackByDistance(Entity* ent, Entity* target, float distance, float rate) {
  return MakeAction(ent, kTrackByDistance, target, distance, 0, 0, rate);
}
// The action measures each step's displacement from the last position it saw, so it starts from
// the entity's present global position (in the callers' frame, as EntityX/Y/Z report it).
Action* ActionNewtonian(Entity* ent, float rate) {
  return MakeAction(ent, kNewtonian, nullptr, ent->EntityX(1), ent->EntityY(1), ent->EntityZ(1),
                    rate);
}

void AppendAction(Action* action, Action* next) { action->AppendAction(next); }
void FreeAction(Action* action) { action->FreeAction(); }
void EndAction(Action* action) { action->EndAction(); }

// ---- Constraints and rigid bodies ----

Constraint* CreateConstraint(Entity* ent, Entity* other, float length) {
  return Constraint::CreateConstraint(ent, other, length);
}
void FreeConstraint(Constraint* constraint) { constraint->FreeConstraint(); }
RigidBody* CreateRigidBody(Entity* body, Entity* point1, Entity* point2, Entity* point3,
                           Entity* point4) {
  return RigidBody::CreateRigidBody(body, point1, point2, point3, point4);
}
void FreeRigidBody(RigidBody* body) { body->FreeRigidBody(); }

// ---- Octrees ----

OcTree* CreateOcTree(float width, float height, float depth, Entity* parent) {
  return OcTree::CreateOcTree(width, height, depth, parent);
}
void OctreeBlock(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near,
                 float far) {
  octree->OctreeBlock(mesh, level, x, y, z, near, far);
}
void OctreeMesh(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near,
                float far) {
  octree->OctreeMesh(mesh, level, x, y, z, near, far);
}

// ---- Particle emitters ----

ParticleEmitter* CreateParticleEmitter(Entity* particle, Entity* parent) {
  return ParticleEmitter::CreateParticleEmitter(particle, parent);
}
void EmitterVector(ParticleEmitter* emitter, float x, float y, float z) {
  emitter->EmitterVector(x, y, z);
}
void EmitterRate(ParticleEmitter* emitter, float rate) { emitter->EmitterRate(rate); }
void EmitterParticleLife(ParticleEmitter* emitter, int life) {
  emitter->EmitterParticleLife(life);
}
void EmitterParticleSpeed(ParticleEmitter* emitter, float speed) {
  emitter->EmitterParticleSpeed(speed);
}
void EmitterVariance(ParticleEmitter* emitter, float variance) {
  emitter->EmitterVariance(variance);
}
void EmitterParticleFunction(ParticleEmitter* emitter,
                             ParticleEmitter::ParticleFunction function) {
  emitter->EmitterParticleFunction(function);
}

// ---- Particle batches ----
// Each sets the trail of the batch that draws the sprite's key (texture in slot 0, blend, order),
// making the batch when the key has none yet, so sprites drawn later with that key join it.

void ParticleColor(Sprite* sprite, float red, float green, float blue, float alpha) {
  ParticleBatch::GetParticleBatch(*sprite)->ParticleColor(red, green, blue, alpha);
}
// A length below 1 is stored as 1: the batch divides its point count by the length.
void ParticleTrail(Sprite* sprite, int length) {
  ParticleBatch::GetParticleBatch(*sprite)->ParticleTrail(length);
}
void ParticleVector(Sprite* sprite, float x, float y, float z) {
  ParticleBatch::GetParticleBatch(*sprite)->ParticleVector(x, y, z);
}

// ---- Height-map terrains ----

// Sizes past Terrain::kMaxSize (4096 cells a side), and height maps wider than that, make no
// terrain: an error line and null.
Terrain* CreateTerrain(int size, Entity* parent) { return Terrain::CreateTerrain(size, parent); }
Terrain* LoadTerrain(const char* file, Entity* parent) {
  return Terrain::LoadTerrain(file, parent);
}
void ModifyTerrain(Terrain* terrain, int x, int z, float height) {
  terrain->ModifyTerrain(x, z, height);
}
float TerrainHeight(Terrain* terrain, int x, int z) { return terrain->TerrainHeight(x, z); }
float TerrainX(Terrain* terrain, float x, float y, float z) { return terrain->TerrainX(x, y, z); }
float TerrainY(Terrain* terrain, float x, float y, float z) { return terrain->TerrainY(x, y, z); }
float TerrainZ(Terrain* terrain, float x, float y, float z) { return terrain->TerrainZ(x, y, z); }

// ---- Geospheres ----

// Sizes past Geosphere::kMaxSize (4096), and height maps wider than that, make no geosphere: an
// error line and null.
Geosphere* CreateGeosphere(int size, Entity* parent) {
  return Geosphere::CreateGeosphere(size, parent);
}
Geosphere* LoadGeosphere(const char* file, Entity* parent) {
  return Geosphere::LoadGeosphere(file, parent);
}
void ModifyGeosphere(Geosphere* geo, int x, int z, float height) {
  geo->ModifyGeosphere(x, z, height);
}
// Stores the height scale only; the next build uses it.
void GeosphereHeight(Geosphere* geo, float height) { geo->vsize = height; }

// ---- Iso-surfaces ----

Fluid* CreateFluid() { return Fluid::CreateFluid(); }
void FluidArray(Fluid* fluid, float* data, int width, int height, int depth) {
  fluid->FluidArray(data, width, height, depth);
}
void FluidFunction(Fluid* fluid, Fluid::FieldFunction function) { fluid->FluidFunction(function); }
// Stored only: the next rebuild of the surface uses it.
void FluidThreshold(Fluid* fluid, float threshold) { fluid->threshold = threshold; }
Blob* CreateBlob(Fluid* fluid, float charge, Entity* parent) { return Blob::CreateBlob(fluid, charge, parent); }

// ---- Voxel sprites ----

VoxelSprite* CreateVoxelSprite(int slices, Entity* parent) {
  return VoxelSprite::CreateVoxelSprite(slices, parent);
}
void VoxelSpriteMaterial(VoxelSprite* sprite, Texture* material) { sprite->VoxelSpriteMaterial(material); }

}  // namespace commands
