// Instance-map keys and the world clear.
#include "binding/wrapper.h"

#include <vector>

#include "binding/action.h"
#include "binding/entity.h"
#include "binding/global.h"
#include "binding/shader.h"
#include "binding/texture.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

std::string AddressKey(const void* address) {
  return std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
}

void ForgetWorld(int entities, int /*brushes*/, int textures) {
  engine::StartEngine();
  if ((entities & 0xFF) != 0) {
    // Every entity below the root goes, wrapped or not, with its matrix, brush and key wrappers.
    const std::vector<Entity*> top(Global::root_ent->child_list);
    for (Entity* e : top) {
      if (auto w = TEntity::GetObject(e)) {
        w->FreeEntityList();
      } else {
        std::vector<Entity*> subtree{e};
        for (size_t i = 0; i < subtree.size(); ++i)
          for (Entity* child : subtree[i]->child_list) subtree.push_back(child);
        for (Entity* d : subtree) TEntity::RetireAddress(d);
      }
    }
    TGlobal::current_camera.reset();
    // They name only entities, which all go: nothing else could free them.
    TShadowObject::FreeAll();
    TConstraint::FreeAll();
    TRigidBody::FreeAll();
  }
  if ((textures & 0xFF) != 0) {
    // The engine keeps the records of the textures it frees; their wrappers must read 0 all the same.
    const std::vector<Texture*> loaded(Texture::tex_list);
    for (Texture* t : loaded) TTexture::RetireAddress(t);
    const std::vector<Texture*> materials(Texture::Materials());
    for (Texture* t : materials) TTexture::RetireAddress(t);
  }
}
