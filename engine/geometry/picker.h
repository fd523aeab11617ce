// Picker: picking along rays against the pickable entities, and the results of the last pick.
// A pick tests a segment, optionally thickened into a swept sphere, against every entity with a
// pick mode (1 sphere of radius_x, 2 the mesh's triangles, 3 the collision box turned with the
// entity; other modes are never hit), using the entities' current world matrices, and keeps the
// nearest hit; among equally near hits the entity later in the pick list wins. Faces are hit
// only from their front side.
//
// The statics' order is part of the interface: the command layer reaches them by their 1-based
// position (pick_list 1 ... picked_triangle 11). The pick list is constant-initialised, so it
// exists before any program code runs. Picks do not nest; EntityVisible restores the last pick.
#pragma once

#include <vector>

class Camera;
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
  static inline float picked_time = 0;         // along the segment; 1 after a pick that missed
  static inline Entity* picked_ent = nullptr;  // none after a pick that missed
  // The mesh surface and triangle hit; none and 0 after a sphere or box hit.
  static inline Surface* picked_surface = nullptr;
  static inline int picked_triangle = 0;

  // Picks along the segment from (x0, y0, z0) to (x1, y1, z1) with a sphere of the radius (0 for
  // a thin line); answers the entity hit or none. A miss sets picked_ent to none and picked_time
  // to 1 and leaves the other picked values as the last hit left them.
  static Entity* Pick(float x0, float y0, float z0, float x1, float y1, float z1, float radius);
  static Entity* LinePick(float x, float y, float z, float dx, float dy, float dz,
                          float radius = 0);
  // From the entity's origin to (0, 0, range) in its own space (its scale applies).
  static Entity* EntityPick(Entity* entity, float range);
  // Along the camera's ray through the window point, as the camera's last update left its
  // matrices and viewport; asks the camera to capture its viewport at its next update.
  static Entity* CameraPick(Camera* camera, float x, float y);
  // 1 when nothing pickable lies between the two entities' positions other than the target
  // itself, else 0. The picked values stay those of the pick before.
  static int EntityVisible(Entity* source, Entity* target);

  static float PickedX();
  static float PickedY();
  static float PickedZ();
  static float PickedNX();
  static float PickedNY();
  static float PickedNZ();
  static float PickedTime();
  static Entity* PickedEntity();
  static Surface* PickedSurface();
  static int PickedTriangle();

  // Called when an entity is freed: the picked entity, and the picked surface when it belongs to
  // the freed entity, become none.
  static void ForgetPickedEntity(const Entity* entity);
};
