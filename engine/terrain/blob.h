// Blob: a point charge that feeds its fluid's blob field with charge / squared distance. It is
// placed like any entity and never drawn; its position is the translation of its world matrix.
//
// Lifetime: a blob is always under a parent (the root pivot when none is given) and on the entity
// list, and is listed in its fluid's blob_list until freed. Freeing the fluid first leaves the
// blob without a fluid: it feeds no field, and its copies and its free touch no fluid.
#pragma once

#include "engine/scene/entity.h"

class Fluid;

class Blob : public Entity {
 public:
  float charge = 0;       // any sign
  Fluid* fluid = nullptr;  // the fluid whose blob_list holds the blob; borrowed

  // A new blob of fluid (none: a blob without fluid) under parent, cull radius sqrt(3) x |charge|.
  static Blob* CreateBlob(Fluid* fluid, float charge, Entity* parent = nullptr);
  // A copy with its children under parent, added to the same fluid.
  Blob* CopyEntity(Entity* parent = nullptr) override;
  // Takes the blob off its fluid's list and frees it with its children.
  void FreeEntity() override;

 private:
  Blob() = default;
  void JoinFluid(Fluid* owner);
};
