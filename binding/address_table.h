// AddressTable: a hash table from engine addresses to values, the index of every instance map.
// Wrappers are filed and retired by the thousand in a model load, mostly one lookup each, so the
// table keeps its values in one array (open addressing with linear probing, at most half full)
// instead of a node per key; a removal shifts the keys after it back, so no marker of a removed
// key lengthens later searches. Keys are never null.
//
// Finding, adding and removing keys moves other values: a pointer from Find or Add holds until
// the next Add or Take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class V>
class AddressTable {
 public:
  // The value of key; null when the table lacks it.
  V* Find(const void* key) {
    if (used_ == 0) return nullptr;
    for (size_t i = Home(key);; i = Next(i)) {
      if (slots_[i].key == key) return &slots_[i].value;
      if (slots_[i].key == nullptr) return nullptr;
    }
  }
  const V* Find(const void* key) const { return const_cast<AddressTable*>(this)->Find(key); }

  // The value of key, a new default value when the table lacks it.
  V& Add(const void* key) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    size_t i = Home(key);
    for (; slots_[i].key != nullptr; i = Next(i))
      if (slots_[i].key == key) return slots_[i].value;
    slots_[i].key = key;
    ++used_;
    return slots_[i].value;
  }

  // Moves key's value into out and removes the key; false when the table lacks it.
  bool Take(const void* key, V& out) {
    if (used_ == 0) return false;
    size_t hole = Home(key);
    for (; slots_[hole].key != key; hole = Next(hole))
      if (slots_[hole].key == nullptr) return false;
    out = std::move(slots_[hole].value);
    // Each later key of the run moves into the hole unless its home lies after the hole.
    for (size_t j = Next(hole); slots_[j].key != nullptr; j = Next(j)) {
      const size_t home = Home(slots_[j].key);
      const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      slots_[hole] = std::move(slots_[j]);
      hole = j;
    }
    slots_[hole].key = nullptr;
    slots_[hole].value = V();
    --used_;
    return true;
  }

  // Calls f(key, value) for every key, in no particular order; f must not add or take keys.
  template <class F>
  void ForEach(F f) const {
    for (const Slot& s : slots_)
      if (s.key != nullptr) f(s.key, s.value);
  }

  size_t Size() const { return used_; }

 private:
  struct Slot {
    const void* key = nullptr;
    V value{};
  };

  // Fibonacci hashing of the address without its low bits, which alignment keeps constant.
  size_t Home(const void* key) const {
    return static_cast<size_t>(((reinterpret_cast<uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 16 : 2 * slots_.size()));
    shift_ = 64;
    for (size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    for (Slot& s : old) {
      if (s.key == nullptr) continue;
      size_t i = Home(s.key);
      while (slots_[i].key != nullptr) i = Next(i);
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, or empty
  size_t used_ = 0;
  int shift_ = 64;
};
