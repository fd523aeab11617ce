#include "engine/geometry/collision_pass.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/geometry/collision.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/collision_impact.h"
#include "engine/scene/collision_pair.h"
#include "engine/scene/entity.h"
#include "engine/scene/references.h"

namespace {

// Entities that may hold records, so freeing an entity need not walk the whole scene to find the
// records naming it. Holders whose records were released elsewhere are dropped lazily.
std::unordered_set<Entity*>& RecordHolders() {
  static std::unordered_set<Entity*> holders;
  return holders;
}

void ReleaseRecords(Entity* e) {
  for (CollisionImpact* impact : e->collision) delete impact;
  e->collision.clear();
  e->no_collisions = 0;
}

// Appends one record; the mover owns it.
void AddRecord(Entity* mover, CollisionImpact* impact) {
  mover->collision.push_back(impact);
  mover->no_collisions += 1;
  RecordHolders().insert(mover);
}

// Calls f for every mover of every pair, in pair order (a mover of several pairs more than once).
template <class F>
void ForEachPairSource(const F& f) {
  for (const CollisionPair* pair : CollisionPair::cp_list)
    for (Entity* e : CollisionPair::ent_lists[pair->src_type]) f(e);
}

}  // namespace

CollTransform CommandFrame(const Matrix& m) {
  const float* g = m.grid;
  CollTransform t;
  t.matrix.i = {g[0], g[1], -g[2]};
  t.matrix.j = {g[4], g[5], -g[6]};
  t.matrix.k = {-g[8], -g[9], g[10]};
  t.position = {g[12], g[13], -g[14]};
  return t;
}

// ---- Records -----------------------------------------------------------------------------------

void ClearCollisionRecords() { ForEachPairSource(ReleaseRecords); }

bool EntityMoved(const Entity* e) {
  return e->EntityX(1) != e->old_x || e->EntityY(1) != e->old_y || e->EntityZ(1) != e->old_z;
}

bool ReapplyCollisionPositions(int take_old, int) {
  bool placed = false;
  ForEachPairSource([&](Entity* e) {
    if (e->no_collisions <= 0) return;
    if (take_old) {
      e->old_x = e->EntityX(1);
      e->old_y = e->EntityY(1);
      e->old_z = e->EntityZ(1);
    }
    e->PositionEntity(e->new_x, e->new_y, e->new_z, 0);
    placed = true;
  });
  return placed;
}

void ForgetCollisionRecords(const Entity* entity) {
  auto& holders = RecordHolders();
  Entity* self = const_cast<Entity*>(entity);
  ReleaseRecords(self);
  holders.erase(self);
  for (auto it = holders.begin(); it != holders.end();) {
    Entity* holder = *it;
    auto& records = holder->collision;
    std::erase_if(records, [entity](CollisionImpact* impact) {
      if (impact->entity != entity) return false;
      delete impact;
      return true;
    });
    holder->no_collisions = static_cast<int>(records.size());
    it = records.empty() ? holders.erase(it) : std::next(it);
  }
}

namespace {

// Installed at start-up: records are made only by this file's pass, so the forgetter is in place
// before any entity can hold one.
struct RecordHooks {
  RecordHooks() { AddEntityForgetter(ForgetCollisionRecords); }
} record_hooks;

}  // namespace

// ---- The main pass -----------------------------------------------------------------------------

