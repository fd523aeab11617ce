// String helpers: the boundary rules of each function, the documented quirks that callers rely
// on (Right of a short name, empty Instr matches, empty SplitField fields), and the inputs that
// must never throw or loop (Mid past the end, Replace with an empty or self-containing search).
#include "engine/scene/string_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(StringUtils, LeftAndRight) {
  const struct { int n; const char* left; const char* right; } cases[] = {
      {0, "", ""}, {-1, "", ""}, {INT_MIN, "", ""}, {2, "ab", "bc"}, {3, "abc", "abc"}, {5, "abc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Left("abc", c.n), c.left);
    EXPECT_EQ(Right("abc", c.n), c.right);
  }
  // A name shorter than an extension never matches it.
  EXPECT_NE(Right("a.x", 4), ".b3d");
}

TEST(StringUtils, Mid) {
  const struct { int pos, n; const char* want; } cases[] = {
      {2, 0, "ello"}, {2, 3, "ell"}, {0, 2, "he"}, {-3, 2, "he"}, {0, 0, "hello"}, {-3, 0, "hello"},
      {4, 9, "lo"},   {2, -1, "ello"}, {0, -1, "hello"}, {5, 1, "o"}, {6, 3, ""}, {6, 0, ""},
      {7, 1, ""},     {100, 0, ""},  {INT_MAX, 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos << ", " << c.n);
    EXPECT_EQ(Mid("hello", c.pos, c.n), c.want);
  }
  EXPECT_EQ(Mid("", 1, 0), "");
  EXPECT_EQ(Mid("", 2, 1), "");
}

TEST(StringUtils, Instr) {
  const struct { const char* s; const char* t; unsigned start; int want; } cases[] = {
      {"abcabc", "bc", 0, 2}, {"abcabc", "bc", 2, 5}, {"abc", "x", 0, 0}, {"abc", "", 0, 1},
      {"abc", "", 3, 4},      {"abc", "", 4, 0},     {"abc", "c", 99, 0}, {"", "", 0, 1},
      {"ab", "abc", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " / " << c.t << " / " << c.start);
    EXPECT_EQ(Instr(c.s, c.t, c.start), c.want);
  }
}

TEST(StringUtils, ReplaceMakesOnePassAndAlwaysEnds) {
  const struct { const char* s; const char* find; const char* repl; const char* want; } cases[] = {
      {"a\\b\\c", "\\", "/", "a/b/c"},
      {"xx", "x", "yxy", "yxyyxy"},  // a replacement containing the search text
      {"aaa", "aa", "a", "aa"},      // replaced text is not searched again
      {"abc", "", "z", "abc"},       // empty search text
      {"abc", "abcd", "z", "abc"},
      {"", "a", "b", ""},
      {"abab", "ab", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " / " << c.find << " / " << c.repl);
    EXPECT_EQ(Replace(c.s, c.find, c.repl), c.want);
  }
}

TEST(StringUtils, TrimLenChrAsc) {
  EXPECT_EQ(Trim(" \tpq r\t "), "pq r");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim(" x\r"), "x\r");
  EXPECT_EQ(Len(std::string("a\0b", 3)), 3);
  EXPECT_EQ(Chr(321), "A");
  EXPECT_EQ(Chr(0), std::string(1, '\0'));
  EXPECT_EQ(Asc(""), 0);
  EXPECT_EQ(Asc(std::string(1, char(200))), -56);
  EXPECT_EQ(Asc("A"), 65);
}

TEST(StringUtils, SplitField) {
  const struct { const char* s; const char* delim; int index; const char* want; } cases[] = {
      {"p,q,r", ",", 1, "p"},   {"p,q,r", ",", 2, "q"},   {"p,q,r", ",", 3, "r"},
      {",p,q,r,", ",", 1, "p"}, {"p,q,r", ",", 4, ""},    {"p,q,r", ",", 0, ""},
      {"p,,q", ",", 2, ",q,"},  {"a::b::c", "::", 2, "b"}, {"", ",", 1, ""},
      {"abc", "", 2, "b"},      {"abc", "", 9, ""},       {"p,q", ",", INT_MAX, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " / " << c.delim << " / " << c.index);
    EXPECT_EQ(SplitField(c.s, c.delim, c.index), c.want);
  }
}

}  // namespace
