// The octree's two walks over its cells: for a camera (UpdateTerrain: cells in the view show their
// mesh beyond its near distance and open their sub-cells within their far distance) and for a
// collision query or pick (TreeCheck: cells whose bounding sphere the query's line passes gather
// their near-0 blocks into col_tree and show their instances).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/terrain/octree.h"

namespace {

// Near distances below this (squared) make a block collision geometry.
constexpr float kCollisionNearSq = 1e-7f;

// What a walk shares with every cell it visits; set up by the walk's entry point. Walks never
// interleave.
struct WalkContext {
  std::vector<Mesh*>* list = nullptr;  // where shown instances or temporary copies go
  const Matrix* mat = nullptr;         // the octree's world matrix
  Camera* camera = nullptr;
  float eye[3] = {};  // octree space, stored frame
  float radius_factor = 0;
  float line[6] = {};  // origin, direction (world, command frame)
  float query_radius = 0;
  int32_t vertex_count = 0;  // vertices already in Terrain::mesh_info
};

WalkContext walk;

struct Point {
  float x, y, z;
};

// The world position (stored frame) of a cell centre given in octree space, command frame.
Point WorldCentre(const Matrix& m, float x, float y, float z) {
  const float* g = m.grid;
  const float w = g[3] + g[7] + g[11] + g[15];
  const float sz = -z;
  return {(g[0] * x + g[4] * y + g[8] * sz + g[12]) / w,
          (g[1] * x + g[5] * y + g[9] * sz + g[13]) / w,
          (g[2] * x + g[6] * y + g[10] * sz + g[14]) / w};
}

// The octree's world matrix moved to the cell's centre and scaled by its half extents.
Matrix CellMatrix(const Matrix& m, const OcTreeNode& cell) {
  Matrix out = m;
  const float scale[3] = {cell.half_w, cell.half_h, cell.half_d};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) out.grid[4 * c + r] = m.grid[4 * c + r] * scale[c];
  for (int r = 0; r < 4; ++r)
    out.grid[12 + r] = m.grid[r] * cell.x + m.grid[4 + r] * cell.y - m.grid[8 + r] * cell.z + m.grid[12 + r];
  return out;
}

// A copy of a transparent block to put into the render list at one cell: its own brush and
// matrix, the block's surfaces listed without owning them.
Mesh* TemporaryCopy(const Mesh& block, const Matrix& cell_matrix) {
  auto* copy = new Mesh();
  copy->brush = block.brush;
  block.LendSurfaces(*copy);
  copy->mat = cell_matrix;
  return copy;
}

void ShowMesh(const OcTreeNode& cell) {
  Mesh* mesh = cell.mesh;
  Camera* camera = walk.camera;
  if (cell.block == 0) {
    mesh->alpha_order = mesh->Alpha() ? camera->EntityDistanceSquared(mesh) : 0;
    camera->RenderListAdd(mesh);
    mesh->hide = 1;  // drawn through the list, never through the scene tree
    return;
  }
  const Matrix m = CellMatrix(*walk.mat, cell);
  if (mesh->Alpha() == 0) {
    // Opaque: drawn at once, one matrix rewrite per cell, no copy.
    mesh->mat = m;
    mesh->Render();
    return;
  }
  // The render list sorts by distance and needs one entity per position.
  Mesh* copy = TemporaryCopy(*mesh, m);
  copy->alpha_order = camera->EntityDistanceSquared(copy);
  camera->RenderListAdd(copy);
  walk.list->push_back(copy);
}

// Adds the block's surfaces to the collision mesh, placed in the cell (octree space, command
// frame).
void GatherBlock(const OcTreeNode& cell) {
  for (const Surface* s : cell.mesh->surf_list) {
    if (s == nullptr) continue;
    const int verts = std::min(s->no_verts, static_cast<int>(s->vert_coords.size() / 3));
    if (s->no_tris <= 0 || verts <= 0) continue;
    const int32_t offset = walk.vertex_count;
    for (int t = 0; t < s->no_tris; ++t) {
      if (!s->TriangleValid(t)) continue;
      // Back to the order the corners were given; 32-bit, so many blocks never wrap.
      CollisionMeshAddTriangle32(Terrain::mesh_info, t, s->tris[3 * t + 2] + offset,
                                 s->tris[3 * t + 1] + offset, s->tris[3 * t] + offset, 0);
    }
    for (int v = 0; v < verts; ++v)
      CollisionMeshAddVertex(Terrain::mesh_info, cell.x + s->vert_coords[3 * v] * cell.half_w,
                             cell.y + s->vert_coords[3 * v + 1] * cell.half_h,
                             cell.z - s->vert_coords[3 * v + 2] * cell.half_d);
    walk.vertex_count += verts;
  }
}

