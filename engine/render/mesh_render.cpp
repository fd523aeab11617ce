// Mesh drawing through the fixed-function pipeline: per surface, the entity brush combined with
// the surface brush gives blending, lighting, effects and textures; vertex data comes from
// buffer objects or client arrays; the triangles are drawn under the entity's world matrix (a
// sprite's billboard matrix). Also the transparency test, and bare geometry for stencil passes.
#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/fixed_texturing.h"
#include "engine/render/shader.h"
#include "engine/render/state_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/brush.h"
#include "engine/scene/global.h"

namespace {

// What one surface draws with: the entity brush E combined with the surface brush S.
struct Look {
  float colour[4];
  int blend;
  int fx;
  float shine;
};

Look Combine(const Brush& e, const Brush& s) {
  Look look{};
  look.colour[0] = e.red * s.red;
  look.colour[1] = e.green * s.green;
  look.colour[2] = e.blue * s.blue;
  look.colour[3] = e.alpha * s.alpha;
  look.blend = e.blend != 0 ? e.blend : s.blend;
  look.fx = e.fx | s.fx;
  if (e.shine != 0 && s.shine != 0)
    look.shine = e.shine * s.shine;
  else if (s.shine == 0)
    look.shine = e.shine;
  else
    look.shine = s.shine * s.shine;
  return look;
}

// The surface that supplies positions: the animated twin when the mesh is animated and has one.
const Surface* PositionSource(const Mesh& mesh, size_t index, const Surface& surf) {
  if (mesh.anim == 0 || index >= mesh.anim_surf_list.size()) return &surf;
  const Surface* twin = mesh.anim_surf_list[index];
  return twin != nullptr ? twin : &surf;
}

size_t Floats(const std::vector<float>& v, size_t per_vertex) { return v.size() / per_vertex; }

// The number of vertices every array that this draw reads can supply.
size_t ReadableVertices(const Surface& surf, const Surface& positions, int fx, const bool (&sets)[2]) {
  size_t n = std::min<size_t>(std::max(surf.no_verts, 0), Floats(positions.vert_coords, 3));
  if (!(fx & kBrushFxFullBright)) n = std::min(n, Floats(surf.vert_norm, 3));
  if (fx & kBrushFxVertexColours) n = std::min(n, Floats(surf.vert_col, 4));
  if (sets[0]) n = std::min(n, Floats(surf.vert_tex_coords0, 2));
  if (sets[1]) n = std::min(n, Floats(surf.vert_tex_coords1, 2));
  return n;
}

// The triangle indices that may be drawn. Normally the surface's own list in place (the fast
// path, checked against the highest corner the surface remembers); when a corner names a vertex
// that the arrays do not hold, the triangles that would read past them are left out, so drawing
// never reads beyond an array.
const uint16_t* DrawableIndices(const Surface& surf, size_t vertices, std::vector<uint16_t>& scratch,
                                int& count) {
  const size_t tris = std::min<size_t>(std::max(surf.no_tris, 0), surf.tris.size() / 3);
  count = static_cast<int>(tris * 3);
  if (count == 0) return nullptr;
  const uint16_t* first = surf.tris.data();
  if (surf.CornerLimit() <= vertices) return first;
  scratch.clear();
  for (size_t t = 0; t < tris; ++t) {
    const uint16_t* c = first + 3 * t;
    if (c[0] < vertices && c[1] < vertices && c[2] < vertices) scratch.insert(scratch.end(), c, c + 3);
  }
  count = static_cast<int>(scratch.size());
  return scratch.data();
}

void TextureUnitState(const Texture& tex, GLuint name, const Brush& surface_brush, int slot,
                      bool& texgen) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  engine::SetSampling(GL_TEXTURE_2D, tex, GL_NEAREST);

  if (engine::SetTextureGeneration(tex, name))
    texgen = true;
  else if (texgen)
    engine::DisableTextureGeneration();

