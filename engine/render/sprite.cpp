/*
 * Makes sprites as meshes with one quad surface, loads textured ones, copies them with the quad
 * shared, and edits that quad's texture coordinates and vertex colours in place.
 */
#include "engine/render/sprite.h"

#include "engine/geometry/surface.h"
#include "engine/render/texture.h"
#include "engine/scene/entity_copy.h"

namespace {

struct QuadCorner {
  float x, y, u, v;
};
// SpriteTexCoords and SpriteVertexColor address these corners by index 0 to 3, so their order must
// match the triangles below and the corner mapping there.
constexpr QuadCorner kQuad[4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};

}  // namespace

Sprite* Sprite::CreateSprite(Entity* parent) {
  Sprite* sprite = new Sprite();
  sprite->class_name = "Sprite";
  sprite->AddParent(parent);
  entity_list.push_back(sprite);
  sprite->UpdateMat();

  Surface* quad = sprite->CreateSurface();
  for (const QuadCorner& c : kQuad) quad->AddVertex(c.x, c.y, 0, c.u, c.v);
  quad->AddTriangle(0, 1, 2);
  quad->AddTriangle(0, 2, 3);
  sprite->EntityFX(1);
  return sprite;
}

Sprite* Sprite::LoadSprite(const std::string& file, int flags, Entity* parent) {
  Sprite* sprite = CreateSprite(parent);
  if (Texture* tex = Texture::LoadTexture(file, flags)) sprite->EntityTexture(tex, 0, 0);
  // Only flags with neither bit give additive blend 3: flags 1 gives 1 & 6 = 0 and blends
  // additively, while flags 2 or 4 keep the default blend.
  if ((flags & (kTextureAlpha | kTextureMasked)) == 0) sprite->EntityBlend(3);
  return sprite;
}

Sprite* Sprite::CopyEntity(Entity* parent) {
  Sprite* copy = engine::CopyShell(*this, new Sprite(), parent);
  copy->brush = brush;
  copy->no_surfs = no_surfs;
  copy->surf_list = surf_list;
  // surf_list has to be copied before ShareSurfaces(*copy) runs, so that the copy's list names the
  // source's quad.
  ShareSurfaces(*copy);
  copy->mat_sp = mat_sp;
  copy->angle = angle;
  copy->scale_x = scale_x;
  copy->scale_y = scale_y;
  copy->handle_x = handle_x;
  copy->handle_y = handle_y;
  copy->view_mode = view_mode;
  copy->render_mode = render_mode;
  return copy;
}

void Sprite::RotateSprite(float a) { angle = a; }

void Sprite::ScaleSprite(float x, float y) {
  scale_x = x;
  scale_y = y;
}

void Sprite::HandleSprite(float x, float y) {
  handle_x = x;
  handle_y = y;
}

void Sprite::SpriteViewMode(int mode) { view_mode = mode; }
void Sprite::SpriteRenderMode(int mode) { render_mode = mode; }

void Sprite::SpriteTexCoords(int x, int y, int width, int height, int texture_width, int texture_height,
                             int coord_set) {
  // The quad is surface 1; a sprite without it is left unchanged.
  Surface* quad = GetSurface(1);
  if (quad == nullptr) return;
  // The division is done in double so integer pixels do not truncate: x 32, width 32 and tw 128
  // give u0 0.25 and u1 0.5.
  const double tw = texture_width, th = texture_height;
  const float u0 = static_cast<float>(x / tw), u1 = static_cast<float>((x + width) / tw);
  const float v0 = static_cast<float>(y / th), v1 = static_cast<float>((y + height) / th);
  // Vertices 0 and 3 sit at y -1 with v 1 in kQuad, so they take v1 and pixel row y lands on the
  // quad's top edge.
  quad->VertexTexCoords(0, u0, v1, 0, coord_set);
  quad->VertexTexCoords(1, u0, v0, 0, coord_set);
  quad->VertexTexCoords(2, u1, v0, 0, coord_set);
  quad->VertexTexCoords(3, u1, v1, 0, coord_set);
}

void Sprite::SpriteVertexColor(int vertex, float red, float green, float blue) {
  // Alpha is always written as 1.
  if (Surface* quad = GetSurface(1)) quad->VertexColor(vertex, red, green, blue, 1);
}
