// The terrain's two rebuilds, both the same halving recursion over the two root triangles of
// the grid: for a camera (RecreateROAM: triangles in the view, split finer near the eye, written
// into roam_vertices) and for a collision query or pick (TreeCheck: triangles near the query's
// line, split finer near its origin, gathered into col_tree).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/render/camera.h"
#include "engine/terrain/terrain.h"

namespace {

// Recursion depths run 0 to kMaxDepth: at most that many halvings.
constexpr int kMaxDepth = 20;
// A triangle is split while its level's threshold exceeds this times its squared distance from
// the eye.
constexpr double kSplitFactor = 3e-9;

struct Point {
  float x, y, z;
};

Point At(const float* p) { return {p[0], p[1], p[2]}; }

float DistanceSquared(const Point& a, const Point& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The world position of a terrain-space point (stored frame); the division is 1 for any affine
// matrix.
Point World(const Matrix& m, const Point& p) {
  const float* g = m.grid;
  const float w = g[3] + g[7] + g[11] + g[15];
  return {(g[0] * p.x + g[4] * p.y + g[8] * p.z + g[12]) / w,
          (g[1] * p.x + g[5] * p.y + g[9] * p.z + g[13]) / w,
          (g[2] * p.x + g[6] * p.y + g[10] * p.z + g[14]) / w};
}

}  // namespace

// ---- Hooks the engine calls --------------------------------------------------------------------

void Terrain::DrawTerrain(Camera* camera) {
  eyepoint = camera;
  UpdateTerrain();
}

const CollisionTree* Terrain::QueryTerrainTree(CollisionInfo* query) {
  TreeCheck(query);
  return col_tree;
}

// ---- Shared pieces -----------------------------------------------------------------------------

void Terrain::Corners(float a[3], float b[3], float c[3], float d[3]) const {
  const float s = static_cast<float>(Side());
  const float corners[4][3] = {{0, vsize * SampleAt(0, s), s},
                               {s, vsize * SampleAt(s, s), s},
                               {s, vsize * SampleAt(s, 0), 0},
                               {0, vsize * SampleAt(0, 0), 0}};
  std::copy_n(corners[0], 3, a);
  std::copy_n(corners[1], 3, b);
  std::copy_n(corners[2], 3, c);
  std::copy_n(corners[3], 3, d);
}

void Terrain::MeasureMaxScale() {
  // By magnitude: a mirrored terrain spans as much as an unmirrored one.
  max_scale = std::max({std::fabs(EntityScaleX(1)), std::fabs(EntityScaleY(1)),
                        std::fabs(EntityScaleZ(1))});
}

// ---- Render rebuild ----------------------------------------------------------------------------

void Terrain::UpdateTerrain() {
  // The vertex pointers of the draw must address client memory.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  RecreateROAM();
  if (tri_count > 0) DrawVertexArray(this, roam_vertices.data(), tri_count);
}

void Terrain::RecreateROAM() {
  roam_vertices.clear();
  tri_count = 0;
  if (eyepoint == nullptr || Side() == 0) return;
  TFormPoint(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1), nullptr, this);
  eye_x = tformed_x;
  eye_y = tformed_y;
  eye_z = -tformed_z;
  float a[3], b[3], c[3], d[3];
  Corners(a, b, c, d);
  MeasureMaxScale();
  drawsub(0, a, b, c);
  drawsub(0, c, d, a);
}

void Terrain::drawsub(int depth, const float* p1, const float* p2, const float* p3) {
  depth = std::max(depth, 0);  // a caller's step never reads before the level table
  auto emit = [&] {
    for (const float* p : {p1, p2, p3}) {
      float n[3];
      NormalAt(p[0], p[2], n);
      roam_vertices.insert(roam_vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], p[0], p[2]});
    }
    ++tri_count;
  };
  if (depth >= kMaxDepth || eyepoint == nullptr) {
    if (eyepoint != nullptr) emit();
    return;
  }
  Point m{(p1[0] + p3[0]) * 0.5f, 0, (p1[2] + p3[2]) * 0.5f};
  m.y = vsize * SampleAt(m.x, m.z);
  const float r = std::sqrt(std::max({DistanceSquared(At(p1), m), DistanceSquared(At(p2), m),
                                      DistanceSquared(At(p3), m), 0.0f}));
  const Point w = World(mat, m);
  for (const float* plane : eyepoint->frustum)
    if (plane[0] * w.x + plane[1] * w.y + plane[2] * w.z + plane[3] <= -(r * max_scale)) return;

  if (level2dzsize[depth] > kSplitFactor * DistanceSquared(m, {eye_x, eye_y, eye_z})) {
    const float mid[3] = {m.x, m.y, m.z};
    drawsub(depth + 1, p2, mid, p1);
    drawsub(depth + 1, p3, mid, p2);
    return;
  }
  emit();
}

