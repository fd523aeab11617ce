// Voxel sprites: the three stacks of slices with their level subsets, and their drawing. The
// slices are drawn from client arrays as quads; each material unit's state is undone after the
// draw, so mesh drawing finds texture unit 0 active, no texture-coordinate array on and the
// normal array as its cache says.
#include "engine/render/voxel_sprite.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/fixed_texturing.h"
#include "engine/render/state_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"

namespace {

constexpr int kMaskedFlag = 4;
constexpr int kMipmapFlag = 8;

// Corner positions of a slice at t across the given axis, in the order (u, v) = (-1, -1),
// (1, -1), (1, 1), (-1, 1) over the two other axes in x, y, z order.
void SliceCorner(int axis, float t, int corner, float p[3]) {
  static const float kU[4] = {-1, 1, 1, -1};
  static const float kV[4] = {-1, -1, 1, 1};
  const int a = axis == 0 ? 1 : 0;  // the first other axis
  const int b = axis == 2 ? 1 : 2;  // the second other axis
  p[axis] = t;
  p[a] = kU[corner];
  p[b] = kV[corner];
}

int TextureUnits() {
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  return std::max(units, 1);
}

}  // namespace

// ---- Creation -----------------------------------------------------------------------------------

VoxelSprite* VoxelSprite::CreateVoxelSprite(int slices, Entity* parent) {
  VoxelSprite* sprite = new VoxelSprite();
  sprite->class_name = "VoxelSprite";
  sprite->AddParent(parent);
  entity_list.push_back(sprite);
  sprite->UpdateMat();
  sprite->min_x = sprite->min_y = sprite->min_z = -1;
  sprite->max_x = sprite->max_y = sprite->max_z = 1;
  const int n = std::clamp(slices, 1, kMaxSlices);
  for (int axis = 0; axis < 3; ++axis) {
    sprite->CreateSurface();
    sprite->BuildStack(axis, n);
  }
  sprite->reset_bounds = 0;  // the cube's box stays in force
  sprite->cull_radius = -1.7320508f;  // the cube's half diagonal
  return sprite;
}

// Slices j / n for j = -n ... n, four corners each, then the level subsets: slices 0, a, 2a ...
// for a = 2, 4, 8 ... while a <= 2n.
void VoxelSprite::BuildStack(int axis, int n) {
  Surface& s = *surf_list[static_cast<size_t>(axis)];
  std::vector<float> volume_coords;
  for (int j = -n; j <= n; ++j) {
    const float t = static_cast<float>(j) / static_cast<float>(n);
    for (int corner = 0; corner < 4; ++corner) {
      float p[3];
      SliceCorner(axis, t, corner, p);
      s.tris.push_back(static_cast<uint16_t>(s.no_verts));
      s.AddVertex(p[0], p[1], p[2]);
      for (float c : p) volume_coords.push_back((c + 1) / 2);
    }
    ++s.no_tris;
  }
  for (int v = 0; v < s.no_verts; ++v) {
    s.vert_norm[3 * v + 2] = -1;  // stored (0, 0, -1)
  }
  s.vert_tex_coords1 = std::move(volume_coords);

  const int last = 2 * n;
  level_offsets[axis][0] = 0;
  int k = 1;
  for (int a = 2; a <= last && k < kLevels; a *= 2, ++k) {
    level_offsets[axis][k] = static_cast<int>(s.tris.size());
    for (int slice = 0; slice <= last; slice += a)
      for (int corner = 0; corner < 4; ++corner) s.tris.push_back(static_cast<uint16_t>(4 * slice + corner));
  }
  s.reset_vbo = -1;
}

void VoxelSprite::VoxelSpriteMaterial(Texture* material) {
  if (material == nullptr || no_materials >= kMaxMaterials) return;
  materials[no_materials++] = material;
}

// ---- Levels -------------------------------------------------------------------------------------

int VoxelSprite::Level(float view_z, float range_far) {
  if (!(range_far > 0)) return 0;  // an unbounded range: every distance is near
  const float level = -view_z * 16 / range_far;
  // Behind the camera or from a broken matrix: the nearest level.
  if (!(level > 0)) return 0;
  return level >= kLevels - 1 ? kLevels - 1 : static_cast<int>(level);
}

int VoxelSprite::LastLevel(int n) {
  int k = 0;
  while (k + 1 < kLevels && (2 << k) <= 2 * n) ++k;
  return k;
}

int VoxelSprite::LevelIndexCount(int n, int level) {
  const int k = std::clamp(level, 0, LastLevel(n));
  return 4 * (2 * n / (1 << k) + 1);
}

// ---- Drawing ------------------------------------------------------------------------------------

void VoxelSprite::Render() {
  if (surf_list.size() < 3 || Global::camera_in_use == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_CULL_FACE);
  glPushMatrix();
  glMultMatrixf(mat.grid);
  engine::CacheFullbright(false);  // the normal array on, as the cache will say

  const GLfloat ambient[4] = {Global::ambient_red, Global::ambient_green, Global::ambient_blue, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat colour[4] = {brush.red, brush.green, brush.blue, brush.alpha};
  const GLfloat shine[4] = {brush.shine, brush.shine, brush.shine, brush.shine};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);

  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const int level = Level(m[14], Global::camera_in_use->range_far);
  const float x = std::fabs(m[2]), y = std::fabs(m[6]), z = std::fabs(m[10]);
  const int axis = x >= y && x >= z ? 0 : (y >= z ? 1 : 2);
  const Surface& stack = *surf_list[static_cast<size_t>(axis)];
  const int n = std::max((stack.no_tris - 1) / 2, 1);
  const int k = std::min(level, LastLevel(n));
  const int first = level_offsets[axis][k];
  const int count = LevelIndexCount(n, level);

  BindMaterials(stack);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glVertexPointer(3, GL_FLOAT, 0, stack.vert_coords.data());
  glNormalPointer(GL_FLOAT, 0, stack.vert_norm.data());
  glColorPointer(4, GL_FLOAT, 0, stack.vert_col.data());
  if (first >= 0 && static_cast<size_t>(first) + count <= stack.tris.size())
    glDrawElements(GL_QUADS, count, GL_UNSIGNED_SHORT, stack.tris.data() + first);

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  ReleaseMaterials();
}

void VoxelSprite::BindMaterials(const Surface& stack) {
  const int units = std::min(no_materials, TextureUnits());
  for (int i = 0; i < units; ++i) {
    const Texture& t = *materials[i];
    glActiveTexture(GL_TEXTURE0 + i);
    glClientActiveTexture(GL_TEXTURE0 + i);
    glEnable(GL_TEXTURE_3D);
    glBindTexture(GL_TEXTURE_3D, t.texture);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (t.flags & kMaskedFlag)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    const bool mipmapped = (t.flags & kMipmapFlag) != 0;
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    engine::SetTextureEnvironment(t.blend);
    glTexCoordPointer(3, GL_FLOAT, 0, stack.vert_tex_coords1.data());
  }
}

void VoxelSprite::ReleaseMaterials() {
  const int units = std::min(no_materials, TextureUnits());
  for (int i = 0; i < units; ++i) engine::ResetTextureUnit(i, GL_TEXTURE_3D, false);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
}
