#include "engine/geometry/picker.h"

namespace {

// The entity whose surface picked_surface is, so freeing it can clear the surface too (the
// surface keeps its value across picks that miss, after picked_ent has been cleared).
const Entity* picked_surface_owner = nullptr;

}  // namespace

void Picker::ForgetPickedEntity(const Entity* entity) {
  if (picked_ent == entity) picked_ent = nullptr;
  if (picked_surface_owner == entity) {
    picked_surface = nullptr;
    picked_surface_owner = nullptr;
  }
}