// ---- Collision rebuild -------------------------------------------------------------------------

void Terrain::TreeCheck(CollisionInfo* query) {
  DeleteCollisionTree(col_tree);
  col_tree = nullptr;
  mesh_info = NewCollisionMesh();
  tri_count = 0;
  if (query != nullptr && Side() > 0) {
    // A sweep's line is in the mover's y-scaled space; the tree is built around the world line.
    const CollLine& line = query->line;
    const float unscale = query->inv_y_scale;
    const float world_line[6] = {line.origin.x,    line.origin.y * unscale,    line.origin.z,
                                 line.direction.x, line.direction.y * unscale, line.direction.z};
    std::copy_n(world_line, 6, col_line);
    query_radius_ = std::max({query->radius, query->radii.x, query->radii.y, 0.0f});
    TFormPoint(col_line[0], col_line[1], col_line[2], nullptr, this);
    eye_x = tformed_x;
    eye_y = tformed_y;
    eye_z = -tformed_z;
    float a[3], b[3], c[3], d[3];
    Corners(a, b, c, d);
    MeasureMaxScale();
    col_tree_sub(0, a, b, c);
    col_tree_sub(0, c, d, a);
  }
  col_tree = NewCollisionTree(mesh_info);
  DeleteCollisionMesh(mesh_info);
  mesh_info = nullptr;
}

void Terrain::col_tree_sub(int depth, const float* p1, const float* p2, const float* p3) {
  if (mesh_info == nullptr) return;  // only inside TreeCheck
  depth = std::max(depth, 0);
  auto emit = [&] {
    const int32_t t = tri_count;
    for (const float* p : {p1, p2, p3}) CollisionMeshAddVertex(mesh_info, p[0], p[1], -p[2]);
    CollisionMeshAddTriangle32(mesh_info, t, 3 * t + 2, 3 * t + 1, 3 * t, 0);
    ++tri_count;
  };
  if (depth >= kMaxDepth) {
    emit();
    return;
  }
  Point m{(p1[0] + p3[0]) * 0.5f, 0, (p1[2] + p3[2]) * 0.5f};
  m.y = vsize * SampleAt(m.x, m.z);
  const float r = std::sqrt(std::max({DistanceSquared(At(p1), m), DistanceSquared(At(p2), m),
                                      DistanceSquared(At(p3), m), 0.0f}));
  const Point v{col_line[3], col_line[4], col_line[5]};
  const float vv = v.x * v.x + v.y * v.y + v.z * v.z;
  if (vv == 0) return;
  Point w = World(mat, m);
  w.z = -w.z;
  const Point dvec{w.x - col_line[0], w.y - col_line[1], w.z - col_line[2]};
  // The query's own radius widens the sphere: a thick mover touches triangles its bare line
  // passes by.
  const double big_r = static_cast<double>(r) * max_scale + query_radius_;
  const double vd = static_cast<double>(v.x) * dvec.x + static_cast<double>(v.y) * dvec.y +
                    static_cast<double>(v.z) * dvec.z;
  const double dd = static_cast<double>(dvec.x) * dvec.x + static_cast<double>(dvec.y) * dvec.y +
                    static_cast<double>(dvec.z) * dvec.z;
  if ((2 * vd) * (2 * vd) - 4 * static_cast<double>(vv) * (dd - big_r * big_r) < 0) return;

  if (level2dzsize[depth] > kSplitFactor * DistanceSquared(m, {eye_x, eye_y, eye_z})) {
    const float mid[3] = {m.x, m.y, m.z};
    col_tree_sub(depth + 1, p2, mid, p1);
    col_tree_sub(depth + 1, p3, mid, p2);
    return;
  }
  emit();
}
