// Collision mesh and triangle tree.
//
// Collision geometry is a triangle soup gathered into a CollisionMesh and then frozen into a
// CollisionTree, an axis-aligned bounding-box tree over the triangles that never changes after
// it is built. The kernel (collision.h) sweeps spheres against it for collision and picking.
// Coordinates are in whatever frame the builder chooses; lines and transforms given to Collide
// must use the same frame (meshes use the command frame).
//
// Corner indices are 32-bit inside. The 16-bit entry points read their corners as signed 16-bit
// numbers (vertices 0 to 32767); builders with more vertices use the 32-bit entry points.
// Triangles whose corners name no existing vertex are left out of the tree when it is built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/geometry/collision.h"

// One triangle of a collision mesh or tree.
struct CollisionMeshTriangle {
  int32_t surface = 0;  // owner-chosen tag handed back on a hit (meshes: 1-based surface number)
  int32_t corner0 = 0, corner1 = 0, corner2 = 0;  // indices into the vertex array
  int32_t index = 0;  // owner-chosen triangle number handed back on a hit
};

struct CollisionMesh {
  std::vector<CollisionMeshTriangle> triangles;  // in the order added
  std::vector<CollVector> vertices;              // in the order added
};

// A box as min x, y, z and max x, y, z.
struct CollBox {
  float min_x, min_y, min_z, max_x, max_y, max_z;
};

class CollisionTree;

// One node of a tree. The nodes of a tree, or of a subtree MakeNode makes, lie in one array in
// visiting order: each split node is followed by its left subtree, then by its right one. A
// node's list points into an array of the same owner; both live as long as their owner.
struct CollisionTreeNode {
  // The box around every corner of every triangle below the node.
  float min_x = 0.0f, min_y = 0.0f, min_z = 0.0f;
  float max_x = 0.0f, max_y = 0.0f, max_z = 0.0f;
  int32_t right = 0;  // split nodes: how many places on the right child lies; 0 in a leaf
  int32_t count = 0;  // leaves: how many triangles they list
  const int32_t* list = nullptr;  // leaves: indices into the tree's triangles

  bool IsLeaf() const { return right == 0; }
  const CollisionTreeNode* Left() const { return right ? this + 1 : nullptr; }
  const CollisionTreeNode* Right() const { return right ? this + right : nullptr; }
  std::span<const int32_t> Triangles() const { return {list, static_cast<size_t>(count)}; }

  // Sets the box around the listed triangles (+infinity to -infinity for an empty list).
  void FitBox(const CollisionTree& tree, const std::vector<int32_t>& list);
};

// A node with its subtree, owning their storage (see CollisionTree::MakeNode). Moving it keeps
// every node where it was; it cannot be copied.
class CollisionSubtree {
 public:
  const CollisionTreeNode& Root() const { return nodes_[0]; }

 private:
  friend class CollisionTree;
  std::unique_ptr<CollisionTreeNode[]> nodes_;
  std::unique_ptr<int32_t[]> lists_;
};

class CollisionTree {
 public:
  // Builds the tree from copies of the mesh's vertices and triangles; the mesh may be deleted
  // right afterwards. A mesh with no (usable) triangles gives one empty leaf.
  explicit CollisionTree(const CollisionMesh& mesh);
  ~CollisionTree();
  CollisionTree(const CollisionTree&) = delete;
  CollisionTree& operator=(const CollisionTree&) = delete;

  // Sweeps a sphere of the radius along the line (times 0 to 1) against every triangle, placed
  // in the line's space by the transform (any invertible affine transform). True when some
  // triangle was hit not later than the time already in the result, which then holds the
  // earliest hit with the triangle's surface tag and number. Whatever order the walk takes, the
  // answer is to the bit (time, normal, triangle and tag) that of a test of each triangle in
  // turn in the tree's order, left subtree before right and list order within a leaf, as
  // CollideNodeInBox visits them: among triangles hit at exactly the same time the one tested
  // last wins. A test of the triangles in another order finds the same hits, wherever the
  // transform puts the tree; as the triangle test's time depends, within rounding, on the best
  // time found before it, its time may lie a float step or so of the line's coordinates either
  // way of this one, and its triangle may be another, which alone is hit within rounding of this
  // time. The normal is always the named triangle's.
  bool Collide(const CollLine& line, float radius, const CollTransform& transform,
               CollisionResult& result) const;

