// Global's world clear: frees the entities below the root and every other entity still listed,
// the loaded textures and the materials, and empties the registries that named them; with the
// entities, every OpenGL light goes off.
#include <vector>

#include "engine/geometry/picker.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

namespace {

// Frees the list's entities front first until it is empty. A free usually takes its entity off
// the list; one that leaves it there is taken off here, so the loop always ends.
void FreeEach(std::vector<Entity*>& list) {
  while (!list.empty()) {
    Entity* entity = list.front();
    entity->FreeEntity();
    if (!list.empty() && list.front() == entity) list.erase(list.begin());
  }
}

}  // namespace

void Global::ClearWorld(int entities, int /*brushes*/, int textures) {
  if (entities) {
    // The root itself stays: later creations and render walks need it.
    engine::StartEngine();
    FreeEach(root_ent->child_list);
    // What is left on entity_list is held out of the tree: a stencil's meshes, a shadow's volume,
    // an octree's blocks, an entity a list removal took off its host. Each goes too, and its free
    // tells whatever holds it. Afterwards no entity that entity_list had is still alive.
    FreeEach(Entity::entity_list);
    Entity::animate_list.clear();
    Camera::cam_list.clear();
    ClearCollisions();
    Picker::pick_list.clear();
    // Every light is gone: no OpenGL light may go on lighting the frames after the clear.
    Light::SwitchOffEverySlot();
  }
  if (textures) {
    // FreeTexture always takes its texture off tex_list, so this loop ends.
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    while (!Texture::Materials().empty()) Texture::Materials().front()->FreeTexture();
    Texture::tex_list.clear();
    Texture::tex_list_all.clear();
  }
}
