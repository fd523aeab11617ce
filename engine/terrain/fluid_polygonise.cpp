// The fluid's polygoniser: an octree of cells around the eye, split while the eye is near,
// culled by the camera's frustum, the leaves marched as cubes. Lattice values shared between
// cells of one level pass from a cell to its +x, +y and +z neighbours through the face caches;
// where a split cell meets a leaf neighbour, the shared values are replaced by what the leaf's
// cube implies, so no cracks open between levels.
#include <algorithm>
#include <cmath>

#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/brush.h"
#include "engine/scene/maths.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/field_array.h"
#include "engine/terrain/fluid.h"
#include "engine/terrain/marching_cubes.h"

namespace {

// A cell lies wholly outside a frustum plane when its centre is at least h * sqrt(6) behind it.
constexpr float kSqrt6 = 2.449489742783178f;

struct BlobPoint {
  float x, y, z, charge;
};

// The working state of the polygonisation in progress, shared by every fluid.
struct Working {
  std::vector<BlobPoint> blobs;  // positions (world, command frame) and charges
  const FieldArray* array = nullptr;
  float eye[3] = {};
  int level = 0;
};

Working working;

// Cell size grows with the distance from the eye: a cell is split while 0.1 x its Manhattan
// distance from the eye is at most 3 half-sizes. A distance that is not a number (an eye that is
// not finite) splits nothing.
bool IsLeafAt(float x, float y, float z, float h) {
  const float d = std::fabs(x - working.eye[0]) + std::fabs(y - working.eye[1]) + std::fabs(z - working.eye[2]);
  return !(0.1f * d <= 3 * h);
}

// The 27 values of a split cell at (x, y, z) + h * (i, j, k), i, j, k in -1, 0, +1.
struct Lattice {
  float v[3][3][3];
  float& at(int i, int j, int k) { return v[i + 1][j + 1][k + 1]; }
};

// A cache index: the cell's offset from the eye in half-sizes, around the eye's index. Kept
// inside the cache so that index + 1 is a row too, whatever the rounding far from the origin.
int CacheIndex(int centre, float offset) {
  return ClampedIndex(static_cast<float>(centre) + 0.5f + offset, 0, Fluid::kCacheSide - 2);
}

// One level's face cache as a kCacheSide x kCacheSide grid.
struct CacheLevel {
  float* base;
  float& operator()(int row, int column) const { return base[row * Fluid::kCacheSide + column]; }
};

CacheLevel LevelOf(std::vector<float>& cache, int level) {
  return {cache.data() + static_cast<size_t>(level) * Fluid::kCacheSide * Fluid::kCacheSide};
}

// The values a leaf neighbour on side o implies for the points the cell shares with it.
void MatchFaceNeighbour(Lattice& l, int axis, int side, float threshold) {
  const int u = axis == 0 ? 1 : 0;  // the face's two axes, in x, y, z order
  const int w = axis == 2 ? 1 : 2;
  auto point = [&](int pu, int pw) -> float& {
    int p[3];
    p[axis] = side;
    p[u] = pu;
    p[w] = pw;
    return l.at(p[0], p[1], p[2]);
  };
  const float a00 = point(-1, -1), a10 = point(1, -1), a01 = point(-1, 1), a11 = point(1, 1);
  point(0, 0) = Fluid::FaceCentreValue(a00, a10, a01, a11, threshold);
  point(0, -1) = (a00 + a10) / 2;
  point(0, 1) = (a01 + a11) / 2;
  point(-1, 0) = (a00 + a01) / 2;
  point(1, 0) = (a10 + a11) / 2;
}

void MatchEdgeNeighbour(Lattice& l, const int o[3]) {
  const int free_axis = o[0] == 0 ? 0 : o[1] == 0 ? 1 : 2;
  int lo[3] = {o[0], o[1], o[2]}, hi[3] = {o[0], o[1], o[2]};
  lo[free_axis] = -1;
  hi[free_axis] = 1;
  l.at(o[0], o[1], o[2]) = (l.at(lo[0], lo[1], lo[2]) + l.at(hi[0], hi[1], hi[2])) / 2;
}

// Face offsets in the order their neighbours are tested, then the twelve edge offsets.
constexpr int kFaces[6][2] = {{2, -1}, {2, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 1}};  // axis, side
constexpr int kEdges[12][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                               {-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1},
                               {0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 1}};

void MatchCoarseNeighbours(Lattice& l, float x, float y, float z, float h, float threshold) {
  const float c[3] = {x, y, z};
  for (const auto& face : kFaces) {
    float n[3] = {c[0], c[1], c[2]};
    n[face[0]] += 2 * h * static_cast<float>(face[1]);
    if (IsLeafAt(n[0], n[1], n[2], h)) MatchFaceNeighbour(l, face[0], face[1], threshold);
  }
  for (const auto& o : kEdges) {
    if (IsLeafAt(x + 2 * h * static_cast<float>(o[0]), y + 2 * h * static_cast<float>(o[1]),
                 z + 2 * h * static_cast<float>(o[2]), h))
      MatchEdgeNeighbour(l, o);
  }
}

}  // namespace

