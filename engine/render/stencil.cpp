// Stencil masks: the mask pass into the stencil buffer and the fill over the viewport. The fill is
// drawn in normalised device coordinates with identity matrices, so it covers the viewport
// whatever the camera's range and zoom; blending goes through the world's state caches so that
// GL and the caches agree afterwards.
#include "engine/render/stencil.h"

#include "engine/scene/references.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/geometry/mesh.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport_fill.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

int Stencil::stencil_base = 0;
std::vector<Stencil*> Stencil::stencil_list;

namespace {

int StencilBits() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits;
}

void SetCompare(int mode, int ref) {
  switch (mode) {
    case 0: glStencilFunc(GL_NOTEQUAL, ref, ~0u); break;
    case 1: glStencilFunc(GL_EQUAL, ref, ~0u); break;
    case 2: glStencilFunc(GL_LEQUAL, ref, ~0u); break;
    case 3: glStencilFunc(GL_GEQUAL, ref, ~0u); break;
    default: break;  // the function of the mask pass stays
  }
}

}  // namespace

Stencil* Stencil::CreateStencil() {
  stencil_base = (StencilBits() - 1) ^ 2;
  Stencil* stencil = new Stencil();
  AddEntityForgetter(&Stencil::StencilsForgetEntity);
  stencil_list.push_back(stencil);
  return stencil;
}

void Stencil::FreeStencil() {
  std::erase(stencil_list, this);
  // Meshes no other stencil holds go back into the scene walk, under the root; one that was
  // put back into the tree meanwhile stays where it is.
  for (Mesh* mesh : meshes) {
    if (mesh->parent != nullptr) continue;
    auto& top = Global::root_ent->child_list;
    if (std::find(top.begin(), top.end(), mesh) != top.end() || Stenciled(mesh)) continue;
    top.push_back(mesh);
  }
  delete this;
}

bool Stencil::Stenciled(const Mesh* mesh) {
  for (const Stencil* stencil : stencil_list)
    if (std::find(stencil->meshes.begin(), stencil->meshes.end(), mesh) != stencil->meshes.end()) return true;
  return false;
}

void Stencil::StencilMesh(Mesh* mesh, int mode) {
  if (mesh == nullptr) return;
  // Out of the scene walk with no parent left behind: its parent's free cannot reach it and it
  // must not reach the parent. Its world placement stays as it was.
  mesh->EntityParent(nullptr, 1);
  Global::root_ent->UnlistChild(mesh);
  meshes.push_back(mesh);
  modes.push_back(mode);
}

void Stencil::StencilClsColor(float red, float green, float blue) {
  cls_r = red / 255.0f;
  cls_g = green / 255.0f;
  cls_b = blue / 255.0f;
}

void Stencil::StencilClsMode(int color, int zbuffer) {
  cls_color = color != 0 ? 1 : 0;
  cls_zbuffer = zbuffer != 0 ? 1 : 0;
}

void Stencil::StencilsForgetEntity(const Entity* entity) {
  for (Stencil* stencil : stencil_list) {
    for (size_t i = stencil->meshes.size(); i-- > 0;) {
      if (stencil->meshes[i] != entity) continue;
      stencil->meshes.erase(stencil->meshes.begin() + static_cast<long>(i));
      stencil->modes.erase(stencil->modes.begin() + static_cast<long>(i));
    }
  }
}

// ---- Drawing ------------------------------------------------------------------------------------

void Stencil::UseStencil() {
  // Without stencil bits the test would pass everywhere and the fill cover the whole viewport.
  if (StencilBits() <= 0) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  DrawMask();
  if (cls_color == 1)
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  else
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  SetCompare(compare_mode, stencil_base + ref_offset);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  DrawFill();
  if (cls_color == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Stencil::UseNoStencil() { glDisable(GL_STENCIL_TEST); }

void Stencil::DrawMask() {
  glClearStencil(stencil_base);
  glClear(GL_STENCIL_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  for (size_t i = 0; i < meshes.size(); ++i) {
    switch (modes[i]) {
      case -1: glStencilOp(GL_KEEP, GL_KEEP, GL_DECR); break;
      case 1: glStencilOp(GL_KEEP, GL_KEEP, GL_INCR); break;
      case 2:
      case -2:
        glStencilOp(GL_KEEP, GL_KEEP, modes[i] == 2 ? GL_DECR : GL_INCR);
        glCullFace(GL_FRONT);
        meshes[i]->UpdateShadow();
        glStencilOp(GL_KEEP, GL_KEEP, modes[i] == 2 ? GL_INCR : GL_DECR);
        glCullFace(GL_BACK);
        break;
      default: break;
    }
    meshes[i]->UpdateShadow();
  }
}

void Stencil::DrawFill() {
  engine::CacheFullbright(true);
  engine::CacheVertexColour(false);
  engine::SetFillMaterial(cls_r, cls_g, cls_b, alpha, alpha);
  if (alpha < 1) {
    engine::CacheBlendEnabled(true);
    engine::CacheBlendMode(1);
  }
  if (cls_zbuffer == 1) {
    glDepthRange(1, 1);
    glDepthFunc(GL_ALWAYS);
    glColor4f(0, 0, 0, 1);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  engine::DrawViewportQuad();
  if (cls_zbuffer == 1) {
    glDepthRange(0, 1);
    glDepthFunc(GL_LEQUAL);
  } else {
    glEnable(GL_DEPTH_TEST);
  }
}
