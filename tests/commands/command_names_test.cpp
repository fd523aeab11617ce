// The command table against the checked-in name lists (tests/commands/names/<group>.txt): every
// listed name is either defined in its group or waits on the pending list, every defined name is
// listed (a misspelt command fails here), and no name is both defined and pending.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/commands/commands.h"
#include "engine/commands/pending.h"

namespace {

const char* const kGroups[] = {"entity", "mesh", "world", "special"};

struct Row {
  std::string name;
  std::string group;
  std::string detail;  // pending: the engine feature it waits for
};

#define COMMAND_ROW(name, result, params, group) {#name, #group, ""},
const std::vector<Row> kDefined = {COMMAND_LIST(COMMAND_ROW)};
#undef COMMAND_ROW

#define PENDING_ROW(name, group, waits_for) {#name, #group, waits_for},
const std::vector<Row> kPending = {PENDING_COMMANDS(PENDING_ROW)};
#undef PENDING_ROW

// Taking every defined command's address makes a declared but undefined command fail to link.
using AnyFunction = void (*)();
#define COMMAND_ADDRESS(name, result, params, group) reinterpret_cast<AnyFunction>(&commands::name),
const AnyFunction kAddresses[] = {COMMAND_LIST(COMMAND_ADDRESS)};
#undef COMMAND_ADDRESS

// group -> names, in file order.
std::map<std::string, std::vector<std::string>> ReadLists() {
  std::map<std::string, std::vector<std::string>> lists;
  for (const char* group : kGroups) {
    std::ifstream in(std::string(COMMAND_NAMES_DIR) + "/" + group + ".txt");
    EXPECT_TRUE(in) << "no name list for " << group;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lists[group].push_back(line);
  }
  return lists;
}

std::map<std::string, std::string> GroupByName(const std::vector<Row>& rows) {
  std::map<std::string, std::string> by_name;
  for (const Row& row : rows) {
    EXPECT_TRUE(by_name.emplace(row.name, row.group).second) << row.name << " appears twice";
  }
  return by_name;
}

}  // namespace

TEST(CommandNames, ListsHoldEveryCommandOnce) {
  const auto lists = ReadLists();
  const std::map<std::string, size_t> sizes = {
      {"entity", 75}, {"mesh", 100}, {"world", 81}, {"special", 49}};
  std::set<std::string> seen;
  for (const auto& [group, names] : lists) {
    EXPECT_EQ(names.size(), sizes.at(group)) << group;
    for (const std::string& name : names) EXPECT_TRUE(seen.insert(name).second) << name;
  }
}

TEST(CommandNames, EveryListedNameIsDefinedOrPendingInItsGroup) {
  const auto defined = GroupByName(kDefined);
  const auto pending = GroupByName(kPending);
  for (const auto& [group, names] : ReadLists()) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const bool is_defined = defined.count(name) > 0;
      const bool is_pending = pending.count(name) > 0;
      EXPECT_TRUE(is_defined || is_pending) << "neither defined nor pending";
      EXPECT_FALSE(is_defined && is_pending) << "defined and still pending";
      if (is_defined) {
        EXPECT_EQ(defined.at(name), group);
      }
      if (is_pending) {
        EXPECT_EQ(pending.at(name), group);
      }
    }
  }
}

TEST(CommandNames, EveryDefinedOrPendingNameIsListed) {
  std::set<std::string> listed;
  for (const auto& [group, names] : ReadLists()) listed.insert(names.begin(), names.end());
  for (const Row& row : kDefined) EXPECT_TRUE(listed.count(row.name)) << row.name << " misspelt?";
  for (const Row& row : kPending) {
    EXPECT_TRUE(listed.count(row.name)) << row.name << " misspelt?";
    EXPECT_FALSE(row.detail.empty()) << row.name << " names no feature it waits for";
  }
}

TEST(CommandNames, EveryDefinedCommandLinks) {
  ASSERT_EQ(std::size(kAddresses), kDefined.size());
  for (size_t i = 0; i < kDefined.size(); ++i)
    EXPECT_NE(kAddresses[i], nullptr) << kDefined[i].name;
}
