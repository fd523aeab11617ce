// Feeds arbitrary bytes to the MD2 reader, poses the model it made between its first and last
// frames and frees it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/geometry/animation.h"
#include "engine/geometry/mesh.h"
#include "engine/loaders/md2_reader.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Mesh* m = ReadMD2(std::span(data, size), nullptr)) {
    m->GetBounds();
    if (m->anim == 2) Animation::AnimateMesh(m, m->anim_seqs_last[0] * 0.5f, 0, m->anim_seqs_last[0]);
    m->FreeEntity();
  }
  Global::root_ent->FreeEntity();
  return 0;
}