// ---- Working state and the built-in fields --------------------------------------------------

void Fluid::SetUpField() const {
  working.blobs.clear();
  working.array = nullptr;
  if (field_mode == kBlobMode) {
    for (const Blob* blob : blob_list)
      working.blobs.push_back({blob->mat.grid[12], blob->mat.grid[13], -blob->mat.grid[14], blob->charge});
  } else if (field_mode == kArrayMode && field_array != nullptr) {
    MQ_GetInvMatrix(&field_array->mat);
    working.array = field_array;
  }
}

float Fluid::BlobField(float x, float y, float z) {
  float sum = 0;
  for (const BlobPoint& b : working.blobs) {
    const float dx = b.x - x, dy = b.y - y, dz = b.z - z;
    sum += b.charge / (dx * dx + dy * dy + dz * dz);
  }
  return sum;
}

float Fluid::FieldArrayValue(float x, float y, float z) {
  const FieldArray* a = working.array;
  if (a == nullptr) return 0;
  // Into the array's space: stored frame in, command frame out.
  const float* m = a->mat.grid;
  const float sz = -z;
  const float ax = m[0] * x + m[4] * y + m[8] * sz + m[12];
  const float ay = m[1] * x + m[5] * y + m[9] * sz + m[13];
  const float az = -(m[2] * x + m[6] * y + m[10] * sz + m[14]);
  return a->Sample(ax, ay, az);
}

// ---- Polygonisation -------------------------------------------------------------------------

void Fluid::Polygonise(const Camera& camera) {
  if (surf_list.empty() || surf_list[0] == nullptr) return;
  surf_list[0]->ClearSurface(1, 1);
  // What the last polygonisation left that is not finite goes back to the 0 a new cache holds,
  // so that one such draw does not leave its mark on every later one. A slot written again
  // since with a finite value keeps it.
  for (float* slot : not_finite_)
    if (!std::isfinite(*slot)) *slot = 0;
  not_finite_.clear();
  SetUpField();
  working.eye[0] = camera.EntityX(1);
  working.eye[1] = camera.EntityY(1);
  working.eye[2] = camera.EntityZ(1);
  working.level = 0;
  const float h = camera.range_far;
  // Not above 0, endless or undefined: there is no cell to split.
  if (!(h > 0) || !std::isfinite(h) || field_function == nullptr) return;
  camera_ = &camera;
  const float corners[8] = {};  // the field is never evaluated at the root's corners
  BuildSurface(working.eye[0], working.eye[1], working.eye[2], h, corners);
  camera_ = nullptr;
}

// A value into a cache slot as it is: within one polygonisation a slot gives back what was
// written into it, an infinity too (the blob field at a blob's centre). The caches carry values
// from one polygonisation into the next, but only finite ones: a slot that takes a value that is
// not finite is noted, for the next polygonisation to set back to 0 first. Every slot that holds
// such a value is noted already, so the list is never longer than the caches.
void Fluid::Keep(float& slot, float v) {
  if (!std::isfinite(v) && std::isfinite(slot)) not_finite_.push_back(&slot);
  slot = v;
}

