// Voxel sprites: the three stacks of slices with their level subsets, their vertex buffers, and
// their drawing. The slices are drawn as quads, from the stack's buffers or its client arrays;
// each material unit's state is undone after the draw, so mesh drawing finds texture unit 0
// active, no texture-coordinate array on and the normal array as its cache says.
#include "engine/render/voxel_sprite.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/fixed_texturing.h"
#include "engine/render/state_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "engine/scene/maths.h"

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

constexpr int kVolumeCoordFloats = 3;  // set 1: s, t, r per vertex
// The dirty bits of positions, normals and colours: UpdateVBO's share of a stack's buffers.
constexpr int kStackVertexBits = 1 + 4 + 8;

int VolumeCoordBytes(const Surface& s) { return std::max(s.no_verts, 0) * kVolumeCoordFloats * 4; }
int IndexBytes(const Surface& s) { return static_cast<int>(s.tris.size()) * 2; }

// True when indices [first, first + count) lie in the stack's index array and name vertices its
// arrays hold, set 1 at three floats a vertex included when textured: what drawing may read,
// from buffers filled from those arrays or from the arrays themselves.
bool SlicesFit(const Surface& s, int first, int count, bool textured) {
  if (first < 0 || count < 0 || static_cast<size_t>(first) + count > s.tris.size()) return false;
  if (textured && s.vert_tex_coords1.size() < static_cast<size_t>(std::max(s.no_verts, 0)) * kVolumeCoordFloats)
    return false;
  const auto begin = s.tris.begin() + first;
  return std::all_of(begin, begin + count, [&](uint16_t i) { return i < s.no_verts; });
}

// A byte offset into the bound buffer, as the pointer argument of a GL array call takes it.
const void* BufferOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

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
  for (Surface* s : sprite->surf_list) {
    if (s->vbo_enabled != 1) continue;
    s->reset_vbo = kStackVertexBits;
    UploadStack(*s);
  }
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

// ---- Vertex buffers -----------------------------------------------------------------------------

// UpdateVBO fills set 1 at two floats a vertex and only the first 3 x no_tris indices (the
// triangle layout); the slices need three floats and every index, levels included, so those two
// buffers are filled again here. A set 1 shorter than three floats a vertex goes up padded with
// zeros (drawing skips such a stack).
void VoxelSprite::UploadStack(Surface& stack) {
  if (stack.reset_vbo != -1) stack.reset_vbo |= kStackVertexBits;  // -1 already fills everything
  stack.UpdateVBO();

  const int coord_bytes = VolumeCoordBytes(stack);
  std::vector<float> padded;
  const float* coords = stack.vert_tex_coords1.data();
  if (stack.vert_tex_coords1.size() * 4 < static_cast<size_t>(coord_bytes)) {
    padded = stack.vert_tex_coords1;
    padded.resize(static_cast<size_t>(coord_bytes) / 4, 0.0f);
    coords = padded.data();
  }
  glBindBuffer(GL_ARRAY_BUFFER, stack.vbo_id[2]);
  glBufferData(GL_ARRAY_BUFFER, coord_bytes, coord_bytes ? coords : nullptr, GL_STATIC_DRAW);
  stack.vbo_size[2] = coord_bytes;

  const int index_bytes = IndexBytes(stack);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stack.vbo_id[5]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_bytes, index_bytes ? stack.tris.data() : nullptr, GL_STATIC_DRAW);
  stack.vbo_size[5] = index_bytes;
}

bool VoxelSprite::StackBuffersStale(const Surface& stack) {
  return stack.VBOStale() || stack.vbo_size[2] != VolumeCoordBytes(stack) || stack.vbo_size[5] != IndexBytes(stack);
}

void VoxelSprite::VoxelSpriteMaterial(Texture* material) {
  if (material == nullptr || no_materials >= kMaxMaterials) return;
  materials[no_materials++] = material;
}

// ---- Levels -------------------------------------------------------------------------------------

int VoxelSprite::Level(float view_z, float range_far) {
  if (!(range_far > 0)) return 0;  // an unbounded range: every distance is near
  // Behind the camera or from a broken matrix (NaN): the nearest level.
  return ClampedIndex(-view_z * 16 / range_far, 0, kLevels - 1);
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
  Surface& stack = *surf_list[static_cast<size_t>(axis)];
  const int n = std::max((stack.no_tris - 1) / 2, 1);
  const int k = std::min(level, LastLevel(n));
  const int first = level_offsets[axis][k];
  const int count = LevelIndexCount(n, level);
  const bool buffers = stack.vbo_enabled == 1;
  if (buffers && StackBuffersStale(stack)) UploadStack(stack);

  BindMaterials(stack, buffers);
  if (buffers) {
    glBindBuffer(GL_ARRAY_BUFFER, stack.vbo_id[0]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, stack.vbo_id[3]);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, stack.vbo_id[4]);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stack.vbo_id[5]);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(3, GL_FLOAT, 0, stack.vert_coords.data());
    glNormalPointer(GL_FLOAT, 0, stack.vert_norm.data());
    glColorPointer(4, GL_FLOAT, 0, stack.vert_col.data());
  }
  if (SlicesFit(stack, first, count, no_materials > 0)) {
    const size_t first_byte = static_cast<size_t>(first) * 2;
    glDrawElements(GL_QUADS, count, GL_UNSIGNED_SHORT,
                   buffers ? BufferOffset(first_byte) : stack.tris.data() + first);
  }

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  ReleaseMaterials();
}

void VoxelSprite::BindMaterials(const Surface& stack, bool buffers) {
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
    if (buffers) {
      glBindBuffer(GL_ARRAY_BUFFER, stack.vbo_id[2]);
      glTexCoordPointer(3, GL_FLOAT, 0, nullptr);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glTexCoordPointer(3, GL_FLOAT, 0, stack.vert_tex_coords1.data());
    }
  }
}

void VoxelSprite::ReleaseMaterials() {
  const int units = std::min(no_materials, TextureUnits());
  for (int i = 0; i < units; ++i) engine::ResetTextureUnit(i, GL_TEXTURE_3D, false);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_MODELVIEW);
}
