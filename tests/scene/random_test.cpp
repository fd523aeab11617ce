// The engine's generator: a known sequence from the documented seed, and the ranges of both draws.
#include "engine/scene/random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Reset rewinds the shared state to its seed, so the stream does not depend on what ran before; a
// second Reset after ten draws gives the first value again.
TEST(Random, RepeatsTheWellKnownSequenceFromItsSeed) {
  Random::Reset();
  const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  for (int want : expected) EXPECT_EQ(Random::Next(), want);
  Random::Reset();
  EXPECT_EQ(Random::Next(), 16838);
}

TEST(Random, DrawsStayInRangeAndCoverIt) {
  Random::Reset();
  // Each extreme starts at the far end so that the first draw replaces it; 200,000 draws must
  // reach both 0 and kMax exactly.
  int low = Random::kMax, high = 0;
  float flow = 1, fhigh = 0;
  for (int i = 0; i < 200000; ++i) {
    const int v = Random::Next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, Random::kMax);
    low = std::min(low, v);
    high = std::max(high, v);
    const float f = Random::NextFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    flow = std::min(flow, f);
    fhigh = std::max(fhigh, f);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, Random::kMax);
  EXPECT_LT(flow, 0.001f);
  EXPECT_GT(fhigh, 0.999f);
  // This leaves the generator at its seed for later tests.
  Random::Reset();
}

}  // namespace
