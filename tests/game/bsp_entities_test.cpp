// The entity parser: key values as the game reads them, the block scan with its damaged cases,
// the per-class counts it prints, and the entities of castle1 and a real map.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "framework/bank.h"
#include "game/bsp.h"
#include "game/bsp_file.h"
#include "sample_maps.h"

namespace {

// The entity list and the class list and map are static and shared by every TBSP, so each test
// starts and ends with them empty; otherwise BSP_EntityCount, the printed counts and Last() would
// carry entities from an earlier test.
class EntityParser : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    TBSPentity::list.Clear();
    TBSPentityclass::list.Clear();
    TBSPentityclass::map.Clear();
  }
  // Parses one block written as the level file holds it and returns its entity.
  std::shared_ptr<TBSPentity> Parse(const std::string& lines) {
    // The block is framed in braces and closed with a zero byte, the same ending TinyBsp::Bytes
    // gives the entity lump of a written file.
    const std::string lump = "{\n" + lines + "}\n" + '\0';
    ::testing::internal::CaptureStdout();
    bsp_.ParseEntityLump(lump);
    output_ = ::testing::internal::GetCapturedStdout();
    return TBSPentity::list.Last();
  }
  TBSP bsp_;
  std::string output_;
};

TEST_F(EntityParser, ReadsTheKeysTheGameUses) {
  auto e = Parse(
      "\"classname\" \"misc_gamemodel\"\n\"model\" \"models/castle/knight.md3\"\n\"origin\" \"100 200 -50\"\n"
      "\"angle\" \"270\"\n\"spawnflags\" \"33\"\n\"modelscale\" \"1.5\"\n\"_color\" \"1 0.5 0.25\"\n"
      "\"targetname\" \"door1\"\n\"target\" \"pit\"\n\"targetmap\" \"castle2\"\n\"pressed\" \"1\"\n"
      "\"gold\" \"120\"\n\"items\" \"iron_key,healing_draught\"\n\"health\" \"25\"\n\"text\" \"It's dark; go on\"\n"
      "\"light\" \"300\"\n\"_cs\" \"1\"\n");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ClassName, "misc_gamemodel");
  EXPECT_EQ(e->model, "models/castle/knight.md3");
  // The origin "100 200 -50" is read as x from the first part, z from the second and y from the
  // third.
  EXPECT_EQ(e->x, 100);
  EXPECT_EQ(e->y, -50);  // the file is z-up: its third coordinate is the height
  EXPECT_EQ(e->z, 200);
  EXPECT_EQ(e->angle, 270);
  // An explicit angle sets the yaw too: both come out 270.
  EXPECT_EQ(e->yaw, 270);
  EXPECT_EQ(e->spawnflags, 33);
  EXPECT_FLOAT_EQ(e->Scale, 1.5f);
  // Each _color part is scaled by 255 and cut to a whole number: 0.5 * 255 = 127.5 gives 127, and
  // 0.25 * 255 = 63.75 gives 63.
  EXPECT_EQ(e->r, 255);
  EXPECT_EQ(e->g, 127);
  EXPECT_EQ(e->b, 63);
  EXPECT_EQ(e->targetname, "door1");
  EXPECT_EQ(e->target, "pit");
  EXPECT_EQ(e->targetmap, "castle2");
  EXPECT_EQ(e->pressed, 1);
  EXPECT_EQ(e->gold, 120);
  EXPECT_EQ(e->items, "iron_key,healing_draught");
  EXPECT_EQ(e->health, 25);
  EXPECT_EQ(e->textmessage, "It\"s dark go on");  // quotes turned, semicolons dropped
  EXPECT_EQ(e->light, 300);
  // The _cs key sets shadow.
  EXPECT_EQ(e->shadow, 1);
  EXPECT_EQ(bsp_.BSP_EntityCount, 1);
}

