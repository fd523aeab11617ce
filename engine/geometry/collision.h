// Collision kernel: the arithmetic of swept-sphere collision and of its answers.
//
// A mover is an ellipsoid with an x radius and a y radius. The kernel scales y so the ellipsoid
// becomes a sphere of the x radius, sweeps that sphere along a segment against one destination
// at a time (a sphere, an oriented box or a triangle tree), keeps the earliest hit, answers it
// with a stop or a slide and repeats with the remaining movement, at most ten hits in all.
// Everything here works in the command frame (x right, y up, z away from an unrotated camera).
//
// Calling order for one mover: NewCollisionInfo; then repeatedly NewCollisionResult, one
// CollisionCollide per destination with that result and, when something was hit, take the hit
// (returned through the last argument, or read back from the last-hit values) and call
// CollisionRespond, until nothing is hit or CollisionRespond answers false; then
// CollisionFinished and, when it answers true, take the final position the same way.
//
// The operations that dispatch to a triangle tree (CollisionHitTest, CollisionCollide,
// PickHitTest) are defined in collision_dispatch.cpp, above the tree; this file's own code
// knows nothing of trees.
//
// Value-level tests (SweptSphere*) take records by reference; the driver operations take the
// records the caller allocated with the New functions by pointer, and treat a missing record as
// "no hit". Nothing here allocates except the New functions.
#pragma once

#include <cstdint>

class CollisionTree;

struct CollVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The point at time t is origin + t * direction; a sweep covers times 0 to 1.
struct CollLine {
  CollVector origin;
  CollVector direction;
};

// i, j, k are the images of the x, y and z axes: p maps to i*p.x + j*p.y + k*p.z.
struct CollMatrix {
  CollVector i{1.0f, 0.0f, 0.0f};
  CollVector j{0.0f, 1.0f, 0.0f};
  CollVector k{0.0f, 0.0f, 1.0f};
};

// Terrain builders read an info's line as six consecutive floats.
static_assert(sizeof(CollLine) == 6 * sizeof(float));

// Maps p to the matrix image of p plus the position.
struct CollTransform {
  CollMatrix matrix;
  CollVector position;
};

// The signed distance of q is normal . q + d.
struct CollPlane {
  CollVector normal;
  float d = 0.0f;
};

// One hit of a sweep or pick, as the last-hit values below report it.
struct CollisionHit {
  float x = 0.0f, y = 0.0f, z = 0.0f;     // the touching point, y unscaled
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;  // the normal at it, in the sweep's (y scaled) frame
  float time = 0.0f;
  int32_t surface = 0;   // of the result: written by triangle hits only
  int32_t triangle = 0;
};

// The earliest hit of one sweep.
struct CollisionResult {
  float time = 1.0f;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  int32_t surface = 0;   // tag of the triangle hit; written by triangle hits only
  int32_t triangle = 0;  // number of the triangle hit; written by triangle hits only
};

// The whole sweep of one mover (see NewCollisionInfo). Positions are y scaled unless noted.
struct CollisionInfo {
  CollVector destination;  // where the mover wants to end up
  CollVector start;        // where the current segment starts
  CollVector radii;        // as the caller gave them
  CollVector fallback;     // the caller's start, unscaled; used when the sweep gives up
  CollTransform y_transform;
  float radius = 0.0f;       // the x radius
  float inv_y_scale = 1.0f;  // radii y / radii x
  float y_scale = 1.0f;      // radii x / radii y
  int32_t plane_count = 0;   // 0 to 2: planes the mover is sliding along
  CollPlane planes[2];
  CollLine line;           // the current segment; terrains read these six floats
  CollVector direction;    // of the first segment
  float remaining_length = 0.0f;
  float remaining_hlength = 0.0f;  // of the (x, z) part
  int32_t hits = 0;
  float dest_radius = 1.0f;  // the destination being tested, for the sphere method
  float box_min_x = 1.0f, box_min_y = 1.0f, box_min_z = 1.0f;  // and for the box method
  float box_max_x = 1.0f, box_max_y = 1.0f, box_max_z = 1.0f;
};

// ---- Value records: each New allocates (free with the matching Delete), each Set overwrites in
// place and returns the record. Delete ignores a null record.
CollVector* NewCollVector(float x, float y, float z);
CollVector* SetCollVector(CollVector* vector, float x, float y, float z);
void DeleteCollVector(CollVector* vector);
float CollVectorX(const CollVector* vector);
float CollVectorY(const CollVector* vector);
float CollVectorZ(const CollVector* vector);

CollLine* NewCollLine(float ox, float oy, float oz, float dx, float dy, float dz);
CollLine* SetCollLine(CollLine* line, float ox, float oy, float oz, float dx, float dy, float dz);
void DeleteCollLine(CollLine* line);

