// Judges a series of memory samples taken over a long run: does the program keep more and more
// memory, or does it only wobble and settle? Used by the soak program and its tests; depends on
// nothing but the standard library.
//
// The samples after the warm-up are cut into windows of a few samples each, counted back from the
// last sample (left-over samples just after the warm-up are dropped). Each window's lowest value is
// its floor: a leak lifts every floor, while memory that comes and goes within a window does not.
// The slope through the floors is their median pairwise slope, which noise in one floor or two
// moves little. The figure judged is that slope times the frames after the warm-up: the growth the
// trend stands for, in the samples' unit.
//
// Fitted through every floor, the slope is strict: it finds a leak of 1 KB a frame within +-5 MB of
// noise by frame 12,000, but a lasting step (state built once, pages touched for the first time)
// away from the start of the judged frames counts too. Fitted through the later half of the
// floors only, it is loose: a step that ended before that half is no growth, growth that goes on
// to the end is, and noise moves it more.
#pragma once

#include <vector>

struct MemorySample {
  int frame;
  double kb;
};

enum class TrendFit { kEveryFloor, kLaterHalf };

struct TrendRule {
  int warm_up_frames;   // samples at or before this frame are not judged
  int window_samples;   // samples per window (each window gives one floor)
  double bound_kb;      // growth at or above this is a leak
  TrendFit fit;         // the floors the slope goes through
};

struct TrendJudgement {
  bool judged = false;      // false: fewer than kMinTrendWindows windows after the warm-up
  int windows = 0;
  double slope_kb = 0;      // per frame, through the floors the rule fits
  double growth_kb = 0;     // slope_kb times the frames from the warm-up to the last sample
  double lowest_floor_kb = 0, highest_floor_kb = 0;
  bool leak = false;        // judged and growth_kb >= bound_kb
};

// The fewest windows a trend is fitted through. Through three, the floors of the demo's heap, which
// wander by 1 to 2 MB with no trend, made 2 MB of fitted growth in a soak of 8,000 frames: too
// near the soak's bound.
constexpr int kMinTrendWindows = 5;

// Samples in order of frame. A run too short for kMinTrendWindows windows is not judged (no leak).
TrendJudgement JudgeTrend(const std::vector<MemorySample>& samples, const TrendRule& rule);