  // True when a triangle of this tree, placed by the transform in the other tree's space,
  // crosses a triangle of the other tree.
  bool Intersect(const CollisionTree& other, const CollTransform& transform) const;

  // The leaf-or-split rule of the build as a function of its own: a new node over the listed
  // triangles (a leaf for up to 16, else a split node with its subtree), owned by the caller.
  // Indices that name no triangle of this tree are dropped. The tree itself never changes once
  // built: the leaves made here are not added to its leaf list.
  CollisionSubtree MakeNode(const std::vector<int32_t>& list) const;

  // Visits the node (one of this tree's, or of a subtree MakeNode made from it) as Collide does,
  // but only when its box overlaps the given box (tree space). A null node is never hit.
  bool CollideNodeInBox(const CollBox& box, const CollLine& line, float radius,
                        const CollTransform& transform, CollisionResult& result,
                        const CollisionTreeNode* node) const;

  // Copies of the mesh's vertices and usable triangles, in the tree's own storage.
  std::span<const CollVector> vertices;
  std::span<const CollisionMeshTriangle> triangles;
  const CollisionTreeNode* root = nullptr;        // the first node; never null once built
  std::vector<const CollisionTreeNode*> leaves;  // in the order made

 private:
  // Each leaf's triangles again, in list order, with what the queries read of them, so a query
  // walks contiguous memory. Entry k belongs to the list entry k of the tree's leaves.
  struct PackedTriangle {
    CollVector a, b, c;
    int32_t surface, index;
  };
  // The bounding sphere the per-triangle cull uses, worked out as the cull itself would.
  struct TriangleSphere {
    CollVector centre;
    float bound;
  };

  // What the node rule reads, worked out once per build. An element is one entry of the list
  // being built (the same triangle may be listed twice); element data is indexed by element.
  struct alignas(16) ElementBox {
    float lo[4], hi[4];  // min and max x, y, z (the fourth lane is unused)
  };
  // (The arrays lie in room the build keeps for the thread's next build; see MakeScratch.)
  struct BuildScratch {
    int32_t* list;         // the triangle of each element (null: element e is triangle e)
    uint32_t* keys[3];     // each element's centre on each axis, ordered bits
    ElementBox* boxes;     // each element's box
    CollBox box;           // the box around them all
    // The elements by centre on each axis; a node owns the same range of all three. An axis is
    // sorted for a subtree where a split on it first comes (see BuildNode).
    int32_t* sorted[3];
    std::byte* sort_room;  // room for sorts: two arrays of (key, element) pairs
    uint8_t* left;         // 1 for each element going to the left child of the node being split
    int32_t* spare;        // room for partitions and for the digits of sorts
  };
  // The axes the splits above a node used, latest first, each once: how the node's list breaks
  // ties (see BuildNode).
  struct AxisHistory {
    int axes[3] = {};
    int count = 0;
    AxisHistory After(int axis) const;  // the history below a split on the axis
  };

  // Where the build writes the nodes (in visiting order), the leaves' lists and, for a tree's own
  // build (no list: element e is triangle e), the leaves' triangles packed.
  struct BuildOutput {
    CollisionTreeNode* nodes;
    int32_t* lists;
    PackedTriangle* triangles;  // null: nothing packed
    CollBox* boxes;
    TriangleSphere* spheres;
    std::vector<const CollisionTreeNode*>* leaves;  // null: leaves not listed
    size_t node_count = 0, list_count = 0;           // written so far
  };

