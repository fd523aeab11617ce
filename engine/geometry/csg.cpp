// Constructive solid geometry: the cutting passes, the inside test and the rebuild of the result's
// surfaces. The triangle list lives only for one MeshCSG call; removed triangles are marked dead
// and dropped between passes, so list order (which the rebuild follows) is kept.
#include "engine/geometry/csg.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/maths.h"

namespace {

constexpr float kListThreshold = 0.01f;   // triangles thinner than this never enter the list
constexpr float kKeepThreshold = 0.0001f;  // nor leave it into the result
constexpr float kParallel = 0.0001f;       // an edge this close to parallel is not cut
constexpr float kNoHit = 65536;
constexpr int kMaxVertices = 65535;  // 16-bit corners
constexpr int kMaxCutRounds = 64;    // the cutting settles in a few rounds; never loop for ever

struct Corner {
  float p[3];
  float u, v;
};

struct Triangle {
  Mesh* mesh;
  Surface* surf;
  Corner c[3];
  float n[3];
  float d;
  int gen;
  bool alive;
};

using TriangleList = std::vector<Triangle>;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Sub(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float Distance(const float a[3], const float b[3]) {
  float d[3];
  Sub(a, b, d);
  return std::sqrt(Dot(d, d));
}

bool Degenerate(const float* p, const float* q, const float* r, float e) {
  const float s1 = Distance(q, p), s2 = Distance(r, q), s3 = Distance(p, r);
  if (s1 < e || s2 < e || s3 < e) return true;
  const float h = (s1 + s2 + s3) / 2;
  const float height = 2 * std::sqrt(h * (h - s1) * (h - s2) * (h - s3)) / s1;
  return std::isnan(height) || height < e;
}

void NewTriangle(TriangleList& list, Mesh* mesh, Surface* surf, const Corner& a, const Corner& b,
                 const Corner& c, int gen) {
  if (Degenerate(a.p, b.p, c.p, kListThreshold)) return;
  Triangle t{mesh, surf, {a, b, c}, {0, 0, 0}, 0, gen, true};
  float e1[3], e2[3];
  Sub(b.p, a.p, e1);
  Sub(c.p, b.p, e2);
  Cross(e1, e2, t.n);
  const float length = std::sqrt(Dot(t.n, t.n));
  if (length > 0)
    for (float& x : t.n) x /= length;
  t.d = -Dot(t.n, a.p);
  list.push_back(t);
}

Corner ReadCorner(const Surface& surf, int vid) {
  return {{surf.VertexX(vid), surf.VertexY(vid), surf.VertexZ(vid)}, surf.VertexU(vid, 0),
          surf.VertexV(vid, 0)};
}

void ListTriangles(TriangleList& list, Mesh* mesh) {
  for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
    Surface* surf = mesh->GetSurface(s);
    if (surf == nullptr) continue;
    for (int tri = 0; tri < surf->CountTriangles(); ++tri)
      NewTriangle(list, mesh, surf, ReadCorner(*surf, surf->TriangleVertex(tri, 0)),
                  ReadCorner(*surf, surf->TriangleVertex(tri, 1)),
                  ReadCorner(*surf, surf->TriangleVertex(tri, 2)), 0);
  }
}

// ---- Cutting ----------------------------------------------------------------------------------

bool BoxesOverlap(const Triangle& t, const Triangle& s) {
  for (int axis = 0; axis < 3; ++axis) {
    auto range = [axis](const Triangle& x, float& mn, float& ex) {
      mn = std::min({x.c[0].p[axis], x.c[1].p[axis], x.c[2].p[axis]});
      ex = std::max(std::max({x.c[0].p[axis], x.c[1].p[axis], x.c[2].p[axis]}) - mn, 0.01f);
    };
    float mt, et, ms, es;
    range(t, mt, et);
    range(s, ms, es);
    if (!(mt <= ms + es && ms <= mt + et)) return false;
  }
  return true;
}

// Where the edge from p to q meets the plane of s; false when it does not within the edge.
bool EdgeCut(const float p[3], const float q[3], const Triangle& s, float out[3]) {
  float pq[3];
  Sub(q, p, pq);
  const float k = Dot(s.n, pq);
  if (std::fabs(k) < kParallel) return false;
  const float w = -(s.d + Dot(s.n, p)) / k;
  if (w < 0 || w > 1) return false;
  for (int i = 0; i < 3; ++i) out[i] = p[i] + pq[i] * w;
  return true;
}

bool PlaneCutsEdges(const Triangle& t, const Triangle& s) {
  float at[3];
  for (int e = 0; e < 3; ++e)
    if (EdgeCut(t.c[e].p, t.c[(e + 1) % 3].p, s, at)) return true;
  return false;
}

Corner CutCorner(const Corner& from, const Corner& to, const float at[3]) {
  Corner c{{at[0], at[1], at[2]}, from.u, from.v};
  const float a = Distance(at, from.p), b = Distance(to.p, at);
  if (a + b != 0) {
    c.u = from.u + (to.u - from.u) * a / (a + b);
    c.v = from.v + (to.v - from.v) * a / (a + b);
  }
  return c;
}

void SplitTriangle(TriangleList& list, const Triangle t, const Triangle& s, int g) {
  const Corner& v0 = t.c[0];
  const Corner& v1 = t.c[1];
  const Corner& v2 = t.c[2];
  float at[3][3];
  bool cut[3];
  Corner p[3];  // p[0] on V0V1, p[1] on V1V2, p[2] on V2V0
  for (int e = 0; e < 3; ++e) {
    cut[e] = EdgeCut(t.c[e].p, t.c[(e + 1) % 3].p, s, at[e]);
    if (cut[e]) p[e] = CutCorner(t.c[e], t.c[(e + 1) % 3], at[e]);
  }
  if (cut[0] && cut[1] && cut[2]) {
    const float d0 = std::min(Distance(v0.p, p[0].p), Distance(v0.p, p[1].p));
    const float d1 = std::min(Distance(v1.p, p[1].p), Distance(v1.p, p[2].p));
    const float d2 = std::min(Distance(v2.p, p[2].p), Distance(v2.p, p[0].p));
    if (d0 >= d1 && d0 >= d2)
      cut[1] = false;
    else if (d1 >= d2)
      cut[2] = false;
    else
      cut[0] = false;
  }
  auto add = [&](const Corner& a, const Corner& b, const Corner& c) {
    NewTriangle(list, t.mesh, t.surf, a, b, c, g);
  };
  if (cut[0] && cut[1]) {
    add(v0, p[0], p[1]), add(v0, p[1], v2), add(p[0], v1, p[1]);
  } else if (cut[1] && cut[2]) {
    add(v0, v1, p[2]), add(p[2], v1, p[1]), add(p[2], p[1], v2);
  } else if (cut[2] && cut[0]) {
    add(v0, p[0], p[2]), add(p[0], v1, p[2]), add(p[2], v1, v2);
  } else if (cut[0]) {
    add(v0, p[0], v2), add(p[0], v1, v2);
  } else if (cut[1]) {
    add(v1, p[1], v0), add(p[1], v2, v0);
  } else if (cut[2]) {
    add(v2, p[2], v1), add(p[2], v0, v1);
  }
}

// The box BoxesOverlap compares: from the least corner, at least 0.01 wide on every axis.
void PaddedBox(const Triangle& t, float lo[3], float hi[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    lo[axis] = std::min({t.c[0].p[axis], t.c[1].p[axis], t.c[2].p[axis]});
    hi[axis] = lo[axis] + std::max(std::max({t.c[0].p[axis], t.c[1].p[axis], t.c[2].p[axis]}) - lo[axis], 0.01f);
  }
}

// A uniform grid of the triangles of one mesh by their padded boxes: a query gives, in list
// order, every triangle whose box may meet a given box (a superset of those that do).
class TriangleGrid {
 public:
  TriangleGrid(const TriangleList& list, Mesh* mesh) {
    std::vector<size_t> members;
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) origin_[i] = 1e30f, top_[i] = -1e30f;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].alive || list[i].mesh != mesh) continue;
      members.push_back(i);
      PaddedBox(list[i], lo, hi);
      for (int a = 0; a < 3; ++a) origin_[a] = std::min(origin_[a], lo[a]), top_[a] = std::max(top_[a], hi[a]);
    }
    const int per_axis = std::clamp(SaturatingCast<int>(std::cbrt(static_cast<double>(members.size())) * 1.5), 1, 48);
    for (int a = 0; a < 3; ++a) {
      dims_[a] = per_axis;
      const float span = top_[a] - origin_[a];
      scale_[a] = span > 0 ? static_cast<float>(per_axis) / span : 0;
    }
    cells_.resize(static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2]);
    for (size_t i : members) Insert(list, i);
  }

  void Insert(const TriangleList& list, size_t index) {
    float lo[3], hi[3];
    PaddedBox(list[index], lo, hi);
    Visit(lo, hi, [&](std::vector<size_t>& cell) { cell.push_back(index); });
  }

  // Candidates for a box, ascending and each once.
  void Query(const Triangle& t, std::vector<size_t>& out) {
    float lo[3], hi[3];
    PaddedBox(t, lo, hi);
    out.clear();
    Visit(lo, hi, [&](std::vector<size_t>& cell) { out.insert(out.end(), cell.begin(), cell.end()); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  // Boxes reach past the grid when they belong to the other operand: they are clamped to its
  // edge cells (the checked conversion saturates, so no int need hold how far past they lie),
  // which keeps the cell ranges of two boxes that meet overlapping.
  int Cell(int axis, float x) const {
    return ClampedIndex((x - origin_[axis]) * scale_[axis], 0, dims_[axis] - 1);  // NaN: 0
  }
  template <class F>
  void Visit(const float lo[3], const float hi[3], F f) {
    const int x0 = Cell(0, lo[0]), x1 = Cell(0, hi[0]);
    const int y0 = Cell(1, lo[1]), y1 = Cell(1, hi[1]);
    const int z0 = Cell(2, lo[2]), z1 = Cell(2, hi[2]);
    for (int z = z0; z <= z1; ++z)
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          f(cells_[(static_cast<size_t>(z) * dims_[1] + y) * dims_[0] + x]);
  }

  float origin_[3], top_[3], scale_[3];
  int dims_[3];
  std::vector<std::vector<size_t>> cells_;
};

// Cuts triangle ti of the list by cutter s when they cross; the pieces are appended.
bool CutOne(TriangleList& list, size_t ti, size_t si, int g, Mesh* mesh) {
  Triangle& t = list[ti];
  const Triangle& s = list[si];
  if (!t.alive || t.mesh != mesh || t.gen >= g) return false;
  if (!BoxesOverlap(t, s) || !PlaneCutsEdges(t, s) || !PlaneCutsEdges(s, t)) return false;
  t.alive = false;
  const Triangle cutter = s;
  SplitTriangle(list, list[ti], cutter, g);  // may grow the list
  return true;
}

// One pass: every listed triangle of mesh is cut by every listed triangle of the other operand,
// cutters in list order, each cutting the triangles in list order. The grid only skips pairs
// whose boxes are apart, so the pieces are those of walking every pair.
void SplitTriangles(TriangleList& list, Mesh* mesh, bool all_pairs) {
  for (Triangle& t : list) t.gen = 0;
  int g = 0;
  std::optional<TriangleGrid> grid;
  if (!all_pairs) grid.emplace(list, mesh);
  std::vector<size_t> candidates;
  for (size_t si = 0; si < list.size(); ++si) {
    if (!list[si].alive || list[si].mesh == mesh) continue;
    ++g;
    if (all_pairs) {
      for (size_t ti = 0; ti < list.size(); ++ti) CutOne(list, ti, si, g, mesh);
      continue;
    }
    grid->Query(list[si], candidates);
    for (size_t ti : candidates) {
      const size_t before = list.size();
      if (!CutOne(list, ti, si, g, mesh)) continue;
      for (size_t n = before; n < list.size(); ++n) grid->Insert(list, n);
    }
  }
  std::erase_if(list, [](const Triangle& t) { return !t.alive; });
}

void CutUntilStable(TriangleList& list, Mesh* mesh, bool all_pairs) {
  for (int round = 0; round < kMaxCutRounds; ++round) {
    const size_t before = list.size();
    SplitTriangles(list, mesh, all_pairs);
    SplitTriangles(list, mesh, all_pairs);
    if (list.size() == before) return;
  }
}

// ---- Inside test and rebuild ------------------------------------------------------------------

// Corners of every triangle of a mesh, nine floats each (command frame).
std::vector<float> Corners(Mesh* mesh) {
  std::vector<float> out;
  for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
    const Surface* surf = mesh->GetSurface(s);
    if (surf == nullptr) continue;
    for (int tri = 0; tri < surf->CountTriangles(); ++tri)
      for (int c = 0; c < 3; ++c) {
        const int v = surf->TriangleVertex(tri, c);
        out.insert(out.end(), {surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v)});
      }
  }
  return out;
}

