// OcTree: creation, attaching meshes to cells, copying and freeing, and the clean-up when an
// attached mesh is freed. The two walks over the cells are in octree_walk.cpp.
#include "engine/terrain/octree.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/render/camera.h"
#include "engine/scene/entity_copy.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/scene/references.h"

namespace {

// Calls fn on every cell below and including root, parents before children. By an explicit
// stack: a deep attachment may have made cells a few hundred levels down.
template <typename Cell, typename Fn>
void EachCell(Cell& root, Fn fn) {
  std::vector<Cell*> stack{&root};
  while (!stack.empty()) {
    Cell* cell = stack.back();
    stack.pop_back();
    fn(*cell);
    if (!cell->HasChildren()) continue;
    for (auto it = cell->child.rbegin(); it != cell->child.rend(); ++it) stack.push_back(it->get());
  }
}

}  // namespace

// ---- Cells ---------------------------------------------------------------------------------

bool OcTreeNode::Contains(float px, float py, float pz) const {
  return px >= x - half_w && px < x + half_w && py >= y - half_h && py < y + half_h &&
         pz >= z - half_d && pz < z + half_d;
}

bool OcTreeNode::AttachMesh(Mesh* new_mesh, int level, float px, float py, float pz, float near,
                            float far, int new_block) {
  // A negative level would never reach 0: it attaches nothing rather than splitting cells until
  // the floats run out.
  if (level < 0) return false;
  OcTreeNode* cell = this;
  // Each step halves the extents, so once they drop below what the floats can resolve around
  // the point no sub-cell contains it and the descent ends, whatever the level.
  for (; level > 0; --level) {
    if (!cell->HasChildren()) cell->Split();
    OcTreeNode* next = nullptr;
    for (const auto& sub : cell->child)
      if (sub->Contains(px, py, pz)) {
        next = sub.get();
        break;
      }
    if (next == nullptr) return false;
    cell = next;
  }
  cell->Hold(new_mesh, new_block);
  cell->near_sq = near * near;
  cell->far_sq = far * far;
  return true;
}

void OcTreeNode::Hold(Mesh* new_mesh, int new_block) {
  mesh = new_mesh;
  block = new_block;
  if (mesh == nullptr) return;
  if (block == 0) {
    mesh->hide = 1;
  } else {
    // Out of the scene tree for good: the octree alone draws it. Keeping the old parent would
    // leave a pointer that dangles once that parent is freed.
    Entity* host = mesh->parent;
    if (host == nullptr) host = Global::root_ent;
    std::erase(host->child_list, mesh);
    mesh->parent = nullptr;
  }
  mesh->Alpha();  // marks the surfaces that blend
}

void OcTreeNode::Split() {
  for (int i = 0; i < 8; ++i) {
    auto sub = std::make_unique<OcTreeNode>();
    sub->half_w = half_w * 0.5f;
    sub->half_h = half_h * 0.5f;
    sub->half_d = half_d * 0.5f;
    sub->x = (i & 1) ? x + sub->half_w : x - sub->half_w;
    sub->y = (i & 2) ? y + sub->half_h : y - sub->half_h;
    sub->z = (i & 4) ? z + sub->half_d : z - sub->half_d;
    child[i] = std::move(sub);
  }
}

std::unique_ptr<OcTreeNode> OcTreeNode::CopyNode(const OcTreeNode& cell) {
  auto copy = std::make_unique<OcTreeNode>();
  copy->CopyCell(cell);
  return copy;
}

void OcTreeNode::CopyCell(const OcTreeNode& cell) {
  block = cell.block;
  x = cell.x;
  y = cell.y;
  z = cell.z;
  half_w = cell.half_w;
  half_h = cell.half_h;
  half_d = cell.half_d;
  near_sq = cell.near_sq;
  far_sq = cell.far_sq;
  // Blocks are drawn from many cells and shared; an instance belongs to its own octree.
  mesh = cell.block == 1 ? cell.mesh : nullptr;
  if (!cell.HasChildren()) return;
  for (int i = 0; i < 8; ++i) child[i] = CopyNode(*cell.child[i]);
}

// ---- Creation ------------------------------------------------------------------------------

OcTree* OcTree::CreateOcTree(float width, float height, float depth, Entity* parent) {
  engine::StartEngine();
  AddEntityForgetter(ForgetFreedEntity);
  auto* tree = new OcTree();
  tree->Register(parent);
  tree->MakeEmptyTree();
  tree->root.half_w = width;
  tree->root.half_h = height;
  tree->root.half_d = depth;
  return tree;
}

// ---- Attaching -----------------------------------------------------------------------------

void OcTree::OctreeMesh(Mesh* mesh, int level, float x, float y, float z, float near, float far) {
  if (mesh != nullptr) {
    mesh->EntityParent(this, 1);
    mesh->HideEntity();
  }
  if (root.Contains(x, y, z)) AttachAt(mesh, level, x, y, z, near, far, 0);
}

void OcTree::OctreeBlock(Mesh* mesh, int level, float x, float y, float z, float near, float far) {
  if (root.Contains(x, y, z)) AttachAt(mesh, level, x, y, z, near, far, 1);
}

void OcTree::AttachAt(Mesh* mesh, int level, float x, float y, float z, float near, float far,
                      int block) {
  if (root.AttachMesh(mesh, level, x, y, z, near, far, block) && mesh != nullptr)
    attached_.insert(mesh);
}

// ---- Copying and freeing -------------------------------------------------------------------

OcTree* OcTree::CopyEntity(Entity* parent) {
  auto* copy = engine::CopyShell(*this, new OcTree(), parent);
  copy->brush = brush;
  copy->root.CopyCell(root);
  EachCell(copy->root, [copy](const OcTreeNode& cell) {
    if (cell.mesh != nullptr) copy->attached_.insert(cell.mesh);
  });
  copy->MakeEmptyTree();
  terrain_list.push_back(copy);
  return copy;
}

void OcTree::FreeEntity() {
  DeleteTempCopies();
  // Off the list first: the children freed below must not find this octree's cells.
  std::erase(terrain_list, this);
  DeleteCollisionTree(col_tree);
  col_tree = nullptr;
  for (auto& sub : root.child) sub.reset();
  root.mesh = nullptr;
  attached_.clear();
  col_mesh_list.clear();
  Entity::FreeEntity();  // frees the children, every instance among them
  delete this;
}

void OcTree::DeleteTempCopies() {
  for (Mesh* copy : temp_mesh_list) {
    std::erase(Camera::render_list, copy);
    delete copy;  // lists the block's surfaces without owning them
  }
  temp_mesh_list.clear();
}

void OcTree::HideGathered() {
  for (Mesh* mesh : col_mesh_list) mesh->hide = 1;
  col_mesh_list.clear();
}

// ---- Freed meshes --------------------------------------------------------------------------

void OcTree::ForgetMesh(const Mesh* mesh) {
  std::erase(col_mesh_list, mesh);
  if (attached_.erase(mesh) == 0) return;
  EachCell(root, [mesh](OcTreeNode& cell) {
    if (cell.mesh == mesh) cell.mesh = nullptr;
  });
}

void OcTree::ForgetFreedEntity(const Entity* entity) {
  const auto* mesh = dynamic_cast<const Mesh*>(entity);
  if (mesh == nullptr) return;
  for (Terrain* t : terrain_list)
    if (auto* tree = dynamic_cast<OcTree*>(t)) tree->ForgetMesh(mesh);
}
