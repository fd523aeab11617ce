// AddressTable, the index of the instance maps: keys added and taken in any order, against a
// plain map, with few keys in a small table so that removals shift runs that wrap past the end
// of the array.
#include "binding/address_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

const void* Key(uintptr_t n) { return reinterpret_cast<const void*>(n * 16); }

// Every key the model holds is found with its value, and no other key of the pool is.
void ExpectSame(const AddressTable<int>& table, const std::map<const void*, int>& model,
                const std::vector<const void*>& pool) {
  ASSERT_EQ(table.Size(), model.size());
  for (const void* key : pool) {
    const int* found = table.Find(key);
    const auto it = model.find(key);
    if (it == model.end()) {
      EXPECT_EQ(found, nullptr) << key;
    } else {
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(*found, it->second) << key;
    }
  }
  size_t walked = 0;
  table.ForEach([&](const void* key, int value) {
    ++walked;
    EXPECT_EQ(model.at(key), value);
  });
  EXPECT_EQ(walked, model.size());
}

TEST(AddressTableTest, AddFindAndTakeAgreeWithAMapUnderRandomUse) {
  // Pools of keys: few (the table stays small, its runs often wrap past the end of the array,
  // and every step is checked, since a key misplaced by a removal can be put right by a later
  // add), and many spread out (checked now and then).
  struct Shape {
    uintptr_t keys;
    int steps, check_every;
  };
  for (const Shape shape : {Shape{20, 60000, 1}, Shape{64, 60000, 1}, Shape{2000, 20000, 499}}) {
    std::vector<const void*> pool;
    for (uintptr_t n = 1; n <= shape.keys; ++n) pool.push_back(Key(n));
    std::mt19937 random(1);
    AddressTable<int> table;
    std::map<const void*, int> model;
    for (int step = 0; step < shape.steps; ++step) {
      const void* key = pool[random() % pool.size()];
      if (random() % 2 != 0) {
        table.Add(key) = step;
        model[key] = step;
      } else {
        int out = -1;
        const bool taken = table.Take(key, out);
        const auto it = model.find(key);
        ASSERT_EQ(taken, it != model.end()) << "step " << step;
        if (taken) {
          EXPECT_EQ(out, it->second);
          model.erase(it);
        }
      }
      if (step % shape.check_every == 0) {
        for (const auto& [k, value] : model) {
          const int* found = table.Find(k);
          ASSERT_TRUE(found != nullptr && *found == value) << shape.keys << " keys, step " << step;
        }
      }
    }
    ExpectSame(table, model, pool);
    for (const void* key : pool) {
      int out;
      table.Take(key, out);
    }
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(pool.front()), nullptr);
  }
}

TEST(AddressTableTest, AnAbsentKeyIsNeitherFoundNorTakenAndAddingKeepsTheValue) {
  AddressTable<int> table;
  int out = 7;
  EXPECT_EQ(table.Find(Key(1)), nullptr);
  EXPECT_FALSE(table.Take(Key(1), out));
  EXPECT_EQ(out, 7);
  table.Add(Key(1)) = 5;
  EXPECT_EQ(table.Add(Key(1)), 5);  // adding a present key finds it
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_TRUE(table.Take(Key(1), out));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(table.Add(Key(1)), 0);  // a key taken comes back with a fresh value
}

}  // namespace
