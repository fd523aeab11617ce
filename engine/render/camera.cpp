/*
 * Creates, copies and frees cameras, keeps proj_mat in step with the viewport, range, zoom and
 * mode, and prepares OpenGL for drawing through a camera. Setters store values and call
 * UpdateProjMatrix where the projection depends on them. Update then loads the projection and a
 * view matrix built from the world matrix, and ends by extracting the frustum planes from mod_mat
 * and proj_mat. EntityInFrustum and CameraProject read those matrices, so both see the state of
 * the last Update, and both negate z to pass from the command frame to the stored one.
 */
#include "engine/render/camera.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/mesh.h"
#include "engine/render/sprite.h"
#include "engine/scene/brush.h"
#include "engine/scene/entity_copy.h"
#include "engine/scene/global.h"
#include "engine/scene/projection.h"

namespace {

// The inverse of a world matrix made of rotation and translation (a scale is not undone).
void ViewFromWorld(const float* m, float* v) {
  // Column-major: the rotation part is transposed, and the translation becomes minus the
  // transposed rotation applied to the world position m[12..14].
  v[0] = m[0], v[1] = m[4], v[2] = m[8], v[3] = 0;
  v[4] = m[1], v[5] = m[5], v[6] = m[9], v[7] = 0;
  v[8] = m[2], v[9] = m[6], v[10] = m[10], v[11] = 0;
  v[12] = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
  v[13] = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
  v[14] = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
  v[15] = 1;
}

// How far a sprite's drawn quad reaches from its position, in units of its unscaled quad: the
// billboard stretches the quad by its scale and shifts it by its handle, so a large or offset
// sprite covers more than its mesh bounds say.
float SpriteReach(const Sprite& sprite) {
  // Example: handle_x 0.5 and scale_x 2 give 1.5 * 2 = 3, so the sphere grows threefold; a small
  // centred sprite keeps the factor 1.
  return std::max({1.0f, (1 + std::fabs(sprite.handle_x)) * std::fabs(sprite.scale_x),
                   (1 + std::fabs(sprite.handle_y)) * std::fabs(sprite.scale_y)});
}

}  // namespace

// ---- Creation, copying, freeing ----------------------------------------------------------------

Camera* Camera::CreateCamera(Entity* parent) {
  Camera* cam = new Camera();
  cam->vwidth = Global::width;
  cam->vheight = Global::height;
  cam->UpdateProjMatrix();
  cam->class_name = "Camera";
  cam->AddParent(parent);
  entity_list.push_back(cam);
  cam_list.push_back(cam);
  cam->UpdateMat();
  cam->UpdateProjMatrix();
  return cam;
}

Camera* Camera::CopyEntity(Entity* parent) {
  Camera* copy = engine::CopyShell(*this, new Camera(), parent, &cam_list);

  copy->vx = vx;
  copy->vy = vy;
  copy->vwidth = vwidth;
  copy->vheight = vheight;
  copy->cls_r = cls_r;
  copy->cls_g = cls_g;
  copy->cls_b = cls_b;
  copy->cls_color = cls_color;
  copy->cls_zbuffer = cls_zbuffer;
  copy->range_near = range_near;
  copy->range_far = range_far;
  copy->zoom = zoom;
  copy->proj_mode = proj_mode;
  copy->fog_mode = fog_mode;
  copy->fog_r = fog_r;
  copy->fog_g = fog_g;
  copy->fog_b = fog_b;
  copy->fog_range_near = fog_range_near;
  copy->fog_range_far = fog_range_far;
  copy->project_enabled = 0;
  // proj_mat is rebuilt from the copied settings rather than copied; with a mode other than 1 or
  // 2, or a zero-height viewport, it stays all zeros as in a new camera.
  copy->UpdateProjMatrix();
  return copy;
}

void Camera::FreeEntity() {
  // The listener is told while the camera is still whole, and the camera leaves cam_list and
  // camera_in_use before the delete, which stays last because no member may be touched after it.
  if (free_listener != nullptr) free_listener(this);
  Entity::FreeEntity();
  std::erase(cam_list, this);
  // Drawing code reads the camera being rendered; it must never point at a deleted one.
  if (Global::camera_in_use == this) Global::camera_in_use = nullptr;
  delete this;
}

// ---- Settings ----------------------------------------------------------------------------------

void Camera::CameraViewport(int x, int y, int width, int height) {
  vx = x;
  vy = y;
  vwidth = width;
  vheight = height;
  UpdateProjMatrix();
}

