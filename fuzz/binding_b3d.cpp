// Feeds bytes to the binding's own B3D reader (no textures are loaded), poses what it made and
// frees it through the wrappers, with the structure-aware mutator the engine's B3D target uses.
// Bones may hang beside the mesh they skin, so the last byte of the input picks the free order:
// the model whole, bones first, meshes below the root first, or a copy that outlives the original.
#include <cstddef>
#include <cstdint>
#include <span>

#include "b3d_mutator.h"
#include "binding/b3d.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "pose_all.h"

namespace {

using fuzz::kSingleFrees;
using fuzz::PoseAll;

// The wrapper of the first entity of kind K below e (e itself not counted), depth first; the
// reader wraps everything it makes.
template <class K>
std::shared_ptr<TEntity> FirstBelow(Entity* e) {
  for (Entity* child : e->child_list) {
    if (dynamic_cast<K*>(child)) return TEntity::GetObject(child);
    if (auto w = FirstBelow<K>(child)) return w;
  }
  return nullptr;
}

// Frees entities of kind K below the root through their wrappers one at a time (each may take
// others with it), posing the rest after each.
template <class K>
void FreeOneByOne(const std::shared_ptr<TMesh>& root) {
  for (int i = 0; i < kSingleFrees; ++i) {
    auto w = FirstBelow<K>(EngineOf<Mesh>(root));
    if (!w) return;
    w->FreeEntity();
    PoseAll(EngineOf<Mesh>(root));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    TGlobal::InitGlobals();
    return true;
  }();
  (void)started;
  if (auto mesh = TB3D::Read(std::span(data, size), nullptr, false)) {
    EngineOf<Mesh>(mesh)->GetBounds();
    PoseAll(EngineOf<Mesh>(mesh));
    switch (data[size - 1] % 4) {  // a model was read, so there is a last byte
      case 1: FreeOneByOne<Bone>(mesh); break;
      case 2: FreeOneByOne<Mesh>(mesh); break;
      case 3: {
        auto copy = std::dynamic_pointer_cast<TMesh>(mesh->CopyEntity(nullptr));
        mesh->FreeEntity();
        if (!copy) break;
        mesh = copy;
        PoseAll(EngineOf<Mesh>(mesh));
        break;
      }
      default: break;
    }
    mesh->FreeEntity();
  }
  Global::root_ent->FreeEntity();  // frees anything left under the root
  return 0;
}
