// Inline swept-sphere arithmetic shared by the collision kernel and the triangle tree, so the
// tree's inner loop can run the triangle test without a call. Internal to engine/geometry:
// callers use the functions declared in collision.h.
#pragma once

#include <cmath>

#include "engine/geometry/collision.h"

namespace collision_internal {

// How far behind the touching plane a segment may start and still make a contact (at a time
// below 0): the tree's queries reach this far beyond the segment too.
inline constexpr float kBehindTolerance = 0.001f;

// ---- Vector helpers (float arithmetic throughout, as the records hold floats).
inline CollVector Add(const CollVector& a, const CollVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline CollVector Sub(const CollVector& a, const CollVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CollVector Scale(const CollVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const CollVector& a, const CollVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline CollVector Cross(const CollVector& a, const CollVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const CollVector& a) { return std::sqrt(Dot(a, a)); }
inline bool Finite(const CollVector& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The unit vector along a, or false when a has no direction (zero or non-finite length).
inline bool Normalise(const CollVector& a, CollVector& out) {
  const float len = Length(a);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  out = Scale(a, 1.0f / len);
  return Finite(out);
}

inline CollVector Apply(const CollMatrix& m, const CollVector& p) {
  return {m.i.x * p.x + m.j.x * p.y + m.k.x * p.z, m.i.y * p.x + m.j.y * p.y + m.k.y * p.z,
          m.i.z * p.x + m.j.z * p.y + m.k.z * p.z};
}
inline CollVector Apply(const CollTransform& t, const CollVector& p) {
  return Add(Apply(t.matrix, p), t.position);
}
inline CollMatrix Multiply(const CollMatrix& a, const CollMatrix& b) {
  return {Apply(a, b.i), Apply(a, b.j), Apply(a, b.k)};
}

inline float Distance(const CollPlane& plane, const CollVector& q) {
  return Dot(plane.normal, q) + plane.d;
}

// The smaller root of a t^2 + b t + c, or false when there is none (a is not 0).
inline bool SmallerRoot(float a, float b, float c, float& t) {
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  const float t1 = (-b + root) / (2.0f * a);
  const float t2 = (-b - root) / (2.0f * a);
  t = t1 < t2 ? t1 : t2;
  return true;
}

// Steps 2 to 4 of the acceptance rule: the normal must face the motion and the segment must not
// start more than 0.001 behind the touching plane. Times and normals that are not finite (from
// degenerate input) are never accepted.
inline bool Accept(CollisionResult& result, const CollLine& line, float t, const CollVector& n) {
  if (!std::isfinite(t) || !Finite(n)) return false;
  if (!(Dot(n, line.direction) < 0.0f)) return false;
  const CollVector at = Add(line.origin, Scale(line.direction, t));
  if (Dot(n, line.origin) - Dot(n, at) < -kBehindTolerance) return false;
  result.time = t;
  result.nx = n.x;
  result.ny = n.y;
  result.nz = n.z;
  return true;
}

inline bool EdgeSweep(const CollVector& a, const CollVector& b, const CollVector& plane_normal,
                      const CollVector& edge_normal, const CollLine& line, float radius,
                      CollisionResult& result);

// Runs the edge tests of a face whose contact point fell outside it. `corners` are the face's
// corners in order, `n` its normal; each edge runs from corners[e] to corners[e + 1], and its
// edge plane (through corners[e] + n, corners[e + 1] and corners[e]) has the normal
// n x (corners[e + 1] - corners[e]), pointing into the face.
template <int N>
bool SweepFaceEdges(const CollVector (&corners)[N], const CollVector& n, const CollLine& line,
                    float radius, CollisionResult& result) {
  bool hit = false;
  for (int e = 0; e < N; ++e) {
    const CollVector& a = corners[e];
    const CollVector& b = corners[(e + 1) % N];
    CollVector edge_normal;
    if (!Normalise(Cross(n, Sub(b, a)), edge_normal)) continue;
    if (EdgeSweep(a, b, n, edge_normal, line, radius, result)) hit = true;
  }
  return hit;
}

// Sweeps against one planar face (a triangle or a box side) given by its corners in order with
// normal n: the face plane moved out by the radius first, the edges only when that contact point
// lies outside the face. `hit` reports a face hit; the return value says whether the face was
// reached at all (false: skip the edges too).
template <int N>
bool SweepFace(const CollVector (&corners)[N], const CollVector& n, const CollLine& line,
               float radius, CollisionResult& result, bool& hit) {
  hit = false;
  const float nd = Dot(n, line.direction);
  if (!(nd < 0.0f)) return false;
  const float t = (Dot(n, corners[0]) + radius - Dot(n, line.origin)) / nd;
  if (t > result.time || !std::isfinite(t)) return false;
  const CollVector i = Add(line.origin, Scale(line.direction, t));
  // Inside when on or in front of every edge plane. The edge planes contain the face normal, so
  // the side of i is the sign of (n x edge) . (i - corner); its length does not matter.
  bool inside = true;
  for (int e = 0; e < N && inside; ++e) {
    const CollVector side = Cross(n, Sub(corners[(e + 1) % N], corners[e]));
    inside = Dot(side, Sub(i, corners[e])) >= 0.0f;
  }
  if (inside) {
    if (Dot(n, line.origin) - Dot(n, i) >= -kBehindTolerance) {
      result.time = t;
      result.nx = n.x;
      result.ny = n.y;
      result.nz = n.z;
      hit = true;
    }
    return false;  // inside the face: the edges are not tried
  }
  return true;
}

inline bool EdgeSweep(const CollVector& a, const CollVector& b, const CollVector& plane_normal,
                      const CollVector& edge_normal, const CollLine& line, float radius,
                      CollisionResult& result) {
  const CollVector& n = plane_normal;
  const CollVector& e = edge_normal;
  // Local frame: x along the edge normal, y along the edge, z along the face normal. The
  // cylinder needs only x and z, so the edge direction is worked out once the cylinder is hit.
  const CollVector rel = Sub(line.origin, a);
  const CollVector rel_end = Sub(Add(line.origin, line.direction), a);
  CollVector s{Dot(e, rel), 0.0f, Dot(n, rel)};
  CollVector d{Dot(e, rel_end) - s.x, 0.0f, Dot(n, rel_end) - s.z};

  // The cylinder about the edge.
  float a2 = d.x * d.x + d.z * d.z;
  if (a2 == 0.0f) return false;
  float b2 = 2.0f * (s.x * d.x + s.z * d.z);
  float c2 = s.x * s.x + s.z * s.z - radius * radius;
  float t;
  if (!SmallerRoot(a2, b2, c2, t)) return false;
  if (t > result.time) return false;
  const CollVector ab = Sub(b, a);
  CollVector u;
  if (!Normalise(ab, u)) return false;
  s.y = Dot(u, rel);
  d.y = Dot(u, rel_end) - s.y;
  const float h = s.y + t * d.y;
  if (h > Length(ab)) return false;
  CollVector local;
  if (h >= 0.0f) {
    local = {s.x + t * d.x, 0.0f, s.z + t * d.z};
  } else {
    // Before the edge's start: the sphere about a. The far end is the next edge's start.
    a2 = Dot(d, d);
    if (a2 == 0.0f) return false;
    b2 = 2.0f * Dot(s, d);
    c2 = Dot(s, s) - radius * radius;
    if (!SmallerRoot(a2, b2, c2, t)) return false;
    if (t > result.time) return false;
    local = Add(s, Scale(d, t));
  }
  CollVector normal;
  if (!Normalise(Add(Add(Scale(e, local.x), Scale(u, local.y)), Scale(n, local.z)), normal))
    return false;
  return Accept(result, line, t, normal);
}

inline bool TriangleSweep(CollisionResult& result, const CollLine& line, float radius,
                          const CollVector& p0, const CollVector& p1, const CollVector& p2) {
  CollVector n;
  // A triangle without area has no normal and is never hit.
  if (!Normalise(Cross(Sub(p1, p0), Sub(p2, p0)), n)) return false;
  const CollVector corners[3] = {p0, p1, p2};
  bool hit = false;
  if (!SweepFace(corners, n, line, radius, result, hit)) return hit;
  if (!(radius > 0.0f)) return false;
  return SweepFaceEdges(corners, n, line, radius, result);
}

}  // namespace collision_internal