TEST_F(EntityParser, EdgeCasesOfAnglesPositionsAndScale) {
  // Each row gives the lines of one block and the angle, yaw, pitch, roll, position and scale
  // expected from it. Fractions round down: origin "-0.5 1.5 2.9" gives x -1, z 1 and y 2. A
  // modelscale of 0 leaves the scale at 1. Parts past the third are ignored, so "1 2 3 4 5 6"
  // reads as 1 2 3.
  const struct {
    const char* what;
    const char* lines;
    float angle, yaw, pitch, roll, x, y, z, scale;
  } cases[] = {
      {"no angle", "\"classname\" \"a\"\n", -90, 0, 0, 0, 0, 0, 0, 1},
      {"angles without angle", "\"classname\" \"a\"\n\"angles\" \"10 45 30\"\n", -90, -90, 330, -10, 0, 0, 0, 1},
      {"angle and angles", "\"classname\" \"a\"\n\"angle\" \"90\"\n\"angles\" \"0 45 0\"\n", 90, 90, 0, 0, 0, 0, 0, 1},
      {"fractions floored", "\"classname\" \"a\"\n\"origin\" \"-0.5 1.5 2.9\"\n", -90, 0, 0, 0, -1, 2, 1, 1},
      {"position overrides origin", "\"classname\" \"a\"\n\"origin\" \"1 2 3\"\n\"position\" \"7 8 9\"\n", -90, 0, 0,
       0, 7, 9, 8, 1},
      {"scale 0", "\"classname\" \"a\"\n\"modelscale\" \"0\"\n", -90, 0, 0, 0, 0, 0, 0, 1},
      {"more than three parts", "\"classname\" \"a\"\n\"origin\" \"1 2 3 4 5 6\"\n", -90, 0, 0, 0, 1, 3, 2, 1},
  };
  // The list is not cleared between rows; Last() picks the entity just parsed, and the earlier
  // ones stay in the list unread.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = Parse(c.lines);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->angle, c.angle);
    EXPECT_EQ(e->yaw, c.yaw);
    EXPECT_EQ(e->pitch, c.pitch);
    EXPECT_EQ(e->roll, c.roll);
    EXPECT_EQ(e->x, c.x);
    EXPECT_EQ(e->y, c.y);
    EXPECT_EQ(e->z, c.z);
    EXPECT_EQ(e->Scale, c.scale);
  }
}

// Colour channels are whole numbers of 255ths; values past the int range (or past a float) are
// held at its ends rather than converted out of range.
TEST_F(EntityParser, ColourChannelsStayInsideTheIntRange) {
  // 60 nines stand for about 10^60, more than the largest float, so this row checks a value that
  // cannot even be read as a float.
  const std::string too_long_for_a_float(60, '9');
  // Channels are not limited to 0..255: -0.5 gives -127 and 2 gives 510. Only the int range holds
  // them: 88888888 * 255 is about 2.3e10, so it comes out as INT_MAX, and its negative as INT_MIN.
  const struct {
    std::string value;
    int r, g, b;
  } cases[] = {
      {"1 0.5 0.25", 255, 127, 63},
      {"-0.5 2 0", -127, 510, 0},
      {"88888888 -88888888 0.5", std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 127},
      {too_long_for_a_float + " -" + too_long_for_a_float + " 1", std::numeric_limits<int>::max(),
       std::numeric_limits<int>::min(), 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto e = Parse("\"classname\" \"light\"\n\"_color\" \"" + c.value + "\"\n");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->r, c.r);
    EXPECT_EQ(e->g, c.g);
    EXPECT_EQ(e->b, c.b);
  }
}

TEST_F(EntityParser, TextKeepsSpacesAndValuesKeepStars) {
  auto e = Parse("\"classname\" \"info player\"\n\"model\" \"  models/a b.md3 \"\n");
  // The space inside the class name comes out as a star, while the model value only loses its
  // outer spaces and keeps the inner one.
  EXPECT_EQ(e->ClassName, "info*player");
  EXPECT_EQ(e->model, "models/a b.md3");
}

