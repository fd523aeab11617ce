/*
 * Copies the shared part of an entity: CopyEntityMembers hangs the copy under its parent and adds
 * it to the entity list, then JoinSourceLists adds it to the source's collision-type list and runs
 * each registered joiner, before the transform and settings are copied across.
 */
#include "engine/scene/entity_copy.h"

#include <algorithm>

#include "engine/scene/collision_pair.h"

namespace engine {

namespace {

// A function-local static is built on first use, so a joiner added by another part at start-up
// always finds the list ready.
std::vector<EntityListJoiner>& Joiners() {
  static std::vector<EntityListJoiner> joiners;
  return joiners;
}

}  // namespace

void AddEntityListJoiner(EntityListJoiner joiner) {
  auto& joiners = Joiners();
  if (std::find(joiners.begin(), joiners.end(), joiner) == joiners.end()) joiners.push_back(joiner);
}

// Only types 1 to kCollisionTypes - 1 join a list, so 0 and the negative dynamic types join none;
// joiners run in the order they were added.
void JoinSourceLists(const Entity& src, Entity& copy) {
  if (src.collision_type > 0 && src.collision_type < kCollisionTypes)
    CollisionPair::ent_lists[src.collision_type].push_back(&copy);
  for (EntityListJoiner join : Joiners()) join(src, copy);
}

void CopyEntityMembers(const Entity& src, Entity& copy, Entity* parent) {
  // AddParent comes first because it expects an entity on no child list; the copy that
  // CopyChildren filled has children but no parent yet.
  copy.AddParent(parent);
  Entity::entity_list.push_back(&copy);
  JoinSourceLists(src, copy);

  copy.mat = parent != nullptr ? parent->mat : Matrix();
  copy.mat.Multiply(&src.mat);
  copy.px = src.px;
  copy.py = src.py;
  copy.pz = src.pz;
  copy.sx = src.sx;
  copy.sy = src.sy;
  copy.sz = src.sz;
  copy.rx = src.rx;
  copy.ry = src.ry;
  copy.rz = src.rz;
  copy.qw = src.qw;
  copy.qx = src.qx;
  copy.qy = src.qy;
  copy.qz = src.qz;
  copy.name = src.name;
  copy.class_name = src.class_name;
  copy.order = src.order;
  copy.cull_radius = src.cull_radius;
  copy.radius_x = src.radius_x;
  copy.radius_y = src.radius_y;
  copy.box_x = src.box_x;
  copy.box_y = src.box_y;
  copy.box_z = src.box_z;
  copy.box_w = src.box_w;
  copy.box_h = src.box_h;
  copy.box_d = src.box_d;
  copy.collision_type = src.collision_type;
  copy.pick_mode = src.pick_mode;
  copy.obscurer = src.obscurer;
  copy.hide = 0;
}

}  // namespace engine
