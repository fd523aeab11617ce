// TList and TMap: order, removal during a walk, lookups and replacement, links let go on another
// thread.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address checker's count of the bytes its heap hands out now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "framework/tlist.h"
#include "framework/tmap.h"

namespace {

struct Item : Object {
  explicit Item(int v) : value(v) {}
  int value;
};

std::vector<int> Values(const TList<Item>& list) {
  std::vector<int> out;
  for (const auto& item : list) out.push_back(item->value);
  return out;
}

TEST(TList, KeepsInsertionOrderAtBothEnds) {
  TList<Item> list;
  auto a = std::make_shared<Item>(1), b = std::make_shared<Item>(2), c = std::make_shared<Item>(3);
  list.AddLast(b);
  list.AddLast(c);
  list.AddFirst(a);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.First(), a);
  EXPECT_EQ(list.Last(), c);
  EXPECT_EQ(list.ValueAtIndex(1), b);
  EXPECT_EQ(list.ValueAtIndex(3), nullptr);
  EXPECT_TRUE(list.Contains(c));
  EXPECT_EQ(list.RemoveFirst(), a);
  EXPECT_EQ(list.RemoveLast(), c);
  EXPECT_EQ(Values(list), (std::vector<int>{2}));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.RemoveFirst(), nullptr);
}

TEST(TList, RemovalWhileWalkingIsSafe) {
  // Each case removes values at one point of the walk; the walk must see exactly the values
  // that are still in the list when it reaches them.
  const struct {
    const char* what;
    int at;                  // value the walk stands on when removing
    std::vector<int> drop;   // values removed then
    std::vector<int> seen;   // values the walk visits
    std::vector<int> left;   // the list afterwards
  } cases[] = {
      {"the current value", 2, {2}, {1, 2, 3, 4, 5}, {1, 3, 4, 5}},
      {"the next value", 2, {3}, {1, 2, 4, 5}, {1, 2, 4, 5}},
      {"current and the two after it", 2, {2, 3, 4}, {1, 2, 5}, {1, 5}},
      {"everything", 1, {1, 2, 3, 4, 5}, {1}, {}},
      {"an earlier value", 4, {1}, {1, 2, 3, 4, 5}, {2, 3, 4, 5}},
      {"the last value from the last", 5, {5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TList<Item> list;
    std::vector<std::shared_ptr<Item>> items;
    for (int v = 1; v <= 5; ++v) {
      items.push_back(std::make_shared<Item>(v));
      list.AddLast(items.back());
    }
    std::vector<int> seen;
    for (const auto& item : list) {
      seen.push_back(item->value);
      if (item->value == c.at) {
        for (int d : c.drop) EXPECT_TRUE(list.Remove(items[d - 1]));
      }
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(Values(list), c.left);
    EXPECT_EQ(list.Count(), c.left.size());
  }
}

TEST(TList, AddingDuringAWalkIsVisited) {
  TList<Item> list;
  list.AddLast(std::make_shared<Item>(1));
  std::vector<int> seen;
  for (const auto& item : list) {
    seen.push_back(item->value);
    if (item->value < 3) list.AddLast(std::make_shared<Item>(item->value + 1));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(TList, RemovingAValueNotHeldReportsFalse) {
  TList<Item> list;
  auto a = std::make_shared<Item>(1);
  EXPECT_FALSE(list.Remove(a));
  list.AddLast(a);
  list.AddLast(a);
  EXPECT_TRUE(list.Remove(a));  // one link at a time
  EXPECT_EQ(list.Count(), 1u);
}

// Bytes the program holds on the heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Lists filled on this thread and let go on short-lived others: what the links took is given back
// for the next round, so the heap in use stays near one round's worth (about 64 KB here),
// however many rounds run.
TEST(TList, LinksLetGoOnAnotherThreadAreGivenBack) {
  auto value = std::make_shared<Item>(1);
  const size_t before = HeapInUse();
  for (int round = 0; round < 200; ++round) {
    auto list = std::make_unique<TList<Item>>();
    for (int i = 0; i < 1000; ++i) list->AddLast(value);
    std::thread([&list] { list.reset(); }).join();
  }
  const size_t after = HeapInUse();
  EXPECT_LT(after > before ? after - before : 0, size_t{4} << 20);
}

TEST(TMap, TextKeysAreOrderedAndReplaced) {
  TMap<std::string, Item> map;
  map.Insert("20", std::make_shared<Item>(1));
  map.Insert("100", std::make_shared<Item>(2));
  map.Insert("3", std::make_shared<Item>(3));
  map.Insert("20", std::make_shared<Item>(4));  // replaces
  EXPECT_EQ(map.Count(), 3u);
  EXPECT_EQ(map.Keys(), (std::vector<std::string>{"100", "20", "3"}));
  EXPECT_EQ(map.ValueForKey("20")->value, 4);
  EXPECT_EQ(map.ValueForKey("missing"), nullptr);
  EXPECT_TRUE(map.Remove("3"));
  EXPECT_FALSE(map.Remove("3"));
  EXPECT_FALSE(map.Contains("3"));
}

TEST(TMap, ObjectKeysFindByIdentity) {
  TMap<std::shared_ptr<Item>, Item> map;
  auto k1 = std::make_shared<Item>(7), k2 = std::make_shared<Item>(7);
  map.Insert(k1, std::make_shared<Item>(1));
  EXPECT_NE(map.ValueForKey(k1), nullptr);
  EXPECT_EQ(map.ValueForKey(k2), nullptr);  // equal contents, another object
  for (const auto& k : map.Keys()) map.Remove(k);  // changing the map over a snapshot
  EXPECT_TRUE(map.IsEmpty());
}

}  // namespace