  if (tex.blend != 6) {
    engine::SetTextureEnvironment(tex.blend);
    return;
  }
  // The triples belong to the surface brush's texture in this slot; without one (the texture
  // came from the entity brush) there are none to issue.
  const Texture* own = surface_brush.tex[slot];
  if (own == nullptr) return;
  const int count = std::clamp(own->texenv_count, 0, 12);
  for (int j = 0; j < count; ++j)
    glTexEnvi(static_cast<GLenum>(own->texenv_target[j]), static_cast<GLenum>(own->texenv_pname[j]),
              own->texenv_param[j]);
}

// Everything one surface draw needs to know, worked out before any state changes.
struct SurfaceDraw {
  const Surface* surf;
  const Surface* positions;
  bool buffers;
  Look look;
};

void PointAtVertexData(const SurfaceDraw& d) {
  const Surface& s = *d.surf;
  if (d.buffers) {
    glBindBuffer(GL_ARRAY_BUFFER, d.positions->vbo_id[0]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.vbo_id[5]);
    if (!(d.look.fx & kBrushFxFullBright)) {
      glBindBuffer(GL_ARRAY_BUFFER, s.vbo_id[3]);
      glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    if (d.look.fx & kBrushFxVertexColours) {
      glBindBuffer(GL_ARRAY_BUFFER, s.vbo_id[4]);
      glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glVertexPointer(3, GL_FLOAT, 0, d.positions->vert_coords.data());
  if (!(d.look.fx & kBrushFxFullBright)) glNormalPointer(GL_FLOAT, 0, s.vert_norm.data());
  if (d.look.fx & kBrushFxVertexColours) glColorPointer(4, GL_FLOAT, 0, s.vert_col.data());
}

void Material(const Look& look) {
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, look.colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, look.colour);
  const float specular[4] = {look.shine, look.shine, look.shine, look.shine};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
}

}  // namespace

// ---- Drawing ------------------------------------------------------------------------------------

void Mesh::Render() {
  glDisable(GL_ALPHA_TEST);
  bool depth_write_off = false;
  bool fog_off = false;
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    depth_write_off = true;
    if (surf_list.empty()) {
      glDepthMask(GL_TRUE);
      return;
    }
  } else {
    glEnable(GL_DEPTH_TEST);
    if (surf_list.empty()) return;
  }

  const Matrix& model = DrawMatrix();
  std::vector<uint16_t> scratch;
  for (size_t index = 0; index < surf_list.size(); ++index) {
    Surface* surf = surf_list[index];
    if (surf == nullptr || surf->brush == nullptr) continue;
    // Only positions come from the animated twin, and only while the animation drives drawing.
    Surface* twin = const_cast<Surface*>(PositionSource(*this, index, *surf));
    const Surface* positions = anim_render != 0 ? twin : surf;
    const Brush& sb = *surf->brush;

    SurfaceDraw d{surf, positions, false, Combine(brush, sb)};
    d.buffers = surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris;
    if (d.buffers) {
      if (surf->VBOStale()) surf->UpdateVBO();
      if (twin != surf && twin->VBOStale()) twin->UpdateVBO();
    } else if (surf->vbo_id[0] != 0) {
      surf->FreeVBO();
    }

    if (surf->alpha_enable == 1) {
      engine::CacheBlendEnabled(true);
      glDepthMask(GL_FALSE);
      depth_write_off = true;
    } else {
      engine::CacheBlendEnabled(false);
    }
    engine::CacheBlendMode(d.look.blend, sb.blend_src, sb.blend_dst);

    const bool fullbright = d.look.fx & kBrushFxFullBright;
    engine::CacheFullbright(fullbright);
    const float ambient[4] = {fullbright ? 1 : Global::ambient_red, fullbright ? 1 : Global::ambient_green,
                              fullbright ? 1 : Global::ambient_blue, 1};
    engine::CacheVertexColour(d.look.fx & kBrushFxVertexColours);
    glShadeModel(d.look.fx & kBrushFxFlat ? GL_FLAT : GL_SMOOTH);
    if ((d.look.fx & kBrushFxNoFog) && Global::fog_enabled == 1) {
      glDisable(GL_FOG);
      fog_off = true;
    }
    if (d.look.fx & kBrushFxNoCull)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);

    PointAtVertexData(d);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    Material(d.look);

    // Texture units (none with a shader material, which binds its own).
    int units = 0;
    bool texgen = false;
    bool sets[2] = {false, false};
    if (surf->ShaderMat != nullptr) {
      surf->ShaderMat->Activate(mat.grid, surf, nullptr);
    } else {
      units = std::min(std::max(brush.no_texs, sb.no_texs), kBrushTextureSlots);
      for (int i = 0; i < units; ++i) {
        const Brush& supplier = brush.tex[i] != nullptr ? brush : sb;
        const Texture* tex = supplier.tex[i];
        // An empty slot, or a texture freed since it was put there, leaves its unit alone.
        if (tex == nullptr || tex->texture == 0) continue;
        glActiveTexture(GL_TEXTURE0 + i);
        glClientActiveTexture(GL_TEXTURE0 + i);
        TextureUnitState(*tex, supplier.cache_frame[i], sb, i, texgen);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const int set = tex->coords != 0 ? 1 : 0;
        if (d.buffers) {
          glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[1 + set]);
          glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        } else {
          glTexCoordPointer(2, GL_FLOAT, 0, (set ? surf->vert_tex_coords1 : surf->vert_tex_coords0).data());
        }
        sets[set] = true;
        engine::LoadTextureMatrix(*tex);
      }
    }

    int count = 0;
    const size_t readable = ReadableVertices(*surf, *positions, d.look.fx, sets);
    const uint16_t* indices = DrawableIndices(*surf, readable, scratch, count);
    if (count > 0) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glMultMatrixf(model.grid);
      if (d.buffers && indices == surf->tris.data()) {
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
      } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
      }
      glPopMatrix();
    }

    for (int i = 0; i < units; ++i) engine::ResetTextureUnit(i, GL_TEXTURE_2D, texgen);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    if (depth_write_off) {
      glDepthMask(GL_TRUE);
      depth_write_off = false;
    }
    if (Global::fog_enabled == 1 && fog_off) {
      glEnable(GL_FOG);
      fog_off = false;
    }
    if (surf->ShaderMat != nullptr) surf->ShaderMat->Deactivate();
  }
  if (depth_write_off) glDepthMask(GL_TRUE);
  if (Global::fog_enabled == 1 && fog_off) glEnable(GL_FOG);
}

