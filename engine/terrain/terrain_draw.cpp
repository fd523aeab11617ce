// The draw every terrain of the family ends its UpdateTerrain with: one glDrawArrays of a flat
// triangle list from client memory (kVertexFloats floats per vertex, no index array), in the
// entity's world matrix, with the fixed-function state its brush selects, its shader material
// when it has one and one texture unit per texture slot of the brush. The shared switches (blend
// factors, normal and colour arrays) go through the engine's state caches, so meshes drawn after
// a terrain find the caches true.
#include <GL/glew.h>

#include <algorithm>

#include "engine/render/fixed_texturing.h"
#include "engine/render/shader.h"
#include "engine/render/state_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/global.h"
#include "engine/terrain/terrain.h"

namespace {

constexpr GLsizei kStride = Terrain::kVertexFloats * sizeof(float);

void DepthState(int order) {
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
}

// Blend modes 0 to 3 set their factors; any other mode leaves the factors in force.
void BlendFactors(int blend) {
  if (blend >= 0 && blend <= 3) engine::CacheBlendMode(blend);
}

void Material(const Brush& b) {
  const float colour[4] = {b.red, b.green, b.blue, b.alpha};
  const float specular[4] = {b.shine, b.shine, b.shine, b.shine};
  glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 100);
}

// Sets up the unit of slot i for its texture; every unit reads the same u, v.
void TextureUnit(const Brush& b, int i, const float* vertices, bool& texgen) {
  const Texture& tex = *b.tex[i];
  glActiveTexture(GL_TEXTURE0 + i);
  glClientActiveTexture(GL_TEXTURE0 + i);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, b.cache_frame[i]);
  engine::SetSampling(GL_TEXTURE_2D, tex, GL_LINEAR);
  if (engine::SetTextureGeneration(tex, b.cache_frame[i]))
    texgen = true;
  else if (texgen)
    engine::DisableTextureGeneration();
  engine::SetTextureEnvironment(tex.blend);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 6);
  engine::LoadTextureMatrix(tex);
}

// Every slot's unit goes back to untextured, and no unit's coordinate array is left on: later
// rebuilds move the vertex array it would point into.
void CleanUnits(int units, bool texgen) {
  for (int i = 0; i < units; ++i) engine::ResetTextureUnit(i, GL_TEXTURE_2D, texgen);
}

}  // namespace

void Terrain::DrawVertexArray(Entity* entity, const float* vertices, int triangles) {
  if (entity == nullptr || vertices == nullptr || triangles <= 0) return;
  const Brush& b = entity->brush;
  auto* terrain = dynamic_cast<Terrain*>(entity);
  Shader* shader = terrain != nullptr ? terrain->ShaderMat : nullptr;

  glDisable(GL_ALPHA_TEST);
  DepthState(entity->order);
  BlendFactors(b.blend);
  const bool fullbright = (b.fx & kBrushFxFullBright) != 0;
  engine::CacheFullbright(fullbright);
  const float ambient[4] = {fullbright ? 1 : Global::ambient_red, fullbright ? 1 : Global::ambient_green,
                            fullbright ? 1 : Global::ambient_blue, 1};
  engine::CacheVertexColour(false);
  glShadeModel(b.fx & kBrushFxFlat ? GL_FLAT : GL_SMOOTH);
  const bool fog_off = (b.fx & kBrushFxNoFog) && Global::fog_enabled == 1;
  if (fog_off) glDisable(GL_FOG);
  if (b.fx & kBrushFxNoCull)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  Material(b);
  if (shader != nullptr) shader->Activate(entity->mat.grid, nullptr, vertices);

  const int units = std::clamp(b.no_texs, 0, kBrushTextureSlots);
  bool texgen = false;
  for (int i = 0; i < units; ++i) {
    // An empty slot, or one whose texture was freed since, draws untextured.
    if (b.tex[i] == nullptr || b.tex[i]->texture == 0) continue;
    TextureUnit(b, i, vertices, texgen);
  }

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(entity->mat.grid);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glNormalPointer(GL_FLOAT, kStride, vertices + 3);
  glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
  glPopMatrix();

  CleanUnits(units, texgen);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (fog_off) glEnable(GL_FOG);
  if (shader != nullptr) shader->Deactivate();
}
