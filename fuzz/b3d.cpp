// Feeds arbitrary bytes to the B3D reader (no textures are loaded), poses what it made and frees
// it, with the structure-aware mutator of b3d_mutator.h. Bones may hang beside the mesh they skin,
// so the last byte of the input picks the free order: the model whole, bones first, meshes below
// the root first, or a copy that outlives the original.
#include <cstddef>
#include <cstdint>
#include <span>

#include "b3d_mutator.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "pose_all.h"

namespace {

using fuzz::kSingleFrees;
using fuzz::PoseAll;

// The first entity of kind K below e (e itself not counted), depth first.
template <class K>
K* FirstBelow(Entity* e) {
  for (Entity* child : e->child_list) {
    if (auto* k = dynamic_cast<K*>(child)) return k;
    if (K* k = FirstBelow<K>(child)) return k;
  }
  return nullptr;
}

// Frees entities of kind K below root one at a time (each may take others with it), posing the
// rest after each.
template <class K>
void FreeOneByOne(Mesh* root) {
  for (int i = 0; i < kSingleFrees; ++i) {
    K* k = FirstBelow<K>(root);
    if (!k) return;
    k->FreeEntity();
    PoseAll(root);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mesh* m = B3D::ReadB3D(std::span(data, size), nullptr, nullptr);
  if (m) {
    m->GetBounds();
    PoseAll(m);
    switch (data[size - 1] % 4) {  // a model was read, so there is a last byte
      case 1: FreeOneByOne<Bone>(m); break;
      case 2: FreeOneByOne<Mesh>(m); break;
      case 3: {
        Mesh* copy = m->CopyEntity(nullptr);
        m->FreeEntity();
        m = copy;
        PoseAll(m);
        break;
      }
      default: break;
    }
    m->FreeEntity();
  }
  Global::root_ent->FreeEntity();  // frees anything left under the root
  return 0;
}
