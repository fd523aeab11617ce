// The fluid's draw: the surface's flat vertex list in world coordinates (the camera's view alone
// on the modelview stack), with the fixed-function state its brush selects. Textures get their
// coordinates generated from the world position; every unit the draw sets up is handed back
// untextured and without generated coordinates, so the meshes drawn after it read their own.
// The shared switches go through the engine's state caches.
#include <GL/glew.h>

#include <algorithm>

#include "engine/geometry/surface.h"
#include "engine/render/fixed_texturing.h"
#include "engine/render/shader.h"
#include "engine/render/state_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/global.h"
#include "engine/terrain/fluid.h"

namespace {

// Texture flags at or below this have no generation of their own: the draw generates s and t
// from the object (here: world) position.
constexpr int kPlainTextureFlags = 63;

void Material(const Brush& b) {
  const float colour[4] = {b.red, b.green, b.blue, b.alpha};
  const float specular[4] = {b.shine, b.shine, b.shine, b.shine};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
}

void ObjectLinearGeneration() {
  static const float kPlaneS[4] = {1, 0, 0, 0};
  static const float kPlaneT[4] = {0, 1, 0, 0};
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, kPlaneS);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, kPlaneT);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// Sets up the unit of slot i for its texture.
void TextureUnit(const Brush& b, int i, bool& cube_used) {
  const Texture& tex = *b.tex[i];
  glActiveTexture(GL_TEXTURE0 + i);
  glClientActiveTexture(GL_TEXTURE0 + i);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, b.cache_frame[i]);
  engine::SetSampling(GL_TEXTURE_2D, tex, GL_LINEAR);
  if (tex.flags <= kPlainTextureFlags) ObjectLinearGeneration();
  engine::SetTextureGeneration(tex, b.cache_frame[i]);
  if (tex.flags & kTextureCubeMap) {
    cube_used = true;
  } else if (cube_used) {
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_R);
  }
  engine::SetTextureEnvironment(tex.blend);
  engine::LoadTextureMatrix(tex);
}

// Every unit below units goes back to untextured, without generated coordinates.
void CleanUnits(int units) {
  for (int i = 0; i < units; ++i) engine::ResetTextureUnit(i, GL_TEXTURE_2D, true);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void Fluid::Render() {
  if (Global::camera_in_use == nullptr) return;
  Polygonise(*Global::camera_in_use);
  DrawSurface();
}

void Fluid::DrawSurface() {
  if (surf_list.empty() || surf_list[0] == nullptr) return;
  Surface& surf = *surf_list[0];
  const Brush& b = brush;

  glDisable(GL_ALPHA_TEST);
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
  if (b.blend >= 0 && b.blend <= 3) engine::CacheBlendMode(b.blend);
  const bool fullbright = (b.fx & kBrushFxFullBright) != 0;
  engine::CacheFullbright(fullbright);
  const float ambient[4] = {fullbright ? 1 : Global::ambient_red, fullbright ? 1 : Global::ambient_green,
                            fullbright ? 1 : Global::ambient_blue, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  engine::CacheVertexColour(false);
  glShadeModel(b.fx & kBrushFxFlat ? GL_FLAT : GL_SMOOTH);
  const bool fog_off = (b.fx & kBrushFxNoFog) && Global::fog_enabled == 1;
  if (fog_off) glDisable(GL_FOG);
  if (b.fx & kBrushFxNoCull)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  Material(b);

  int units = 0;
  if (surf.ShaderMat != nullptr) {
    surf.ShaderMat->Activate(mat.grid, &surf, nullptr);
  } else {
    units = std::clamp(b.no_texs, 0, kBrushTextureSlots);
    bool cube_used = false;
    for (int i = 0; i < units; ++i) {
      // An empty slot, or one whose texture was freed since, leaves its unit alone.
      if (b.tex[i] == nullptr || b.tex[i]->texture == 0) continue;
      TextureUnit(b, i, cube_used);
    }
  }

  const int count = std::min<int>(surf.no_verts, static_cast<int>(std::min(surf.vert_coords.size(), surf.vert_norm.size()) / 3));
  if (count > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, surf.vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, surf.vert_norm.data());
    glDrawArrays(GL_TRIANGLES, 0, count - count % 3);
  }

  CleanUnits(units);
  if (order != 0) glDepthMask(GL_TRUE);
  if (fog_off) glEnable(GL_FOG);
  if (surf.ShaderMat != nullptr) surf.ShaderMat->Deactivate();
}
