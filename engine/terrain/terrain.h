// Terrain: the height-map terrain, and the base of the terrain family. Its geometry is a square
// grid of height samples, never stored as triangles: every camera that draws it rebuilds a
// level-of-detail triangulation (right-angled triangles halved again and again where the eye is
// near) into one shared vertex array and draws that at once; every collision query or pick
// rebuilds a collision tree around the query's line the same way.
//
// Frames: the grid lies in the terrain's own space in the stored frame, x and z from 0 to `size`,
// y the sample times `vsize`. Callers (TerrainX/Y/Z) see the command frame, where the terrain
// covers z from 0 to -size. The sample of grid point (x, z) is height[x * s + z] with s = size
// truncated: a stride of s, not s + 1, so (x, s) and (x + 1, 0) share one entry.
//
// The engine below this layer reaches terrains only through the hooks Entity declares
// (IsTerrain, DrawTerrain, QueryTerrainTree), which Terrain implements with its own two
// operations UpdateTerrain and TreeCheck; derived terrains override those two.
//
// Lifetime: CreateTerrain and LoadTerrain put the terrain on terrain_list only (not on the entity
// list); CopyEntity puts the copy on both. FreeEntity takes it off and destroys it. eyepoint and
// ShaderMat are borrowed: freeing that camera or shader clears them on every terrain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/entity.h"

class Camera;
class CollisionTree;
class Shader;
struct CollisionInfo;
struct CollisionMesh;

class Terrain : public Entity {
 public:
  // Entries of the level table: one split threshold per recursion depth 0 to 20.
  static constexpr int kLevels = 21;
  // Floats per vertex of roam_vertices: x, y, z, normal x, y, z, u, v.
  static constexpr int kVertexFloats = 8;

  Entity* CopyEntity(Entity* parent) override;
  void FreeEntity() override;
  // Rebuilds roam_vertices for eyepoint and draws them (nothing without an eyepoint).
  virtual void UpdateTerrain();
  // Rebuilds col_tree around the query's line (the info's current segment, taken as endless).
  virtual void TreeCheck(CollisionInfo* query);

  bool IsTerrain() const final { return true; }
  void DrawTerrain(Camera* camera) final;
  const CollisionTree* QueryTerrainTree(CollisionInfo* query) final;

  // ---- Statics of the whole family --------------------------------------------------------
  // Every terrain of the family, in order of creation (copies appended).
  static std::vector<Terrain*> terrain_list;
  static int tri_count;  // triangles of the current or last rebuild, render or collision
  static CollisionMesh* mesh_info;  // the mesh of a collision build in progress, else null
  static std::vector<float> roam_vertices;  // the last render rebuild, kVertexFloats per vertex
  static float col_line[6];  // the current query's line: origin, direction (world, command frame)

  // ---- Members -------------------------------------------------------------------------------
  float max_scale = 0;  // largest magnitude of the world scale, set by each rebuild
  std::vector<float> normals;  // 3 per sample, not normalised
  float eye_x = 0, eye_y = 0, eye_z = 0;  // eye of the current rebuild (terrain space, stored frame)
  float size = 0;   // cells per side
  float vsize = 0;  // vertical scale of the samples
  float level2dzsize[kLevels] = {};
  std::vector<float> height;  // (s + 1)^2 raw samples
  CollisionTree* col_tree = nullptr;  // owned; the last collision build
  Camera* eyepoint = nullptr;         // the camera of the current render rebuild; borrowed
  Shader* ShaderMat = nullptr;        // drawn with when set; borrowed

  // ---- Creation and samples -----------------------------------------------------------------
  // Largest size (and widest height map): the samples and normals take 16 bytes per point of a
  // (size + 1)^2 grid, about 270 MB at this size.
  static constexpr int kMaxSize = 4096;
  // A new terrain of size cells per side, every sample and normal 0. A size of 0 or below makes
  // a terrain without samples, which draws and collides with nothing. A size past kMaxSize makes
  // none: an error line, and null.
  static Terrain* CreateTerrain(int size, Entity* parent = nullptr);
  // A terrain from a grey image: width w gives size w, image row i grid row x = i, each sample
  // the pixel / 255; rows the image lacks (a height below w) read as 0. A file that does not
  // open or decode gives a flat terrain of size 128; an image wider than kMaxSize gives an error
  // line and null.
  static Terrain* LoadTerrain(const std::string& file, Entity* parent = nullptr);
  // Stores the raw sample of grid point (x, z); points outside 0 to s are ignored. The normals
  // are not updated (UpdateNormals does that).
  void ModifyTerrain(int x, int z, float value);
  // The raw sample of grid point (x, z); 0 outside the grid.
  float TerrainHeight(int x, int z) const;
  // The world point (command frame) in terrain space, command frame: its x, resp. its z.
  float TerrainX(float x, float y, float z) const;
  float TerrainZ(float x, float y, float z) const;
  // The surface height (terrain space, samples times vsize) under the world point: the plane
  // through three samples of the cell beneath it, cut along the diagonal from (x0, z0 + 1) to
  // (x0 + 1, z0) of the stored frame. Points outside the grid take the nearest edge; a coordinate
  // that is not a number (from the point or the terrain's matrix) reads as 0.
  float TerrainY(float x, float y, float z) const;
  // Recomputes the normals from the samples (not normalised).
  void UpdateNormals();

  // ---- Rebuilds -----------------------------------------------------------------------------
  // Fills roam_vertices and tri_count for eyepoint (empty without an eyepoint or samples).
  void RecreateROAM();
  // One step of the render recursion over the triangle p1, p2, p3 (p2 the right angle).
  void drawsub(int depth, const float* p1, const float* p2, const float* p3);
  // One step of the collision recursion, filling mesh_info.
  void col_tree_sub(int depth, const float* p1, const float* p2, const float* p3);

  // ---- Drawing shared with the family -------------------------------------------------------
  // Draws triangles * 3 vertices of the interleaved array (kVertexFloats per vertex) in the
  // entity's world matrix with its brush, shader material and texture slots. The array must hold
  // that many vertices.
  static void DrawVertexArray(Entity* entity, const float* vertices, int triangles);

 protected:
  Terrain() = default;
  // Grid points per side minus one, as far as the samples reach: 0 without samples.
  int Side() const;
  // The sample at a grid point or, between grid points, interpolated bilinearly from the four
  // around it; the point is clamped to the grid, a coordinate that is not a number to 0.
  float SampleAt(float x, float z) const;
  void NormalAt(float x, float z, float out[3]) const;
  // The two root triangles' corners A, B, C, D (terrain space, stored frame).
  void Corners(float a[3], float b[3], float c[3], float d[3]) const;
  void MeasureMaxScale();
  // Attaches the terrain under parent and puts it on terrain_list.
  void Register(Entity* parent);
  void MakeEmptyTree();

 private:
  void AllocateGrid(int side);
  int grid_side_ = 0;  // the side the sample arrays were made for
  float query_radius_ = 0;  // radius of the current collision query or pick
};
