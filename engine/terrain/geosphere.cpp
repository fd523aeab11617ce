// Geosphere: creation, loading, copying, heights, and the two level-of-detail builds (drawing
// for a camera, collision around a query's line).
#include "engine/terrain/geosphere.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/render/camera.h"
#include "engine/render/decoded_image.h"
#include "engine/scene/entity_copy.h"
#include "engine/scene/file.h"
#include "engine/scene/global.h"
#include "engine/scene/log.h"
#include "engine/scene/maths.h"

constinit std::vector<float> Geosphere::geo_vertices{};

namespace {

// Recursion depths run 0 to kMaxDepth.
constexpr int kMaxDepth = 20;
// Levels of the split table; entry i is the creation size times kLevelValues[i].
constexpr int kTableLevels = 20;
constexpr float kLevelValues[kTableLevels] = {
    1700000, 800000, 40000, 10000, 5000,   1000,    200,     10,      1,        0.1f,
    0.005f,  0.001f, 0.0005f, 0.0002f, 0.0001f, 0.00005f, 0.00002f, 0.00001f, 0.000005f, 0.000002f};
// The creation size of a geosphere whose image does not load.
constexpr int kFallbackSize = 256;
constexpr float kThird = 0.33333334f;

using Corner = Geosphere::Corner;

float DistanceSquared(float ax, float ay, float az, float bx, float by, float bz) {
  const float dx = ax - bx, dy = ay - by, dz = az - bz;
  return dx * dx + dy * dy + dz * dz;
}

// The arithmetic mean of two corners: the point on the chord, with the mean grid point.
Corner Chord(const Corner& a, const Corner& b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.u + b.u) * 0.5f,
          (a.v + b.v) * 0.5f};
}

// The centroid of a face and the radius of the sphere about it holding the three corners.
void Bounds(const Corner& p1, const Corner& p2, const Corner& p3, float c[3], float& radius) {
  c[0] = (p1.x + p2.x + p3.x) * kThird;
  c[1] = (p1.y + p2.y + p3.y) * kThird;
  c[2] = (p1.z + p2.z + p3.z) * kThird;
  float r2 = 0;
  for (const Corner* p : {&p1, &p2, &p3})
    r2 = std::max(r2, DistanceSquared(c[0], c[1], c[2], p->x, p->y, p->z));
  radius = std::sqrt(r2);
}

// The world position of a local point (stored frame); the division is 1 for an affine matrix.
void World(const Matrix& m, const float p[3], float out[3]) {
  const float* g = m.grid;
  const float w = g[3] + g[7] + g[11] + g[15];
  for (int i = 0; i < 3; ++i) out[i] = (g[i] * p[0] + g[4 + i] * p[1] + g[8 + i] * p[2] + g[12 + i]) / w;
}

// trunc(log2(n)) for n >= 1, computed exactly on whole numbers; 0 below 1.
int FloorLog2(int n) {
  int k = 0;
  while (n > 1) {
    n >>= 1;
    ++k;
  }
  return k;
}

}  // namespace

// ---- Creation, copying ---------------------------------------------------------------------------

Geosphere* Geosphere::CreateGeosphere(int size, Entity* parent) {
  if (size > kMaxSize) {
    engine::EngineLog("Error: Geosphere Size Too Large: " + std::to_string(size) + ", at most " +
                      std::to_string(kMaxSize));
    return nullptr;
  }
  engine::StartEngine();
  auto* g = new Geosphere();
  g->FillLevels(size);
  g->ShaderMat = Global::ambient_shader;
  g->MakeEmptyTree();
  g->Register(parent);
  if (size > 0) {
    g->vsize = 0.05f;
    g->size = static_cast<float>(size / 2);
    g->quarter_size = static_cast<float>(size / 4);
    const size_t points = static_cast<size_t>(size + 1) * static_cast<size_t>(size + 1);
    g->height.assign(points, 0.0f);
    g->grid_attribs.assign(points * kRecordFloats, 0.0f);
    g->BuildOctahedron();
  }
  return g;
}

// Entries 0 to n = trunc(log2(size) - 3), at most 19: sizes 5 to 15 fill entry 0 only (the
// truncation goes toward zero), sizes below 5 none; below 1 there is no logarithm to take.
void Geosphere::FillLevels(int size) {
  const int n = size >= 8 ? std::min(FloorLog2(size) - 3, kTableLevels - 1) : size >= 5 ? 0 : -1;
  for (int i = 0; i <= n; ++i) level2dzsize[i] = static_cast<float>(size) * kLevelValues[i];
}

