// Camera: an entity that looks at the scene. It owns a viewport on the window, clear settings, a
// projection (perspective or orthographic, with range and zoom), linear fog, and the view matrix
// and frustum planes of its last Update. Every live camera is on cam_list, which
// Global::RenderWorld walks each frame; Update sets the OpenGL viewport, clear, fog and matrices
// for the camera, Render draws the scene through it.
//
// Frames: positions given to or returned by these operations are in the command frame; the
// matrices and the frustum planes hold the stored (OpenGL) frame.
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position in this declaration, statics counted (cam_list 1 ... frustum 29).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/entity.h"

class Mesh;
class Sprite;
class Surface;

class Camera : public Entity {
 public:
  // Every live camera, in creation order until Global::RenderWorld sorts it.
  static inline constinit std::vector<Camera*> cam_list{};
  // The meshes of the last pass, in drawing order; not owned. A mesh freed later leaves it (its
  // FreeEntity, through the entity forgetters); the pass's temporary sprite-batch meshes and an
  // octree's temporary copies leave it when they are deleted.
  static inline constinit std::vector<Mesh*> render_list{};
  int vx = 0, vy = 0, vwidth = 0, vheight = 0;  // viewport in window pixels, y from the bottom
  float cls_r = 0, cls_g = 0, cls_b = 0;        // clear colour, 0 to 1
  uint8_t cls_color = 1, cls_zbuffer = 1;       // clear the colour buffer, the depth buffer
  float range_near = 1, range_far = 1000, zoom = 1;
  int proj_mode = 1;  // 1 perspective, 2 orthographic, other values: identity projection
  int fog_mode = 0;   // 1 or above: linear fog
  float fog_r = 0, fog_g = 0, fog_b = 0;
  float fog_range_near = 1, fog_range_far = 1000;
  int project_enabled = 0;  // the next Update captures the OpenGL viewport into Viewport
  float mod_mat[16] = {};   // view matrix of the last Update
  float proj_mat[16] = {};  // projection matrix, kept by UpdateProjMatrix and the setters
  int Viewport[4] = {};     // OpenGL viewport as last captured
  static inline float projected_x = 0, projected_y = 0, projected_z = 0;  // last CameraProject
  // Normalised planes (a, b, c, d) in the stored frame: right, left, bottom, top, far, near.
  float frustum[6][4] = {};

  // A new camera under parent (none: listed under the root pivot, parent stays null) with the
  // viewport of the whole display (Global::width x Global::height).
  static Camera* CreateCamera(Entity* parent = nullptr);
  // Told of every camera about to be freed, by a layer above that keeps cameras the engine does
  // not know of (terrains keep their eye); installed once, null when nothing listens.
  using FreeListener = void (*)(const Camera*);
  static inline constinit FreeListener free_listener = nullptr;
  // A copy with its children under parent. The view settings are copied; the view matrix,
  // captured viewport and frustum are not, and no projection capture is pending.
  Camera* CopyEntity(Entity* parent = nullptr) override;
  // Removes the camera from every list and deletes it. A camera being rendered stops being
  // Global::camera_in_use.
  void FreeEntity() override;
  // Prepares OpenGL for drawing through this camera: viewport and scissor box, clear, fog,
  // projection, view matrix; then captures the viewport when asked and extracts the frustum.
  void Update() override;
  // Draws the scene once through this camera (Global::camera_in_use is not changed here).
  void Render() override;

  void CameraViewport(int x, int y, int width, int height);
  void CameraClsColor(float red, float green, float blue);  // 0 to 255
  void CameraClsMode(int color, int zbuffer);
  void CameraRange(float near, float far);
  void CameraZoom(float zoom);
  // Stores the mode only: proj_mat follows at the next viewport, range or zoom change, while the
  // projection that Update loads follows at once.
  void CameraProjMode(int mode);
  void CameraFogMode(int mode);
  void CameraFogColor(float red, float green, float blue);  // 0 to 255
  void CameraFogRange(float near, float far);
  // Recomputes proj_mat from the viewport size, range, zoom and mode. A viewport of height 0 has
  // no aspect ratio: the matrix is left as it was.
  void UpdateProjMatrix();
  void ExtractFrustum();  // frustum from mod_mat and proj_mat

  // 0 when the entity's bounding sphere lies wholly outside one frustum plane, else its signed
  // distance from the near plane plus its radius. A mesh's sphere sits at the centre of its box
  // and is scaled by the entity's largest absolute global scale; a sprite's sphere grows further
  // with its quad scale and handle, so that a sprite is culled only when its quad is out of view.
  float EntityInFrustum(Entity* entity);
  // As EntityInFrustum, refreshing a mesh's bounds first. The entity must not be null.
  float EntityInView(Entity* entity);

  // Projects a point of the world into the viewport (x from the left, y from the top, z depth)
  // with the matrices of the last Update and the viewport last captured; the request to capture
  // the viewport is served by the next Update.
  void CameraProject(float x, float y, float z);
  static float ProjectedX() { return projected_x; }
  static float ProjectedY() { return projected_y; }
  static float ProjectedZ() { return projected_z; }

  // Load a projection straight into OpenGL (fovy in radians) and reset the modelview matrix;
  // proj_mat and mod_mat are left alone. The last five arguments are accepted and not used.
  void accPerspective(float fovy, float aspect, float near, float far, float pixdx, float pixdy,
                      float eyedx, float eyedy, float focus);
  void accFrustum(float left, float right, float bottom, float top, float near, float far,
                  float pixdx, float pixdy, float eyedx, float eyedy, float focus);

  // The per-entity step of the render walk: records the entity's old position and matrix and
  // decides whether and how it is drawn through camera: culled meshes and those hidden, wholly
  // transparent or without surfaces are left out, sprites of render mode 2 go into the sprite
  // batches, other meshes into the render list.
  static void UpdateEntityRender(Entity* entity, Entity* camera);
  // Inserts the mesh into render_list: positive orders first (highest first, newest first among
  // equals), then opaque order-0 meshes (newest first), then transparent order-0 meshes from far
  // to near by alpha_order, then negative orders (-1 before -2, in insertion order).
  void RenderListAdd(Mesh* mesh);
  // Turns the sprite toward this camera by its view mode and builds its mat_sp from its angle,
  // scale and handle.
  void UpdateSprite(Sprite* sprite);
  // Appends the sprite's quad (as its mat_sp places it, stored frame), texture coordinates and
  // colours to surf.
  void AddTransformedSpriteToSurface(Sprite* sprite, Surface* surf);

 private:
  Camera() = default;
  // Half-width and half-height of the view at the near plane; false when the viewport has no
  // height (no aspect ratio).
  bool ViewExtents(float& r, float& t) const;
};
