// TMap: an ordered map from keys to shared objects. Keys are texts (ordered byte-wise) or
// objects (ordered by identity); Insert replaces the value of a key already present.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/runtime.h"

template <class K = std::string, class V = Object>
class TMap : public Object {
 public:
  using ValuePtr = std::shared_ptr<V>;

  void Insert(const K& key, ValuePtr value) { map_[key] = std::move(value); }
  // No object when the key is absent.
  ValuePtr ValueForKey(const K& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  bool Contains(const K& key) const { return map_.count(key) != 0; }
  bool Remove(const K& key) { return map_.erase(key) != 0; }
  void Clear() { map_.clear(); }
  size_t Count() const { return map_.size(); }
  bool IsEmpty() const { return map_.empty(); }

  // Snapshots in key order: safe to change the map while walking them.
  std::vector<K> Keys() const {
    std::vector<K> out;
    for (const auto& kv : map_) out.push_back(kv.first);
    return out;
  }
  std::vector<ValuePtr> Values() const {
    std::vector<ValuePtr> out;
    for (const auto& kv : map_) out.push_back(kv.second);
    return out;
  }

  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }

 private:
  std::map<K, ValuePtr> map_;
};