// The distance along the ray to the triangle of corners (nine floats) at i, when it faces against
// the ray (flip: with its corners reversed); -1 for none.
float HitAt(const float* corners, const float origin[3], const float dir[3], bool flip) {
  const float* f = corners;
  const float* s = corners + (flip ? 6 : 3);
  const float* t = corners + (flip ? 3 : 6);
  float e1[3], e2[3], pv[3], tv[3], q[3];
  Sub(s, f, e1);
  Sub(t, f, e2);
  Cross(dir, e1, pv);
  const float det = Dot(e2, pv);
  if (det >= 0 || std::fabs(det) < 0.00001f) return -1;  // culling: only faces against the ray
  Sub(origin, f, tv);
  const float u = Dot(tv, pv) / det;
  if (u < 0 || u > 1) return -1;
  Cross(tv, e2, q);
  const float w = Dot(dir, q) / det;
  if (w < 0 || u + w > 1) return -1;
  const float along = Dot(e1, q) / det;
  return along < 0 ? -1 : along;
}

float Nearest(const std::vector<float>& corners, const float origin[3], const float dir[3],
              bool flip) {
  float best = kNoHit;
  const float dir_length = std::sqrt(Dot(dir, dir));
  for (size_t i = 0; i + 9 <= corners.size(); i += 9) {
    const float along = HitAt(&corners[i], origin, dir, flip);
    if (along >= 0) best = std::min(best, along * dir_length);
  }
  return best;
}