Entity* Geosphere::CopyEntity(Entity* parent) {
  auto* copy = engine::CopyShell(*this, new Geosphere(), parent);
  copy->brush = brush;
  copy->size = size;
  copy->vsize = vsize;
  copy->quarter_size = quarter_size;
  std::copy(std::begin(level2dzsize), std::end(level2dzsize), copy->level2dzsize);
  copy->ShaderMat = ShaderMat;
  copy->height = height;  // a geosphere without a grid gives a copy without one
  copy->grid_attribs = grid_attribs;
  copy->MakeEmptyTree();
  terrain_list.push_back(copy);
  return copy;
}

// ---- Grid ----------------------------------------------------------------------------------------

long Geosphere::GridIndex(float u, float v) const {
  // In doubles, exact for the whole numbers of any grid; a size or point that is huge or not a
  // number lands off the grid instead of overflowing.
  const double whole = std::trunc(static_cast<double>(u)) * std::trunc(static_cast<double>(size)) +
                       std::trunc(static_cast<double>(v));
  const long index = SaturatingCast<long>(whole, -1);
  return index >= 0 && index < static_cast<long>(height.size()) ? index : -1;
}

float Geosphere::HeightAt(long index) const {
  return index >= 0 && index < static_cast<long>(height.size()) ? height[index] : 0.0f;
}

Corner Geosphere::OnSphere(float x, float y, float z, float u, float v, long height_index) const {
  const float len = std::sqrt(x * x + y * y + z * z);
  const float r = len > 0 ? size * (vsize * HeightAt(height_index) + 1) / len : 0.0f;
  return {x * r, y * r, z * r, u, v};
}

// The nine octahedron vertices on the displaced sphere: top, +x, +z, -x, -z, then the bottom pole
// at (s, s), (0, s), (0, 1) and (s, 1).
void Geosphere::RootCorners(Corner c[9]) const {
  const float s = size, q = quarter_size;
  c[0] = OnSphere(0, 1, 0, q, q, GridIndex(q, q));
  c[1] = OnSphere(1, 0, 0, s, q, GridIndex(s, q));
  c[2] = OnSphere(0, 0, 1, q, s, GridIndex(q, s));
  c[3] = OnSphere(-1, 0, 0, 0, q, GridIndex(0, q));
  c[4] = OnSphere(0, 0, -1, q, 1, GridIndex(q, 0));  // its height is read at column 0
  c[5] = OnSphere(0, -1, 0, s, s, 0);
  c[6] = OnSphere(0, -1, 0, 0, s, 0);
  c[7] = OnSphere(0, -1, 0, 0, 1, 0);
  c[8] = OnSphere(0, -1, 0, s, 1, 0);
}

void Geosphere::ForEachRootFace(void (Geosphere::*step)(int, const Corner&, const Corner&,
                                                        const Corner&)) {
  Corner c[9];
  RootCorners(c);
  enum { kTop, kPx, kPz, kNx, kNz, kB0, kB1, kB2, kB3 };
  static constexpr int kFaces[8][3] = {{kTop, kPx, kPz}, {kTop, kPz, kNx}, {kTop, kNx, kNz},
                                       {kTop, kNz, kPx}, {kPz, kPx, kB0},  {kNx, kPz, kB1},
                                       {kNz, kNx, kB2},  {kPx, kNz, kB3}};
  for (const auto& f : kFaces) (this->*step)(0, c[f[0]], c[f[1]], c[f[2]]);
}

void Geosphere::BuildOctahedron() {
  const float s = size, q = quarter_size;
  const Corner c[9] = {{0, 1, 0, q, q},  {1, 0, 0, s, q},  {0, 0, 1, q, s},
                       {-1, 0, 0, 0, q}, {0, 0, -1, q, 1}, {0, -1, 0, s, s},
                       {0, -1, 0, 0, s}, {0, -1, 0, 0, 1}, {0, -1, 0, s, 1}};
  static constexpr int kFaces[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                       {2, 1, 5}, {3, 2, 6}, {4, 3, 7}, {1, 4, 8}};
  const int counter = FloorLog2(SaturatingCast<int>(q));  // q of 0 or 1: the faces themselves
  for (const auto& f : kFaces) AssignTexCoords(counter, c[f[0]], c[f[1]], c[f[2]]);
}

