// Collision mesh building and the bounding-box tree over its triangles.
#include "engine/geometry/collision_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/geometry/swept_sphere_inl.h"

namespace {

constexpr int32_t kMaxLeafTriangles = 16;
constexpr float kInf = std::numeric_limits<float>::infinity();

inline CollVector Apply(const CollTransform& t, const CollVector& p) {
  const CollMatrix& m = t.matrix;
  return {m.i.x * p.x + m.j.x * p.y + m.k.x * p.z + t.position.x,
          m.i.y * p.x + m.j.y * p.y + m.k.y * p.z + t.position.y,
          m.i.z * p.x + m.j.z * p.y + m.k.z * p.z + t.position.z};
}

// Boxes overlap when on each axis the larger minimum does not exceed the smaller maximum
// (touching counts; a box from +infinity to -infinity overlaps nothing).
inline bool Overlap(const CollBox& a, const CollBox& b) {
  return std::max(a.min_x, b.min_x) <= std::min(a.max_x, b.max_x) &&
         std::max(a.min_y, b.min_y) <= std::min(a.max_y, b.max_y) &&
         std::max(a.min_z, b.min_z) <= std::min(a.max_z, b.max_z);
}

inline CollBox BoxOf(const CollisionTreeNode& node) {
  return {node.min_x, node.min_y, node.min_z, node.max_x, node.max_y, node.max_z};
}

inline void Extend(CollBox& box, const CollVector& p) {
  box.min_x = std::min(box.min_x, p.x);
  box.min_y = std::min(box.min_y, p.y);
  box.min_z = std::min(box.min_z, p.z);
  box.max_x = std::max(box.max_x, p.x);
  box.max_y = std::max(box.max_y, p.y);
  box.max_z = std::max(box.max_z, p.z);
}

constexpr CollBox kEmptyBox{kInf, kInf, kInf, -kInf, -kInf, -kInf};

// The box around the 8 corners of `box` carried by the transform.
CollBox CarryBox(const CollBox& box, const CollTransform& t) {
  CollBox out = kEmptyBox;
  for (int k = 0; k < 8; ++k) {
    const CollVector corner{(k & 1) ? box.max_x : box.min_x, (k & 2) ? box.max_y : box.min_y,
                            (k & 4) ? box.max_z : box.min_z};
    Extend(out, Apply(t, corner));
  }
  return out;
}

// The inverse of an affine transform (adjugate over determinant, so scale and shear are undone),
// or false when the transform is singular or not finite.
bool Invert(const CollTransform& t, CollTransform& inv) {
  const CollVector& a = t.matrix.i;  // columns
  const CollVector& b = t.matrix.j;
  const CollVector& c = t.matrix.k;
  // Rows of the inverse are the cross products of the columns over the determinant.
  const CollVector r0{b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x};
  const CollVector r1{c.y * a.z - c.z * a.y, c.z * a.x - c.x * a.z, c.x * a.y - c.y * a.x};
  const CollVector r2{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  const float det = a.x * r0.x + a.y * r0.y + a.z * r0.z;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float s = 1.0f / det;
  inv.matrix.i = {r0.x * s, r1.x * s, r2.x * s};
  inv.matrix.j = {r0.y * s, r1.y * s, r2.y * s};
  inv.matrix.k = {r0.z * s, r1.z * s, r2.z * s};
  const CollVector p = Apply(CollTransform{inv.matrix, {}}, t.position);
  inv.position = {-p.x, -p.y, -p.z};
  const auto finite = [](const CollVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  return finite(inv.matrix.i) && finite(inv.matrix.j) && finite(inv.matrix.k) &&
         finite(inv.position);
}

// False only when no sphere of the radius centred on the line at a time up to `until` can touch
// the triangle, so the triangle test would fail: every hit it accepts (face, edge or corner,
// including the slightly negative times its tolerance allows) has the centre within the radius
// of the triangle at the hit time. Tested against the triangle's bounding sphere with a margin
// well above float rounding. Not-a-number input answers true and is left to the full test.
struct Sphere {
  CollVector centre;
  float bound;
};

// The triangle's centre and the distance from it to the farthest corner.
inline Sphere BoundingSphere(const CollVector& a, const CollVector& b, const CollVector& c) {
  const CollVector centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f,
                          (a.z + b.z + c.z) / 3.0f};
  auto dist2 = [](const CollVector& p, const CollVector& q) {
    const float x = p.x - q.x, y = p.y - q.y, z = p.z - q.z;
    return x * x + y * y + z * z;
  };
  return {centre, std::sqrt(std::max({dist2(a, centre), dist2(b, centre), dist2(c, centre)}))};
}

inline bool MayTouchSphere(const CollLine& line, float radius, float until, const CollVector& centre,
                           float bound) {
  const CollVector& o = line.origin;
  const CollVector& d = line.direction;
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  if (!(dd > 0.0f)) return true;
  float t = ((centre.x - o.x) * d.x + (centre.y - o.y) * d.y + (centre.z - o.z) * d.z) / dd;
  if (t > until) t = until;
  const CollVector nearest{o.x + t * d.x, o.y + t * d.y, o.z + t * d.z};
  // Rounding grows with the size of the coordinates: allow about a hundred units in the last
  // place of the largest of them on top of the relative margin.
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z), std::fabs(d.x),
                               std::fabs(d.y), std::fabs(d.z), std::fabs(centre.x),
                               std::fabs(centre.y), std::fabs(centre.z)});
  const float reach = (radius + bound) * 1.001f + 1e-3f + size * 1e-5f;
  const float x = nearest.x - centre.x, y = nearest.y - centre.y, z = nearest.z - centre.z;
  return !(x * x + y * y + z * z > reach * reach);
}

