// The wrapper registry every binding class stands on. An engine object reaches the application as
// one wrapper object of the framework; each family of wrappers files its wrappers in an instance
// map keyed by the decimal text of the engine address, and mirror lists (framework TLists) follow
// engine lists.
//
// The lifetime rule.
// - Ownership. The engine owns every object; a wrapper owns nothing but the matrices the binding
//   makes itself. Entities own their children (and a bone its keys, an entity or surface its
//   brush, an entity its matrices); a mesh and the meshes repeated from it own their surfaces
//   together, and the last of them to go deletes them. A surface is listed by the meshes of one
//   share only: pushing another mesh's surface onto a mesh is refused. Textures and application
//   brushes live until freed.
// - Wrappers. A wrapper is live exactly while its engine object lives. The map files one wrapper
//   per address (a second CreateObject replaces the first there); mirror lists hold the first one
//   filed until its key is forgotten, and only filed wrappers. FreeObject forgets the key: the
//   wrapper leaves the mirrors but stays usable while referenced.
// - Frees. When the engine deletes an object, every wrapper made for it (the map's and any a
//   second CreateObject replaced) is retired: it leaves its map and every mirror, reads 0 and
//   crosses to the engine as no object. An entity free retires the entity's subtree with their
//   matrix, brush and key wrappers; a surface is retired when the engine deletes it (FreeSurface,
//   which takes its animated twins along, or the last mesh of its share); FreeTexture and the
//   world clear retire textures; FreeBrush forgets its slot textures' wrappers (the textures
//   live on). The engine announces entity and surface frees through its free hooks
//   (InstallEntityRetirement, the surface hook), so frees it starts itself retire wrappers too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/address_table.h"
#include "framework/runtime.h"
#include "framework/tlist.h"
#include "framework/tmap.h"

// The key of an engine address in every instance map: its decimal text as an unsigned 64-bit value.
std::string AddressKey(const void* address);

// One family's instance map. Besides the key map it remembers every wrapper made for an address
// whose engine object still lives, so that all of them can be retired when the object goes.
//
// Lookups go through an index keyed by the address itself, which holds the key map's wrapper and
// the wrappers made for the address, so a key's text is never formatted to find a wrapper. The
// key map either follows every change (kKeysFollow) or is built from the index when it is asked
// for after a change (kKeysOnDemand: every map the binding keeps, whose key maps are read rarely
// and change by the thousand in a model load). The binding's own walks over a family go through
// ForEachFiled, never through the key map, so a walk never finds the key map rebuilt under it.
template <class W>
class InstanceMap {
 public:
  enum KeyUpkeep { kKeysFollow, kKeysOnDemand };
  explicit InstanceMap(KeyUpkeep upkeep = kKeysFollow) : upkeep_(upkeep) {}

  // Files w under the address; returns the wrapper it replaced as the key's value, if any. A
  // null address files nothing.
  std::shared_ptr<W> Insert(const void* address, const std::shared_ptr<W>& w) {
    if (address == nullptr) return nullptr;
    Entry& entry = index_.Add(address);
    std::shared_ptr<W> replaced = std::exchange(entry.current, w);
    if (!replaced) ++count_;
    KeyChanged(address, &w);
    entry.Remember(w);
    if (entry.mirrored.expired()) entry.mirrored = w;
    return replaced;
  }
  // The wrapper that mirror lists hold for the address: the first one filed since the address
  // was last forgotten, while it lives (a second CreateObject replaces it in the key map only),
  // else the key map's; no object when the address is not filed.
  std::shared_ptr<W> Mirrored(const void* address) const {
    const Entry* entry = Find(address);
    if (entry == nullptr || !entry->current) return nullptr;
    if (auto w = entry->mirrored.lock()) return w;
    return entry->current;
  }
  // The wrapper filed under the address; no object for 0 or an address without one.
  std::shared_ptr<W> Get(const void* address) const {
    const Entry* entry = Find(address);
    return entry != nullptr ? entry->current : nullptr;
  }
  // FreeObject: the key leaves the map; the wrapper itself stays live while its object lives.
  void Forget(const void* address) {
    Entry* entry = address != nullptr ? index_.Find(address) : nullptr;
    if (entry == nullptr || !entry->current) return;
    // The wrapper may go with the last reference: the entry is left alone before that.
    std::shared_ptr<W> forgotten = std::move(entry->current);
    entry->mirrored.reset();
    --count_;
    KeyChanged(address, nullptr);
  }
  // The engine object is gone: the key leaves the map, and retire is called on every wrapper
  // ever made for it that is still referenced somewhere. The address is off the index before
  // the first call, so retire may change the map.
  template <class Retire>
  void RetireAll(const void* address, Retire retire) {
    // Most addresses retired have no entry (the engine announces every free): those build none.
    if (Find(address) == nullptr) return;
    Entry entry;
    index_.Take(address, entry);
    if (entry.current) {
      --count_;
      KeyChanged(address, nullptr);
    }
    entry.current.reset();
    if (auto w = entry.first.lock()) retire(w);
    for (auto& weak : entry.more)
      if (auto w = weak.lock()) retire(w);
  }
  // Whether w is the key map's wrapper for the address and the only wrapper made for it since
  // then: neither the key map nor the mirrors can hold another. One lookup, no reference taken.
  bool SoleWrapper(const void* address, const W* w) const {
    const Entry* entry = Find(address);
    return entry != nullptr && entry->current.get() == w && entry->more.empty();
  }
  // Whether Mirrored(address) is w, without taking a reference in the usual case.
  bool IsMirrored(const void* address, const W* w) const {
    const Entry* entry = Find(address);
    if (entry == nullptr || !entry->current) return false;
    if (entry->current.get() == w && entry->more.empty()) return true;  // see SoleWrapper
    if (auto m = entry->mirrored.lock()) return m.get() == w;
    return entry->current.get() == w;
  }
  // Calls f(wrapper) for the key map's wrapper of every address, in no particular order. f must
  // not file or retire wrappers of this map.
  template <class F>
  void ForEachFiled(F f) const {
    index_.ForEach([&f](const void*, const Entry& entry) {
      if (entry.current) f(entry.current);
    });
  }
  bool Contains(const void* address) const {
    const Entry* entry = Find(address);
    return entry != nullptr && entry->current != nullptr;
  }
  const TMap<std::string, W>& Map() const {
    if (keys_stale_) {
      map_.Clear();
      index_.ForEach([this](const void* address, const Entry& entry) {
        if (entry.current) map_.Insert(AddressKey(address), entry.current);
      });
      keys_stale_ = false;
    }
    return map_;
  }
  size_t Count() const { return count_; }