void Geosphere::AssignTexCoords(int counter, const Corner& p1, const Corner& p2,
                                const Corner& p3) {
  if (counter > 0) {
    auto mid = [](const Corner& a, const Corner& b) {
      Corner m = Chord(a, b);
      const float len = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
      m.x /= len;
      m.y /= len;
      m.z /= len;
      return m;
    };
    const Corner m12 = mid(p1, p2), m23 = mid(p2, p3), m31 = mid(p3, p1);
    AssignTexCoords(counter - 1, p3, m31, m23);
    AssignTexCoords(counter - 1, p2, m23, m12);
    AssignTexCoords(counter - 1, p1, m12, m31);
    AssignTexCoords(counter - 1, m31, m12, m23);
    return;
  }
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
  for (const Corner* p : {&p3, &p2, &p1}) {
    const long index = GridIndex(p->u, p->v);
    if (index < 0) continue;
    float* record = &grid_attribs[static_cast<size_t>(index) * kRecordFloats];
    // Rounding can leave |y| a little above 1; the polar angle is then 0 or pi, not NaN.
    const float sine = std::sqrt(std::max(0.0f, 1 - p->y * p->y));
    record[3] = size * (std::atan2(p->z, -p->x) / kTwoPi - 1) / 2;
    record[4] = size * std::atan2(sine, p->y) / kTwoPi;
  }
}

// ---- Heights -------------------------------------------------------------------------------------

void Geosphere::ModifyGeosphere(int x, int z, float value) {
  const int iq = SaturatingCast<int>(quarter_size);
  if (iq <= 0 || x < 0 || x > 4 * iq || z < 0 || z > 2 * iq) return;
  const float Q = quarter_size, X = static_cast<float>(x), Z = static_cast<float>(z);
  const int r = x % iq;
  const float m = std::sqrt(static_cast<float>(r * r + (iq - r) * (iq - r))) / Q;
  const float L = Z * Q / (Z + m * (Q - Z));
  const float M = 2 * Q + (Z - 2 * Q) * Q / (m * (Z - Q) + 2 * Q - Z);
  auto t = [](float f) { return std::trunc(f); };
  float G, H;
  if (Z <= Q) {
    const float k = t(L);
    if (X < Q) {
      G = t(X * k / Q);
      H = k - G;
    } else if (X < 2 * Q) {
      G = t(k * t(2 * Q - X) / Q);
      H = G - k;
    } else if (X < 3 * Q) {
      G = t(-t(X - 2 * Q) * k / Q);
      H = -k - G;
    } else {
      G = t(-t(4 * Q - X) * k / Q);
      H = k + G;
    }
  } else {
    const float o = t(M);
    if (X < Q) {
      G = t(o - Q + X * (2 * Q - o) / Q);
      H = o - G;
    } else if (X < 2 * Q) {
      G = t(o - Q + (2 * Q - o) * t(2 * Q - X) / Q);
      H = G - o;
    } else if (X < 3 * Q) {
      G = t(Q - o + t(X - 2 * Q) * (o - 2 * Q) / Q);
      H = -o - G;
    } else {
      G = t(Q - o + (o - 2 * Q) * t(4 * Q - X) / Q);
      H = o + G;
    }
  }
  const long index = GridIndex(Q + H, Q + G);
  if (index >= 0) height[static_cast<size_t>(index)] = value;
}

// ---- Loading -------------------------------------------------------------------------------------

Geosphere* Geosphere::LoadGeosphere(const std::string& file, Entity* parent) {
  const std::string path = File::ResourceFilePath(file);
  const DecodedImage image = path.empty() ? DecodedImage{} : DecodedImage::DecodeFile(path, 1);
  if (image.Empty() || image.width <= 0 || image.height <= 0) {
    Geosphere* g = CreateGeosphere(kFallbackSize, parent);
    g->TurnNormals();
    return g;
  }
  if (image.width > kMaxSize) {
    engine::EngineLog("Error: Height Map Too Wide: " + file + " is " + std::to_string(image.width) +
                      " pixels wide, at most " + std::to_string(kMaxSize));
    return nullptr;
  }
  const long w = image.width, hgt = image.height, pixels_total = w * hgt;
  const unsigned char* pixel = image.Pixels();
  // The gradient pair of a pixel whose four neighbours lie in the image (rows 1 to hgt - 2, the
  // pixel after a row's last counting as its column w), else (0, 0). Worked out for the pixels
  // the grid reads, not stored for the whole image.
  auto gradient = [&](long p, int axis) -> int16_t {
    if (p < w + 1 || p + w >= pixels_total) return 0;
    return static_cast<int16_t>(axis == 0 ? pixel[p - 1] - pixel[p + 1] : pixel[p - w] - pixel[p + w]);
  };
  Geosphere* g = CreateGeosphere(static_cast<int>(w), parent);
  const long s = SaturatingCast<long>(g->size);  // the creation size / 2, which the grid holds
  for (long k = 0; k < s; ++k)
    for (long r = 0; r <= s; ++r) {
      const size_t idx = static_cast<size_t>(s * r + k);
      float* record = &g->grid_attribs[idx * kRecordFloats];
      const long pix = ClampedIndex(std::trunc(2.0 * record[3]) + std::trunc(static_cast<double>(record[4])) * w,
                                    0L, pixels_total - 1);
      g->height[idx] = static_cast<float>(pixel[pix]) / 255;
      if (r < s) {
        record[0] = gradient(pix, 0);
        record[1] = 256;
        record[2] = gradient(pix, 1);
      }
    }
  g->TurnNormals();
  return g;
}