inline bool MayTouch(const CollLine& line, float radius, float until, const CollVector& a,
                     const CollVector& b, const CollVector& c) {
  const Sphere sphere = BoundingSphere(a, b, c);
  return MayTouchSphere(line, radius, until, sphere.centre, sphere.bound);
}

// A float as an unsigned integer with the same order (-0 and 0 alike, NaN above +infinity).
inline uint32_t OrderedBits(float f) {
  if (std::isnan(f)) return 0xffffffffu;
  if (f == 0.0f) f = 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

inline bool IsIdentity(const CollTransform& t) {
  const CollMatrix& m = t.matrix;
  return m.i.x == 1.0f && m.i.y == 0.0f && m.i.z == 0.0f && m.j.x == 0.0f && m.j.y == 1.0f &&
         m.j.z == 0.0f && m.k.x == 0.0f && m.k.y == 0.0f && m.k.z == 1.0f &&
         t.position.x == 0.0f && t.position.y == 0.0f && t.position.z == 0.0f;
}

inline float Axis(const CollVector& v, int axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

using KeyedTriangle = std::pair<uint32_t, int32_t>;

// Orders the n pairs at `keyed` by key, equal keys keeping their order (the order
// std::stable_sort gives), using the n pairs at `spare` as room: insertion for short lists, else
// a least-significant-digit radix sort on bytes that skips the bytes every key shares.
void StableSortByKey(KeyedTriangle* keyed, KeyedTriangle* spare, size_t n) {
  // A list already in order (a child split on its parent's axis) stays as it is.
  size_t sorted = 1;
  while (sorted < n && keyed[sorted - 1].first <= keyed[sorted].first) ++sorted;
  if (sorted >= n) return;
  if (n <= 48) {
    for (size_t i = 1; i < n; ++i) {
      const KeyedTriangle k = keyed[i];
      size_t j = i;
      for (; j > 0 && keyed[j - 1].first > k.first; --j) keyed[j] = keyed[j - 1];
      keyed[j] = k;
    }
    return;
  }
  size_t counts[4][256] = {};
  for (size_t i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) ++counts[b][(keyed[i].first >> (8 * b)) & 255u];
  KeyedTriangle* from = keyed;
  KeyedTriangle* to = spare;
  for (int b = 0; b < 4; ++b) {
    if (counts[b][(keyed[0].first >> (8 * b)) & 255u] == n) continue;  // every key shares it
    size_t start[256];
    size_t offset = 0;
    for (int d = 0; d < 256; ++d) {
      start[d] = offset;
      offset += counts[b][d];
    }
    for (size_t i = 0; i < n; ++i) to[start[(from[i].first >> (8 * b)) & 255u]++] = from[i];
    std::swap(from, to);
  }
  if (from != keyed) std::copy(from, from + n, keyed);
}

bool ValidCorner(int32_t corner, size_t vertex_count) {
  return corner >= 0 && static_cast<size_t>(corner) < vertex_count;
}

}  // namespace

// ---- Nodes.

void CollisionTreeNode::FitBox(const CollisionTree& tree, const std::vector<int32_t>& list) {
  CollBox box = kEmptyBox;
  for (int32_t index : list) {
    const CollisionMeshTriangle& tri = tree.triangles[index];
    Extend(box, tree.vertices[tri.corner0]);
    Extend(box, tree.vertices[tri.corner1]);
    Extend(box, tree.vertices[tri.corner2]);
  }
  min_x = box.min_x;
  min_y = box.min_y;
  min_z = box.min_z;
  max_x = box.max_x;
  max_y = box.max_y;
  max_z = box.max_z;
}

// ---- Tree building.

CollisionTree::CollisionTree(const CollisionMesh& mesh) : vertices(mesh.vertices) {
  // A triangle whose corners name no vertex cannot be placed: leave it out.
  triangles.reserve(mesh.triangles.size());
  for (const CollisionMeshTriangle& tri : mesh.triangles) {
    if (ValidCorner(tri.corner0, vertices.size()) && ValidCorner(tri.corner1, vertices.size()) &&
        ValidCorner(tri.corner2, vertices.size()))
      triangles.push_back(tri);
  }
  std::vector<int32_t> list(triangles.size());
  for (size_t i = 0; i < triangles.size(); ++i) list[i] = static_cast<int32_t>(i);
  BuildScratch scratch = MakeScratch(list.size());
  root = BuildNode(list.data(), list.size(), scratch, &leaves);
  packed_.reserve(triangles.size());
  packed_boxes_.reserve(triangles.size());
  packed_spheres_.reserve(triangles.size());
  Flatten(*root);
}

CollisionTree::~CollisionTree() = default;

CollisionTree::BuildScratch CollisionTree::MakeScratch(size_t longest_list) const {
  BuildScratch scratch;
  scratch.keyed.resize(longest_list);
  scratch.spare.resize(longest_list);
  scratch.centres.reserve(triangles.size());
  scratch.boxes.reserve(triangles.size());
  for (const CollisionMeshTriangle& tri : triangles) {
    const CollVector& a = vertices[tri.corner0];
    const CollVector& b = vertices[tri.corner1];
    const CollVector& c = vertices[tri.corner2];
    scratch.centres.push_back({(a.x + b.x + c.x) * 0.33333334f, (a.y + b.y + c.y) * 0.33333334f,
                               (a.z + b.z + c.z) * 0.33333334f});
    CollBox box = kEmptyBox;
    Extend(box, a);
    Extend(box, b);
    Extend(box, c);
    scratch.boxes.push_back(box);
  }
  return scratch;
}

std::unique_ptr<CollisionTreeNode> CollisionTree::MakeNode(const std::vector<int32_t>& list) const {
  std::vector<int32_t> valid;
  valid.reserve(list.size());
  for (int32_t index : list)
    if (index >= 0 && static_cast<size_t>(index) < triangles.size()) valid.push_back(index);
  BuildScratch scratch = MakeScratch(valid.size());
  return BuildNode(valid.data(), valid.size(), scratch, nullptr);
}

std::unique_ptr<CollisionTreeNode> CollisionTree::BuildNode(int32_t* list, size_t n, BuildScratch& scratch,
                                                            std::vector<CollisionTreeNode*>* made_leaves) const {
  auto node = std::make_unique<CollisionTreeNode>();
  // The same box FitBox gives, from the triangles' own boxes.
  CollBox box = kEmptyBox;
  for (size_t i = 0; i < n; ++i) {
    const CollBox& t = scratch.boxes[static_cast<size_t>(list[i])];
    box = {std::min(box.min_x, t.min_x), std::min(box.min_y, t.min_y),
           std::min(box.min_z, t.min_z), std::max(box.max_x, t.max_x),
           std::max(box.max_y, t.max_y), std::max(box.max_z, t.max_z)};
  }
  node->min_x = box.min_x;
  node->min_y = box.min_y;
  node->min_z = box.min_z;
  node->max_x = box.max_x;
  node->max_y = box.max_y;
  node->max_z = box.max_z;
  if (n <= static_cast<size_t>(kMaxLeafTriangles)) {
    node->triangles.assign(list, list + n);
    if (made_leaves) made_leaves->push_back(node.get());
    return node;
  }
  const float dx = box.max_x - box.min_x;
  const float dy = box.max_y - box.min_y;
  const float dz = box.max_z - box.min_z;
  const int axis = (dy >= dx && dy >= dz) ? 1 : (dz >= dx ? 2 : 0);

  // Order by centre on the split axis; equal centres keep their order in the list (a stable
  // sort). Each key is the centre as an ordered integer: -0 counts as 0, and a centre that is
  // not a number sorts last, so the order stays well defined.
  KeyedTriangle* keyed = scratch.keyed.data();
  for (size_t i = 0; i < n; ++i) {
    keyed[i] = {OrderedBits(Axis(scratch.centres[static_cast<size_t>(list[i])], axis)), list[i]};
  }
  StableSortByKey(keyed, scratch.spare.data(), n);
  for (size_t i = 0; i < n; ++i) list[i] = keyed[i].second;
  const size_t half = n / 2;
  node->left = BuildNode(list, half, scratch, made_leaves);
  node->right = BuildNode(list + half, n - half, scratch, made_leaves);
  return node;
}

void CollisionTree::Flatten(const CollisionTreeNode& node) {
  const size_t at = flat_.size();
  flat_.push_back({BoxOf(node), -1, static_cast<int32_t>(packed_.size()), 0});
  if (node.left && node.right) {
    Flatten(*node.left);
    flat_[at].right = static_cast<int32_t>(flat_.size());
    Flatten(*node.right);
    return;
  }
  for (int32_t index : node.triangles) {
    const CollisionMeshTriangle& tri = triangles[index];
    const CollVector& a = vertices[tri.corner0];
    const CollVector& b = vertices[tri.corner1];
    const CollVector& c = vertices[tri.corner2];
    packed_.push_back({a, b, c, tri.surface, tri.index});
    CollBox box = kEmptyBox;
    Extend(box, a);
    Extend(box, b);
    Extend(box, c);
    packed_boxes_.push_back(box);
    const Sphere sphere = BoundingSphere(a, b, c);
    packed_spheres_.push_back({sphere.centre, sphere.bound});
  }
  flat_[at].count = static_cast<int32_t>(node.triangles.size());
}

// ---- Queries.

bool CollisionTree::Collide(const CollLine& line, float radius, const CollTransform& transform,
                            CollisionResult& result) const {
  if (!root) return false;
  const CollVector& o = line.origin;
  const CollVector e{o.x + line.direction.x, o.y + line.direction.y, o.z + line.direction.z};
  const CollBox query{std::min(o.x, e.x) - radius, std::min(o.y, e.y) - radius,
                      std::min(o.z, e.z) - radius, std::max(o.x, e.x) + radius,
                      std::max(o.y, e.y) + radius, std::max(o.z, e.z) + radius};
  CollTransform inverse;
  if (!Invert(transform, inverse)) return false;
  const CollBox local = CarryBox(query, inverse);
  if (!Overlap(local, BoxOf(*root))) return false;

  const bool identity = IsIdentity(transform);
  if (identity && radius == 0.0f && std::isfinite(o.x) && std::isfinite(o.y) &&
      std::isfinite(o.z) && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z))
    return CollideRay(line, local, result);

  // Depth first, left before right, as CollideNodeInBox visits the nodes.
  bool hit = false;
  int32_t stack[64];  // holds at most one entry per level (halving splits: depth under 32)
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const FlatNode& node = flat_[stack[--depth]];
    if (!Overlap(local, node.box)) continue;
    if (node.right >= 0) {
      stack[depth++] = node.right;
      stack[depth++] = static_cast<int32_t>(&node - flat_.data()) + 1;
      continue;
    }
    const PackedTriangle* tri = packed_.data() + node.first;
    const CollBox* tri_box = packed_boxes_.data() + node.first;
    for (int32_t k = 0; k < node.count; ++k, ++tri, ++tri_box) {
      if (!Overlap(*tri_box, local)) continue;
      if (identity) {
        const TriangleSphere& sphere = packed_spheres_[static_cast<size_t>(node.first + k)];
        if (!MayTouchSphere(line, radius, result.time, sphere.centre, sphere.bound)) continue;
      }
      const CollVector a = identity ? tri->a : Apply(transform, tri->a);
      const CollVector b = identity ? tri->b : Apply(transform, tri->b);
      const CollVector c = identity ? tri->c : Apply(transform, tri->c);
      if (!identity && !MayTouch(line, radius, result.time, a, b, c)) continue;
      if (collision_internal::TriangleSweep(result, line, radius, a, b, c)) {
        result.surface = tri->surface;
        result.triangle = tri->index;
        hit = true;
      }
    }
  }
  return hit;
}

