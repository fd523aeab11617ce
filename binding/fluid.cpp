// TFluid, TBlob and TVoxelSprite: creation and forwarding to the command layer.
#include "binding/fluid.h"

#include "binding/texture.h"

#include "engine/commands/commands.h"
#include "engine/terrain/blob.h"
#include "engine/render/voxel_sprite.h"
#include "engine/terrain/fluid.h"

// Wrap answers no object when the engine returns a null fluid; otherwise the new wrapper is
// entered in entity_map and bound by InitFields before it is returned.
std::shared_ptr<TFluid> TFluid::CreateObject(Fluid* fluid) { return Wrap<TFluid>(fluid); }

std::shared_ptr<TFluid> TFluid::CreateFluid() { return CreateObject(commands::CreateFluid()); }

// Null before binding and once the wrapper is retired, which turns each fluid command below into a
// no-op for a freed entity.
Fluid* TFluid::Liquid() const { return static_cast<Fluid*>(instance); }

void TFluid::FluidArray(float* data, int width, int height, int depth) {
  // The engine is handed the caller's pointer, so the array must stay alive for as long as the
  // fluid uses it as its field.
  if (Fluid* f = Liquid()) commands::FluidArray(f, data, width, height, depth);
}

void TFluid::FluidFunction(FieldFunction function) {
  if (Fluid* f = Liquid()) commands::FluidFunction(f, function);
}

void TFluid::FluidThreshold(float threshold) {
  if (Fluid* f = Liquid()) commands::FluidThreshold(f, threshold);
}

std::shared_ptr<TBlob> TBlob::CreateObject(Blob* blob) { return Wrap<TBlob>(blob); }

std::shared_ptr<TBlob> TBlob::CreateBlob(const std::shared_ptr<TFluid>& fluid, float charge,
                                         const std::shared_ptr<TEntity>& parent) {
  // The fluid's engine address is cast down to Fluid, so the first argument is taken to wrap an
  // engine fluid; the parent's address is passed unchanged.
  return CreateObject(commands::CreateBlob(static_cast<Fluid*>(GetInstance(fluid)), charge, GetInstance(parent)));
}

std::shared_ptr<TEntity> TBlob::CopyEntity(const std::shared_ptr<TEntity>& parent) {
  // A retired wrapper has no engine entity to copy, so it answers no object.
  if (!instance) return nullptr;
  // The copy's wrapper joins every mirror its entity is on, the pickable included.
  return CreateObject(static_cast<Blob*>(commands::CopyEntity(instance, GetInstance(parent))));
}

std::shared_ptr<TVoxelSprite> TVoxelSprite::CreateObject(VoxelSprite* sprite) { return Wrap<TVoxelSprite>(sprite); }

std::shared_ptr<TVoxelSprite> TVoxelSprite::CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateVoxelSprite(slices, GetInstance(parent)));
}

void TVoxelSprite::VoxelSpriteMaterial(const std::shared_ptr<TTexture>& material) {
  // Skipped once retired; the material's engine texture is handed to the engine as GetInstance
  // returns it.
  if (instance) commands::VoxelSpriteMaterial(static_cast<VoxelSprite*>(instance), TTexture::GetInstance(material));
}