void Geosphere::TurnNormals() {
  const long s = SaturatingCast<long>(size);  // the creation size / 2, which the grid holds
  const float q = quarter_size;
  constexpr float kPi = std::numbers::pi_v<float>;
  for (long k = 0; k < s; ++k)
    for (long r = 0; r < s; ++r) {
      float* rec = &grid_attribs[static_cast<size_t>(s * r + k) * kRecordFloats];
      const float a = -2 * kPi * (rec[3] - q) / size, b = kPi * rec[4] / size;
      const float nx = rec[0], ny = rec[1], nz = rec[2];
      rec[0] = std::sin(a) * std::sin(b) * nx + std::cos(a) * std::sin(b) * ny;
      rec[1] = std::cos(b) * ny + nz;
      rec[2] = std::sin(a) * std::sin(b) * ny - std::cos(a) * std::sin(b) * nx;
    }
}

// ---- Shared pieces of the builds -----------------------------------------------------------------

void Geosphere::MeasureLodScale() {
  // By magnitude: a mirrored geosphere spans as much as an unmirrored one.
  lod_scale = std::max({std::fabs(EntityScaleX(1)), std::fabs(EntityScaleY(1)),
                        std::fabs(EntityScaleZ(1))});
}

void Geosphere::EyeFromWorld(float x, float y, float z) {
  TFormPoint(x, y, z, nullptr, this);
  lod_eye_x = tformed_x;
  lod_eye_y = tformed_y;
  lod_eye_z = -tformed_z;
}

// ---- Drawing -------------------------------------------------------------------------------------

void Geosphere::UpdateTerrain() {
  // The vertex pointers of the draw must address client memory.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  geo_vertices.clear();
  tri_count = 0;
  if (eyepoint == nullptr || !HasGrid()) return;
  EyeFromWorld(eyepoint->EntityX(1), eyepoint->EntityY(1), eyepoint->EntityZ(1));
  MeasureLodScale();
  ForEachRootFace(&Geosphere::geo_drawsub);
  if (tri_count > 0) DrawVertexArray(this, geo_vertices.data(), tri_count);
}

void Geosphere::geo_drawsub(int depth, const Corner& p1, const Corner& p2, const Corner& p3) {
  auto emit = [&] {
    for (const Corner* p : {&p3, &p2, &p1}) {
      const long index = GridIndex(p->u, p->v);
      const float* rec = index >= 0 ? &grid_attribs[static_cast<size_t>(index) * kRecordFloats]
                                    : nullptr;
      geo_vertices.insert(geo_vertices.end(), {p->x, p->y, p->z});
      for (int i = 0; i < kRecordFloats; ++i) geo_vertices.push_back(rec ? rec[i] : 0.0f);
    }
    ++tri_count;
  };
  depth = std::max(depth, 0);
  if (depth >= kMaxDepth || eyepoint == nullptr) {
    if (eyepoint != nullptr) emit();
    return;
  }
  float c[3], w[3], radius;
  Bounds(p1, p2, p3, c, radius);
  World(mat, c, w);
  for (const float* plane : eyepoint->frustum)
    if (plane[0] * w[0] + plane[1] * w[1] + plane[2] * w[2] + plane[3] <= -(radius * lod_scale))
      return;

  Corner m23 = Chord(p2, p3), m12 = Chord(p1, p2), m31 = Chord(p3, p1);
  const float level = level2dzsize[depth];
  float d[3];
  int i = 0;
  for (const Corner* m : {&m23, &m12, &m31})
    d[i++] = DistanceSquared(m->x, m->y, m->z, lod_eye_x, lod_eye_y, lod_eye_z);
  // Split only where the level asks for it: a distance that is not a number (an eye, position or
  // scale that is not finite) leaves the face whole, as the height-map terrain's walk does, so
  // such a draw stays at the coarsest level instead of splitting every face to the last.
  if (!(level > std::min({d[0], d[1], d[2]}))) {
    emit();
    return;
  }
  // A midpoint goes onto the sphere only where this level splits it; elsewhere it stays on the
  // chord, so that a neighbour that does not split meets it without a crack.
  i = 0;
  for (Corner* m : {&m23, &m12, &m31})
    if (level > d[i++]) *m = OnSphere(m->x, m->y, m->z, m->u, m->v, GridIndex(m->u, m->v));
  geo_drawsub(depth + 1, p3, m31, m23);
  geo_drawsub(depth + 1, p2, m23, m12);
  geo_drawsub(depth + 1, p1, m12, m31);
  geo_drawsub(depth + 1, m31, m12, m23);
}