// The other operand's triangles in a bounding-volume tree, for the nearest hit along a ray. The
// boxes are widened a little, so no triangle that the exact test would hit is passed over, and
// the least distance is that of testing every triangle.
class Occluder {
 public:
  Occluder(std::vector<float> corners, bool all_pairs) : corners_(std::move(corners)), all_pairs_(all_pairs) {
    if (all_pairs_ || corners_.size() < 9) return;
    std::vector<int> order(corners_.size() / 9);
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    float lo[3], hi[3];
    Bounds(order.data(), order.size(), lo, hi);
    pad_ = 1e-3f * (1 + std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], std::fabs(lo[0]), std::fabs(lo[1]),
                                  std::fabs(lo[2]), std::fabs(hi[0]), std::fabs(hi[1]), std::fabs(hi[2])}));
    nodes_.resize(1);
    Build(order, 0, order.size(), 0);
    order_ = std::move(order);
  }

  float Nearest(const float origin[3], const float dir[3], bool flip) const {
    if (all_pairs_ || nodes_.empty()) return ::Nearest(corners_, origin, dir, flip);
    float best = kNoHit;
    const float dir_length = std::sqrt(Dot(dir, dir));
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& n = nodes_[static_cast<size_t>(stack[--top])];
      if (!RayMeetsBox(n, origin, dir)) continue;
      if (n.count > 0) {
        for (int k = 0; k < n.count; ++k) {
          const float along = HitAt(&corners_[static_cast<size_t>(order_[n.first + k]) * 9], origin, dir, flip);
          if (along >= 0) best = std::min(best, along * dir_length);
        }
      } else if (top + 2 <= 64) {
        stack[top++] = n.first;
        stack[top++] = n.first + 1;
      }
    }
    return best;
  }

 private:
  struct Node {
    float lo[3], hi[3];
    int first;  // leaf: first entry of order_; inner: the left child (the right follows it)
    int count;  // triangles of a leaf; 0 for an inner node
  };
  static constexpr size_t kLeaf = 4;

  void Bounds(const int* tris, size_t n, float lo[3], float hi[3]) const {
    for (int a = 0; a < 3; ++a) lo[a] = 1e30f, hi[a] = -1e30f;
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) {
          const float x = corners_[static_cast<size_t>(tris[i]) * 9 + c * 3 + a];
          lo[a] = std::min(lo[a], x);
          hi[a] = std::max(hi[a], x);
        }
  }

  // Fills slot with the node for order[begin, end); its children take the next two free slots.
  // The median split halves every range, so the depth stays far under the query's stack.
  void Build(std::vector<int>& order, size_t begin, size_t end, size_t slot) {
    Node n{};
    Bounds(order.data() + begin, end - begin, n.lo, n.hi);
    for (int a = 0; a < 3; ++a) n.lo[a] -= pad_, n.hi[a] += pad_;
    if (end - begin <= kLeaf) {
      n.first = static_cast<int>(begin);
      n.count = static_cast<int>(end - begin);
      nodes_[slot] = n;
      return;
    }
    float extent[3];
    for (int a = 0; a < 3; ++a) extent[a] = n.hi[a] - n.lo[a];
    const int axis = extent[0] >= extent[1] && extent[0] >= extent[2] ? 0 : (extent[1] >= extent[2] ? 1 : 2);
    const size_t mid = begin + (end - begin) / 2;
    auto centre = [&](int t) {
      const float* c = &corners_[static_cast<size_t>(t) * 9];
      return c[axis] + c[3 + axis] + c[6 + axis];
    };
    // Ascending, a centre that is not a number after every other, so that the order is strict weak.
    const auto before = [&](int x, int y) {
      const float a = centre(x), b = centre(y);
      return a < b || (std::isnan(b) && !std::isnan(a));
    };
    std::nth_element(order.begin() + static_cast<long>(begin), order.begin() + static_cast<long>(mid),
                     order.begin() + static_cast<long>(end), before);
    n.first = static_cast<int>(nodes_.size());
    n.count = 0;
    nodes_.resize(nodes_.size() + 2);
    nodes_[slot] = n;
    Build(order, begin, mid, static_cast<size_t>(n.first));
    Build(order, mid, end, static_cast<size_t>(n.first) + 1);
  }

  static bool RayMeetsBox(const Node& n, const float origin[3], const float dir[3]) {
    float t0 = 0, t1 = 1e30f;
    for (int a = 0; a < 3; ++a) {
      if (std::fabs(dir[a]) < 1e-12f) {
        if (origin[a] < n.lo[a] || origin[a] > n.hi[a]) return false;
        continue;
      }
      float u = (n.lo[a] - origin[a]) / dir[a], v = (n.hi[a] - origin[a]) / dir[a];
      if (u > v) std::swap(u, v);
      t0 = std::max(t0, u);
      t1 = std::min(t1, v);
      if (t0 > t1) return false;
    }
    return true;
  }

  std::vector<float> corners_;
  bool all_pairs_;
  float pad_ = 0;
  std::vector<Node> nodes_;
  std::vector<int> order_;
};

