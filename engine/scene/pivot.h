// Pivot: an entity with no appearance of its own, a transform node in the scene tree. The root
// pivot of the scene (Global::root_ent) is one.
#pragma once

#include "engine/scene/entity.h"

class Pivot : public Entity {
 public:
  // A new pivot under parent; a null parent means the root pivot, which then is its parent.
  static Pivot* CreatePivot(Entity* parent);

  // A copy with copies of the children, under parent (the root pivot when null). The copy's
  // world matrix is parent.mat x the source's mat; its rotmat stays the identity and it is shown.
  Entity* CopyEntity(Entity* parent) override;
  // Frees the pivot with its whole subtree. Freeing the root pivot frees its descendants only:
  // the root outlives every entity.
  void FreeEntity() override;
  void Update() override {}

  Pivot() = default;
};