namespace {

CollVector GlobalPosition(const Entity* e) {
  return {e->mat.grid[12], e->mat.grid[13], -e->mat.grid[14]};
}

// The triangle tree of a mesh (built when its geometry changed); anything else has none.
const CollisionTree* MeshTree(Entity* e) {
  Mesh* mesh = dynamic_cast<Mesh*>(e);
  if (mesh == nullptr) return nullptr;
  mesh->TreeCheck();
  return mesh->col_tree;
}

// A record of the sweep's hit on `entity`. Only a triangle hit names a surface and triangle.
CollisionImpact* HitRecord(Entity* entity, const CollisionHit& hit, bool triangle_hit) {
  CollisionImpact* impact = new CollisionImpact();
  impact->x = hit.x;
  impact->y = hit.y;
  impact->z = hit.z;
  impact->nx = hit.nx;
  impact->ny = hit.ny;
  impact->nz = hit.nz;
  impact->time = hit.time;
  impact->entity = entity;
  if (triangle_hit) {
    Mesh* mesh = dynamic_cast<Mesh*>(entity);
    impact->surface = mesh != nullptr ? mesh->GetSurface(hit.surface) : nullptr;
    impact->triangle = hit.triangle;
  }
  return impact;
}

// One iteration of a mover's sweep: the nearest destination hit (the later in the list between
// equally near ones) with that hit in *nearest, or none.
Entity* NearestHit(Entity* mover, const CollisionPair& pair, CollisionInfo* info,
                   CollisionResult* result, CollisionHit* nearest) {
  Entity* hit = nullptr;
  for (Entity* dest : CollisionPair::ent_lists[pair.des_type]) {
    if (dest == mover || dest->Hidden()) continue;
    const CollTransform transform = CommandFrame(dest->dynamic == 1 ? dest->old_mat : dest->mat);
    const CollisionTree* tree = nullptr;
    if (pair.col_method == kCollisionPolygon) {
      // A terrain rebuilds its tree around the sweep's current line; other entities that are
      // no mesh have no triangles and are never hit by the polygon method.
      tree = dest->IsTerrain() ? dest->QueryTerrainTree(info) : MeshTree(dest);
      if (tree == nullptr) continue;
    } else {
      SetCollisionInfoBox(info, dest->radius_x, dest->box_x, dest->box_y, dest->box_z,
                          dest->box_x + dest->box_w, dest->box_y + dest->box_h,
                          dest->box_z + dest->box_d);
    }
    if (CollisionCollide(info, result, &transform, tree, pair.col_method, nearest)) hit = dest;
  }
  return hit;
}

void SweepMover(Entity* mover, const CollisionPair& pair) {
  const CollVector start{mover->old_x, mover->old_y, mover->old_z};
  const CollVector radii{mover->radius_x, mover->radius_y, mover->radius_x};
  CollisionInfo* info = NewCollisionInfo(GlobalPosition(mover), start, radii);
  for (;;) {
    CollisionResult result;
    CollisionHit nearest;
    Entity* hit = NearestHit(mover, pair, info, &result, &nearest);
    if (hit == nullptr) break;
    AddRecord(mover, HitRecord(hit, nearest, pair.col_method == kCollisionPolygon));
    if (!CollisionRespond(info, &result, pair.response)) break;
  }
  CollVector end;
  if (CollisionFinished(info, &end)) {
    mover->new_x = end.x;
    mover->new_y = end.y;
    mover->new_z = end.z;
    mover->PositionEntity(mover->new_x, mover->new_y, mover->new_z, 1);
  }
  DeleteCollisionInfo(info);
}

}  // namespace

void UpdateCollisions() {
  UpdateEntityCollisions();
  UpdateDynamicCollisions();
}

void UpdateEntityCollisions() {
  for (const CollisionPair* pair : CollisionPair::cp_list) {
    if (CollisionPair::ent_lists[pair->src_type].empty() ||
        CollisionPair::ent_lists[pair->des_type].empty())
      continue;
    // By index: positioning a mover runs no code that could change the lists, but stay safe.
    auto& movers = CollisionPair::ent_lists[pair->src_type];
    for (size_t i = 0; i < movers.size(); ++i) {
      Entity* mover = movers[i];
      ReleaseRecords(mover);
      if (mover->Hidden()) continue;
      SweepMover(mover, *pair);
    }
  }
}

// ---- The dynamic pass --------------------------------------------------------------------------

