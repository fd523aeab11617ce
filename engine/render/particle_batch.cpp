// Particle batches: finding or making the batch of a key, collecting points, the trail settings,
// and drawing the points as point sprites with the trail step and ageing.
#include "engine/render/particle_batch.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/fixed_texturing.h"
#include "engine/render/shader.h"
#include "engine/render/state_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"

namespace {

// The batch colour channels hold 2 plus the change over the trail, so 2 means "no change".
constexpr float kTrailBias = 2;
constexpr double kColourStep = 0.00392156862745098;  // 1 / 255
// Masked textures (flag 4) draw with the alpha test.

// Point sprites of the batch's texture, sized for the camera being drawn: the side is
// vheight x texture width / 2 pixels at an eye distance of 1, shrinking with the distance.
// A batch without a (live) texture draws untextured points, which have no size to draw at.
// Answers what was set up.
enum class PointSetup { kNone, kUntextured, kTextured };
PointSetup StartPointSprites(const Texture* tex) {
  glEnable(GL_POINT_SPRITE);
  const GLfloat attenuation[3] = {0, 0, 1};
  glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
  glEnable(GL_POINT_SMOOTH);
  const int vheight = Global::camera_in_use != nullptr ? Global::camera_in_use->vheight : 0;
  const int width = tex != nullptr ? tex->width : 0;
  const float size = static_cast<float>(vheight * width) * 0.5f;
  if (size <= 0) return PointSetup::kNone;
  glPointSize(size);
  if (tex == nullptr || tex->texture == 0) return PointSetup::kUntextured;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  if (tex->flags & kTextureMasked) glEnable(GL_ALPHA_TEST);
  engine::SetTextureEnvironment(tex->blend);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, tex->texture);
  return PointSetup::kTextured;
}

// Mesh drawing expects texturing off on entry.
void EndPointSprites(PointSetup setup) {
  if (setup == PointSetup::kTextured) {
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_POINT_SPRITE);
  glDisable(GL_POINT_SMOOTH);
}

}  // namespace

// ---- Batches of a key --------------------------------------------------------------------------

ParticleBatch* ParticleBatch::GetParticleBatch(Texture* tex, int blend, int order) {
  for (ParticleBatch* batch : particle_batch_list)
    if (batch->brush.tex[0] == tex && batch->brush.blend == blend && batch->order == order)
      return batch;

  auto* batch = new ParticleBatch();
  // The box spans everything until the first bounds update measures the points present then.
  batch->min_x = batch->min_y = batch->min_z = -1e9f;
  batch->max_x = batch->max_y = batch->max_z = 1e9f;
  Surface* surf = batch->CreateSurface();  // no_surfs 1, reset_bounds 1
  surf->vbo_enabled = 0;
  surf->ShaderMat = Global::ambient_shader;
  batch->hide = 0;
  batch->AddParent(nullptr);  // listed under the root pivot, parent stays none
  entity_list.push_back(batch);
  batch->brush.tex[0] = tex;
  if (tex != nullptr) batch->brush.no_texs = 1;
  batch->brush.blend = blend;
  batch->order = order;
  particle_batch_list.push_back(batch);
  return batch;
}

ParticleBatch* ParticleBatch::GetParticleBatch(const Entity& sprite) {
  return GetParticleBatch(sprite.brush.tex[0], sprite.brush.blend, sprite.order);
}

void ParticleBatch::AddSprite(const Entity& sprite) {
  ParticleBatch* batch = GetParticleBatch(sprite);
  // Nothing would ever draw or age these points: they would pile up without end.
  if (batch->brush.alpha == 0) return;
  // A batch whose points surface was freed has nowhere to put them.
  if (batch->surf_list.empty() || batch->surf_list.front() == nullptr) return;
  Surface* s = batch->surf_list.front();
  ++s->no_verts;
  s->vert_coords.insert(s->vert_coords.end(), &sprite.mat.grid[12], &sprite.mat.grid[15]);
  const Brush& b = sprite.brush;
  s->vert_col.insert(s->vert_col.end(), {b.red, b.green, b.blue, b.alpha});
}

// ---- Trail settings ----------------------------------------------------------------------------

void ParticleBatch::ParticleColor(float red, float green, float blue, float alpha) {
  brush.red = static_cast<float>(red * kColourStep + kTrailBias);
  brush.green = static_cast<float>(green * kColourStep + kTrailBias);
  brush.blue = static_cast<float>(blue * kColourStep + kTrailBias);
  brush.alpha = alpha + kTrailBias;
}

void ParticleBatch::ParticleTrail(int length) { trail = std::max(length, 1); }

void ParticleBatch::ParticleVector(float x, float y, float z) {
  px = x;
  py = y;
  pz = z;
}

void ParticleBatch::FreeEntity() {
  std::erase(particle_batch_list, this);
  Mesh::FreeEntity();
}

// ---- Drawing -----------------------------------------------------------------------------------

void ParticleBatch::Render() {
  if (surf_list.empty() || surf_list.front() == nullptr) return;
  Surface& s = *surf_list.front();

  glDisable(GL_ALPHA_TEST);
  engine::CacheFullbright(true);
  // Full-bright as a mesh is: lit by a white ambient, so the points show their own colours
  // rather than whatever ambient the mesh drawn before them left.
  const GLfloat white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  engine::CacheVertexColour(true);
  const bool blended = s.alpha_enable == 1;
  engine::CacheBlendEnabled(blended);
  if (blended) glDepthMask(GL_FALSE);
  engine::CacheBlendMode(brush.blend, brush.blend_src, brush.blend_dst);

  Shader* shader = s.ShaderMat;
  PointSetup setup = PointSetup::kNone;
  if (shader != nullptr)
    shader->Activate(mat.grid, &s, nullptr);
  else
    setup = StartPointSprites(brush.tex[0]);
  const bool draw = shader != nullptr || setup != PointSetup::kNone;

  // Never read past the arrays, whatever no_verts claims.
  const size_t points = std::min({static_cast<size_t>(std::max(s.no_verts, 0)),
                                   s.vert_coords.size() / 3, s.vert_col.size() / 4});
  if (draw && points > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glColorPointer(4, GL_FLOAT, 0, s.vert_col.data());
    glVertexPointer(3, GL_FLOAT, 0, s.vert_coords.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points));
  }

  EndPointSprites(setup);
  if (blended) glDepthMask(GL_TRUE);

  const int t = std::max(trail, 1);
  if (t > 1) {
    const float step[4] = {(brush.red - kTrailBias) / t, (brush.green - kTrailBias) / t,
                           (brush.blue - kTrailBias) / t, (brush.alpha - kTrailBias) / t};
    for (size_t i = 0; i < s.vert_col.size(); ++i) s.vert_col[i] += step[i % 4];
    const float drift[3] = {px, py, pz};
    for (size_t i = 0; i < s.vert_coords.size(); ++i) s.vert_coords[i] += drift[i % 3];
  }

  // The oldest t-th of the points leaves (all of them with no trail).
  const int n = static_cast<int>(points) / t;
  if (n != 0) {
    s.vert_tex_coords0.clear();
    s.vert_tex_coords1.clear();
  }
  if (n != 0 && n < static_cast<int>(points)) {
    s.vert_coords.erase(s.vert_coords.begin(), s.vert_coords.begin() + 3 * n);
    s.vert_col.erase(s.vert_col.begin(), s.vert_col.begin() + 4 * n);
    s.no_verts = static_cast<int>(points) - n;
  } else if (n != 0) {
    s.no_verts = 0;
    s.vert_coords.clear();
    s.vert_col.clear();
  }

  if (shader != nullptr) shader->Deactivate();
}