void Fluid::BuildSurface(float x, float y, float z, float h, const float q[8]) {
  if (camera_ != nullptr)
    for (const float* k : camera_->frustum)
      if (k[0] * x + k[1] * y - k[2] * z + k[3] <= -h * kSqrt6) return;
  const int level = working.level;
  // The caches hold kLevels levels: a cell at the last one is never split. Nor is a cell whose
  // children's centres would round onto its own, far from the origin: without culling, all eight
  // would look as near as the eye and split again, eight times more for every level left.
  const float half = h / 2;
  if (IsLeafAt(x, y, z, h) || level >= kLevels - 1 || x + half == x || y + half == y || z + half == z) {
    MarchCube(x - h, y - h, z - h, x + h, y + h, z + h, q);
    return;
  }

  Lattice l;
  for (int n = 0; n < 8; ++n) l.at((n & 1) ? 1 : -1, (n & 2) ? 1 : -1, (n & 4) ? 1 : -1) = q[n];
  const FieldFunction f = field_function;
  l.at(0, 0, 0) = f(x, y, z);
  l.at(1, 0, 0) = f(x + h, y, z);
  l.at(0, 1, 0) = f(x, y + h, z);
  l.at(1, 1, 0) = f(x + h, y + h, z);
  l.at(0, 0, 1) = f(x, y, z + h);
  l.at(1, 0, 1) = f(x + h, y, z + h);
  l.at(0, 1, 1) = f(x, y + h, z + h);

  const int centre = grid_centre[level];
  const int ix = CacheIndex(centre, (x - working.eye[0]) / h);
  const int iy = CacheIndex(centre, (y - working.eye[1]) / h);
  const int iz = CacheIndex(centre, (z - working.eye[2]) / h);
  const CacheLevel cy = LevelOf(face_cache_y, level);
  const CacheLevel cz = LevelOf(face_cache_z, level);
  const CacheLevel cx = LevelOf(face_cache_x, level);
  l.at(0, -1, 0) = cy(ix, iz);
  l.at(1, -1, 0) = cy(ix + 1, iz);
  l.at(0, -1, 1) = cy(ix, iz + 1);
  l.at(0, -1, -1) = cy(ix + 1, iz + 1);
  l.at(0, 0, -1) = cz(ix, iy);
  l.at(1, 0, -1) = cz(ix + 1, iy);
  l.at(0, 1, -1) = cz(ix, iy + 1);
  l.at(-1, 0, -1) = cz(ix + 1, iy + 1);
  l.at(-1, 0, 0) = cx(iy, iz);
  l.at(-1, 1, 0) = cx(iy + 1, iz);
  l.at(-1, 0, 1) = cx(iy, iz + 1);
  l.at(-1, -1, 0) = cx(iy + 1, iz + 1);

  MatchCoarseNeighbours(l, x, y, z, h, threshold);

  Keep(cy(ix, iz), l.at(0, 1, 0));
  Keep(cy(ix + 1, iz), l.at(1, 1, 0));
  Keep(cy(ix, iz + 1), l.at(0, 1, 1));
  Keep(cy(ix + 1, iz + 1), l.at(0, 1, -1));
  Keep(cz(ix, iy), l.at(0, 0, 1));
  Keep(cz(ix + 1, iy), l.at(1, 0, 1));
  Keep(cz(ix, iy + 1), l.at(0, 1, 1));
  Keep(cz(ix + 1, iy + 1), l.at(-1, 0, 1));
  Keep(cx(iy, iz), l.at(1, 0, 0));
  Keep(cx(iy + 1, iz), l.at(1, 1, 0));
  Keep(cx(iy, iz + 1), l.at(1, 0, 1));
  Keep(cx(iy + 1, iz + 1), l.at(1, -1, 0));

  working.level = level + 1;
  for (int n = 0; n < 8; ++n) {
    const int b[3] = {n & 1, (n >> 1) & 1, (n >> 2) & 1};
    float child[8];
    for (int m = 0; m < 8; ++m)
      child[m] = l.v[b[0] + (m & 1)][b[1] + ((m >> 1) & 1)][b[2] + ((m >> 2) & 1)];
    BuildSurface(x + half * static_cast<float>(2 * b[0] - 1), y + half * static_cast<float>(2 * b[1] - 1),
                 z + half * static_cast<float>(2 * b[2] - 1), half, child);
  }
  working.level = level;
}

// ---- One cube --------------------------------------------------------------------------------

namespace {

// The corner value (BuildSurface's numbering) at each table corner.
constexpr int kTableCorner[8] = {6, 7, 3, 2, 4, 5, 1, 0};

}  // namespace

