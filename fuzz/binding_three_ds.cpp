// Feeds bytes to the binding's own 3DS reader (maps not loaded), walks what it built and frees
// it, with the structure-aware mutator the engine's 3DS target uses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/three_ds.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "three_ds_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    TGlobal::InitGlobals();
    return true;
  }();
  (void)started;
  if (auto root = std::make_shared<T3DS>()->Read(std::span(data, size), nullptr, false)) {
    root->GetBounds();
    root->FreeEntity();
  }
  Global::root_ent->FreeEntity();  // frees anything left under the root
  return 0;
}
