// Geosphere: a planet terrain. A sphere of base radius s about its origin whose radius is pushed
// out by a height field, drawn and collided with through level of detail: an octahedron whose
// eight faces are halved again and again near the eye (drawing) or along a collider's line
// (collision), new edge midpoints placed on the displaced sphere.
//
// Heights, normals and texture coordinates share one square grid in an octahedral layout: the
// top pole at the grid's centre (q, q), the equator on the diamond through the middles of the
// sides, the bottom pole at the corners. Grid point (u, v) lives at index trunc(u) * trunc(s) +
// trunc(v): a stride of s, as the height-map terrain's grid. The -z octahedron vertex and two
// of the bottom copies sit in column 1; the -z root vertex reads its height at column 0.
//
// Of the Terrain members a geosphere uses size (s, half the creation size), vsize (0.05 at
// creation), level2dzsize (its own table of squared split distances), height, col_tree,
// eyepoint and ShaderMat. The height-map operations of Terrain (ModifyTerrain, TerrainHeight,
// TerrainY, the ROAM rebuilds) see no samples on a geosphere and do nothing.
//
// Lifetime as every terrain: on terrain_list from creation (copies also on the entity list),
// FreeEntity takes it off and destroys it.
#pragma once

#include <string>
#include <vector>

#include "engine/terrain/terrain.h"

class Geosphere : public Terrain {
 public:
  // Floats per grid record: normal x, y, z, texture u, v.
  static constexpr int kRecordFloats = 5;
  // Largest creation size (and widest height map): the grid takes 24 bytes per point of a
  // (size + 1)^2 grid, about 400 MB at this size.
  static constexpr int kMaxSize = 4096;

  Entity* CopyEntity(Entity* parent) override;
  // Rebuilds the level-of-detail triangles for eyepoint and draws them (nothing without an
  // eyepoint or grid).
  void UpdateTerrain() override;
  // Rebuilds col_tree around the query's line (the info's current segment, taken as endless).
  void TreeCheck(CollisionInfo* query) override;

  // ---- Statics ---------------------------------------------------------------------------------
  // The last level-of-detail build: per vertex x, y, z (local, stored frame) and its grid record,
  // Terrain::kVertexFloats floats in all. Kept between builds.
  static std::vector<float> geo_vertices;

  // ---- Members ---------------------------------------------------------------------------------
  float lod_scale = 0;  // largest magnitude of the world scale, set by each build
  std::vector<float> grid_attribs;  // kRecordFloats per grid point
  float lod_eye_x = 0, lod_eye_y = 0, lod_eye_z = 0;  // eye or collider (local, stored frame)
  float quarter_size = 0;  // q: creation size / 4

  // ---- Creation and heights --------------------------------------------------------------------
  // A geosphere of base radius size / 2, every height and normal 0, its texture coordinates laid
  // out. A size of 0 or below makes one without a grid, which draws and collides with nothing.
  // A size past kMaxSize makes none: an error line, and null.
  static Geosphere* CreateGeosphere(int size, Entity* parent = nullptr);
  // A geosphere from a grey image of width w: creation size w, each grid point's height the
  // pixel its texture coordinates pick (clamped to the image) / 255, its normal from the image's
  // gradient there. A file that does not open or decode gives a flat geosphere of size 256; an
  // image wider than kMaxSize gives an error line and null.
  static Geosphere* LoadGeosphere(const std::string& file, Entity* parent = nullptr);
  // Stores one height: x runs around the sphere from 0 to 4q, z from the top pole (0) to the
  // bottom pole (2q). Positions outside those ranges, or a geosphere with q of 0, are ignored.
  void ModifyGeosphere(int x, int z, float value);

  // ---- Level-of-detail steps (shared working state: one build at a time) ---------------------
  // A corner of a face: position (local, stored frame) and grid point.
  struct Corner {
    float x, y, z;
    float u, v;
  };
  void geo_drawsub(int depth, const Corner& p1, const Corner& p2, const Corner& p3);
  void geo_col_tree_sub(int depth, const Corner& p1, const Corner& p2, const Corner& p3);

 protected:
  Geosphere() = default;

 private:
  // Grid index of a grid point, or -1 when it falls outside the arrays.
  long GridIndex(float u, float v) const;
  float HeightAt(long index) const;
  // A unit direction's point on the displaced sphere for the height at index.
  Corner OnSphere(float x, float y, float z, float u, float v, long height_index) const;
  void FillLevels(int size);
  void RootCorners(Corner corners[9]) const;
  void ForEachRootFace(void (Geosphere::*step)(int, const Corner&, const Corner&, const Corner&));
  void MeasureLodScale();
  void EyeFromWorld(float x, float y, float z);
  void BuildOctahedron();
  void AssignTexCoords(int counter, const Corner& p1, const Corner& p2, const Corner& p3);
  void TurnNormals();
  bool HasGrid() const { return !height.empty(); }

  float query_radius_ = 0;  // radius of the current collision query or pick
};