  // The scratch for the n triangles listed (no list: triangles 0 to n-1), valid until the next
  // call on the same thread.
  BuildScratch MakeScratch(const int32_t* list, size_t n) const;
  // Writes the node over the n elements at `begin` of each sorted range (sorted_axes: the axes
  // whose arrays are sorted for it), whose box is `box`, and its subtree to `out`.
  void BuildNode(size_t begin, size_t n, const AxisHistory& history, unsigned sorted_axes,
                 const CollBox& box, BuildScratch& scratch, BuildOutput& out) const;
  void PackLeaf(const int32_t* elements, size_t n, const BuildScratch& scratch,
                BuildOutput& out) const;
  // The first packed triangle of a leaf of this tree.
  size_t PackedIndex(const CollisionTreeNode& leaf) const {
    return static_cast<size_t>(leaf.list - lists_);
  }
  // Collide for a ray, or a sphere through a transform on a path long beside its reach: nodes
  // nearest first, skipping those the swept sphere reaches only after the best hit so far. The
  // nodes are walked with tree_line, the line in tree space (the same times), their boxes grown
  // by `reach`, how far the sphere reaches along each axis of the tree's space; with kCarried
  // the triangles are placed by the transform and tested against `line` with `radius`, else the
  // tree's space is the line's (rays only). `stretch` widens the rounding margin for transforms
  // that magnify errors; `slack` is the rounding of the line's space along each axis of the
  // tree's, which the query box already holds.
  template <bool kCarried>
  bool CollideNearest(const CollLine& line, const CollLine& tree_line,
                      const CollTransform& transform, float stretch, float radius,
                      const CollVector& reach, const CollVector& slack, const CollBox& query,
                      CollisionResult& result) const;

  // The copies, the nodes, the leaves' lists and the packed triangles share one block of memory.
  std::unique_ptr<std::byte[]> storage_;
  const int32_t* lists_ = nullptr;
  PackedTriangle* packed_ = nullptr;
  CollBox* packed_boxes_ = nullptr;            // box of each packed triangle
  TriangleSphere* packed_spheres_ = nullptr;  // bounding sphere of each packed triangle
};

// ---- Building.
CollisionMesh* NewCollisionMesh();
void CollisionMeshAddVertex(CollisionMesh* mesh, float x, float y, float z);
// Appends {surface, c0, c1, c2, index}; the corners are signed 16-bit and widened.
void CollisionMeshAddTriangle(CollisionMesh* mesh, int32_t index, int16_t c0, int16_t c1,
                              int16_t c2, int32_t surface);
// Appends n_tris triangles {surface, corners of triple i, i} and then n_verts vertices (xyz
// triples). Corners address the mesh's whole vertex array, so a caller adding several surfaces
// adds its own vertex offset. Negative counts or missing arrays add nothing.
void CollisionMeshAddSurface(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts,
                             const int16_t* corners, const float* coords, int32_t surface);
// The same with 32-bit corners.
void CollisionMeshAddTriangle32(CollisionMesh* mesh, int32_t index, int32_t c0, int32_t c1,
                                int32_t c2, int32_t surface);
void CollisionMeshAddSurface32(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts,
                               const int32_t* corners, const float* coords, int32_t surface);
void DeleteCollisionMesh(CollisionMesh* mesh);  // null is ignored

// A new tree the caller owns; free it with DeleteCollisionTree. A null mesh gives an empty tree.
CollisionTree* NewCollisionTree(const CollisionMesh* mesh);
void DeleteCollisionTree(CollisionTree* tree);  // null is ignored

// True when an edge of b, as a segment, meets the plane of a at a parameter in [0, 1] at a point
// on or inside each plane through a's edges that stands perpendicular to a.
bool TriangleEdgesCross(const std::array<CollVector, 3>& a, const std::array<CollVector, 3>& b);
