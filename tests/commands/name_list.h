// Reads a checked-in name list of tests/commands/names/ (one name a line), and compares it with a
// function list of the code and its pending list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace commands_test {

inline std::vector<std::string> ReadNameList(const std::string& file) {
  std::ifstream in(std::string(COMMAND_NAMES_DIR) + "/" + file);
  EXPECT_TRUE(in) << "no name list " << file;
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

}  // namespace commands_test

namespace commands_test {

// The names in the code's list and on its pending list together are exactly the checked-in
// list, each once.
inline void ExpectNamesCover(const std::string& file, const std::vector<std::string>& listed,
                             const std::vector<std::string>& pending) {
  std::vector<std::string> ours = listed;
  ours.insert(ours.end(), pending.begin(), pending.end());
  std::vector<std::string> table = ReadNameList(file);
  std::ranges::sort(ours);
  std::ranges::sort(table);
  EXPECT_EQ(std::ranges::adjacent_find(ours), ours.end()) << "a name stands twice in the code";
  EXPECT_EQ(std::ranges::adjacent_find(table), table.end()) << "a name stands twice in " << file;
  std::vector<std::string> missing, extra;
  std::ranges::set_difference(table, ours, std::back_inserter(missing));
  std::ranges::set_difference(ours, table, std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "not in the code: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "not in " << file << ": " << ::testing::PrintToString(extra);
}

}  // namespace commands_test