 private:
  struct Entry {
    std::shared_ptr<W> current;  // the key map's value, null once forgotten
    std::weak_ptr<W> mirrored;   // see Mirrored
    // Every wrapper made for the address: nearly always one, kept without an allocation.
    std::weak_ptr<W> first;
    std::vector<std::weak_ptr<W>> more;

    void Remember(const std::shared_ptr<W>& w) {
      std::erase_if(more, [](const std::weak_ptr<W>& m) { return m.expired(); });
      if (first.expired()) {
        first = w;
      } else {
        more.push_back(w);
      }
    }
  };
  const Entry* Find(const void* address) const {
    if (address == nullptr) return nullptr;
    return index_.Find(address);
  }
  // The key of the address now maps to *w, or to nothing for null.
  void KeyChanged(const void* address, const std::shared_ptr<W>* w) {
    if (upkeep_ == kKeysOnDemand) {
      keys_stale_ = true;
    } else if (w != nullptr) {
      map_.Insert(AddressKey(address), *w);
    } else {
      map_.Remove(AddressKey(address));
    }
  }

  KeyUpkeep upkeep_;
  size_t count_ = 0;
  AddressTable<Entry> index_;
  mutable TMap<std::string, W> map_;
  mutable bool keys_stale_ = false;
};

// Base of the wrapper families other than entities: an engine address in `instance`, the
// family's instance map and its registry functions. Retire() is what the wrapper does when its
// engine object goes: it forgets the address, so every method does nothing and answers 0 and the
// wrapper crosses to the engine as no object.
template <class Self, class E>
class FamilyWrapper : public Object, public std::enable_shared_from_this<Self> {
 public:
  using EngineType = E;
  E* instance = nullptr;

  static inline InstanceMap<Self> instance_map{InstanceMap<Self>::kKeysOnDemand};

  static std::shared_ptr<Self> GetObject(const E* address) { return instance_map.Get(address); }
  static void FreeObject(const E* address) { instance_map.Forget(address); }
  static E* GetInstance(const std::shared_ptr<Self>& wrapper) { return wrapper ? wrapper->instance : nullptr; }
  // Retires every wrapper made for the address (its engine object is gone or going).
  static void RetireAddress(const E* address) {
    instance_map.RetireAll(address, [](const std::shared_ptr<Self>& w) { w->Retire(); });
  }
  // The map's wrapper for the address, else a new one bound to it; no object for null.
  template <class W = Self>
  static std::shared_ptr<Self> GetOrCreate(E* address) {
    if (auto w = GetObject(address)) return w;
    return W::CreateObject(address);
  }
  // The engine object is gone: forget the address. Subclasses drop their fields too.
  virtual void Retire() { instance = nullptr; }

 protected:
  // New wrapper of class W for the address, filed in the map; InitFields is the caller's.
  template <class W>
  static std::shared_ptr<W> Bind(E* address) {
    if (address == nullptr) return nullptr;
    auto w = std::make_shared<W>();
    w->instance = address;
    instance_map.Insert(address, w);
    return w;
  }
};

// Refills mirror from an engine list: for each element, in engine order, the wrapper that find
// gives, when it gives one (an element listed twice appears twice).
template <class W, class E, class Find>
void RebuildMirror(TList<W>& mirror, const std::vector<E*>& engine, Find find) {
  mirror.Clear();
  for (E* e : engine)
    if (auto w = find(e)) mirror.AddLast(w);
}

// Connects the engine's entity free hook to the retirement of entity wrappers. Done once, by the
// first binding call that makes a wrapper; calling it again does nothing.
void InstallEntityRetirement();

// The world clear: retires the wrappers of everything the engine's ClearWorld frees with these
// flags (entities: every entity below the root, their matrix and brush wrappers; textures: every
// loaded texture and material) and lets go of the current camera. With entities it also frees
// every shadow, constraint and rigid body, whose wrappers read no object from then on. Called just
// before the engine's ClearWorld; the entities that clear frees out of the tree (stencil meshes,
// shadow volumes, octree blocks) retire through the entity free hook as they go.
void ForgetWorld(int entities, int brushes, int textures);