void Camera::CameraClsColor(float red, float green, float blue) {
  cls_r = static_cast<float>(red * kColourScale);
  cls_g = static_cast<float>(green * kColourScale);
  cls_b = static_cast<float>(blue * kColourScale);
}

void Camera::CameraClsMode(int color, int zbuffer) {
  cls_color = color != 0;
  cls_zbuffer = zbuffer != 0;
}

void Camera::CameraRange(float near, float far) {
  range_near = near;
  range_far = far;
  UpdateProjMatrix();
}

void Camera::CameraZoom(float z) {
  zoom = z;
  UpdateProjMatrix();
}

void Camera::CameraProjMode(int mode) { proj_mode = mode; }
void Camera::CameraFogMode(int mode) { fog_mode = mode; }

void Camera::CameraFogColor(float red, float green, float blue) {
  fog_r = static_cast<float>(red * kColourScale);
  fog_g = static_cast<float>(green * kColourScale);
  fog_b = static_cast<float>(blue * kColourScale);
}

void Camera::CameraFogRange(float near, float far) {
  fog_range_near = near;
  fog_range_far = far;
}

// ---- Projection and view -----------------------------------------------------------------------

bool Camera::ViewExtents(float& r, float& t) const {
  if (vheight == 0) return false;
  // Example: an 800 x 600 viewport with range_near 1 and zoom 1 gives ratio 1.333, r = 1 and t =
  // 0.75; zoom 2 halves both and narrows the view.
  const float ratio = static_cast<float>(vwidth) / static_cast<float>(vheight);
  r = range_near / zoom;
  t = range_near / (zoom * ratio);
  return true;
}

void Camera::UpdateProjMatrix() {
  float r = 0, t = 0;
  if ((proj_mode != 1 && proj_mode != 2) || !ViewExtents(r, t)) return;
  const float n = range_near, f = range_far;
  // These are the elements glFrustum and glOrtho build for the symmetric box that Update loads, so
  // proj_mat matches OpenGL's projection; an orthographic view is therefore 2 * range_near / zoom
  // wide.
  std::fill(std::begin(proj_mat), std::end(proj_mat), 0.0f);
  if (proj_mode == 1) {
    proj_mat[0] = n / r;
    proj_mat[5] = n / t;
    proj_mat[10] = (n + f) / (n - f);
    proj_mat[11] = -1;
    proj_mat[14] = -2 * n * f / (f - n);
  } else {
    proj_mat[0] = 1 / r;
    proj_mat[5] = 1 / t;
    proj_mat[10] = -2 / (f - n);
    proj_mat[14] = (n + f) / (n - f);
    proj_mat[15] = 1;
  }
}

