// The soak's judge of memory trends on made-up series sampled as the soak samples them (every
// 100 frames, 5,000 frames of warm-up, windows of 10 samples), under the soak's two rules: memory
// that wobbles is no leak, memory that keeps growing is, whether the growth shows above the wobble
// or not and whether it starts at once or late; a step that stays is growth to the strict rule and
// none to the loose one once it has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/soak/memory_trend.h"

namespace {

constexpr int kSampleEvery = 100;
// The soak's rules: the heap in use fitted through every floor, bound 3 MB; resident memory
// through the later half of the floors, bound 8 MB.
constexpr TrendRule kStrict{5000, 10, 3072, TrendFit::kEveryFloor};
constexpr TrendRule kLoose{5000, 10, 8192, TrendFit::kLaterHalf};
constexpr double kMb = 1024;
constexpr double kStart = 150 * kMb;  // every series' level at frame 0

// A series of `frames` frames: the level at each sampled frame plus noise drawn evenly from
// +-noise_kb. The noise comes from the raw 32-bit draws of a seeded generator, so every library
// makes the same series.
std::vector<MemorySample> Series(int frames, const std::function<double(int)>& level, double noise_kb,
                                 unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<MemorySample> samples;
  for (int frame = kSampleEvery; frame <= frames; frame += kSampleEvery) {
    const double unit = static_cast<double>(rng()) / static_cast<double>(UINT32_MAX);
    samples.push_back({frame, kStart + level(frame) + noise_kb * (2 * unit - 1)});
  }
  return samples;
}

struct Case {
  std::string name;
  TrendRule rule;
  int frames;
  std::function<double(int)> level;  // KB above the start at a frame
  double noise_kb;
  bool leak;
};

// After the warm-up a leak of 1 KB a frame comes to about 7 MB by frame 12,000: above the strict
// 3 MB bound with or without +-5 MB of noise, while the noise alone stays below it. A step of
// 4.3 MB between frames 6,100 and 7,300, as resident memory took in a 30,000-frame soak (pages
// touched for the first time), is growth to the strict rule in a short run, where it splits the
// floors, and none to the loose rule, in a short run or a long one, nor one three times as high.
TEST(MemoryTrend, EachSeriesGetsItsVerdict) {
  const auto flat = [](int) { return 0.0; };
  const auto leak = [](int frame) { return 1.0 * frame; };
  const auto step = [](int frame) { return 4.3 * kMb * std::clamp((frame - 6100) / 1200.0, 0.0, 1.0); };
  const auto big_step = [&](int frame) { return 3 * step(frame); };
  const auto late = [](int frame) { return 1.0 * std::max(frame - 20000, 0); };
  const auto step_then_late = [&](int frame) { return step(frame) + late(frame); };
  const auto warm_up_rise = [](int frame) { return 50 * kMb * std::min(frame / 5000.0, 1.0); };
  const auto saw = [](int frame) { return 10 * kMb * (frame % 800) / 800.0; };
  // 20 MB held at a sample and given back, at more samples of each window as the run goes on,
  // never at a window's last.
  const auto busier = [](int frame) {
    const int place = (frame / kSampleEvery - 1) % 10;
    return place < 9.0 * std::max(frame - 5000, 0) / 7000 ? 20 * kMb : 0.0;
  };
  const auto dip = [](int frame) { return frame > 5000 && frame <= 5500 ? -10 * kMb : 0.0; };
  const std::vector<Case> cases = {
      {"flat with noise of +-5 MB", kStrict, 12000, flat, 5 * kMb, false},
      {"flat with noise of +-5 MB, long run", kStrict, 30000, flat, 5 * kMb, false},
      {"a rise of 50 MB in the warm-up, then flat", kStrict, 12000, warm_up_rise, 5 * kMb, false},
      {"10 MB taken and given back every 800 frames", kStrict, 12000, saw, 0, false},
      {"20 MB taken and given back, more often as the run goes on", kStrict, 12000, busier, 100, false},
      {"10 MB given back for 500 frames after the warm-up", kStrict, 12000, dip, 100, false},
      {"1 KB a frame", kStrict, 12000, leak, 0, true},
      {"1 KB a frame inside noise of +-5 MB", kStrict, 12000, leak, 5 * kMb, true},
      {"1 KB a frame from frame 20,000 on, noise of +-5 MB", kStrict, 30000, late, 5 * kMb, true},
      {"a step of 4.3 MB then flat", kStrict, 12000, step, 100, true},
      {"a step of 4.3 MB then flat, loose", kLoose, 12000, step, 100, false},
      {"a step of 4.3 MB then flat, long run, loose", kLoose, 30000, step, 100, false},
      {"a step of 12.9 MB then flat, loose", kLoose, 12000, big_step, 100, false},
      {"flat with noise of +-1 MB, loose", kLoose, 12000, flat, kMb, false},
      {"1 KB a frame, long run, loose", kLoose, 30000, leak, 100, true},
      {"a step, then 1 KB a frame from frame 20,000 on, loose", kLoose, 30000, step_then_late, 100, true},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
      const TrendJudgement j = JudgeTrend(Series(c.frames, c.level, c.noise_kb, seed), c.rule);
      EXPECT_TRUE(j.judged) << c.name;
      EXPECT_EQ(j.leak, c.leak) << c.name << ", seed " << seed << ": growth " << j.growth_kb << " KB";
    }
  }
}

// The figure is the fitted slope times the frames after the warm-up, in the samples' unit.
TEST(MemoryTrend, SteadyGrowthIsMeasuredInFull) {
  const TrendJudgement j = JudgeTrend(Series(12000, [](int frame) { return 0.5 * frame; }, 0, 1), kStrict);
  ASSERT_TRUE(j.judged);
  EXPECT_EQ(j.windows, 7);
  EXPECT_DOUBLE_EQ(j.slope_kb, 0.5);
  EXPECT_DOUBLE_EQ(j.growth_kb, 3500);
  EXPECT_TRUE(j.leak);
  EXPECT_DOUBLE_EQ(j.highest_floor_kb - j.lowest_floor_kb, 0.5 * 6000);
}

// A trend needs five windows after the warm-up: a shorter run (a memory checker's few hundred
// frames, or anything up to 9,999) is not judged and is no leak however it grows. Samples left
// over after whole windows are the ones just after the warm-up, so the end of the run is judged.
TEST(MemoryTrend, RunsTooShortForFiveWindowsAreNotJudged) {
  const auto leak = [](int frame) { return 10.0 * frame; };
  for (const int frames : {300, 5000, 9900}) {
    const TrendJudgement j = JudgeTrend(Series(frames, leak, 0, 1), kStrict);
    EXPECT_FALSE(j.judged) << frames;
    EXPECT_FALSE(j.leak) << frames;
  }
  EXPECT_FALSE(JudgeTrend({}, kStrict).judged);
  const TrendJudgement five = JudgeTrend(Series(10000, leak, 0, 1), kStrict);
  EXPECT_TRUE(five.judged);
  EXPECT_TRUE(five.leak);
  EXPECT_EQ(five.windows, 5);
  // 10,500 frames: the five samples after frame 5,000 are left over, the last window ends at 10,500.
  const TrendJudgement more = JudgeTrend(Series(10500, leak, 0, 1), kStrict);
  EXPECT_EQ(more.windows, 5);
  EXPECT_DOUBLE_EQ(more.lowest_floor_kb, kStart + 10.0 * 5600);
  EXPECT_DOUBLE_EQ(more.highest_floor_kb, kStart + 10.0 * 9600);
  EXPECT_DOUBLE_EQ(more.growth_kb, 10.0 * 5500);
}

}  // namespace
