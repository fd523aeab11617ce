#include "engine/geometry/picker.h"

#include <algorithm>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_pass.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/entity.h"
#include "engine/scene/entity_copy.h"
#include "engine/scene/references.h"

namespace {

// The entity whose surface picked_surface is, so freeing it can clear the surface too (the
// surface keeps its value across picks that miss, after picked_ent has been cleared).
const Entity* picked_surface_owner = nullptr;

// The sweep record every pick reuses: zero start, destination and radii, so y is never scaled.
CollisionInfo* PickInfo() {
  static CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  return info;
}

bool HitTest(Entity* e, CollisionInfo* info, const CollLine& line, float radius,
             CollisionResult* result, CollisionHit* hit) {
  const int mode = e->pick_mode;
  if (mode < 1 || mode > 3) return false;  // never hit
  const CollTransform transform = CommandFrame(e->mat);
  const CollisionTree* tree = nullptr;
  if (mode == 2) {
    if (e->IsTerrain()) {
      tree = e->QueryTerrainTree(info);  // built around this pick's line
    } else {
      Mesh* mesh = dynamic_cast<Mesh*>(e);
      if (mesh == nullptr) return false;  // no triangles to hit
      mesh->TreeCheck();
      tree = mesh->col_tree;
    }
    if (tree == nullptr) return false;
  } else {
    SetCollisionInfoBox(info, e->radius_x, e->box_x, e->box_y, e->box_z, e->box_x + e->box_w,
                        e->box_y + e->box_h, e->box_z + e->box_d);
  }
  return PickHitTest(info, line, radius, result, &transform, tree, mode, hit);
}

}  // namespace

Entity* Picker::Pick(float x0, float y0, float z0, float x1, float y1, float z1, float radius) {
  picked_ent = nullptr;
  picked_time = 1.0f;
  CollisionInfo* info = PickInfo();
  const CollLine line{{x0, y0, z0}, {x1 - x0, y1 - y0, z1 - z0}};
  info->line = line;
  info->radius = radius;
  CollisionResult result;
  CollisionHit hit;
  Entity* picked = nullptr;
  for (Entity* e : pick_list) {
    if (e->pick_mode == 0 || e->Hidden()) continue;
    if (HitTest(e, info, line, radius, &result, &hit)) picked = e;
  }
  if (picked == nullptr) return nullptr;

  picked_ent = picked;
  picked_x = hit.x;
  picked_y = hit.y;
  picked_z = hit.z;
  picked_nx = hit.nx;
  picked_ny = hit.ny;
  picked_nz = hit.nz;
  picked_time = hit.time;
  // Only a triangle hit names a surface and triangle; a sphere or box hit would otherwise report
  // those of a farther triangle hit earlier in the same pick.
  if (picked->pick_mode == 2) {
    // Terrains' triangles belong to no surface.
    Mesh* mesh = dynamic_cast<Mesh*>(picked);
    picked_surface = mesh != nullptr ? mesh->GetSurface(hit.surface) : nullptr;
    picked_triangle = hit.triangle;
  } else {
    picked_surface = nullptr;
    picked_triangle = 0;
  }
  picked_surface_owner = picked;
  return picked;
}

Entity* Picker::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Pick(x, y, z, x + dx, y + dy, z + dz, radius);
}

Entity* Picker::EntityPick(Entity* entity, float range) {
  if (entity == nullptr) return Pick(0, 0, 0, 0, 0, 0, 0);
  Entity::TFormPoint(0, 0, 0, entity, nullptr);
  const float x0 = Entity::tformed_x, y0 = Entity::tformed_y, z0 = Entity::tformed_z;
  Entity::TFormPoint(0, 0, range, entity, nullptr);
  return Pick(x0, y0, z0, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z, 0);
}

int Picker::EntityVisible(Entity* source, Entity* target) {
  if (source == nullptr || target == nullptr) return 0;
  const float saved_floats[7] = {picked_x,  picked_y,  picked_z,   picked_nx,
                                 picked_ny, picked_nz, picked_time};
  Entity* const saved_ent = picked_ent;
  Surface* const saved_surface = picked_surface;
  const int saved_triangle = picked_triangle;
  const Entity* const saved_owner = picked_surface_owner;

  Entity* hit = Pick(source->EntityX(1), source->EntityY(1), source->EntityZ(1), target->EntityX(1),
                     target->EntityY(1), target->EntityZ(1), 0);

  picked_x = saved_floats[0];
  picked_y = saved_floats[1];
  picked_z = saved_floats[2];
  picked_nx = saved_floats[3];
  picked_ny = saved_floats[4];
  picked_nz = saved_floats[5];
  picked_time = saved_floats[6];
  picked_ent = saved_ent;
  picked_surface = saved_surface;
  picked_triangle = saved_triangle;
  picked_surface_owner = saved_owner;
  return hit == nullptr || hit == target ? 1 : 0;
}

float Picker::PickedX() { return picked_x; }
float Picker::PickedY() { return picked_y; }
float Picker::PickedZ() { return picked_z; }
float Picker::PickedNX() { return picked_nx; }
float Picker::PickedNY() { return picked_ny; }
float Picker::PickedNZ() { return picked_nz; }
float Picker::PickedTime() { return picked_time; }
Entity* Picker::PickedEntity() { return picked_ent; }
Surface* Picker::PickedSurface() { return picked_surface; }
int Picker::PickedTriangle() { return picked_triangle; }

void Picker::ForgetPickedEntity(const Entity* entity) {
  if (picked_ent == entity) picked_ent = nullptr;
  if (picked_surface_owner == entity) {
    picked_surface = nullptr;
    picked_surface_owner = nullptr;
  }
}

// ---- The pick list -----------------------------------------------------------------------------

void Entity::EntityPickMode(int mode, int obscurer_flag) {
  if (mode != 0 && pick_mode == 0) Picker::pick_list.push_back(this);
  if (mode == 0 && pick_mode != 0) std::erase(Picker::pick_list, this);
  pick_mode = mode;
  obscurer = obscurer_flag;
}

namespace {

// A freed entity leaves the pick list and stops being the last pick.
void ForgetPickable(const Entity* entity) {
  if (entity->pick_mode != 0) std::erase(Picker::pick_list, entity);
  Picker::ForgetPickedEntity(entity);
}

// A copy of a pickable entity is pickable too.
void JoinPickList(const Entity& src, Entity& copy) {
  if (src.pick_mode != 0) Picker::pick_list.push_back(&copy);
}

// Installed at start-up: whatever puts an entity on the pick list or makes it the last pick is
// in this file, so the hooks are in place whenever an entity can be there.
struct PickHooks {
  PickHooks() {
    AddEntityForgetter(ForgetPickable);
    engine::AddEntityListJoiner(JoinPickList);
  }
} pick_hooks;

}  // namespace
