// What both B3D fuzz targets do to a loaded tree between frees: pose it, so that every free order
// is followed by reads of the bone lists, weights and key arrays that are left.
#pragma once

#include "engine/geometry/animation.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/entity.h"

namespace fuzz {

// Frees of single entities before the rest goes at once: enough to reach every kind of order.
constexpr int kSingleFrees = 8;

// Poses every bone-animated mesh of the tree halfway through its first sequence.
inline void PoseAll(Entity* e) {
  if (auto* m = dynamic_cast<Mesh*>(e); m && m->anim == 1 && !m->anim_seqs_last.empty()) {
    const int last = m->anim_seqs_last[0];
    Animation::AnimateMesh(m, last * 0.5f, 0, last);
  }
  for (Entity* child : e->child_list) PoseAll(child);
}

}  // namespace fuzz
