#include "engine/geometry/collision_pass.h"

#include <algorithm>
#include <unordered_set>

#include "engine/geometry/collision_impact.h"
#include "engine/geometry/collision_pair.h"
#include "engine/render/global.h"
#include "engine/scene/entity.h"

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

bool ValidType(int type) { return type >= 0 && type < kCollisionTypes; }

// Calls f for every mover of every pair, in pair order (a mover of several pairs more than once).
template <class F>
void ForEachPairSource(const F& f) {
  for (const CollisionPair* pair : CollisionPair::cp_list)
    for (Entity* e : CollisionPair::ent_lists[pair->src_type]) f(e);
}

}  // namespace

// ---- Pairs -------------------------------------------------------------------------------------

void Global::Collisions(int src_type, int des_type, int method, int response) {
  if (!ValidType(src_type) || !ValidType(des_type)) return;
  auto& pairs = CollisionPair::cp_list;
  auto found = std::find_if(pairs.begin(), pairs.end(), [&](const CollisionPair* p) {
    return p->src_type == src_type && p->des_type == des_type;
  });
  CollisionPair* pair = found != pairs.end() ? *found : pairs.emplace_back(new CollisionPair());
  pair->src_type = src_type;
  pair->des_type = des_type;
  pair->col_method = method;
  pair->response = response;
}

void Global::ClearCollisions() {
  for (CollisionPair* pair : CollisionPair::cp_list) delete pair;
  CollisionPair::cp_list.clear();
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
