#include "engine/scene/pivot.h"

#include "engine/render/entity_copy.h"
#include "engine/scene/global.h"

namespace {

Entity* ParentOrRoot(Entity* parent) {
  if (parent != nullptr) return parent;
  engine::StartEngine();
  return Global::root_ent;
}

}  // namespace

Pivot* Pivot::CreatePivot(Entity* parent) {
  parent = ParentOrRoot(parent);
  Pivot* pivot = new Pivot();
  pivot->class_name = "Pivot";
  pivot->AddParent(parent);
  entity_list.push_back(pivot);
  pivot->UpdateMat();
  return pivot;
}

Entity* Pivot::CopyEntity(Entity* parent) {
  parent = ParentOrRoot(parent);
  Pivot* copy = new Pivot();
  // By index: copying under one of our own descendants must not disturb this walk.
  for (size_t i = 0; i < child_list.size(); ++i) child_list[i]->CopyEntity(copy);

  engine::CopyEntityMembers(*this, *copy, parent);
  return copy;
}

void Pivot::FreeEntity() {
  Entity::FreeEntity();
  if (this != Global::root_ent) delete this;
}
