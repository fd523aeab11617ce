// Global's world clear: frees the entities below the root, the loaded textures and the materials,
// and empties the registries that named them.
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/render/camera.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/render/texture.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

void Global::ClearWorld(int entities, int /*brushes*/, int textures) {
  if (entities) {
    // The root itself stays: later creations and render walks need it.
    engine::StartEngine();
    std::vector<Entity*>& children = root_ent->child_list;
    while (!children.empty()) {
      Entity* child = children.front();
      child->FreeEntity();
      if (!children.empty() && children.front() == child) children.erase(children.begin());
    }
    // The stencils' meshes are out of the tree: they go too (each free takes it off the stencils).
    for (Stencil* stencil : Stencil::stencil_list) {
      while (!stencil->meshes.empty()) {
        Mesh* mesh = stencil->meshes.front();
        mesh->FreeEntity();
        if (!stencil->meshes.empty() && stencil->meshes.front() == mesh) {
          stencil->meshes.erase(stencil->meshes.begin());
          stencil->modes.erase(stencil->modes.begin());
        }
      }
    }
    // So are the shadows' volume meshes: each free leaves its object without a volume (the object
    // stays until FreeShadow), and no entity that entity_list loses below is still alive.
    for (ShadowObject* shadow : ShadowObject::AllShadows())
      if (Mesh* volume = shadow->ShadowMesh) volume->FreeEntity();
    Entity::entity_list.clear();
    Entity::animate_list.clear();
    Camera::cam_list.clear();
    // The last pass's entries name meshes that are gone now.
    Camera::render_list.clear();
    ClearCollisions();
    Picker::pick_list.clear();
  }
  if (textures) {
    // FreeTexture always takes its texture off tex_list, so this loop ends.
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    while (!Texture::Materials().empty()) Texture::Materials().front()->FreeTexture();
    Texture::tex_list.clear();
    Texture::tex_list_all.clear();
  }
}