void Fluid::MarchCube(float x0, float y0, float z0, float x1, float y1, float z1, const float q[8]) {
  const float t = threshold;
  float value[8], pos[8][3];
  int pattern = 0;
  for (int k = 0; k < 8; ++k) {
    const int n = kTableCorner[k];
    value[k] = q[n];
    pos[k][0] = (n & 1) ? x1 : x0;
    pos[k][1] = (n & 2) ? y1 : y0;
    pos[k][2] = (n & 4) ? z1 : z0;
    if (t > value[k]) pattern |= 1 << k;
  }
  const int cut = marching_cubes::kEdgeTable[pattern];
  if (cut == 0) return;

  float vertex[12][3];
  for (int e = 0; e < 12; ++e) {
    if (!(cut & (1 << e))) continue;
    const int a = marching_cubes::kEdgeCorners[e][0], b = marching_cubes::kEdgeCorners[e][1];
    const float s = (t - value[a]) / (value[b] - value[a]);
    for (int i = 0; i < 3; ++i) vertex[e][i] = pos[a][i] + s * (pos[b][i] - pos[a][i]);
  }

  Surface& surf = *surf_list[0];
  const bool flat = (brush.fx & kBrushFxFlat) != 0;
  const FieldFunction f = field_function;
  const int8_t* row = marching_cubes::kTriangleTable[pattern];
  for (int i = 0; row[i] != -1; i += 3) {
    const float* p[3] = {vertex[row[i]], vertex[row[i + 1]], vertex[row[i + 2]]};
    for (const float* v : p) surf.vert_coords.insert(surf.vert_coords.end(), {v[0], v[1], -v[2]});
    surf.no_verts += 3;
    // Both kinds of normal come out pointing into the larger field; the stored normal is the
    // outward one, in the stored frame: x and y negated, z kept.
    if (flat) {
      const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
      const float w[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
      const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      for (int c = 0; c < 3; ++c) surf.vert_norm.insert(surf.vert_norm.end(), {-n[0], -n[1], n[2]});
      continue;
    }
    for (const float* v : p) {
      const float gx = f(v[0] + 1, v[1], v[2]) - f(v[0] - 1, v[1], v[2]);
      const float gy = f(v[0], v[1] + 1, v[2]) - f(v[0], v[1] - 1, v[2]);
      const float gz = f(v[0], v[1], v[2] + 1) - f(v[0], v[1], v[2] - 1);
      surf.vert_norm.insert(surf.vert_norm.end(), {-gx, -gy, gz});
    }
  }
}

// ---- Face-centre value -----------------------------------------------------------------------

namespace {

// The centre value for a face where one corner c lies alone on its side of t, with its two
// neighbours n1 and n2 across: the iso-line cuts the two edges from c at s and t of their length.
// Where the iso-line runs through c itself (s or t 0) there is no such value: the mean stands.
float LoneCorner(float c, float n1, float n2, float t, float mean) {
  const float s = (t - c) / (n1 - c);
  const float r = (t - c) / (n2 - c);
  const float divisor = 2 * s * r;
  if (divisor == 0 || !std::isfinite(divisor)) return mean;
  return c + (t - c) * (s + r) / divisor;
}

// The centre value for a face split into two pairs of corners along one axis: the iso-line cuts
// the two edges across at s and r.
float SplitFace(float low_a, float low_b, float high_a, float high_b, float s, float r, float t, float mean) {
  const float sum = s + r;
  if (sum >= 1) {
    const float m = (high_a + high_b) / 2;
    const float divisor = 2 - sum;
    return divisor == 0 ? mean : m + (t - m) / divisor;
  }
  const float m = (low_a + low_b) / 2;
  return sum == 0 ? mean : m + (t - m) / sum;
}

}  // namespace

float Fluid::FaceCentreValue(float a00, float a10, float a01, float a11, float t) {
  const int code = (t > a00 ? 1 : 0) | (t > a10 ? 2 : 0) | (t > a01 ? 4 : 0) | (t > a11 ? 8 : 0);
  const float mean = (a00 + a10 + a01 + a11) / 4;
  switch (code) {
    case 1: case 9: case 14: return LoneCorner(a00, a10, a01, t, mean);
    case 2: case 6: case 13: return LoneCorner(a10, a00, a11, t, mean);
    case 4: case 11: return LoneCorner(a01, a00, a11, t, mean);
    case 7: case 8: return LoneCorner(a11, a10, a01, t, mean);
    case 3: case 12:
      return SplitFace(a00, a10, a01, a11, (t - a00) / (a01 - a00), (t - a10) / (a11 - a10), t, mean);
    case 5: case 10:
      return SplitFace(a00, a01, a10, a11, (t - a00) / (a10 - a00), (t - a01) / (a11 - a01), t, mean);
    default: return mean;  // 0 and 15: the iso-line does not cross the face
  }
}
