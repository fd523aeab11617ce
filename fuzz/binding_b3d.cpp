// Feeds bytes to the binding's own B3D reader (no textures are loaded), poses what it made and
// frees it, with the structure-aware mutator the engine's B3D target uses.
#include <cstddef>
#include <cstdint>
#include <span>

#include "b3d_mutator.h"
#include "binding/b3d.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "engine/geometry/animation.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    TGlobal::InitGlobals();
    return true;
  }();
  (void)started;
  if (auto mesh = TB3D::Read(std::span(data, size), nullptr, false)) {
    Mesh* m = EngineOf<Mesh>(mesh);
    m->GetBounds();
    if (m->anim == 1 && !m->anim_seqs_last.empty()) {
      const int last = m->anim_seqs_last[0];
      Animation::AnimateMesh(m, last * 0.5f, 0, last);
    }
    mesh->FreeEntity();
  }
  Global::root_ent->FreeEntity();  // frees anything left under the root
  return 0;
}
