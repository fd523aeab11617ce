// Fluid: an iso-surface. A mesh whose one surface is thrown away and rebuilt every time a camera
// draws it: the level set, at `threshold`, of a scalar field over world space, polygonised around
// that camera's eye with an octree of cells that are fine near the eye and coarse far from it,
// and marching cubes in the leaf cells. The field is the sum of the fluid's blobs (BlobField), a
// field array sampled in the fluid's own space (FieldArrayValue), or a function the caller gives.
//
// Frames: field functions take and give world positions in the command frame. The surface holds
// the stored frame (z negated) as a flat vertex list, three vertices per triangle, no triangle
// list, with outward normals (away from the larger field). It is drawn in world coordinates: the
// fluid's own matrix is not applied to it (only a field array follows that matrix).
//
// Lifetime: CreateFluid puts the fluid on the entity list under the root pivot. FreeEntity frees
// its surface, caches and field array; its blobs stay alive without a fluid (see Blob). A copy
// (CopyEntity) is a plain Mesh holding the surface as last built, never rebuilt.
//
// Working state (the blob positions and field array a polygonisation samples, its eye and
// level) is shared by all fluids and valid during one polygonisation only.
#pragma once

#include <vector>

#include "engine/geometry/mesh.h"

class Blob;
class Camera;
class FieldArray;

class Fluid : public Mesh {
 public:
  // Octree levels the caches hold; a cell at the last level is always a leaf.
  static constexpr int kLevels = 20;
  // Rows and columns of one level's face cache.
  static constexpr int kCacheSide = 62;
  // Field modes: which working state a polygonisation sets up before it samples the field.
  static constexpr int kBlobMode = 0;
  static constexpr int kArrayMode = 2;
  // A field: three world coordinates (command frame) in, the value there out.
  using FieldFunction = float (*)(float x, float y, float z);

  // ---- Members -------------------------------------------------------------------------------
  int grid_centre[kLevels];  // per level, the cache index of the eye's cell: 31
  // Per level, kCacheSide x kCacheSide values each on the +y, +z and +x faces of split cells,
  // handed to the neighbour on that side; zero-filled at creation and kept from one
  // polygonisation to the next, except values that are not finite, which the next one sets to 0
  // before it starts.
  std::vector<float> face_cache_y;
  std::vector<float> face_cache_z;
  std::vector<float> face_cache_x;
  FieldFunction field_function = nullptr;
  std::vector<Blob*> blob_list;  // in creation order; a blob freed leaves it
  int field_mode = kBlobMode;
  FieldArray* field_array = nullptr;  // owned; made by FluidArray
  float threshold = 0.5f;

  // ---- Creation and settings ----------------------------------------------------------------
  // A new fluid without parent (listed under the root pivot), on the entity list, with one
  // empty surface, the blob field, threshold 0.5 and bounds that never cull it.
  static Fluid* CreateFluid();
  // Installs a field; field-array mode keeps its set-up. A null function draws nothing.
  void FluidFunction(FieldFunction function);
  // Samples the caller's width x height x depth floats (x fastest, then y, then z) as the field,
  // one element per unit of the fluid's own space. The floats stay the caller's and must outlive
  // their use; an earlier field array is freed.
  void FluidArray(float* data, int width, int height, int depth);

  void FreeEntity() override;
  // Rebuilds the surface for the camera being rendered and draws it.
  void Render() override;

  // ---- Polygonisation -----------------------------------------------------------------------
  // Rebuilds the surface around camera's eye (its world position) within its range_far, cut by
  // its frustum planes. A range_far that is not a finite number above 0 leaves the surface
  // empty. A cell at the last level, or too small to split at its distance from the origin, is a
  // leaf; so is every cell when the eye is not finite.
  void Polygonise(const Camera& camera);
  // One octree cell: centre (x, y, z), half-size h, corner values q[n] at
  // (x, y, z) + h * (bit 0, 1, 2 of n ? +1 : -1 on x, y, z).
  void BuildSurface(float x, float y, float z, float h, const float q[8]);
  // Appends the triangles of the cube from (x0, y0, z0) to (x1, y1, z1) with corner values q
  // (numbered as BuildSurface numbers them).
  void MarchCube(float x0, float y0, float z0, float x1, float y1, float z1, const float q[8]);
  // The value at the centre of a square face, given its corner values a00, a10, a01 and a11,
  // that a linear interpolation from the corners or edge midpoints to the centre crosses the
  // threshold t where the face's undivided iso-line does.
  static float FaceCentreValue(float a00, float a10, float a01, float a11, float t);

  // ---- Built-in fields ----------------------------------------------------------------------
  // Sum over the polygonisation's blobs of charge / squared distance; 0 without blobs.
  static float BlobField(float x, float y, float z);
  // The polygonisation's field array sampled trilinearly; 0 outside it or without one.
  static float FieldArrayValue(float x, float y, float z);

 protected:
  Fluid();

 private:
  // Starts the working state for this fluid's field mode.
  void SetUpField() const;
  // Stores v into a face-cache slot, noting the slot when v is not finite.
  void Keep(float& slot, float v);
  // Frustum of the polygonisation's camera.
  const Camera* camera_ = nullptr;
  // The face-cache slots that took a value that is not finite in the last polygonisation, each
  // once for every time it went from a finite value to one that is not.
  std::vector<float*> not_finite_;
  void DrawSurface();
};
