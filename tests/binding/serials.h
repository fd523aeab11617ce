// Creation serials for the objects a random call sequence meets, so that a seed makes the same
// calls on every run. The wrapper maps are keyed by the text of engine addresses, and heap
// addresses differ from run to run (address randomisation, the renderer's threads): a sequence
// that picked from a map in its own order would pick other objects each run. A sequence picks
// in serial order instead, and serials are handed out in orders that are the same on every run:
// the order of the calls that made the objects, or of a walk over the engine's lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "binding/entity.h"
#include "binding/wrapper.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/terrain/terrain.h"

namespace bindingtest {

class Serials {
 public:
  // The object's serial; the next one when it has none.
  template <class T>
  uint64_t Of(const std::shared_ptr<T>& object) {
    if (!object) return 0;
    const auto [it, added] = serials_.try_emplace(std::weak_ptr<const void>(object), next_);
    if (added) ++next_;
    return it->second;
  }
  // The object's serial, or 0 when it has none.
  template <class T>
  uint64_t Find(const std::shared_ptr<T>& object) const {
    const auto it = object ? serials_.find(std::weak_ptr<const void>(object)) : serials_.end();
    return it != serials_.end() ? it->second : 0;
  }
  // The objects that have a serial, in serial order.
  template <class T>
  std::vector<std::shared_ptr<T>> Ordered(const std::vector<std::shared_ptr<T>>& objects) const {
    std::vector<std::pair<uint64_t, std::shared_ptr<T>>> keyed;
    for (const auto& o : objects)
      if (const uint64_t serial = Find(o)) keyed.emplace_back(serial, o);
    std::ranges::sort(keyed, {}, &std::pair<uint64_t, std::shared_ptr<T>>::first);
    std::vector<std::shared_ptr<T>> out;
    for (auto& [serial, o] : keyed) out.push_back(std::move(o));
    return out;
  }
  // Forgets every serial and starts again from 1.
  void Clear() {
    serials_.clear();
    next_ = 1;
  }

 private:
  // Keyed by the object's ownership, never by its address: an object made where a gone one was
  // is another key (the weak reference keeps the gone one's record apart), and whichever class
  // a reference is taken as, the key is the same. Looked up only, never walked.
  std::map<std::weak_ptr<const void>, uint64_t, std::owner_less<>> serials_;
  uint64_t next_ = 1;
};

// Every engine entity a wrapper may wrap, in an order that is the same on every run: the root's
// tree, then the engine's entity list, the stencils' meshes, the shadow volumes and the terrains,
// each with its descendants, every entity once.
inline std::vector<Entity*> EntitiesInEngineOrder() {
  std::vector<Entity*> order;
  std::set<const Entity*> seen;  // membership only
  const auto walk = [&](Entity* top) {
    if (top == nullptr || !seen.insert(top).second) return;
    const size_t from = order.size();
    order.push_back(top);
    for (size_t i = from; i < order.size(); ++i)
      for (Entity* c : order[i]->child_list)
        if (seen.insert(c).second) order.push_back(c);
  };
  walk(Global::root_ent);
  for (Entity* e : Entity::entity_list) walk(e);
  for (const Stencil* stencil : Stencil::stencil_list)
    for (Entity* m : stencil->meshes) walk(m);
  for (const ShadowObject* shadow : ShadowObject::AllShadows()) walk(shadow->ShadowMesh);
  for (Terrain* t : Terrain::terrain_list) walk(t);
  return order;
}

// Serials for the wrappers of every engine entity (the one the mirrors hold, then the one the map
// files) that have none, in the order of EntitiesInEngineOrder; `more` is called for each entity
// on the way, for the wrappers of its parts.
template <class F>
void GiveEntitySerials(Serials& serials, F more) {
  for (Entity* e : EntitiesInEngineOrder()) {
    serials.Of(TEntity::entity_map.Mirrored(e));
    serials.Of(TEntity::GetObject(e));
    more(e);
  }
}
inline void GiveEntitySerials(Serials& serials) {
  GiveEntitySerials(serials, [](Entity*) {});
}

// The filed wrappers of an instance map that `keep` accepts, in serial order; when one has no
// serial yet, give(serials) hands serials out first.
template <class W, class Keep, class Give>
std::vector<std::shared_ptr<W>> InSerialOrder(Serials& serials, const InstanceMap<W>& map, Keep keep, Give give) {
  std::vector<std::shared_ptr<W>> filed;
  map.ForEachFiled([&](const std::shared_ptr<W>& w) {
    if (keep(w)) filed.push_back(w);
  });
  if (std::ranges::any_of(filed, [&serials](const std::shared_ptr<W>& w) { return serials.Find(w) == 0; }))
    give(serials);
  return serials.Ordered(filed);
}

}  // namespace bindingtest