CollMatrix* NewCollMatrix(const CollVector* i, const CollVector* j, const CollVector* k);
CollMatrix* SetCollMatrix(CollMatrix* matrix, const CollVector* i, const CollVector* j,
                          const CollVector* k);
void DeleteCollMatrix(CollMatrix* matrix);

CollTransform* NewCollTransform(const CollMatrix* matrix, const CollVector* position);
CollTransform* SetCollTransform(CollTransform* transform, const CollMatrix* matrix,
                                const CollVector* position);
void DeleteCollTransform(CollTransform* transform);

// ---- Sweep records.
CollisionResult* NewCollisionResult();  // time 1.0, normal 0, surface 0, triangle 0
void DeleteCollisionResult(CollisionResult* result);

// Prepares the sweep of a mover from start to destination with the given radii (x, y, z).
// When the x and y radii differ (and neither is 0) y is scaled by radii x / radii y.
CollisionInfo* NewCollisionInfo(const CollVector& destination, const CollVector& start,
                                const CollVector& radii);
void DeleteCollisionInfo(CollisionInfo* info);

// Stores the radius and the box of the destination about to be tested (sphere and box methods).
void SetCollisionInfoBox(CollisionInfo* info, float dest_radius, float min_x, float min_y,
                         float min_z, float max_x, float max_y, float max_z);

// Restarts the segment: destination, start, fallback, line, direction and both remaining
// lengths, without y scaling and without touching hits or planes.
void ResetCollisionInfo(CollisionInfo* info, const CollVector& destination,
                        const CollVector& start);

// ---- Sweep tests: each updates the result only on success and reports success. A hit is
// accepted only when it is not later than the result's time, faces the motion, does not start
// more than 0.001 behind the touching plane, and has a finite time and normal.
bool SweptSphereSphere(CollisionResult& result, const CollLine& line, float radius,
                       const CollVector& centre, float centre_radius);
bool SweptSphereTriangle(CollisionResult& result, const CollLine& line, float radius,
                         const CollVector& p0, const CollVector& p1, const CollVector& p2);
bool SweptSphereEdge(const CollVector& a, const CollVector& b, const CollVector& plane_normal,
                     const CollVector& edge_normal, const CollLine& line, float radius,
                     CollisionResult& result);
// The box is min x, y, z then max x, y, z. A box with no extent is never hit.
bool SweptSphereBox(CollisionResult& result, const CollLine& line, float radius,
                    const float box[6]);
// The acceptance rule on its own, for a candidate time and unit normal.
bool CollisionResultUpdate(CollisionResult& result, const CollLine& line, float time,
                           const CollVector& normal);

// ---- Driver operations.
// Dispatches on the method: 1 sphere (info's destination radius at the transform's position),
// 2 the tree (no tree: no hit), 3 the info's box turned by the transform (its scale dropped);
// any other method hits nothing.
bool CollisionHitTest(const CollLine& line, float radius, const CollTransform& transform,
                      const CollisionTree* tree, int32_t method, CollisionResult* result,
                      const CollisionInfo* info);
// Tests the info's current segment against one destination, y scaled. On a hit, the hit goes
// to *hit when that is given and to the last-hit values.
bool CollisionCollide(CollisionInfo* info, CollisionResult* result, const CollTransform* transform,
                      const CollisionTree* tree, int32_t method, CollisionHit* hit = nullptr);
// Answers the hit in the result (1 stop, 2 slide, 3 slide limited in x and z, other: slide
// without limit). True when the sweep goes on with a new segment.
bool CollisionRespond(CollisionInfo* info, CollisionResult* result, int32_t response);
// True when the mover has a final position, which goes to *final_position when that is given
// and to CollisionFinalX..Z.
bool CollisionFinished(CollisionInfo* info, CollVector* final_position = nullptr);
// The method dispatch with no y scaling, for picking. On a hit, the hit goes to *hit when that
// is given and to the last-hit values.
bool PickHitTest(CollisionInfo* info, const CollLine& line, float radius, CollisionResult* result,
                 const CollTransform* transform, const CollisionTree* tree, int32_t method,
                 CollisionHit* hit = nullptr);

// ---- Last-hit values: engine-wide, overwritten by every successful CollisionCollide and
// PickHitTest and by every CollisionFinished that answers true. All start at 0. They mirror
// what those calls return, for callers that read them back.

// The hit, worked out from the segment and result (y unscaled by inv_y_scale), after it is
// mirrored to the last-hit values.
CollisionHit RecordCollisionHit(const CollLine& line, float radius, const CollisionResult& result,
                                float inv_y_scale);
float CollisionFinalX();
float CollisionFinalY();
float CollisionFinalZ();
float CollisionHitX();
float CollisionHitY();
float CollisionHitZ();
float CollisionHitNX();
float CollisionHitNY();
float CollisionHitNZ();
float CollisionHitTime();
int32_t CollisionHitSurface();
int32_t CollisionHitTriangle();
