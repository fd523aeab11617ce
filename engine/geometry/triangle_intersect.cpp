// Triangle against triangle intersection (see the header). The arithmetic is done in float, in
// the order the test is defined, so results near the tolerances are reproducible.
#include "engine/geometry/triangle_intersect.h"

#include <cmath>
#include <utility>

namespace {

// Plane distances with a magnitude below this become exactly 0. The normal is not normalized, so
// the cut-off scales with the triangle's size rather than being a fixed length.
constexpr float kEpsilon = 0.000001f;

using Point = float[3];

void Sub(const Point& a, const Point& b, float (&out)[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void Cross(const float (&a)[3], const float (&b)[3], float (&out)[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float (&a)[3], const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Signed distances (scaled by the normal's length) of three points to the plane N.x + d = 0;
// false when all three lie strictly on one side, so the triangles cannot meet.
bool PlaneDistances(const Point& P0, const Point& P1, const Point& P2, const Point& Q0,
                    const Point& Q1, const Point& Q2, float (&N)[3], float (&dist)[3]) {
  float e1[3], e2[3];
  Sub(P1, P0, e1);
  Sub(P2, P0, e2);
  // N is the unnormalized normal, and d places P0 on the plane N.x + d = 0.
  Cross(e1, e2, N);
  const float d = -Dot(N, P0);
  const Point* q[3] = {&Q0, &Q1, &Q2};
  for (int k = 0; k < 3; ++k) {
    dist[k] = Dot(N, *q[k]) + d;
    if (std::fabs(dist[k]) < kEpsilon) dist[k] = 0.0f;
  }
  const float d01 = dist[0] * dist[1];
  const float d02 = dist[0] * dist[2];
  // False only when both products are positive, meaning all three distances have one strict sign.
  // For example {1, 2, 3} gives false, but {1, 0, 3} gives true, because a corner touching the
  // plane keeps the test going.
  return !(d01 > 0.0f && d02 > 0.0f);
}

// p is the corner alone on its side of the other plane. a and b are where edges p-q and p-r cross
// that plane, interpolated by distance. For example p=0, q=2, dp=1, dq=-1 gives a = 0 + 2*1/2 = 1.
void Isect(float p, float q, float r, float dp, float dq, float dr, float& a, float& b) {
  a = p + (q - p) * dp / (dp - dq);
  b = p + (r - p) * dp / (dp - dr);
}

// The interval a triangle covers on the common line, from its projected corners and its plane
// distances; false when all distances are zero (the triangles are coplanar).
bool Interval(const float (&p)[3], const float (&dist)[3], float& a, float& b) {
  const float d01 = dist[0] * dist[1];
  const float d02 = dist[0] * dist[2];
  // Corners 0 and 1 share a side, so corner 2 is the lone one passed first to Isect.
  if (d01 > 0.0f) {
    Isect(p[2], p[0], p[1], dist[2], dist[0], dist[1], a, b);
  } else if (d02 > 0.0f) {
    Isect(p[1], p[0], p[2], dist[1], dist[0], dist[2], a, b);
  } else if (dist[1] * dist[2] > 0.0f || dist[0] != 0.0f) {
    Isect(p[0], p[1], p[2], dist[0], dist[1], dist[2], a, b);
  } else if (dist[1] != 0.0f) {
    Isect(p[1], p[0], p[2], dist[1], dist[0], dist[2], a, b);
  } else if (dist[2] != 0.0f) {
    Isect(p[2], p[0], p[1], dist[2], dist[0], dist[1], a, b);
  } else {
    return false;
  }
  return true;
}

bool EdgeCrossesTriangleEdges(int i0, int i1, const Point& P, const Point& Q, const Point& U0,
                              const Point& U1, const Point& U2) {
  const Point* corners[3] = {&U0, &U1, &U2};
  const float m0 = Q[i0] - P[i0];
  const float m1 = Q[i1] - P[i1];
  for (int e = 0; e < 3; ++e) {
    const Point& R = *corners[e];
    const Point& S = *corners[(e + 1) % 3];
    const float n0 = R[i0] - S[i0];
    const float n1 = R[i1] - S[i1];
    const float k0 = P[i0] - R[i0];
    const float k1 = P[i1] - R[i1];
    // f is the denominator of a 2D segment crossing. d and e_val are the numerators of the two
    // segment parameters. Comparing them against 0 and f by f's sign checks both parameters lie in
    // [0, 1] without dividing. Parallel edges (f == 0) never count.
    const float f = m1 * n0 - m0 * n1;
    const float d = n1 * k0 - n0 * k1;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
      const float e_val = m0 * k1 - m1 * k0;
      if (f > 0.0f) {
        if (e_val >= 0.0f && e_val <= f) return true;
      } else {
        if (e_val <= 0.0f && e_val >= f) return true;
      }
    }
  }
  return false;
}

bool PointInTriangle(int i0, int i1, const Point& P, const Point& T0, const Point& T1,
                     const Point& T2) {
  const Point* t[3] = {&T0, &T1, &T2};
  float edge[3];
  for (int k = 0; k < 3; ++k) {
    const Point& Ti = *t[k];
    const Point& Tj = *t[(k + 1) % 3];
    const float g = Tj[i1] - Ti[i1];
    const float h = -(Tj[i0] - Ti[i0]);
    // The sign tells which side of the projected edge Ti-Tj the point lies on.
    edge[k] = g * (P[i0] - Ti[i0]) + h * (P[i1] - Ti[i1]);
  }
  // Inside only when all three sides share a strict sign; a zero on any edge gives false.
  return edge[0] * edge[1] > 0.0f && edge[0] * edge[2] > 0.0f;
}

}  // namespace

bool CoplanarTrianglesIntersect(const float (&N)[3], const float (&V0)[3], const float (&V1)[3],
                                const float (&V2)[3], const float (&U0)[3], const float (&U1)[3],
                                const float (&U2)[3]) {
  const float ax = std::fabs(N[0]);
  const float ay = std::fabs(N[1]);
  const float az = std::fabs(N[2]);
  int i0, i1;
  // The axis where |N| is largest is dropped and the other two are kept. This projects the
  // triangles onto the plane where their area shrinks least.
  if (ax > ay) {
    if (ax > az) {
      i0 = 1;
      i1 = 2;
    } else {
      i0 = 0;
      i1 = 1;
    }
  } else if (az > ay) {
    i0 = 0;
    i1 = 1;
  } else {
    i0 = 0;
    i1 = 2;
  }
  if (EdgeCrossesTriangleEdges(i0, i1, V0, V1, U0, U1, U2) ||
      EdgeCrossesTriangleEdges(i0, i1, V1, V2, U0, U1, U2) ||
      EdgeCrossesTriangleEdges(i0, i1, V2, V0, U0, U1, U2))
    return true;
  // With no edges crossing, the triangles are either apart or one lies inside the other, so
  // testing one corner of each settles it.
  return PointInTriangle(i0, i1, V0, U0, U1, U2) || PointInTriangle(i0, i1, U0, V0, V1, V2);
}

bool TrianglesIntersect(const float (&V0)[3], const float (&V1)[3], const float (&V2)[3],
                        const float (&U0)[3], const float (&U1)[3], const float (&U2)[3]) {
  float N1[3], du[3];
  if (!PlaneDistances(V0, V1, V2, U0, U1, U2, N1, du)) return false;
  float N2[3], dv[3];
  if (!PlaneDistances(U0, U1, U2, V0, V1, V2, N2, dv)) return false;

  float D[3];
  // D runs along the line where the two planes meet.
  Cross(N1, N2, D);
  int axis = 0;
  float largest = std::fabs(D[0]);
  if (std::fabs(D[1]) > largest) {
    largest = std::fabs(D[1]);
    axis = 1;
  }
  // Coordinates on the axis where |D| is largest stand in for positions along D, keeping the two
  // intervals in the same order.
  if (std::fabs(D[2]) > largest) axis = 2;

  const float vp[3] = {V0[axis], V1[axis], V2[axis]};
  const float up[3] = {U0[axis], U1[axis], U2[axis]};
  float v_lo, v_hi, u_lo, u_hi;
  // Interval fails only when every distance is 0, so the triangles share a plane and V's normal N1
  // serves for the projection.
  if (!Interval(vp, dv, v_lo, v_hi)) return CoplanarTrianglesIntersect(N1, V0, V1, V2, U0, U1, U2);
  if (!Interval(up, du, u_lo, u_hi)) return CoplanarTrianglesIntersect(N1, V0, V1, V2, U0, U1, U2);
  if (v_lo > v_hi) std::swap(v_lo, v_hi);
  if (u_lo > u_hi) std::swap(u_lo, u_hi);
  // The intervals are closed, so triangles that only touch count as intersecting.
  return v_lo <= u_hi && u_lo <= v_hi;
}
