/*
 * Creates, copies and frees pivots. Creating and copying first turn a null parent into the root
 * pivot. A created pivot is added to entity_list and has its matrix updated. Freeing deletes the
 * object unless it is the root.
 */
#include "engine/scene/pivot.h"

#include "engine/scene/entity_copy.h"
#include "engine/scene/global.h"

Pivot* Pivot::CreatePivot(Entity* parent) {
  parent = engine::ParentOrRoot(parent);
  Pivot* pivot = new Pivot();
  pivot->class_name = "Pivot";
  pivot->AddParent(parent);
  entity_list.push_back(pivot);
  pivot->UpdateMat();
  return pivot;
}

Entity* Pivot::CopyEntity(Entity* parent) {
  parent = engine::ParentOrRoot(parent);
  return engine::CopyShell(*this, new Pivot(), parent);
}

void Pivot::FreeEntity() {
  Entity::FreeEntity();
  if (this != Global::root_ent) delete this;
}
