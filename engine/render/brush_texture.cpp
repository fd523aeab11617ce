// Brush's texture side: a brush loaded from a texture file, texture slots with their cached
// frame names, and the comparison that reads the textures' settings. Brush itself is declared in
// engine/scene/brush.h.
#include <algorithm>
#include <utility>

#include "engine/render/texture.h"
#include "engine/scene/brush.h"

Brush* Brush::LoadBrush(std::string file, int flags, float u_scale, float v_scale) {
  Brush* brush = new Brush();  // white, alpha 1, shine 0, blend 0, fx 0, empty slots
  Texture* texture = Texture::LoadTexture(std::move(file), flags);
  if (texture == nullptr) return brush;
  brush->tex[0] = texture;
  brush->no_texs = 1;
  brush->cache_frame[0] = texture->texture;
  texture->u_scale = u_scale;
  texture->v_scale = v_scale;
  return brush;
}

void Brush::BrushTexture(Texture* texture, int frame, int index) {
  if (index < 0 || index >= kBrushTextureSlots) return;
  tex[index] = texture;
  if (texture == nullptr) {  // emptying a slot leaves the slot count as it was
    cache_frame[index] = 0;
    return;
  }
  cache_frame[index] = texture->texture;
  no_texs = std::max(no_texs, index + 1);
  // One- and two-frame textures always bind their own name; longer strips bind the chosen frame.
  if (texture->no_frames > 2) {
    frame = std::clamp(frame, 0, texture->no_frames - 1);
    if (static_cast<size_t>(frame) < texture->frames.size()) cache_frame[index] = texture->frames[frame];
  }
}

int Brush::CompareBrushes(const Brush* a, const Brush* b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  if (a->no_texs != b->no_texs || a->blend != b->blend || a->fx != b->fx) return 0;
  if (a->red != b->red || a->green != b->green || a->blue != b->blue || a->alpha != b->alpha ||
      a->shine != b->shine)
    return 0;
  for (int i = 0; i < kBrushTextureSlots; ++i) {
    const Texture* ta = a->tex[i];
    const Texture* tb = b->tex[i];
    if (ta == nullptr || tb == nullptr) {
      if (ta != tb) return 0;
      continue;
    }
    if (ta->texture != tb->texture || ta->blend != tb->blend || ta->coords != tb->coords) return 0;
  }
  return 1;
}
