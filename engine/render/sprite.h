// Sprite: a mesh of one textured quad drawn turned toward the camera. Besides the mesh it carries
// a roll angle, a scale and a handle in its own plane, a view mode (how it turns toward the camera)
// and a render mode (drawn on its own, merged into a sprite batch, or drawn as one point of a
// particle batch). The camera pass builds its billboard matrix mat_sp (Camera::UpdateSprite).
//
// The quad is surface 1: vertices (-1, -1), (-1, 1), (1, 1), (1, -1) at z 0 with texture
// coordinates (0, 1), (0, 0), (1, 0), (1, 1), triangles (0, 1, 2) and (0, 2, 3). Copies share the
// quad with their source: changing its texture coordinates or colours on one changes all, and the
// last of them to be freed frees it.
//
// Member order is part of the interface: the sprite's own members follow the mesh's.
#pragma once

#include <string>

#include "engine/geometry/mesh.h"

class Sprite : public Mesh {
 public:
  float angle = 0;    // roll in the sprite's plane, degrees
  float scale_x = 1;  // width factor of the quad
  float scale_y = 1;  // height factor of the quad
  float handle_x = 0;  // point of the quad (-1 to 1 spans it) that sits at the sprite's position
  float handle_y = 0;
  int view_mode = 1;    // 1 faces the camera, 3 the camera's yaw then pitch, 4 its yaw only
  int render_mode = 1;  // 1 alone, 2 in a sprite batch, 3 a point of a particle batch

  // A new full-bright sprite under parent (none: listed under the root pivot).
  static Sprite* CreateSprite(Entity* parent = nullptr);
  // A new sprite textured with the image file loaded with the texture flags; without the alpha
  // (2) or masked (4) flag it blends additively. A file that gives no texture gives an untextured
  // sprite.
  static Sprite* LoadSprite(const std::string& file, int flags = 1, Entity* parent = nullptr);
  // A copy with its children under parent, sharing the quad.
  Sprite* CopyEntity(Entity* parent = nullptr) override;
  // The billboard matrix mat_sp, turned toward the camera being rendered.
  const Matrix& DrawMatrix() const override { return mat_sp; }

  void RotateSprite(float angle);
  void ScaleSprite(float x, float y);
  void HandleSprite(float x, float y);
  void SpriteViewMode(int mode);
  void SpriteRenderMode(int mode);
  // Maps the quad onto the pixel rectangle (x, y, width, height) of a texture_width x
  // texture_height image, in the given texture-coordinate set.
  void SpriteTexCoords(int x, int y, int width, int height, int texture_width, int texture_height,
                       int coord_set = 0);
  // Colour (0 to 255) of quad vertex 0 to 3, alpha 1.
  void SpriteVertexColor(int vertex, float red, float green, float blue);

 private:
  Sprite() = default;
};
