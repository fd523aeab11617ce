// Global's animation step of one mesh: transitions, then the pose by mode and the time rules of
// the animation modes.
#include "engine/geometry/animation.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/global.h"

namespace {

// ---- Time rules of the animation modes ----

// Ping-pong: forward until past last, then back from the same time; back until below first, then
// the direction turns and the time stays.
void PingPong(Mesh* m, float t, float s, int first, int last) {
  if (m->anim_dir == 1) {
    if (t + s <= static_cast<float>(last)) {
      m->anim_time = t + s;
      return;
    }
    m->anim_dir = -1;
  }
  if (m->anim_dir == -1) {
    const float back = t - s;
    if (back < static_cast<float>(first))
      m->anim_dir = 1;
    else
      m->anim_time = back;
  }
}

void AdvanceTime(Mesh* m, float t, float s, int first, int last) {
  switch (m->anim_mode) {
    case 0:
      m->anim_update = 0;
      break;
    case 1: {
      float next = t + s;
      if (next > static_cast<float>(last)) next = next - static_cast<float>(last) + static_cast<float>(first);
      m->anim_time = next;
      break;
    }
    case 2:
      PingPong(m, t, s, first, last);
      break;
    case 3: {
      const float next = t + s;
      if (next > static_cast<float>(last)) {
        m->anim_time = static_cast<float>(last);
        m->anim_mode = 0;  // the next step poses the last frame once more and stops
      } else {
        m->anim_time = next;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void Global::UpdateEntityAnim(Mesh* m) {
  if (m == nullptr || m->anim == 0 || m->anim_update != 1) return;
  const int seq = m->anim_seq;
  if (seq < 0 || static_cast<size_t>(seq) >= m->anim_seqs_first.size() ||
      static_cast<size_t>(seq) >= m->anim_seqs_last.size())
    return;
  const int first = m->anim_seqs_first[static_cast<size_t>(seq)];
  const int last = m->anim_seqs_last[static_cast<size_t>(seq)];
  const float s = m->anim_speed * anim_speed_factor;
  float t = m->anim_time;

  if (m->anim_trans > 0) {
    --m->anim_trans;
    if (m->anim_trans > 0) {
      // During a transition anim_time holds the blend factor, reaching 1 on the last blend.
      t = t + (1 - t) / static_cast<float>(m->anim_trans);
      m->anim_time = t;
      Animation::AnimateMesh2(m, t, first, last);
      if (m->anim_trans == 1) m->anim_time = static_cast<float>(first);
      return;
    }
  }
  if (m->anim_mode == 4) {
    Animation::AnimateMesh3(m);
    return;
  }
  Animation::AnimateMesh(m, t, first, last);
  AdvanceTime(m, t, s, first, last);
}