// ---- Transparency ------------------------------------------------------------------------------

namespace {

bool NeedsTransparency(const Brush& b) {
  const Texture* first = b.tex[0];
  return b.alpha < 1 || b.blend == kBrushBlendMultiply || b.blend == kBrushBlendAdd || (b.fx & kBrushFxAlphaVertex) ||
         (first != nullptr && (first->flags & kTextureAlpha));
}

}  // namespace

int Mesh::Alpha() {
  int result = NeedsTransparency(brush) ? 1 : 0;
  for (Surface* surf : surf_list) {
    if (surf == nullptr) continue;
    surf->alpha_enable = 0;
    if (result == 1 || (surf->brush != nullptr && NeedsTransparency(*surf->brush))) {
      surf->alpha_enable = 1;
      result = 1;
    }
  }
  return result;
}

// ---- Bare geometry -----------------------------------------------------------------------------

void Mesh::UpdateShadow() {
  const Matrix& model = DrawMatrix();
  std::vector<uint16_t> scratch;
  for (size_t index = 0; index < surf_list.size(); ++index) {
    const Surface* surf = surf_list[index];
    if (surf == nullptr) continue;
    const Surface* positions = anim_render != 0 ? PositionSource(*this, index, *surf) : surf;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, positions->vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
    glColorPointer(4, GL_FLOAT, 0, surf->vert_col.data());
    // Whichever of the three arrays are switched on may be read: all must cover the corners.
    const size_t readable = std::min({std::min<size_t>(std::max(surf->no_verts, 0), Floats(positions->vert_coords, 3)),
                                      Floats(surf->vert_norm, 3), Floats(surf->vert_col, 4)});
    int count = 0;
    const uint16_t* indices = DrawableIndices(*surf, readable, scratch, count);
    if (count == 0) continue;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(model.grid);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
    glPopMatrix();
  }
}