namespace {

CollVector Add(const CollVector& a, const CollVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
CollVector Sub(const CollVector& a, const CollVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Length(const CollVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CollVector Apply(const CollMatrix& m, const CollVector& p) {
  return {m.i.x * p.x + m.j.x * p.y + m.k.x * p.z, m.i.y * p.x + m.j.y * p.y + m.k.y * p.z,
          m.i.z * p.x + m.j.z * p.y + m.k.z * p.z};
}

// The inverse of a world matrix's 3x3 part (scale included) in the command frame; false when it
// has none. Negating z on both sides commutes with inverting.
bool InverseBasis(const Matrix& world, CollMatrix& out) {
  Matrix inv;
  world.GetInverse2(&inv);
  out = CommandFrame(inv).matrix;
  for (const CollVector& v : {out.i, out.j, out.k})
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  return true;
}

// Sweeps the mover in the dynamic destination's own frame, where the destination stands still,
// from where the mover stood relative to the destination's old pose to where it stands relative
// to the current one, and carries the answer back into the world.
void SweepAgainstDynamic(Entity* mover, Entity* dest, const CollisionPair& pair) {
  const CollTransform now = CommandFrame(dest->mat);
  const CollTransform before = CommandFrame(dest->old_mat);
  CollMatrix now_inv, before_inv;
  if (!InverseBasis(dest->mat, now_inv) || !InverseBasis(dest->old_mat, before_inv)) return;
  const CollVector end = Apply(now_inv, Sub(GlobalPosition(mover), now.position));
  const CollVector start =
      Apply(before_inv, Sub(CollVector{mover->old_x, mover->old_y, mover->old_z}, before.position));
  // The mover is a sphere of its x radius in world units, seen in the destination's frame.
  const CollVector radii{mover->radius_x / Length(now.matrix.i),
                         mover->radius_x / Length(now.matrix.j),
                         mover->radius_x / Length(now.matrix.k)};
  // The dynamic pass sweeps the triangles of meshes only: a terrain's tree is built around one
  // line, which this pass's frame would not match.
  const CollisionTree* tree = MeshTree(dest);
  if (tree == nullptr) return;
  const CollTransform identity;
  CollisionInfo* info = NewCollisionInfo(end, start, radii);
  CollisionHit last;
  for (;;) {
    CollisionResult result;
    if (!CollisionCollide(info, &result, &identity, tree, 2, &last)) break;
    if (!CollisionRespond(info, &result, pair.response)) break;
  }
  CollVector finish;
  if (CollisionFinished(info, &finish)) {
    CollisionImpact* impact = HitRecord(dest, last, true);
    const CollVector point =
        Add(Apply(now.matrix, {impact->x, impact->y, impact->z}), now.position);
    const CollVector normal = Apply(now.matrix, {impact->nx, impact->ny, impact->nz});
    impact->x = point.x, impact->y = point.y, impact->z = point.z;
    impact->nx = normal.x, impact->ny = normal.y, impact->nz = normal.z;
    AddRecord(mover, impact);
    const CollVector final_pos = Add(Apply(now.matrix, finish), now.position);
    mover->new_x = final_pos.x;
    mover->new_y = final_pos.y;
    mover->new_z = final_pos.z;
    mover->PositionEntity(final_pos.x, final_pos.y, final_pos.z, 1);
  }
  DeleteCollisionInfo(info);
}

}  // namespace

void UpdateDynamicCollisions() {
  for (const CollisionPair* pair : CollisionPair::cp_list) {
    auto& movers = CollisionPair::ent_lists[pair->src_type];
    auto& dests = CollisionPair::ent_lists[pair->des_type];
    if (movers.empty() || dests.empty()) continue;
    for (size_t i = 0; i < movers.size(); ++i) {
      Entity* mover = movers[i];
      if (mover->Hidden()) continue;
      for (size_t j = 0; j < dests.size(); ++j) {
        Entity* dest = dests[j];
        if (dest->dynamic != 1 || dest == mover || dest->Hidden()) continue;
        SweepAgainstDynamic(mover, dest, *pair);
      }
    }
  }
}