bool Taken(const Triangle& r, const Occluder& other, bool keep_inside, bool keep_touching) {
  float centre[3], dir[3];
  for (int i = 0; i < 3; ++i) {
    centre[i] = (r.c[0].p[i] + r.c[1].p[i] + r.c[2].p[i]) / 3;
    dir[i] = -r.n[i];
  }
  const float f = other.Nearest(centre, dir, false);
  const float o = other.Nearest(centre, dir, true);
  if (std::min(f, o) < 0.001f && f <= o) return keep_touching;
  const bool inside = o < f;
  return inside == keep_inside;
}

void AddTo(Surface* surf, const Triangle& r) {
  int v[3];
  for (int c = 0; c < 3; ++c) {
    v[c] = surf->AddVertex(r.c[c].p[0], r.c[c].p[1], r.c[c].p[2], r.c[c].u, r.c[c].v, 0);
    surf->VertexNormal(v[c], r.n[0], r.n[1], r.n[2]);
  }
  surf->AddTriangle(v[0], v[1], v[2]);
}

void KeepTriangles(const TriangleList& list, Mesh* x, Mesh* y, bool keep_inside,
                   bool keep_touching, bool all_pairs) {
  Mesh* other_copy = CSG::WorldCopy(y);
  const Occluder other(Corners(other_copy), all_pairs);
  other_copy->FreeEntity();
  const int surfaces = x->CountSurfaces();
  for (int s = 1; s <= surfaces; ++s) {
    Surface* surf = x->GetSurface(s);
    if (surf == nullptr) continue;
    surf->ClearSurface(1, 1);
    Surface* target = surf;
    for (const Triangle& r : list) {
      if (r.surf != surf) continue;
      if (Degenerate(r.c[0].p, r.c[1].p, r.c[2].p, kKeepThreshold)) continue;
      if (!Taken(r, other, keep_inside, keep_touching)) continue;
      if (target->no_verts + 3 > kMaxVertices) target = x->CreateSurface(surf->brush);
      AddTo(target, r);
    }
  }
}

