// TFluid, TBlob, TVoxelSprite: the entity wrappers of the engine's procedural meshes. A fluid is a
// mesh whose one surface is rebuilt around every camera that draws it, from a field: its blobs, a
// float array or a function of the position. A voxel sprite is a mesh of stacked slices through
// volume textures. All share the entity family's instance map and mirrors.
#pragma once

#include <memory>

#include "binding/mesh.h"

class Blob;
class Fluid;
class TTexture;
class VoxelSprite;

class TFluid : public TMesh {
 public:
  using EngineClass = Fluid;
  using FieldFunction = float (*)(float x, float y, float z);
  static std::shared_ptr<TFluid> CreateObject(Fluid* fluid);
  static std::shared_ptr<TFluid> CreateFluid();
  // The field is the caller's width x height x depth floats, which the caller keeps alive.
  void FluidArray(float* data, int width, int height, int depth);
  // The field is the function's value at each point.
  void FluidFunction(FieldFunction function);
  // The surface stands where the field equals the threshold.
  void FluidThreshold(float threshold);

 private:
  Fluid* Liquid() const;
};

class TBlob : public TEntity {
 public:
  using EngineClass = Blob;
  static std::shared_ptr<TBlob> CreateObject(Blob* blob);
  // A charge feeding the fluid's field from the blob's position.
  static std::shared_ptr<TBlob> CreateBlob(const std::shared_ptr<TFluid>& fluid, float charge,
                                           const std::shared_ptr<TEntity>& parent);
  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override {}
};

class TVoxelSprite : public TMesh {
 public:
  using EngineClass = VoxelSprite;
  static std::shared_ptr<TVoxelSprite> CreateObject(VoxelSprite* sprite);
  // A sprite of 2 x slices + 1 slices per stack under parent.
  static std::shared_ptr<TVoxelSprite> CreateVoxelSprite(int slices, const std::shared_ptr<TEntity>& parent);
  // Adds a volume texture (a material) to the slices' texture units.
  void VoxelSpriteMaterial(const std::shared_ptr<TTexture>& material);
};
