// The collision operations that dispatch on the method to a sphere, a box or a triangle tree:
// they sit above both the kernel's value tests (collision.h) and the tree (collision_tree.h),
// so neither of those needs the other's code.
#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/swept_sphere_inl.h"

using namespace collision_internal;

// The result is changed only by a hit that is accepted; a missing result or info counts as no hit.
bool CollisionHitTest(const CollLine& line, float radius, const CollTransform& transform,
                      const CollisionTree* tree, int32_t method, CollisionResult* result,
                      const CollisionInfo* info) {
  if (!result || !info) return false;
  switch (method) {
    case 1:
      return SweptSphereSphere(*result, line, radius, transform.position, info->dest_radius);
    case 2:
      // With no tree, method 2 hits nothing.
      return tree && tree->Collide(line, radius, transform, *result);
    case 3: {
      // The box turns with the transform; its scale is dropped.
      CollMatrix axes;
      // The box is tested in a frame that only turns: each axis is normalised. If any axis cannot
      // be normalised, the box is not tested.
      if (!Normalise(transform.matrix.i, axes.i) || !Normalise(transform.matrix.j, axes.j) ||
          !Normalise(transform.matrix.k, axes.k))
        return false;
      const CollMatrix inverse{{axes.i.x, axes.j.x, axes.k.x},
                               {axes.i.y, axes.j.y, axes.k.y},
                               {axes.i.z, axes.j.z, axes.k.z}};
      // The transpose of the normalised axes serves as the inverse, so to_box maps a point p to
      // inverse * (p - position).
      const CollTransform to_box{inverse, Scale(Apply(inverse, transform.position), -1.0f)};
      CollLine local;
      local.origin = Apply(to_box, line.origin);
      // The direction is found by mapping the segment's end point and subtracting the mapped
      // origin, so the translation cancels.
      local.direction = Sub(Apply(to_box, Add(line.origin, line.direction)), local.origin);
      const float box[6] = {info->box_min_x, info->box_min_y, info->box_min_z,
                            info->box_max_x, info->box_max_y, info->box_max_z};
      if (!SweptSphereBox(*result, local, radius, box)) return false;
      // SweptSphereBox gives the normal in the box's frame; applying the axes turns it back to the
      // caller's frame.
      const CollVector n = Apply(axes, CollVector{result->nx, result->ny, result->nz});
      result->nx = n.x;
      result->ny = n.y;
      result->nz = n.z;
      return true;
    }
    default:
      return false;
  }
}

bool CollisionCollide(CollisionInfo* info, CollisionResult* result, const CollTransform* transform,
                      const CollisionTree* tree, int32_t method, CollisionHit* hit) {
  if (!info || !result) return false;
  // Without a transform, the destination sits at the origin with no rotation.
  CollTransform placed = transform ? *transform : CollTransform{};
  // The destination's placement gets the same y scaling as the info's line, so both are in one
  // frame.
  if (info->y_scale != 1.0f) {
    placed.matrix = Multiply(info->y_transform.matrix, placed.matrix);
    placed.position = Apply(info->y_transform, placed.position);
  }
  if (!CollisionHitTest(info->line, info->radius, placed, tree, method, result, info)) return false;
  // Passing inv_y_scale makes the reported point unscaled. The same call also updates the last-hit
  // values.
  const CollisionHit recorded = RecordCollisionHit(info->line, info->radius, *result, info->inv_y_scale);
  if (hit) *hit = recorded;
  return true;
}

bool PickHitTest(CollisionInfo* info, const CollLine& line, float radius, CollisionResult* result,
                 const CollTransform* transform, const CollisionTree* tree, int32_t method,
                 CollisionHit* hit) {
  if (!info || !result) return false;
  const CollTransform placed = transform ? *transform : CollTransform{};
  if (!CollisionHitTest(line, radius, placed, tree, method, result, info)) return false;
  // Picking applies no y scaling, so the hit is recorded with a factor of 1.
  const CollisionHit recorded = RecordCollisionHit(line, radius, *result, 1.0f);
  if (hit) *hit = recorded;
  return true;
}
