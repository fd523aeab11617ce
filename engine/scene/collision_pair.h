// Collision pairs and the per-type entity lists the collision pass sweeps: movers of a pair's
// source type collide with the entities of its destination type by the pair's method and answer
// with its response. Pairs are declared with Global::Collisions and removed with
// Global::ClearCollisions. The lists are constant-initialised, so they exist before any program
// code runs.
#pragma once

#include <vector>

class Entity;

// Collision types run from 0 (none) to 99.
inline constexpr int kCollisionTypes = 100;

// Collision methods (col_method): the mover's sphere against the other's sphere, its triangles,
// or its box.
inline constexpr int kCollisionSphere = 1;
inline constexpr int kCollisionPolygon = 2;
inline constexpr int kCollisionBox = 3;
// Responses (response): stop, slide, slide without climbing (limited horizontally).
inline constexpr int kCollisionStop = 1;
inline constexpr int kCollisionSlide = 2;
inline constexpr int kCollisionSlideFlat = 3;

class CollisionPair {
 public:
  int src_type = 0;    // type of the movers
  int des_type = 0;    // type of what they collide with
  int col_method = 0;  // 1 sphere, 2 polygon (the triangle tree), 3 box
  int response = 0;    // 1 stop, 2 slide, 3 slide limited by the horizontal length

  // ent_lists[t] holds the entities whose collision_type is t, in the order they joined; list 0
  // is never joined. Freeing an entity takes it off its list.
  static inline constinit std::vector<Entity*> ent_lists[kCollisionTypes]{};
  // The pairs in the order first declared; the list owns them.
  static inline constinit std::vector<CollisionPair*> cp_list{};
};