double Determinant3(const float* g) {
  return static_cast<double>(g[0]) * (g[5] * g[10] - g[6] * g[9]) -
         static_cast<double>(g[1]) * (g[4] * g[10] - g[6] * g[8]) +
         static_cast<double>(g[2]) * (g[4] * g[9] - g[5] * g[8]);
}

}  // namespace

namespace CSG {

Mesh* WorldCopy(Mesh* mesh) {
  Mesh* copy = mesh->CopyMesh(nullptr);
  const bool mirrored = Determinant3(mesh->mat.grid) < 0;
  for (int s = 1; s <= copy->CountSurfaces(); ++s) {
    Surface* surf = copy->GetSurface(s);
    if (surf == nullptr) continue;
    for (int v = 0; v < surf->CountVertices(); ++v) {
      Entity::TFormPoint(surf->VertexX(v), surf->VertexY(v), surf->VertexZ(v), mesh, nullptr);
      surf->VertexCoords(v, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
      Entity::TFormNormal(surf->VertexNX(v), surf->VertexNY(v), surf->VertexNZ(v), mesh, nullptr);
      surf->VertexNormal(v, Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
    }
    // A mirror turns the winding inside out: reverse it so the faces point outwards again.
    if (mirrored)
      for (size_t i = 0; i + 2 < surf->tris.size(); i += 3) std::swap(surf->tris[i + 1], surf->tris[i + 2]);
    surf->reset_vbo |= mirrored ? 1 | 16 : 1;
  }
  copy->reset_bounds = 1;
  copy->reset_col_tree = 1;
  return copy;
}

float NearestHit(Mesh* mesh, const float origin[3], const float direction[3], bool flip) {
  return Nearest(Corners(mesh), origin, direction, flip);
}

}  // namespace CSG

namespace {

Mesh* Combine(Mesh* a, Mesh* b, int method, bool all_pairs) {
  TriangleList list;
  Mesh* result = CSG::WorldCopy(a);
  Mesh* b_part = CSG::WorldCopy(b);
  ListTriangles(list, result);
  ListTriangles(list, b_part);
  CutUntilStable(list, result, all_pairs);
  KeepTriangles(list, result, b, method == CSG::kIntersection, false, all_pairs);
  list.clear();

  Mesh* a_again = CSG::WorldCopy(a);
  ListTriangles(list, a_again);
  ListTriangles(list, b_part);
  CutUntilStable(list, b_part, all_pairs);
  // Faces where the operands coincide facing the same way come from b, for union and
  // intersection alike (a's are dropped), so they are neither lost nor doubled.
  KeepTriangles(list, b_part, a, method != CSG::kUnion,
                method == CSG::kUnion || method == CSG::kIntersection, all_pairs);
  a_again->FreeEntity();
  list.clear();

  if (method == CSG::kSubtract) b_part->FlipMesh();
  b_part->AddMesh(result);
  b_part->FreeEntity();
  return result;
}

}  // namespace

Mesh* Mesh::MeshCSG(Mesh* a, Mesh* b, int method) { return Combine(a, b, method, false); }

Mesh* CSG::MeshCSGAllPairs(Mesh* a, Mesh* b, int method) { return Combine(a, b, method, true); }
