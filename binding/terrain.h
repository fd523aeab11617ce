// TTerrain and its subclasses (TGeosphere, TOcTree): the entity wrappers of the engine's terrain family. They share the
// entity family's instance map and mirrors and add the terrain commands, the terrain fields and
// a mirror of the engine's terrain list (height-map terrains, geospheres and octrees alike).
//
// A terrain made by its creation or loading command is on the terrain list only, not on the
// entity list; a copy is on both. The terrain mirror holds, after every binding call that makes
// or frees a terrain, the wrapper of each engine terrain that has one, in engine order.
//
// Fields: size, vsize and level2dzsize point at the engine members; the height samples live in a
// growable array and are read through height() at each call. The camera of the last render
// rebuild and the shader material are read at each call too (eyepoint(), ShaderMat()): the
// engine clears them when that camera or shader goes, so they never hand out a gone wrapper.
#pragma once

#include <memory>
#include <string>

#include "binding/entity.h"

class Geosphere;
class Mesh;
class OcTree;
class TCamera;
class TMesh;
class TShader;
class TTerrain;
class Terrain;

using TerrainMirror = TList<TTerrain>;
using TerrainMirrorPtr = std::shared_ptr<TerrainMirror>;

class TTerrain : public TEntity {
 public:
  using EngineClass = Terrain;

  float *size = nullptr, *vsize = nullptr;
  float* level2dzsize = nullptr;  // the first of the level table's floats
  float* height() const;          // the first height sample; null when there are none
  std::shared_ptr<TCamera> eyepoint() const;
  std::shared_ptr<TShader> ShaderMat() const;

  static const TerrainMirrorPtr terrain_list;
  static inline int terrain_list_id = 0;
  static inline int* tri_count = nullptr;  // triangles of the last rebuild (bound by InitGlobals)

  // A wrapper of the terrain's own class (octrees as TOcTree), filed and bound; no object for null.
  static std::shared_ptr<TTerrain> CreateObject(Terrain* terrain);
  static std::shared_ptr<TTerrain> GetObject(const Entity* address);
  static void InitGlobals();
  void InitFields() override;
  using TEntity::AddList_;
  using TEntity::CopyList_;
  // For the terrain mirror: takes the engine list's newest terrain in when it has a wrapper.
  static void AddList_(const TerrainMirrorPtr& list);
  // Refills the terrain mirror from the engine list, index restarted; any other list is cleared.
  static void CopyList_(const TerrainMirrorPtr& list);

  static std::shared_ptr<TTerrain> CreateTerrain(int grid_size, const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TTerrain> LoadTerrain(const std::string& file, const std::shared_ptr<TEntity>& parent);
  void ModifyTerrain(int x, int z, float height);
  float TerrainHeight(int x, int z);
  float TerrainX(float x, float y, float z);
  float TerrainY(float x, float y, float z);
  float TerrainZ(float x, float y, float z);

  std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& parent) override;
  void Update() override {}
  void UpdateTerrain();
  void RecreateROAM();
  void drawsub(int level, float* v0, float* v1, float* v2);
  void UpdateNormals();
  void col_tree_sub(int level, float* v0, float* v1, float* v2);

 protected:
  Terrain* Engine() const;
  // Leaves the terrain mirror as the wrapper retires (however its terrain is freed).
  void UnbindFields() override;
};

class TGeosphere : public TTerrain {
 public:
  using EngineClass = Geosphere;
  static std::shared_ptr<TGeosphere> CreateObject(Geosphere* geosphere);
  static std::shared_ptr<TGeosphere> CreateGeosphere(int size, const std::shared_ptr<TEntity>& parent);
  static std::shared_ptr<TGeosphere> LoadGeosphere(const std::string& file, const std::shared_ptr<TEntity>& parent);
  // x runs around the sphere, z from the top pole to the bottom one.
  void ModifyGeosphere(int x, int z, float height);
  // The height scale of the next build.
  void GeosphereHeight(float height);

 private:
  Geosphere* Geo() const;
};

// Module-level form for the terrain mirror.
void CopyList(const TerrainMirrorPtr& list);

class TOcTree : public TTerrain {
 public:
  using EngineClass = OcTree;
  static std::shared_ptr<TOcTree> CreateObject(OcTree* octree);
  static std::shared_ptr<TOcTree> CreateOcTree(float width, float height, float depth,
                                               const std::shared_ptr<TEntity>& parent);
  // Fills the cell `level` steps down that holds (x, y, z) with the mesh as a block: the mesh
  // leaves the scene tree and is drawn in the cell's matrix.
  void OctreeBlock(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near, float far);
  // Moves the mesh under the octree as an instance of that cell, shown by distance.
  void OctreeMesh(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near, float far);

 private:
  OcTree* Octree() const;
  // The mesh's wrapper and the child mirrors it left and joined follow the engine's tree.
  void FollowMovedMesh(const std::shared_ptr<TMesh>& mesh, const Entity* old_host);
};