// ---- Collision -----------------------------------------------------------------------------------

void Geosphere::TreeCheck(CollisionInfo* query) {
  DeleteCollisionTree(col_tree);
  col_tree = nullptr;
  mesh_info = NewCollisionMesh();
  tri_count = 0;
  if (query != nullptr && HasGrid()) {
    // A sweep's line is in the mover's y-scaled space; the tree is built around the world line.
    const CollLine& line = query->line;
    const float unscale = query->inv_y_scale;
    const float world_line[6] = {line.origin.x,    line.origin.y * unscale,    line.origin.z,
                                 line.direction.x, line.direction.y * unscale, line.direction.z};
    std::copy_n(world_line, 6, col_line);
    query_radius_ = std::max({query->radius, query->radii.x, query->radii.y, 0.0f});
    EyeFromWorld(col_line[0], col_line[1], col_line[2]);
    MeasureLodScale();
    ForEachRootFace(&Geosphere::geo_col_tree_sub);
  }
  col_tree = NewCollisionTree(mesh_info);
  DeleteCollisionMesh(mesh_info);
  mesh_info = nullptr;
}

void Geosphere::geo_col_tree_sub(int depth, const Corner& p1, const Corner& p2,
                                 const Corner& p3) {
  if (mesh_info == nullptr) return;  // only inside TreeCheck
  auto emit = [&] {
    const int32_t n = tri_count;
    for (const Corner* p : {&p3, &p2, &p1}) CollisionMeshAddVertex(mesh_info, p->x, p->y, -p->z);
    CollisionMeshAddTriangle32(mesh_info, n, 3 * n + 2, 3 * n + 1, 3 * n, 0);
    ++tri_count;
  };
  depth = std::max(depth, 0);
  if (depth >= kMaxDepth) {
    emit();
    return;
  }
  const float vx = col_line[3], vy = col_line[4], vz = col_line[5];
  const double vv = static_cast<double>(vx) * vx + static_cast<double>(vy) * vy +
                    static_cast<double>(vz) * vz;
  if (vv == 0) return;
  float c[3], w[3], radius;
  Bounds(p1, p2, p3, c, radius);
  World(mat, c, w);
  w[2] = -w[2];
  const double dx = w[0] - col_line[0], dy = w[1] - col_line[1], dz = w[2] - col_line[2];
  // The query's own radius widens the sphere: a thick mover touches faces its bare line misses.
  const double big_r = static_cast<double>(radius) * lod_scale + query_radius_;
  const double vd = vx * dx + vy * dy + vz * dz;
  const double dd = dx * dx + dy * dy + dz * dz;
  if ((2 * vd) * (2 * vd) - 4 * vv * (dd - big_r * big_r) < 0) return;

  if (DistanceSquared(c[0], c[1], c[2], lod_eye_x, lod_eye_y, lod_eye_z) < level2dzsize[depth]) {
    auto out = [&](const Corner& a, const Corner& b) {
      const Corner m = Chord(a, b);
      return OnSphere(m.x, m.y, m.z, m.u, m.v, GridIndex(m.u, m.v));
    };
    const Corner m23 = out(p2, p3), m12 = out(p1, p2), m31 = out(p3, p1);
    geo_col_tree_sub(depth + 1, p3, m31, m23);
    geo_col_tree_sub(depth + 1, p2, m23, m12);
    geo_col_tree_sub(depth + 1, p1, m12, m31);
    geo_col_tree_sub(depth + 1, m31, m12, m23);
    return;
  }
  emit();
}