void Camera::Update() {
  glViewport(vx, vy, vwidth, vheight);
  glScissor(vx, vy, vwidth, vheight);

  glClearColor(cls_r, cls_g, cls_b, 1.0f);
  GLbitfield clear = 0;
  if (cls_color) clear |= GL_COLOR_BUFFER_BIT;
  if (cls_zbuffer) clear |= GL_DEPTH_BUFFER_BIT;
  if (clear != 0) glClear(clear);

  if (fog_mode >= 1) {
    glEnable(GL_FOG);
    glFogf(GL_FOG_MODE, GL_LINEAR);
    // The global fog flags are written only when the cache differs, and both take the same value.
    if (Global::fog_state_cache != 1) Global::fog_state_cache = Global::fog_enabled = 1;
    glFogf(GL_FOG_START, fog_range_near);
    glFogf(GL_FOG_END, fog_range_far);
    const float colour[4] = {fog_r, fog_g, fog_b, 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
  } else {
    glDisable(GL_FOG);
    if (Global::fog_state_cache != 0) Global::fog_state_cache = Global::fog_enabled = 0;
  }

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // With a zero-height viewport or another mode the projection stays identity.
  float r = 0, t = 0;
  if (ViewExtents(r, t)) {
    if (proj_mode == 1)
      glFrustum(-r, r, -t, t, range_near, range_far);
    else if (proj_mode == 2)
      glOrtho(-r, r, -t, t, range_near, range_far);
  }

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // mod_mat is kept for ExtractFrustum, CameraProject and picking, which read it after this call.
  ViewFromWorld(mat.grid, mod_mat);
  glLoadMatrixf(mod_mat);

  if (project_enabled != 0) {
    glGetIntegerv(GL_VIEWPORT, Viewport);
    project_enabled = 0;
  }
  ExtractFrustum();
}

void Camera::ExtractFrustum() {
  float k[16];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      float sum = 0;
      // k = proj_mat times mod_mat in column-major order: k[j*4+i] is row i, column j.
      for (int q = 0; q < 4; ++q) sum += proj_mat[q * 4 + i] * mod_mat[j * 4 + q];
      k[j * 4 + i] = sum;
    }
  // Plane p = row 3 + sign * row `row` of k.
  static constexpr struct { int row; float sign; } kPlanes[6] = {
      {0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
  for (int p = 0; p < 6; ++p) {
    float* plane = frustum[p];
    // k[c*4+3] is row 3, column c; the first plane, row 3 minus row 0, is the right one, where x
    // equals w.
    for (int c = 0; c < 4; ++c) plane[c] = k[c * 4 + 3] + kPlanes[p].sign * k[c * 4 + kPlanes[p].row];
    // Dividing by the normal's length makes a plane's value at a point a true distance, which
    // EntityInFrustum compares with radii.
    const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    for (int c = 0; c < 4; ++c) plane[c] /= len;
  }
}

// ---- Visibility and projection -----------------------------------------------------------------

float Camera::EntityInFrustum(Entity* entity) {
  float x = entity->EntityX(1), y = entity->EntityY(1), z = entity->EntityZ(1);
  float r = std::fabs(entity->cull_radius);
  if (const auto* mesh = dynamic_cast<const Mesh*>(entity)) {
    // The sphere is centred on the box centre carried into the world by TFormPoint, not on the
    // entity's origin.
    TFormPoint(mesh->min_x + (mesh->max_x - mesh->min_x) * 0.5f, mesh->min_y + (mesh->max_y - mesh->min_y) * 0.5f,
               mesh->min_z + (mesh->max_z - mesh->min_z) * 0.5f, mesh, nullptr);
    x = tformed_x;
    y = tformed_y;
    z = tformed_z;
    // A mirrored (negative) scale spans as much as a positive one.
    r *= std::max({std::fabs(entity->EntityScaleX(1)), std::fabs(entity->EntityScaleY(1)),
                   std::fabs(entity->EntityScaleZ(1))});
    // Example: cull_radius 2 with global scale (1, -3, 1) gives r = 6, and a sprite factor of 3
    // makes it 18.
    if (const auto* sprite = dynamic_cast<const Sprite*>(mesh)) r *= SpriteReach(*sprite);
  }
  float d = 0;
  for (const float* plane : frustum) {
    // The test stops at the first plane the whole sphere lies behind.
    d = plane[0] * x + plane[1] * y + plane[2] * -z + plane[3];
    if (d <= -r) return 0;
  }
  return d + r;  // the near plane is the last one tested
}

float Camera::EntityInView(Entity* entity) {
  // EntityInFrustum reads the box, so it is brought up to date first.
  if (auto* mesh = dynamic_cast<Mesh*>(entity)) mesh->GetBounds();
  return EntityInFrustum(entity);
}

void Camera::CameraProject(float x, float y, float z) {
  project_enabled = 1;
  float wx = 0, wy = 0, wz = 0;
  // The point uses the viewport last captured, not the capture this call requests; when
  // ProjectPoint fails the previous projected values stay.
  if (ProjectPoint(x, y, -z, mod_mat, proj_mat, Viewport, wx, wy, wz) == 0) return;
  projected_x = wx - static_cast<float>(vx);
  // OpenGL counts y from the bottom; vy 0, vheight 600 and wy 100 give projected_y 500 from the
  // top.
  projected_y = static_cast<float>(vy + vheight) - wy;
  projected_z = wz;
}

void Camera::accPerspective(float fovy, float aspect, float near, float far, float, float, float, float,
                            float) {
  // Example: fovy pi/2, near 1 and aspect 1.333 give t = 1 and r = 1.333.
  const float t = near * std::tan(fovy / 2);
  const float r = t * aspect;
  accFrustum(-r, r, -t, t, near, far, 0, 0, 0, 0, 0);
}

void Camera::accFrustum(float left, float right, float bottom, float top, float near, float far, float,
                        float, float, float, float) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The camera's proj_mode still picks the kind, so mode 2 loads glOrtho with these extents and
  // other modes leave identity.
  if (proj_mode == 1)
    glFrustum(left, right, bottom, top, near, far);
  else if (proj_mode == 2)
    glOrtho(left, right, bottom, top, near, far);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
