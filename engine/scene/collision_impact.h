// CollisionImpact: one hit that the collision pass recorded on a mover. The mover owns its records
// (Entity::collision) until its next sweep, ResetEntity or FreeEntity releases them; freeing the
// entity a record names removes that record too, so `entity` and `surface` never dangle.
#pragma once

class Entity;
class Surface;

class CollisionImpact {
 public:
  float x = 0, y = 0, z = 0;     // hit point, command frame
  float nx = 0, ny = 0, nz = 0;  // contact normal
  float time = 0;                // along the segment on which the hit happened, at most 1
  Entity* entity = nullptr;      // the destination hit
  Surface* surface = nullptr;    // the destination mesh's surface hit, or none
  int triangle = 0;              // the triangle's number within that surface
};
