// The wrapper registry every binding class stands on. An engine object reaches the application as
// one wrapper object of the framework; each family of wrappers files its wrappers in an instance
// map keyed by the decimal text of the engine address, and mirror lists (framework TLists) follow
// engine lists.
//
// Lifetimes: a wrapper is live exactly while its engine object lives. When the engine frees the
// object, every wrapper made for it (the map's and any that a second CreateObject replaced) is
// retired: it leaves its map and every mirror, reads 0 and crosses to the engine as no object.
// The engine announces every entity free through its free hook (InstallEntityRetirement), so
// frees that the engine starts itself retire wrappers too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/runtime.h"
#include "framework/tlist.h"
#include "framework/tmap.h"

// The key of an engine address in every instance map: its decimal text as an unsigned 64-bit value.
std::string AddressKey(const void* address);

// One family's instance map. Besides the key map it remembers every wrapper made for an address
// whose engine object still lives, so that all of them can be retired when the object goes.
template <class W>
class InstanceMap {
 public:
  // Files w under the address; returns the wrapper it replaced as the key's value, if any.
  std::shared_ptr<W> Insert(const void* address, const std::shared_ptr<W>& w) {
    const std::string key = AddressKey(address);
    std::shared_ptr<W> replaced = map_.ValueForKey(key);
    map_.Insert(key, w);
    auto& made = made_[address];
    std::erase_if(made, [](const std::weak_ptr<W>& m) { return m.expired(); });
    made.push_back(w);
    return replaced;
  }
  // The wrapper filed under the address; no object for 0 or an address without one.
  std::shared_ptr<W> Get(const void* address) const {
    if (address == nullptr) return nullptr;
    return map_.ValueForKey(AddressKey(address));
  }
  // FreeObject: the key leaves the map; the wrapper itself stays live while its object lives.
  void Forget(const void* address) {
    if (address != nullptr) map_.Remove(AddressKey(address));
  }
  // The engine object is gone: the key leaves the map, and every wrapper ever made for it that
  // is still referenced somewhere comes back for retirement.
  std::vector<std::shared_ptr<W>> TakeAll(const void* address) {
    std::vector<std::shared_ptr<W>> out;
    if (address == nullptr) return out;
    map_.Remove(AddressKey(address));
    auto it = made_.find(address);
    if (it == made_.end()) return out;
    for (auto& weak : it->second)
      if (auto w = weak.lock()) out.push_back(std::move(w));
    made_.erase(it);
    return out;
  }
  bool Contains(const void* address) const { return Get(address) != nullptr; }
  const TMap<std::string, W>& Map() const { return map_; }
  size_t Count() const { return map_.Count(); }

 private:
  TMap<std::string, W> map_;
  std::unordered_map<const void*, std::vector<std::weak_ptr<W>>> made_;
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

  static inline InstanceMap<Self> instance_map;

  static std::shared_ptr<Self> GetObject(const E* address) { return instance_map.Get(address); }
  static void FreeObject(const E* address) { instance_map.Forget(address); }
  static E* GetInstance(const std::shared_ptr<Self>& wrapper) { return wrapper ? wrapper->instance : nullptr; }
  // Retires every wrapper made for the address (its engine object is gone or going).
  static void RetireAddress(const E* address) {
    for (auto& w : instance_map.TakeAll(address)) w->Retire();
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
// loaded texture) and lets go of the current camera. Called just before the engine's ClearWorld.
void ForgetWorld(int entities, int brushes, int textures);
