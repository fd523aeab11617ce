/*
 * Keeps the OpenGL blend, normal-array and colour-array switches in step with Global's caches,
 * plus the last custom blend factors, so a repeated request costs no GL call.
 */
#include "engine/render/state_cache.h"

#include <GL/glew.h>

#include "engine/scene/global.h"

namespace engine {
namespace {

// The factors of the last custom blend call; two custom blends with different factors are
// different states even though both are mode 6.
int custom_src = -1, custom_dst = -1;

}  // namespace

void CacheBlendEnabled(bool on) {
  const int want = on ? 1 : 0;
  if (Global::blend_enabled_cache == want) return;
  if (on)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  Global::blend_enabled_cache = want;
}

void CacheBlendMode(int blend, int src, int dst) {
  // A repeat is skipped only when the mode matches and, for mode 6, both factors match too. For
  // example, (6, 770, 1) followed by (6, 770, 771) still calls glBlendFunc.
  if (Global::blend_mode_cache == blend && (blend != 6 || (src == custom_src && dst == custom_dst)))
    return;
  // The mode is recorded before the switch, so an unknown mode is cached even though it makes no
  // call.
  Global::blend_mode_cache = blend;
  switch (blend) {
    case 0:
    case 1:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case 3:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 6:
      glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
      // The factors change only on mode 6. After 6, then 3, then 6 again with the same factors,
      // the mode cache differs and glBlendFunc runs again.
      custom_src = src;
      custom_dst = dst;
      break;
    default:
      break;
  }
}

void CacheFullbright(bool on) {
  const int want = on ? 1 : 0;
  if (Global::fullbright_cache == want) return;
  if (on)
    glDisableClientState(GL_NORMAL_ARRAY);
  else
    glEnableClientState(GL_NORMAL_ARRAY);
  Global::fullbright_cache = want;
}

void CacheVertexColour(bool on) {
  const int want = on ? 1 : 0;
  if (Global::vertex_colour_cache == want) return;
  if (on) {
    glEnableClientState(GL_COLOR_ARRAY);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
  }
  Global::vertex_colour_cache = want;
}

}  // namespace engine
