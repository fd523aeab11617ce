// Collision kernel: swept-sphere tests, the ellipsoid sweep driver and its responses.
#include "engine/geometry/collision.h"

#include <cmath>

#include "engine/geometry/swept_sphere_inl.h"
#include "engine/scene/collision_pair.h"

using namespace collision_internal;

namespace {

// ---- Engine-wide last-hit values.
struct LastHit {
  // Where the last sweep ended, as CollisionFinished reported it, with y back in world scale.
  CollVector final_position;
  // The contact of the last hit stored by RecordCollisionHit; the accessors at the end of the file
  // read these two fields.
  CollisionHit hit;
};
// A single shared record, so each new hit or finished sweep overwrites what the previous one left.
LastHit last_hit;

}  // namespace

// Builds the contact point from the sweep's time and normal, stores it as the last hit and returns
// it.
CollisionHit RecordCollisionHit(const CollLine& line, float radius, const CollisionResult& result,
                                float inv_y_scale) {
  CollisionHit hit;
  hit.nx = result.nx;
  hit.ny = result.ny;
  hit.nz = result.nz;
  hit.time = result.time;
  hit.surface = result.surface;
  hit.triangle = result.triangle;
  // The contact lies one radius back along the normal from the sphere's centre at the hit time:
  // centre (3,0,0), radius 1 and normal (-1,0,0) give a contact at (4,0,0).
  hit.x = line.origin.x + result.time * line.direction.x - radius * result.nx;
  // Only y is scaled back, because the sweep ran with y multiplied by y_scale to turn the
  // ellipsoid into a sphere.
  hit.y = (line.origin.y + result.time * line.direction.y - radius * result.ny) * inv_y_scale;
  hit.z = line.origin.z + result.time * line.direction.z - radius * result.nz;
  last_hit.hit = hit;
  return hit;
}

// ---- Value records.

CollVector* NewCollVector(float x, float y, float z) { return new CollVector{x, y, z}; }

// The Set functions ignore a null record and return the pointer they were given, so calls can be
// chained.
CollVector* SetCollVector(CollVector* vector, float x, float y, float z) {
  if (vector) *vector = {x, y, z};
  return vector;
}

void DeleteCollVector(CollVector* vector) { delete vector; }
// A null vector reads as zero on every axis.
float CollVectorX(const CollVector* vector) { return vector ? vector->x : 0.0f; }
float CollVectorY(const CollVector* vector) { return vector ? vector->y : 0.0f; }
float CollVectorZ(const CollVector* vector) { return vector ? vector->z : 0.0f; }

CollLine* NewCollLine(float ox, float oy, float oz, float dx, float dy, float dz) {
  return new CollLine{{ox, oy, oz}, {dx, dy, dz}};
}

CollLine* SetCollLine(CollLine* line, float ox, float oy, float oz, float dx, float dy, float dz) {
  if (line) *line = {{ox, oy, oz}, {dx, dy, dz}};
  return line;
}

void DeleteCollLine(CollLine* line) { delete line; }

CollMatrix* NewCollMatrix(const CollVector* i, const CollVector* j, const CollVector* k) {
  return SetCollMatrix(new CollMatrix, i, j, k);
}

// Only the axes given are replaced; a null axis keeps its old value.
CollMatrix* SetCollMatrix(CollMatrix* matrix, const CollVector* i, const CollVector* j,
                          const CollVector* k) {
  if (!matrix) return matrix;
  if (i) matrix->i = *i;
  if (j) matrix->j = *j;
  if (k) matrix->k = *k;
  return matrix;
}

void DeleteCollMatrix(CollMatrix* matrix) { delete matrix; }

CollTransform* NewCollTransform(const CollMatrix* matrix, const CollVector* position) {
  return SetCollTransform(new CollTransform, matrix, position);
}

CollTransform* SetCollTransform(CollTransform* transform, const CollMatrix* matrix,
                                const CollVector* position) {
  if (!transform) return transform;
  if (matrix) transform->matrix = *matrix;
  if (position) transform->position = *position;
  return transform;
}

void DeleteCollTransform(CollTransform* transform) { delete transform; }

// ---- Sweep records.

CollisionResult* NewCollisionResult() { return new CollisionResult; }
void DeleteCollisionResult(CollisionResult* result) { delete result; }