bool CollisionTree::CollideRay(const CollLine& line, const CollBox& query,
                               CollisionResult& result) const {
  const CollVector& o = line.origin;
  const CollVector& d = line.direction;
  // A hit at time t puts o + t * d inside the triangle, so inside its box and every box above
  // it, up to rounding: boxes are grown by a margin far above it before the line's entry time
  // into them is compared with the best hit so far. Times before 0 are kept, as the contact
  // tolerance accepts hits slightly behind the origin.
  const CollBox& all = flat_[0].box;
  const float size = std::max({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z),
                               std::fabs(o.x + d.x), std::fabs(o.y + d.y), std::fabs(o.z + d.z),
                               std::fabs(all.min_x), std::fabs(all.min_y), std::fabs(all.min_z),
                               std::fabs(all.max_x), std::fabs(all.max_y), std::fabs(all.max_z)});
  const float margin = 1e-3f + size * 1e-5f;
  const float origin[3] = {o.x, o.y, o.z};
  const float along[3] = {d.x, d.y, d.z};
  const float inverse[3] = {1.0f / d.x, 1.0f / d.y, 1.0f / d.z};
  // The time the line enters the grown box (+infinity when it misses it or the query box).
  const auto enter = [&](const CollBox& box) {
    if (!Overlap(query, box)) return kInf;
    const float lo[3] = {box.min_x - margin, box.min_y - margin, box.min_z - margin};
    const float hi[3] = {box.max_x + margin, box.max_y + margin, box.max_z + margin};
    float first = -kInf, last = kInf;
    for (int k = 0; k < 3; ++k) {
      if (along[k] == 0.0f) {
        if (origin[k] < lo[k] || origin[k] > hi[k]) return kInf;
        continue;
      }
      float t0 = (lo[k] - origin[k]) * inverse[k];
      float t1 = (hi[k] - origin[k]) * inverse[k];
      if (t0 > t1) std::swap(t0, t1);
      first = std::max(first, t0);
      last = std::min(last, t1);
    }
    return first <= last ? first : kInf;
  };

  // Nearest child first. Equal times go to the triangle the depth-first walk would test last,
  // which is the one packed last.
  struct Pending {
    int32_t node;
    float enter;
  };
  Pending stack[64];  // one entry per level and the node in hand (halving splits: depth under 32)
  int depth = 0;
  stack[depth++] = {0, enter(flat_[0].box)};
  int32_t best = -1;
  while (depth > 0) {
    const Pending top = stack[--depth];
    if (!(top.enter <= result.time)) continue;
    const FlatNode& node = flat_[top.node];
    if (node.right >= 0) {
      const Pending left{top.node + 1, enter(flat_[top.node + 1].box)};
      const Pending right{node.right, enter(flat_[node.right].box)};
      const Pending& near = left.enter <= right.enter ? left : right;
      const Pending& far = left.enter <= right.enter ? right : left;
      if (far.enter <= result.time) stack[depth++] = far;
      if (near.enter <= result.time) stack[depth++] = near;
      continue;
    }
    for (int32_t k = node.first; k < node.first + node.count; ++k) {
      if (!Overlap(packed_boxes_[static_cast<size_t>(k)], query)) continue;
      const TriangleSphere& sphere = packed_spheres_[static_cast<size_t>(k)];
      if (!MayTouchSphere(line, 0.0f, result.time, sphere.centre, sphere.bound)) continue;
      const PackedTriangle& tri = packed_[static_cast<size_t>(k)];
      CollisionResult trial = result;
      if (!collision_internal::TriangleSweep(trial, line, 0.0f, tri.a, tri.b, tri.c)) continue;
      if (trial.time == result.time && k < best) continue;
      result = trial;
      result.surface = tri.surface;
      result.triangle = tri.index;
      best = k;
    }
  }
  return best >= 0;
}

