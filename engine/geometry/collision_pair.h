// Collision pairs and the per-type entity lists the collision pass sweeps.
// The lists are constant-initialised, so they exist before any program code runs.
#pragma once

#include <vector>

class Entity;

// Collision types run from 0 (none) to 99.
inline constexpr int kCollisionTypes = 100;

class CollisionPair {
 public:
  // ent_lists[t] holds the entities whose collision_type is t, in the order they joined; list 0
  // is never joined. Freeing an entity takes it off its list.
  static inline constinit std::vector<Entity*> ent_lists[kCollisionTypes]{};
};
