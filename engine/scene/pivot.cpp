#include "engine/scene/pivot.h"

#include "engine/geometry/collision_pair.h"
#include "engine/geometry/picker.h"
#include "engine/render/global.h"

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

  copy->AddParent(parent);
  entity_list.push_back(copy);
  if (collision_type > 0 && collision_type < kCollisionTypes)
    CollisionPair::ent_lists[collision_type].push_back(copy);
  if (pick_mode != 0) Picker::pick_list.push_back(copy);

  copy->mat = parent->mat;
  copy->mat.Multiply(&mat);
  copy->px = px;
  copy->py = py;
  copy->pz = pz;
  copy->sx = sx;
  copy->sy = sy;
  copy->sz = sz;
  copy->rx = rx;
  copy->ry = ry;
  copy->rz = rz;
  copy->qw = qw;
  copy->qx = qx;
  copy->qy = qy;
  copy->qz = qz;
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->cull_radius = cull_radius;
  copy->radius_x = radius_x;
  copy->radius_y = radius_y;
  copy->collision_type = collision_type;
  copy->pick_mode = pick_mode;
  copy->obscurer = obscurer;
  copy->box_x = box_x;
  copy->box_y = box_y;
  copy->box_z = box_z;
  copy->box_w = box_w;
  copy->box_h = box_h;
  copy->box_d = box_d;
  copy->hide = 0;
  return copy;
}

void Pivot::FreeEntity() {
  Entity::FreeEntity();
  if (this != Global::root_ent) delete this;
}
