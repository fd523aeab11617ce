// Feeds arbitrary bytes to the B3D reader (no textures are loaded) and frees what it made, with
// the structure-aware mutator of b3d_mutator.h.
#include <cstddef>
#include <cstdint>
#include <span>

#include "b3d_mutator.h"
#include "engine/geometry/animation.h"
#include "engine/geometry/mesh.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Mesh* m = B3D::ReadB3D(std::span(data, size), nullptr, nullptr);
  if (m) {
    m->GetBounds();
    // Posing reads the bone lists, weights and key arrays the reader made.
    if (m->anim == 1 && !m->anim_seqs_last.empty()) {
      const int last = m->anim_seqs_last[0];
      Animation::AnimateMesh(m, last * 0.5f, 0, last);
    }
    m->FreeEntity();
  }
  Global::root_ent->FreeEntity();  // frees anything left under the root
  return 0;
}
