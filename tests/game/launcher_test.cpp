// The launcher's resolution list and the size text Launch reads.
#include <gtest/gtest.h>

#include "game/launcher.h"

namespace {

TEST(Launcher, ListsEachSizeOnceAt60HzFrom720Lines) {
  // Only 60 Hz modes at least 720 lines high are kept, so the 59 and 75 Hz modes, 800x600 and
  // 1366x719 drop out; repeated sizes keep the first mode listed, e.g. 1280x720 at 24 bit.
  const std::vector<DisplayMode> modes = {
      {1920, 1080, 32, 60}, {1920, 1080, 16, 60}, {1280, 720, 24, 60}, {1280, 720, 32, 60},
      {1280, 1024, 32, 59}, {1280, 1024, 32, 75}, {1024, 768, 32, 60}, {800, 600, 32, 60}, {1366, 719, 32, 60},
  };
  const ResolutionList list = ListResolutions(modes, 1280, 720);
  EXPECT_EQ(list.items, (std::vector<std::string>{"1920x1080 (32bit, 60Hz)", "1280x720 (24bit, 60Hz)",
                                                  "1024x768 (32bit, 60Hz)"}));
  EXPECT_EQ(list.sizes, (std::vector<std::string>{"1920x1080", "1280x720", "1024x768"}));
  // The index in items of the mode matching the requested 1280x720.
  EXPECT_EQ(list.selected, 1);
  EXPECT_EQ(ListResolutions(modes, 1600, 900).selected, -1);  // Launch then waits for a choice
}

TEST(Launcher, StopsAt999Sizes) {
  std::vector<DisplayMode> modes;
  // 1,200 distinct sizes, each passing the height and rate filters, so only the cap limits the
  // list.
  for (int w = 1; w <= 1200; ++w) modes.push_back({w, 720, 32, 60});
  EXPECT_EQ(ListResolutions(modes, 0, 0).sizes.size(), 999u);
}

TEST(Launcher, SizeTextGivesWidthAndHeight) {
  int w = 0, h = 0;
  ParseSizeText("1280x720", w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

}  // namespace