bool CollisionTree::CollideNodeInBox(const CollBox& box, const CollLine& line, float radius,
                                     const CollTransform& transform, CollisionResult& result,
                                     const CollisionTreeNode* node) const {
  if (!node || !Overlap(box, BoxOf(*node))) return false;
  if (!node->left && !node->right) {
    bool hit = false;
    for (int32_t index : node->triangles) {
      const CollisionMeshTriangle& tri = triangles[index];
      const CollVector& a = vertices[tri.corner0];
      const CollVector& b = vertices[tri.corner1];
      const CollVector& c = vertices[tri.corner2];
      CollBox tri_box = kEmptyBox;
      Extend(tri_box, a);
      Extend(tri_box, b);
      Extend(tri_box, c);
      if (!Overlap(tri_box, box)) continue;
      if (SweptSphereTriangle(result, line, radius, Apply(transform, a), Apply(transform, b),
                              Apply(transform, c))) {
        result.surface = tri.surface;
        result.triangle = tri.index;
        hit = true;
      }
    }
    return hit;
  }
  const bool left = CollideNodeInBox(box, line, radius, transform, result, node->left.get());
  const bool right = CollideNodeInBox(box, line, radius, transform, result, node->right.get());
  return left || right;
}

bool CollisionTree::Intersect(const CollisionTree& other, const CollTransform& transform) const {
  if (!root || !other.root) return false;
  if (!Overlap(CarryBox(BoxOf(*root), transform), BoxOf(*other.root))) return false;
  std::array<CollVector, 3> carried[kMaxLeafTriangles];
  for (const CollisionTreeNode* a : leaves) {
    if (a->triangles.empty()) continue;
    const CollBox a_box = CarryBox(BoxOf(*a), transform);
    bool loaded = false;
    for (const CollisionTreeNode* b : other.leaves) {
      if (b->triangles.empty() || !Overlap(a_box, BoxOf(*b))) continue;
      if (!loaded) {
        for (size_t t = 0; t < a->triangles.size(); ++t) {
          const CollisionMeshTriangle& tri = triangles[a->triangles[t]];
          carried[t] = {Apply(transform, vertices[tri.corner0]),
                        Apply(transform, vertices[tri.corner1]),
                        Apply(transform, vertices[tri.corner2])};
        }
        loaded = true;
      }
      for (int32_t index : b->triangles) {
        const CollisionMeshTriangle& tri = other.triangles[index];
        const std::array<CollVector, 3> tb{other.vertices[tri.corner0],
                                           other.vertices[tri.corner1],
                                           other.vertices[tri.corner2]};
        for (size_t t = 0; t < a->triangles.size(); ++t) {
          if (TriangleEdgesCross(carried[t], tb) || TriangleEdgesCross(tb, carried[t])) return true;
        }
      }
    }
  }
  return false;
}

