// VoxelSprite: a mesh that shows volume textures as a cube of slices. It holds three stacks of
// square slices through the cube from -1 to 1, one stack across each axis (surfaces 1, 2, 3 for
// x, y, z), each slice carrying the 3D texture coordinates of its place in the volume. Drawing
// picks the stack that faces the viewer most directly and, the farther the sprite is from the
// camera, only every second, fourth, eighth ... slice of it, with up to eight volume textures on
// successive texture units.
//
// A surface's `tris` holds quads, not triangles: four indices per slice, `no_tris` counting the
// slices of the full stack; after them come the level subsets, each beginning at its entry of
// `level_offsets`. Texture-coordinate set 1 holds three floats per vertex.
//
// A stack whose `vbo_enabled` is 1 is drawn from its vertex buffers: positions, normals and
// colours in buffers 0, 3 and 4, set 1 at three floats a vertex in buffer 2 and the whole index
// array, level subsets included, in buffer 5. They are filled at creation and again before a
// draw that finds them stale (dirty bits, freed, or refilled in the plain surface layout). A
// stack with `vbo_enabled` 0 is drawn from its arrays; both draw the same slices.
//
// A copy is a plain Mesh with the same surfaces, drawn as a mesh. Materials are not owned.
#pragma once

#include "engine/geometry/mesh.h"

class Surface;
class Texture;

class VoxelSprite : public Mesh {
 public:
  static constexpr int kMaxMaterials = 8;
  static constexpr int kLevels = 16;
  // 4 x (2 x 8,191 + 1) vertices fit one surface's 16-bit indices.
  static constexpr int kMaxSlices = 8191;

  Texture* materials[kMaxMaterials] = {};  // volume textures in texture-unit order
  int no_materials = 0;
  int level_offsets[3][kLevels] = {};  // where level k of stack s begins in its index array

  // A new voxel sprite of 2 x slices + 1 slices per stack under parent. slices below 1 is read
  // as 1, above kMaxSlices as kMaxSlices.
  static VoxelSprite* CreateVoxelSprite(int slices, Entity* parent = nullptr);
  // Appends a material; a ninth (or none) is ignored.
  void VoxelSpriteMaterial(Texture* material);
  // Draws for Global::camera_in_use. Leaves texture unit 0 active with no texture-coordinate
  // array, 3D texturing off on every unit it used, and the modelview matrix selected; a stack
  // drawn from buffers leaves them bound, as mesh drawing does. A stack whose arrays no longer
  // hold the slices drawn (vertices cleared, or with materials fewer than three set-1 floats a
  // vertex) is not drawn.
  void Render() override;

  // The level drawn at view depth z (the modelview translation's z) for a camera range far:
  // 0 to 15, a sixteenth of the range each, clamped (behind the camera 0, beyond the range 15;
  // a range of 0 or below, which has no end, 0).
  static int Level(float view_z, float range_far);
  // How many indices level k of a stack of 2n + 1 slices draws: its whole subset (slices 0,
  // 2^k, 2 x 2^k ... up to 2n); a level past the last subset draws the last one.
  static int LevelIndexCount(int n, int level);
  // The last level with a subset of its own for 2n + 1 slices (the largest k with 2^k <= 2n).
  static int LastLevel(int n);

 private:
  VoxelSprite() = default;
  void BuildStack(int axis, int n);
  // Fills the stack's buffers: UpdateVBO for positions, normals and colours (and whatever else is
  // dirty), then set 1 at three floats a vertex and the whole index array.
  static void UploadStack(Surface& stack);
  // True when the stack's buffers do not hold its arrays as UploadStack leaves them.
  static bool StackBuffersStale(const Surface& stack);
  void BindMaterials(const Surface& stack, bool buffers);
  void ReleaseMaterials();
};
