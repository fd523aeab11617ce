// The engine's own random numbers. Every engine random draw comes from here, never from rand(),
// so runs repeat exactly on every platform and library.
//
// The generator is the linear congruential one of the C standard's sample rand():
//   state = state * 1103515245 + 12345 (mod 2^32), seeded with 1 at start-up,
// and Next() returns bits 16-30 of the new state, 0 to 32767. NextFloat() takes the top 24 bits
// of the next state instead. Both advance the same single state; there is no reseeding except
// Reset(), which puts the start-up state back (for tests that need a known sequence).
#pragma once

#include <cstdint>

class Random {
 public:
  static constexpr uint32_t kSeed = 1;
  static constexpr int kMax = 32767;

  // 0 to kMax inclusive.
  static int Next();
  // 0 <= value < 1.
  static float NextFloat();
  static void Reset();

 private:
  static uint32_t Step();
  static inline uint32_t state_ = kSeed;
};