// Sets up a sweep from start to destination for an ellipsoid with the given radii; fields not set
// here keep CollisionInfo's defaults.
CollisionInfo* NewCollisionInfo(const CollVector& destination, const CollVector& start,
                                const CollVector& radii) {
  auto* info = new CollisionInfo;
  info->destination = destination;
  info->start = start;
  info->radii = radii;
  // The fallback keeps the unscaled start, which CollisionFinished reports when the sweep gives
  // up.
  info->fallback = start;
  // The sweep treats the mover as a sphere of the x radius.
  info->radius = radii.x;
  // A zero radius on either axis would divide by zero: such a mover is swept unscaled.
  if (radii.x != radii.y && radii.x != 0.0f && radii.y != 0.0f) {
    // y is squashed so the ellipsoid becomes that sphere: radii (2,4,2) give y_scale 0.5, so a
    // start y of 10 is swept at 5, and inv_y_scale 2 maps results back.
    info->y_scale = radii.x / radii.y;
    info->inv_y_scale = radii.y / radii.x;
    info->y_transform.matrix.j = {0.0f, info->y_scale, 0.0f};
    info->start.y *= info->y_scale;
    info->destination.y *= info->y_scale;
  }
  info->line = {info->start, Sub(info->destination, info->start)};
  info->direction = info->line.direction;
  info->remaining_length = Length(info->direction);
  // The horizontal length (x and z only) is the budget the flat slide response clamps against.
  info->remaining_hlength = std::sqrt(info->direction.x * info->direction.x +
                                      info->direction.z * info->direction.z);
  return info;
}

void DeleteCollisionInfo(CollisionInfo* info) { delete info; }

void SetCollisionInfoBox(CollisionInfo* info, float dest_radius, float min_x, float min_y,
                         float min_z, float max_x, float max_y, float max_z) {
  if (!info) return;
  info->dest_radius = dest_radius;
  info->box_min_x = min_x;
  info->box_min_y = min_y;
  info->box_min_z = min_z;
  info->box_max_x = max_x;
  info->box_max_y = max_y;
  info->box_max_z = max_z;
}

// Restarts a sweep with new end points; no y scaling is applied here, and hits, planes and radii
// stay as they are.
void ResetCollisionInfo(CollisionInfo* info, const CollVector& destination,
                        const CollVector& start) {
  if (!info) return;
  info->destination = destination;
  info->start = start;
  info->fallback = start;
  info->line = {start, Sub(destination, start)};
  info->direction = info->line.direction;
  info->remaining_length = Length(info->direction);
  info->remaining_hlength = std::sqrt(info->direction.x * info->direction.x +
                                      info->direction.z * info->direction.z);
}

// ---- Sweep tests.

bool CollisionResultUpdate(CollisionResult& result, const CollLine& line, float time,
                           const CollVector& normal) {
  // A hit later than the best one so far is never passed to Accept.
  if (time > result.time) return false;
  return Accept(result, line, time, normal);
}

bool SweptSphereSphere(CollisionResult& result, const CollLine& line, float radius,
                       const CollVector& centre, float centre_radius) {
  const CollVector& d = line.direction;
  // Solves |o + t d| = reach as a quadratic in t; a motion of zero length has no solution.
  const float a = Dot(d, d);
  if (a == 0.0f) return false;
  const CollVector o = Sub(line.origin, centre);
  const float b = 2.0f * Dot(o, d);
  const float reach = radius + centre_radius;
  const float c = Dot(o, o) - reach * reach;
  float t;
  // Example: origin (0,0,0), d (10,0,0), centre (5,0,0), both radii 1: reach 2, a 100, b -100, c
  // 21, roots 0.3 and 0.7; at 0.3 the mover sits at x 3, two units short of the centre.
  if (!SmallerRoot(a, b, c, t)) return false;
  if (t > result.time) return false;
  CollVector n;
  // The normal points from the fixed sphere's centre to the mover's centre at contact, (-1,0,0) in
  // the example above.
  if (!Normalise(Add(o, Scale(d, t)), n)) return false;
  return Accept(result, line, t, n);
}