bool TriangleEdgesCross(const std::array<CollVector, 3>& a, const std::array<CollVector, 3>& b) {
  const auto sub = [](const CollVector& p, const CollVector& q) {
    return CollVector{p.x - q.x, p.y - q.y, p.z - q.z};
  };
  const auto dot = [](const CollVector& p, const CollVector& q) {
    return p.x * q.x + p.y * q.y + p.z * q.z;
  };
  const auto cross = [](const CollVector& p, const CollVector& q) {
    return CollVector{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
  };
  const CollVector n = cross(sub(a[1], a[0]), sub(a[2], a[0]));
  if (!(dot(n, n) > 0.0f)) return false;  // a has no plane
  // Edge side planes: normal n x edge points to the inside (the sign is all that matters).
  CollVector side[3];
  for (int e = 0; e < 3; ++e) side[e] = cross(n, sub(a[(e + 1) % 3], a[e]));
  for (int e = 0; e < 3; ++e) {
    const CollVector& p = b[e];
    const CollVector dir = sub(b[(e + 1) % 3], p);
    const float denom = dot(n, dir);
    if (denom == 0.0f) continue;
    const float s = dot(n, sub(a[0], p)) / denom;
    if (!(s >= 0.0f && s <= 1.0f)) continue;
    const CollVector x{p.x + s * dir.x, p.y + s * dir.y, p.z + s * dir.z};
    if (dot(side[0], sub(x, a[0])) >= 0.0f && dot(side[1], sub(x, a[1])) >= 0.0f &&
        dot(side[2], sub(x, a[2])) >= 0.0f)
      return true;
  }
  return false;
}

// ---- Building functions.

CollisionMesh* NewCollisionMesh() { return new CollisionMesh; }

void CollisionMeshAddVertex(CollisionMesh* mesh, float x, float y, float z) {
  if (mesh) mesh->vertices.push_back({x, y, z});
}

void CollisionMeshAddTriangle32(CollisionMesh* mesh, int32_t index, int32_t c0, int32_t c1,
                                int32_t c2, int32_t surface) {
  if (mesh) mesh->triangles.push_back({surface, c0, c1, c2, index});
}

void CollisionMeshAddTriangle(CollisionMesh* mesh, int32_t index, int16_t c0, int16_t c1,
                              int16_t c2, int32_t surface) {
  CollisionMeshAddTriangle32(mesh, index, c0, c1, c2, surface);
}

namespace {

template <typename Corner>
void AddSurface(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts, const Corner* corners,
                const float* coords, int32_t surface) {
  if (!mesh) return;
  if (n_tris > 0 && corners) {
    mesh->triangles.reserve(mesh->triangles.size() + static_cast<size_t>(n_tris));
    for (int32_t i = 0; i < n_tris; ++i) {
      const Corner* c = corners + 3 * static_cast<size_t>(i);
      mesh->triangles.push_back({surface, c[0], c[1], c[2], i});
    }
  }
  if (n_verts > 0 && coords) {
    mesh->vertices.reserve(mesh->vertices.size() + static_cast<size_t>(n_verts));
    for (int32_t i = 0; i < n_verts; ++i) {
      const float* v = coords + 3 * static_cast<size_t>(i);
      mesh->vertices.push_back({v[0], v[1], v[2]});
    }
  }
}

}  // namespace

void CollisionMeshAddSurface(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts,
                             const int16_t* corners, const float* coords, int32_t surface) {
  AddSurface(mesh, n_tris, n_verts, corners, coords, surface);
}

void CollisionMeshAddSurface32(CollisionMesh* mesh, int32_t n_tris, int32_t n_verts,
                               const int32_t* corners, const float* coords, int32_t surface) {
  AddSurface(mesh, n_tris, n_verts, corners, coords, surface);
}

void DeleteCollisionMesh(CollisionMesh* mesh) { delete mesh; }

CollisionTree* NewCollisionTree(const CollisionMesh* mesh) {
  return new CollisionTree(mesh ? *mesh : CollisionMesh{});
}

void DeleteCollisionTree(CollisionTree* tree) { delete tree; }
