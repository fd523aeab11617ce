// OcTree: a terrain-family entity that places meshes in the cells of an octree over a box around
// its own origin and shows them by cell and by distance from the eye.
//
// Two kinds of content:
// - Instances (OctreeMesh): an ordinary mesh moved under the octree (keeping its world placement)
//   and kept hidden; each render walk that reaches its cell with the eye beyond the cell's near
//   distance puts the mesh itself into that camera's render list.
// - Blocks (OctreeBlock): a mesh used as a template filling its cell: drawn in the cell's own
//   matrix (the octree's world matrix moved to the cell's centre and scaled by its half extents),
//   so one mesh modelled in -1 to 1 repeats in many cells. A block leaves the scene tree (it has
//   no parent afterwards and is drawn only by the octree); with a near distance of 0 its
//   triangles are the octree's collision geometry.
// A cell's far distance gates its sub-cells: they are visited only while the eye is nearer.
//
// Frames: cell centres and the points given to OctreeMesh and OctreeBlock are in the octree's own
// space, command frame (z as the caller gives it); the walks negate z to reach the stored frame.
//
// Lifetime: the cells never own their meshes. Freeing an attached mesh clears it from every cell
// and list of every octree; the world clear frees blocks with the other entities. Transparent
// blocks are drawn through temporary copies that list the block's surfaces as repeats do (they
// hold its share: a block freed first leaves its surfaces to the last copy, and a surface freed
// meanwhile leaves the copies too); they live from the render walk that makes them until the
// octree's next walk or its free, and leave Camera::render_list when they go. CreateOcTree puts
// the octree on terrain_list only; a copy goes on both terrain_list and the entity list.
#pragma once

#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/terrain/terrain.h"

class Mesh;

// One cell of an octree; owned by its parent cell, the root by the octree.
struct OcTreeNode {
  // Far distance every new cell starts with (squared: a distance of 1000).
  static constexpr float kDefaultFarSq = 1000000.0f;

  // The eight sub-cells, made eight at a time; child[0] empty means the cell has none. Sub-cell
  // i lies on the positive side in x when bit 0 of i is set, in y for bit 1, in z for bit 2.
  std::array<std::unique_ptr<OcTreeNode>, 8> child;
  int block = 0;  // 0: mesh is an instance; 1: a block
  float x = 0, y = 0, z = 0;  // centre
  float half_w = 0, half_h = 0, half_d = 0;
  float near_sq = 0;  // the mesh shows only while the eye is farther than this (squared)
  float far_sq = kDefaultFarSq;  // sub-cells are visited only while the eye is nearer (squared)
  Mesh* mesh = nullptr;  // not owned

  bool HasChildren() const { return child[0] != nullptr; }
  // x - half_w <= px < x + half_w, and likewise in y and z.
  bool Contains(float px, float py, float pz) const;
  // Attaches the mesh (or none) to the cell `level` steps below this one that contains
  // (px, py, pz), making sub-cells eight at a time on the way, and stores the distances there
  // squared. An instance (block 0) is hidden; a block leaves its parent's child list and keeps
  // no parent. False when nothing was attached: a negative level, or no cell holds the point.
  bool AttachMesh(Mesh* mesh, int level, float px, float py, float pz, float near, float far,
                  int block);
  // A deep copy of the cell: extents, centre, block, distances and sub-cells; the mesh is kept
  // only for a block (blocks are shared, instances stay with their octree).
  static std::unique_ptr<OcTreeNode> CopyNode(const OcTreeNode& cell);
  // Makes this cell a copy of cell, as CopyNode does.
  void CopyCell(const OcTreeNode& cell);

  // The two walks; the context is set up by OcTree::UpdateTerrain and OcTree::TreeCheck.
  void RenderNode() const;
  void GatherCollision() const;

 private:
  void Split();  // makes the eight sub-cells
  void Hold(Mesh* mesh, int block);
};

class OcTree : public Terrain {
 public:
  // A new octree under parent whose root cell spans -width to +width, -height to +height and
  // -depth to +depth. On terrain_list, not on the entity list.
  static OcTree* CreateOcTree(float width, float height, float depth, Entity* parent = nullptr);

  // Moves the mesh under this octree (keeping its world placement), hides it and, when (x, y, z)
  // lies in the root, attaches it as an instance to the cell `level` steps down that holds the
  // point. near and far are distances from the eye. No mesh clears that cell's mesh.
  void OctreeMesh(Mesh* mesh, int level, float x, float y, float z, float near, float far);
  // When (x, y, z) lies in the root, takes the mesh out of the scene tree (no parent) and
  // attaches it as a block to the cell `level` steps down that holds the point.
  void OctreeBlock(Mesh* mesh, int level, float x, float y, float z, float near, float far);

  OcTree* CopyEntity(Entity* parent) override;
  void FreeEntity() override;
  // Hides the instances the last collision gather showed, deletes the last walk's temporary
  // copies and walks the cells for eyepoint (nothing without one).
  void UpdateTerrain() override;
  // Rebuilds col_tree from the blocks of near distance 0 in cells the query's line passes near,
  // and shows the instances there for the collision pass that follows.
  void TreeCheck(CollisionInfo* query) override;

  // The largest scale magnitude times the largest root half extent, over the root's half width:
  // a cell's bounding radius is its half width times this.
  float RadiusFactor() const;

  OcTreeNode root;
  std::vector<Mesh*> temp_mesh_list;  // the last render walk's copies of transparent blocks; owned
  std::vector<Mesh*> col_mesh_list;   // the instances the last collision gather showed

 private:
  OcTree() = default;
  void AttachAt(Mesh* mesh, int level, float x, float y, float z, float near, float far, int block);
  void DeleteTempCopies();
  void HideGathered();
  // Clears the mesh from every cell and list of this octree.
  void ForgetMesh(const Mesh* mesh);
  static void ForgetFreedEntity(const Entity* entity);

  // Every mesh attached to a cell since it was last freed (some may have been replaced since),
  // so that freeing an entity no cell holds costs one look-up.
  std::unordered_set<const Mesh*> attached_;
};