bool SweptSphereTriangle(CollisionResult& result, const CollLine& line, float radius,
                         const CollVector& p0, const CollVector& p1, const CollVector& p2) {
  return TriangleSweep(result, line, radius, p0, p1, p2);
}

bool SweptSphereEdge(const CollVector& a, const CollVector& b, const CollVector& plane_normal,
                     const CollVector& edge_normal, const CollLine& line, float radius,
                     CollisionResult& result) {
  return EdgeSweep(a, b, plane_normal, edge_normal, line, radius, result);
}

bool SweptSphereBox(CollisionResult& result, const CollLine& line, float radius,
                    const float box[6]) {
  // box holds min x, y, z then max x, y, z; bit 0 of k picks the x bound, bit 1 the y bound, bit 2
  // the z bound.
  CollVector corner[8];
  for (int k = 0; k < 8; ++k) {
    corner[k] = {(k & 1) ? box[3] : box[0], (k & 2) ? box[4] : box[1],
                 (k & 4) ? box[5] : box[2]};
  }
  // Each face lists four corner indices; in the first, all at min z, the order gives the normal
  // (0,0,-1), pointing out of the box.
  static constexpr int kFaces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5},
                                       {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  bool any = false;
  for (const auto& face : kFaces) {
    const CollVector corners[4] = {corner[face[0]], corner[face[1]], corner[face[2]],
                                   corner[face[3]]};
    CollVector n;
    // A side without area (a box with no extent on an axis) has no normal and is skipped.
    if (!Normalise(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])), n)) continue;
    bool hit = false;
    const bool outside = SweepFace(corners, n, line, radius, result, hit);
    any = any || hit;
    // A face's edges are swept only when SweepFace reports the line outside it and the sphere has
    // a radius; any tells whether some face or edge was hit.
    if (outside && radius > 0.0f && SweepFaceEdges(corners, n, line, radius, result)) any = true;
  }
  return any;
}

// ---- Driver operations.

namespace {

// The point of the line where planes a and b (unit normals, not parallel) meet that lies nearest
// to q.
CollVector NearestOnCrease(const CollPlane& a, const CollPlane& b, const CollVector& q) {
  const float ab = Dot(a.normal, b.normal);
  const float det = 1.0f - ab * ab;
  const float da = -a.d, db = -b.d;  // a.normal . p = da, b.normal . p = db
  // Solves a.normal . p = da and b.normal . p = db for p = ca a.normal + cb b.normal; det is 1
  // minus the squared cosine between the normals.
  const float ca = (da - db * ab) / det;
  const float cb = (db - da * ab) / det;
  const CollVector on_both = Add(Scale(a.normal, ca), Scale(b.normal, cb));
  CollVector along;
  Normalise(Cross(a.normal, b.normal), along);
  // Projects q onto the crease: planes x = 2 and y = 3 meet at (2,3,0) along z, so q (5,5,7) gives
  // (2,3,7).
  return Add(on_both, Scale(along, Dot(Sub(q, on_both), along)));
}

// Ends the sweep where it stands: the destination becomes the current start and the caller gets
// false.
bool StopAtStart(CollisionInfo* info) {
  info->destination = info->start;
  return false;
}

}  // namespace

