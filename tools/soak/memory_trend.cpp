// The floors of the windows after the warm-up and the median slope through them.
#include "tools/soak/memory_trend.h"

#include <algorithm>

namespace {

// Summarising a window by its lowest sample keeps short spikes out of the fitted trend.
struct Floor {
  double frame;  // the mean frame of the window's samples
  double kb;     // the window's lowest sample
};

// Windows are cut backwards from the newest sample, so the earliest post-warm-up samples that do
// not fill a window are dropped. For example, 23 samples with per 10 keep indices 3 to 22. The
// result is then reversed to oldest first, and the code assumes the samples are sorted by frame.
std::vector<Floor> Floors(const std::vector<MemorySample>& samples, const TrendRule& rule) {
  const auto first = std::find_if(samples.begin(), samples.end(),
                                  [&](const MemorySample& s) { return s.frame > rule.warm_up_frames; });
  const long after = samples.end() - first;
  // Without this floor of 1, a window size of 0 would make the loop below never end.
  const int per = std::max(rule.window_samples, 1);
  std::vector<Floor> floors;
  for (long end = after; end >= per; end -= per) {
    double lowest = first[end - per].kb, frames = 0;
    for (long i = end - per; i < end; ++i) {
      lowest = std::min(lowest, first[i].kb);
      frames += first[i].frame;
    }
    floors.push_back({frames / per, lowest});
  }
  std::reverse(floors.begin(), floors.end());
  return floors;
}

// From the floor at `from` on.
double MedianPairSlope(const std::vector<Floor>& floors, size_t from) {
  std::vector<double> slopes;
  for (size_t i = from; i < floors.size(); ++i) {
    for (size_t j = i + 1; j < floors.size(); ++j) {
      // The slope of every pair of floors is taken, and the median of these resists single
      // outliers.
      slopes.push_back((floors[j].kb - floors[i].kb) / (floors[j].frame - floors[i].frame));
    }
  }
  std::sort(slopes.begin(), slopes.end());
  const size_t n = slopes.size();
  return n % 2 ? slopes[n / 2] : (slopes[n / 2 - 1] + slopes[n / 2]) / 2;
}

}  // namespace

TrendJudgement JudgeTrend(const std::vector<MemorySample>& samples, const TrendRule& rule) {
  TrendJudgement j;
  const std::vector<Floor> floors = Floors(samples, rule);
  j.windows = static_cast<int>(floors.size());
  // With too few floors, judged stays false and the other fields keep their defaults.
  if (j.windows < kMinTrendWindows) return j;
  j.judged = true;
  j.slope_kb = MedianPairSlope(floors, rule.fit == TrendFit::kLaterHalf ? floors.size() / 2 : 0);
  // Extends the slope over the frames after the warm-up: 0.5 KB a frame with a last frame of
  // 12,000 and a warm-up of 5,000 gives 3,500 KB.
  j.growth_kb = j.slope_kb * (samples.back().frame - rule.warm_up_frames);
  const auto [lo, hi] = std::minmax_element(floors.begin(), floors.end(),
                                            [](const Floor& a, const Floor& b) { return a.kb < b.kb; });
  j.lowest_floor_kb = lo->kb;
  j.highest_floor_kb = hi->kb;
  // Growth equal to the bound already counts as a leak.
  j.leak = j.growth_kb >= rule.bound_kb;
  return j;
}
