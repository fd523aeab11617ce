// Picker: picking along rays against the pickable entities, and the results of the last pick.
// The statics' order is part of the interface: the command layer reaches them by their 1-based
// position (pick_list 1 ... picked_triangle 11). The pick list is constant-initialised, so it
// exists before any program code runs.
#pragma once

#include <vector>

class Entity;
class Surface;

class Picker {
 public:
  // Entities with a non-zero pick mode, in the order they were made pickable; freeing an entity
  // takes it off.
  static inline constinit std::vector<Entity*> pick_list{};
  static inline float picked_x = 0;  // hit point of the last pick (command frame)
  static inline float picked_y = 0;
  static inline float picked_z = 0;
  static inline float picked_nx = 0;  // normal at the hit point
  static inline float picked_ny = 0;
  static inline float picked_nz = 0;
  static inline float picked_time = 0;
  static inline Entity* picked_ent = nullptr;
  static inline Surface* picked_surface = nullptr;
  static inline int picked_triangle = 0;

  // Called when an entity is freed: the picked entity, and the picked surface when it belongs to
  // the freed entity, become none.
  static void ForgetPickedEntity(const Entity* entity);
};