// Answers one hit of the sweep; true means the caller sweeps again along info->line, false means
// the destination is final.
bool CollisionRespond(CollisionInfo* info, CollisionResult* result, int32_t response) {
  if (!info || !result) return false;
  info->hits += 1;
  // Ten hits end the sweep; CollisionFinished then reports the fallback instead of the
  // destination.
  if (info->hits >= 10) return false;

  const CollVector o = info->line.origin;
  const CollVector d = info->line.direction;
  const CollVector n{result->nx, result->ny, result->nz};
  const float nd = Dot(n, d);
  // Only an accepted hit faces the motion; anything else cannot be answered with a slide.
  if (!(nd < 0.0f) || !std::isfinite(result->time)) return StopAtStart(info);
  const CollVector p = Add(o, Scale(d, result->time));
  // The contact plane passes 0.001 in front of the touching point.
  const CollPlane contact{n, -(Dot(n, p) + 0.001f)};
  // The time the line reaches the contact plane, just before the hit: origin 0, d (10,0,0), n
  // (-1,0,0) and time 0.5 put p at x 5 and the plane at x 4.999, so t is 0.4999.
  const float t = (Dot(n, p) + 0.001f - Dot(n, o)) / nd;
  result->time = t;
  // The start advances only for a positive time, and both remaining budgets shrink by the share of
  // the line used.
  if (t > 0.0f) {
    info->start = Add(o, Scale(d, t));
    info->remaining_length *= 1.0f - t;
    info->remaining_hlength *= 1.0f - t;
  }
  if (response == kCollisionStop) return StopAtStart(info);

  // The slide target: the destination moved along the normal by its Distance from the contact
  // plane.
  const CollVector q = Sub(info->destination, Scale(n, Distance(contact, info->destination)));
  if (info->plane_count == 0) {
    info->destination = q;
  } else if (info->plane_count == 1) {
    // With one earlier plane, a target at a Distance of zero or more from it slides freely and the
    // plane memory is cleared; otherwise the move follows the crease of both planes.
    if (Distance(info->planes[0], q) >= 0.0f) {
      info->destination = q;
      info->plane_count = 0;
    } else {
      // Nearly parallel planes have no usable crease, and hits of 10 make CollisionFinished fall
      // back to the start.
      if (std::fabs(Dot(n, info->planes[0].normal)) >= 0.999999f) {
        info->hits = 10;  // squeezed between parallel planes: give up
        return false;
      }
      info->destination = NearestOnCrease(contact, info->planes[0], info->destination);
    }
  } else {
    // Against two earlier planes the target is taken only when neither Distance is negative;
    // otherwise the sweep stops.
    if (Distance(info->planes[0], q) >= 0.0f && Distance(info->planes[1], q) >= 0.0f) {
      info->destination = q;
      info->plane_count = 0;
    } else {
      return StopAtStart(info);
    }
  }

  CollVector m = Sub(info->destination, info->start);
  // A move that no longer goes along the sweep's original direction stops the sweep, so a response
  // never turns the mover back.
  if (Dot(m, info->direction) <= 0.0f) return StopAtStart(info);
  // Slide keeps the move within the remaining length; flat slide limits only its horizontal part,
  // scaling y with it; other responses leave the move unclamped.
  if (response == kCollisionSlide) {
    const float len = Length(m);
    if (len <= 0.000001f) return StopAtStart(info);
    if (len > info->remaining_length) m = Scale(m, info->remaining_length / len);
  } else if (response == kCollisionSlideFlat) {
    const float len = std::sqrt(m.x * m.x + m.z * m.z);
    if (len <= 0.000001f) return StopAtStart(info);
    if (len > info->remaining_hlength) m = Scale(m, info->remaining_hlength / len);
  }
  info->line = {info->start, m};
  // plane_count is 0 or 1 here, since the cases above either reset it or return, so at most two
  // planes are ever held.
  info->planes[info->plane_count] = contact;
  info->plane_count += 1;
  info->destination = Add(info->start, m);
  return true;
}

bool CollisionFinished(CollisionInfo* info, CollVector* final_position) {
  // Without any hit there is nothing to finish, and the last final position is left as it was.
  if (!info || info->hits == 0) return false;
  CollVector end = info->fallback;
  if (info->hits < 10) {
    // y is scaled back to world space before the destination is reported.
    info->destination.y *= info->inv_y_scale;
    end = info->destination;
  }
  last_hit.final_position = end;
  if (final_position) *final_position = end;
  return true;
}

// ---- Last-hit values.

float CollisionFinalX() { return last_hit.final_position.x; }
float CollisionFinalY() { return last_hit.final_position.y; }
float CollisionFinalZ() { return last_hit.final_position.z; }
// These read the shared record, so they report the latest hit from any sweep.
float CollisionHitX() { return last_hit.hit.x; }
float CollisionHitY() { return last_hit.hit.y; }
float CollisionHitZ() { return last_hit.hit.z; }
float CollisionHitNX() { return last_hit.hit.nx; }
float CollisionHitNY() { return last_hit.hit.ny; }
float CollisionHitNZ() { return last_hit.hit.nz; }
float CollisionHitTime() { return last_hit.hit.time; }
int32_t CollisionHitSurface() { return last_hit.hit.surface; }
int32_t CollisionHitTriangle() { return last_hit.hit.triangle; }
