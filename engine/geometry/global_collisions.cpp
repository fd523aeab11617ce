// Global's collision pairs: which movers collide with which entities, by what method and with
// what response. The collision pass (collision_pass.cpp) reads them.
#include <algorithm>

#include "engine/scene/collision_pair.h"
#include "engine/scene/global.h"

namespace {

bool ValidType(int type) { return type >= 0 && type < kCollisionTypes; }

}  // namespace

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
