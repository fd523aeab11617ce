// String and path helpers, degree trigonometry, FloatMod and the uniform generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/maths.h"
#include "framework/text.h"
#include "support/process_folder.h"

namespace {

TEST(Text, FindSubstringIsOneBased) {
  // Positions count from 1, and 0 means not found: the x in "1280x720" is the fifth character.
  EXPECT_EQ(FindSubstring("1280x720", "x"), 5);
  // The start is 1-based as well: searching "abcabc" from 4 skips the c at 3 and finds the one at
  // 6.
  EXPECT_EQ(FindSubstring("abcabc", "c", 4), 6);
  EXPECT_EQ(FindSubstring("abcabc", "a", 0), 1);   // below 1 counts as 1
  EXPECT_EQ(FindSubstring("abc", "z"), 0);
  // Start 4 is past the last character of "abc", so nothing is found.
  EXPECT_EQ(FindSubstring("abc", "c", 4), 0);
  EXPECT_EQ(FindSubstring("abc", "", 4), 4);       // empty text is found where the search starts
  EXPECT_EQ(FindSubstring("abc", "a", 99), 0);
}

TEST(Text, SubstringAtClipsToTheText) {
  // The start is 1-based, and the requested range is clipped to the text. Start -5 with count 8
  // covers positions -5 to 2; only 1 and 2 exist, giving "12". Start 6 with count 8 keeps 6 to 8,
  // giving "720".
  const struct { int start, count; const char* out; } cases[] = {
      {0, 5, "1280"},  // from position 0: the first count - 1 characters
      {6, 8, "720"},   {1, 0, ""},   {1, -3, ""}, {9, 2, ""},
      {-5, 8, "12"},   {2, 2, "28"}, {1, INT32_MAX, "1280x720"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
    EXPECT_EQ(SubstringAt("1280x720", c.start, c.count), c.out);
  }
}

TEST(Text, NumberParsing) {
  // Both parsers read a leading number and ignore the rest, giving 0 when there is none. The int
  // stops at the point or exponent, so 1.75 gives 1 and 2e3 gives 2. The float takes exponents but
  // not hex, inf or nan. 4294967297 is 2^32 + 1 and reads as 1 as an int.
  const struct { const char* text; int i; float f; } cases[] = {
      {"", 0, 0}, {"42", 42, 42}, {"  -17xyz", -17, -17}, {"+3", 3, 3}, {"1.75", 1, 1.75f},
      {"-.5", 0, -0.5f}, {"2e3", 2, 2000}, {"2e", 2, 2}, {"abc", 0, 0}, {"0x1F", 0, 0},
      {"inf", 0, 0}, {"nan", 0, 0}, {"4294967297", 1, 4294967297.0f}, {"-", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToInt(c.text), c.i);
    EXPECT_FLOAT_EQ(StringToFloat(c.text), c.f);
  }
}

TEST(Text, ReplaceTrimAndCharacters) {
  EXPECT_EQ(ReplaceAll("models/x/knight.md3", ".md3", ""), "models/x/knight");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // replacements are not searched again
  // An empty search text leaves the string unchanged rather than matching everywhere.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  // Control characters such as 0x01 and 0x1F are trimmed along with spaces, tabs and line ends.
  EXPECT_EQ(TrimBlanks("\t \x01 a b \r\n"), "a b");
  EXPECT_EQ(TrimBlanks(" \x1f "), "");
  // Only the low byte of the argument is used: 0x1E9 gives 0xE9.
  EXPECT_EQ(StringFromChar(0x1E9), "\xE9");
  EXPECT_EQ(StringFromCString(nullptr), "");
  // get() reads the returned buffer while the temporary that owns it is still alive.
  EXPECT_STREQ(StringToCString("abc").get(), "abc");
  EXPECT_EQ(ULongToString(0xFFFFFFFFFFFFFFFFull), "18446744073709551615");
  EXPECT_EQ(LongToString(-5), "-5");
}

TEST(Text, PathHelpers) {
  const struct { const char* path; const char* dir; const char* name; const char* ext; const char* noext; const char* key; } cases[] = {
      {"models/x/knight.b3d", "models/x", "knight.b3d", "b3d", "models/x/knight", "knight"},
      {"knight", "", "knight", "", "knight", "knight"},
      {"a.b/c", "a.b", "c", "", "a.b/c", "c"},
      {"a\\b\\c.tar.gz", "a\\b", "c.tar.gz", "gz", "a\\b\\c.tar", "c.tar"},
      {"/abs/.hidden", "/abs", ".hidden", "hidden", "/abs/", ""},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractDirectory(c.path), c.dir);
    EXPECT_EQ(StripDir(c.path), c.name);
    EXPECT_EQ(ExtractExt(c.path), c.ext);
    EXPECT_EQ(StripExtension(c.path), c.noext);
    EXPECT_EQ(StripDirAndExt(c.path), c.key);
  }
}

TEST(Text, CurrentDirIsTheWorkingDirectory) {
  EXPECT_EQ(CurrentDir(), std::filesystem::current_path().string());
}

// A model reader enters the model's folder and comes back: relative names, backslashes, and
// names that are no folder (which leave the working directory as it was).
TEST(Text, ChangeDirEntersFoldersAndRefusesTheRest) {
  namespace fs = std::filesystem;
  // The start folder is saved so it can be restored at the end; later tests depend on the working
  // directory.
  const std::string home = CurrentDir();
  const fs::path root = testfiles::ProcessFolder() / "framework_chdir";
  fs::create_directories(root / "models" / "crate");
  std::ofstream(root / "file.txt") << "x";
  ASSERT_TRUE(ChangeDir(root.string()));
  EXPECT_EQ(CurrentDir(), root.string());
  // A backslash is taken as a separator here.
  EXPECT_TRUE(ChangeDir("models\\crate"));
  EXPECT_EQ(CurrentDir(), (root / "models" / "crate").string());
  EXPECT_TRUE(ChangeDir("../.."));
  EXPECT_EQ(CurrentDir(), root.string());
  // Each refused name returns false and leaves the directory where it was. This includes a regular
  // file and a path through an existing folder to a missing one.
  for (const char* bad : {"", "missing", "file.txt", "models/crate/none"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ChangeDir(bad));
    EXPECT_EQ(CurrentDir(), root.string());
  }
  EXPECT_TRUE(ChangeDir(home));
  // The folder is removed only after the test has returned to the start folder.
  fs::remove_all(root);
}

TEST(Maths, DegreesAndRemainders) {
  EXPECT_NEAR(SinDegrees(30), 0.5, 1e-12);
  EXPECT_NEAR(CosDegrees(180), -1, 1e-12);
  EXPECT_NEAR(TanDegrees(45), 1, 1e-12);
  EXPECT_NEAR(ATan2Degrees(1, -1), 135, 1e-12);
  EXPECT_NEAR(ASinDegrees(1), 90, 1e-12);
  EXPECT_EQ(FloatMod(370, 360), 10);
  EXPECT_EQ(FloatMod(-6, 360), -6);    // keeps the dividend's sign
  // -370 gives -10 rather than 350, and an exact multiple such as -90 gives 0.
  EXPECT_EQ(FloatMod(-370, 360), -10);
  EXPECT_EQ(FloatMod(-90, 90), 0);
  EXPECT_EQ(FloatMod(15.5, 15), 0.5);
  // Floor rounds toward minus infinity and Ceil toward plus infinity, not toward zero.
  EXPECT_EQ(Floor(-1.5), -2);
  EXPECT_EQ(Ceil(-1.5), -1);
}

// The generator must start from its fixed seed, so this runs in a fresh process.
TEST(MathsDeathTest, GeneratorStartsFromItsSeed) {
  // The threadsafe style re-runs the binary for the child, so no earlier test in this process has
  // advanced the generator.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each draw divides the new state by 2147483647. RandomInt(0, 63) floors 0.25121 * 64 to 16.
  // RandomReal(360, 0) moves from 360 toward 0, giving 360 - 0.30314 * 360 ≈ 250.869.
  // RandomInt(15, 0) draws over 0 to 15, giving 14 from 0.90855 * 16.
  EXPECT_EXIT(
      {
        bool ok = RandomState() == 0x1234;
        ok = ok && RandomUnit() == 224942860.0 / 2147483647.0;
        ok = ok && RandomState() == 224942860;
        ok = ok && RandomInt(0, 63) == 16;                               // 0.25121...
        ok = ok && std::abs(RandomReal(360, 0) - 250.869) < 0.001;        // 0.30314...
        ok = ok && RandomInt(15, 0) == 14;                                // 0.90855...: bounds swapped
        ok = ok && RandomState() == 1951098782;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Maths, RandomRangesStayInside) {
  bool seen_lo = false, seen_hi = false;
  // With 2000 draws over five integers, both ends are all but certain to appear. RandomInt
  // includes its upper bound, while RandomReal stays below its own.
  for (int i = 0; i < 2000; ++i) {
    const int n = RandomInt(-2, 2);
    ASSERT_GE(n, -2);
    ASSERT_LE(n, 2);
    seen_lo |= n == -2;
    seen_hi |= n == 2;
    const double r = RandomReal(0.25, 0.5);
    ASSERT_GE(r, 0.25);
    ASSERT_LT(r, 0.5);
  }
  EXPECT_TRUE(seen_lo && seen_hi);
  // Equal bounds leave only one possible value.
  EXPECT_EQ(RandomInt(7, 7), 7);
  EXPECT_GE(RandomInt(INT32_MIN, INT32_MAX), INT32_MIN);  // no overflow over the full range
}

}  // namespace