// True when the query's line passes the cell's bounding sphere (widened by the query's radius)
// at a parameter of 1 or less; cells behind the origin pass.
bool LineNearCell(const OcTreeNode& cell) {
  const double v[3] = {walk.line[3], walk.line[4], walk.line[5]};
  const double a = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (a == 0) return false;
  Point w = WorldCentre(*walk.mat, cell.x, cell.y, cell.z);
  w.z = -w.z;
  const double d[3] = {walk.line[0] - w.x, walk.line[1] - w.y, walk.line[2] - w.z};
  const double r = static_cast<double>(cell.half_w) * walk.radius_factor + walk.query_radius;
  const double b = 2 * (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]);
  const double c = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - r * r;
  const double disc = b * b - 4 * a * c;
  if (!(disc >= 0)) return false;
  return (-b - std::sqrt(disc)) / (2 * a) <= 1;
}

}  // namespace

// ---- Cells ---------------------------------------------------------------------------------

void OcTreeNode::RenderNode() const {
  const Point w = WorldCentre(*walk.mat, x, y, z);
  const float r = half_w * walk.radius_factor;
  for (const float* plane : walk.camera->frustum)
    if (plane[0] * w.x + plane[1] * w.y + plane[2] * w.z + plane[3] <= -r) return;
  const float dx = walk.eye[0] - x, dy = walk.eye[1] - y, dz = walk.eye[2] + z;
  const float d_sq = dx * dx + dy * dy + dz * dz;
  if (d_sq > near_sq && mesh != nullptr) ShowMesh(*this);
  if (HasChildren() && d_sq < far_sq)
    for (const auto& sub : child) sub->RenderNode();
}

void OcTreeNode::GatherCollision() const {
  if (!LineNearCell(*this)) return;
  if (mesh != nullptr && near_sq < kCollisionNearSq) {
    if (block == 1) {
      GatherBlock(*this);
    } else {
      mesh->hide = 0;  // the collision pass that follows treats it like any visible mesh
      walk.list->push_back(mesh);
    }
  }
  if (HasChildren())
    for (const auto& sub : child) sub->GatherCollision();
}

// ---- The octree's entry points -------------------------------------------------------------

float OcTree::RadiusFactor() const {
  if (!(root.half_w > 0)) return 0;  // a root without width holds no cell to measure
  // By magnitude: a mirrored octree spans as much as an unmirrored one.
  const float m_s = std::max({std::fabs(sx), std::fabs(sy), std::fabs(sz)});
  const float m_h = std::max({root.half_w, root.half_h, root.half_d});
  const float spread = m_s * m_h;
  return std::sqrt(3 * spread * spread) / root.half_w;
}

void OcTree::UpdateTerrain() {
  // Instances a pick or collision showed must not be drawn again through the scene tree.
  HideGathered();
  DeleteTempCopies();
  if (eyepoint == nullptr) return;
  TFormPoint(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1), nullptr, this);
  walk = WalkContext{};
  walk.list = &temp_mesh_list;
  walk.mat = &mat;
  walk.camera = eyepoint;
  walk.eye[0] = tformed_x;
  walk.eye[1] = tformed_y;
  walk.eye[2] = -tformed_z;
  walk.radius_factor = RadiusFactor();
  root.RenderNode();
}

void OcTree::TreeCheck(CollisionInfo* query) {
  HideGathered();
  DeleteCollisionTree(col_tree);
  col_tree = nullptr;
  mesh_info = NewCollisionMesh();
  if (query != nullptr) {
    walk = WalkContext{};
    walk.list = &col_mesh_list;
    walk.mat = &mat;
    // A sweep's line is in the mover's y-scaled space; the cells are tested against the world
    // line, widened by the query's own radius.
    const CollLine& line = query->line;
    const float unscale = query->inv_y_scale;
    const float world_line[6] = {line.origin.x,    line.origin.y * unscale,    line.origin.z,
                                 line.direction.x, line.direction.y * unscale, line.direction.z};
    std::copy_n(world_line, 6, walk.line);
    std::copy_n(world_line, 6, col_line);
    walk.query_radius = std::max({query->radius, query->radii.x, query->radii.y, 0.0f});
    walk.radius_factor = RadiusFactor();
    root.GatherCollision();
  }
  col_tree = NewCollisionTree(mesh_info);
  DeleteCollisionMesh(mesh_info);
  mesh_info = nullptr;
}