TEST_F(EntityParser, SplitStringDropsPartsPastTheThird) {
  // The return value is one less than the number of pieces (five pieces give 4, one piece gives
  // 0). SplitParts keeps only the first three pieces, and slots with no piece are emptied.
  EXPECT_EQ(bsp_.SplitString("a*b*c*d*e", "*"), 4);
  EXPECT_EQ(bsp_.SplitParts, (std::array<std::string, 3>{"a", "b", "c"}));
  EXPECT_EQ(bsp_.SplitString("x", "*"), 0);
  EXPECT_EQ(bsp_.SplitParts, (std::array<std::string, 3>{"x", "", ""}));
}

TEST_F(EntityParser, CountsClassesInFirstSeenOrder) {
  const std::string lump = std::string("{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"worldspawn\"\n}\n") +
                           "{\n\"classname\" \"light\"\n}\n" + '\0';
  ::testing::internal::CaptureStdout();
  bsp_.ParseEntityLump(lump);
  // Classes are listed in the order they were first seen, each count right-aligned in four columns
  // and each line ended with CR LF; the total line comes last.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "   2 light\r\n   1 worldspawn\r\n   3 Entities found.\r\n");
}

TEST_F(EntityParser, DamagedBlocks) {
  // A carriage return after the opening brace, a lump that stops inside the first key, and a lump
  // too short for a block each give no entity. A block with no closing brace still gives its
  // entity, and a block holding only one quote gives an entity with an empty class name.
  const struct {
    const char* what;
    std::string lump;
    std::vector<std::string> classes;
  } cases[] = {
      {"carriage return after the brace", std::string("{\r\n\"classname\" \"a\"\n}\n") + '\0', {}},
      {"no closing brace", "{\n\"classname\" \"a\"\n\"origin\" \"1 2 3\"\n\n", {"a"}},
      {"lump ends after the quote", "{\n\"", {}},
      {"two bytes", "{\n", {}},
      {"empty", "", {}},
      {"block of one quote", std::string("{\n\"}\n") + '\0', {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs empty static lists of its own, and it parses with a fresh TBSP so that no
    // count carries over from the fixture's parser.
    Reset();
    ::testing::internal::CaptureStdout();
    TBSP bsp;
    bsp.ParseEntityLump(c.lump);
    ::testing::internal::GetCapturedStdout();
    std::vector<std::string> classes;
    for (const auto& e : TBSPentity::list) classes.push_back(e->ClassName);
    EXPECT_EQ(classes, c.classes);
  }
}

// A block without its closing brace ends where the next block opens: it takes none of the next
// block's keys, and no byte of the lump is read for more than one block.
TEST_F(EntityParser, ABlockWithoutItsBraceEndsWhereTheNextOpens) {
  const std::string lump = std::string("{\n\"classname\" \"a\"\n{\n\"classname\" \"b\"\n\"origin\" \"128 256 0\"\n}\n") +
                           "{\n\"classname\" \"c\"\n\"_color\" \"1 1 1\"\n{\n\"classname\" \"d\"\n" + '\0';
  ::testing::internal::CaptureStdout();
  bsp_.ParseEntityLump(lump);
  ::testing::internal::GetCapturedStdout();
  // Four entities are expected: a and c are never closed, yet neither takes the keys of the block
  // after it (a has no origin, and d gets none of c's colour), and d ends where the lump ends.
  ASSERT_EQ(TBSPentity::list.Count(), 4u);
  std::vector<std::shared_ptr<TBSPentity>> e;
  for (const auto& entity : TBSPentity::list) e.push_back(entity);
  EXPECT_EQ(e[0]->ClassName, "a");
  EXPECT_EQ(e[0]->x, 0);
  EXPECT_EQ(e[0]->z, 0);
  EXPECT_EQ(e[1]->ClassName, "b");
  EXPECT_EQ(e[1]->x, 128);
  EXPECT_EQ(e[1]->z, 256);
  EXPECT_EQ(e[2]->ClassName, "c");
  EXPECT_EQ(e[2]->r, 255);
  EXPECT_EQ(e[3]->ClassName, "d");
  EXPECT_EQ(e[3]->r, 0);
}

TEST_F(EntityParser, TextHelpers) {
  // Two-byte UTF-8 sequences become single Latin-1 bytes, and ASCII passes through unchanged.
  EXPECT_EQ(TBSP::PatchUTF("K\xC3\xA4se \xC3\x9F \xC3\x9C"), "K\xE4se \xDF \xDC");
  // FormatText pads on the left with spaces and BSP_ZERO with zeros; a text already longer than
  // the width is returned whole.
  EXPECT_EQ(TBSP::FormatText("7", 4), "   7");
  EXPECT_EQ(TBSP::FormatText("12345", 4), "12345");
  EXPECT_EQ(TBSP::BSP_ZERO("7", 4), "0007");
  EXPECT_EQ(TBSP::BSP_ZERO("12345", 4), "12345");
  // When the end marker never follows the key, the value runs to the end of the text, as "2"
  // shows.
  EXPECT_EQ(TBSP::SearchBetween("a=1\nb=2", "b=", "\n", 1), "2");
  EXPECT_EQ(TBSP::SearchBetween("a=1\nb=2", "a=", "\n", 1), "1");
  EXPECT_EQ(TBSP::GetSingleValue("c=", "a=1\nb=2"), "");
  // RoundValue cuts toward zero, so -1.7 gives -1 rather than -2.
  EXPECT_EQ(TBSP::RoundValue(-1.7f), -1);
  EXPECT_EQ(TBSP::RoundValue(1.7f), 1);
}

// Entities of a level file as the parser finds them.
std::map<std::string, int> ClassCounts(const std::string& lump, int* total) {
  TBSPentity::list.Clear();
  TBSPentityclass::list.Clear();
  TBSPentityclass::map.Clear();
  TBSP bsp;
  ::testing::internal::CaptureStdout();
  bsp.ParseEntityLump(lump);
  ::testing::internal::GetCapturedStdout();
  *total = bsp.BSP_EntityCount;
  std::map<std::string, int> counts;
  for (const auto& c : TBSPentityclass::list) counts[c->ClassName] = c->cnt;
  return counts;
}

TEST_F(EntityParser, Castle1) {
  const BspFile f = ParseBspFile(samplemaps::ReadAll(samplemaps::Castle1Path()));
  ASSERT_EQ(f.problem, BspFile::Problem::kNone);
  int total = 0;
  const auto counts = ClassCounts(f.entities, &total);
  EXPECT_EQ(total, 145);
  EXPECT_EQ(counts.at("info_player_start"), 1);
  EXPECT_EQ(counts.at("worldspawn"), 1);
  for (const char* c : {"misc_gamemodel", "fireplace", "info_candle", "func_door", "info_trap", "light"}) {
    EXPECT_GT(counts.count(c), 0u) << c;
  }
  for (const auto& e : TBSPentity::list) {
    if (e->ClassName != "info_player_start") continue;
    EXPECT_EQ(e->angle, 90);  // looking east
    // Dividing by the 128-unit grid cell places the start in cell 3 across and cell 12 deep,
    // whatever the sign of the coordinates.
    EXPECT_EQ(static_cast<int>(std::abs(e->x) / 128), 3);
    EXPECT_EQ(static_cast<int>(std::abs(e->z) / 128), 12);
  }
}

TEST_F(EntityParser, RealMap) {
  const std::string root = samplemaps::OaDm4Root();
  // The real map is only tested when its sample files have been unpacked; otherwise the test is
  // skipped, not failed.
  if (root.empty()) GTEST_SKIP() << "openarena-081-maps is not unpacked under " << SAMPLES_DIR;
  const BspFile f = ParseBspFile(samplemaps::ReadAll(root + "/maps/oa_dm4/oa_dm4.bsp"));
  int total = 0;
  const auto counts = ClassCounts(f.entities, &total);
  EXPECT_EQ(total, 71);
  EXPECT_EQ(counts.size(), 25u);
  EXPECT_EQ(counts.at("worldspawn"), 1);
}

}  // namespace
