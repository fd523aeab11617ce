// The checked float-to-integer conversions: every value a float can hold, ordinary or not, gives a
// defined integer (the build checks each raw conversion, so a wrong branch here would stop the run).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/scene/maths.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SaturatingCastTest, EveryFloatGivesADefinedInteger) {
  struct Case {
    double v;
    int want;
  };
  const Case cases[] = {
      {0.0, 0},          {2.9, 2},          {-2.9, -2},         {-0.5, 0},
      {kNaN, 7},         {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {3e38, INT32_MAX},
      {-3e38, INT32_MIN}, {2147483647.0, INT32_MAX}, {2147483647.9, INT32_MAX},
      {2147483646.5, 2147483646}, {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN},
      {-2147483647.5, -2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(SaturatingCast<int>(c.v, 7), c.want) << c.v;
}

TEST(SaturatingCastTest, WideAndUnsignedTargets) {
  EXPECT_EQ(SaturatingCast<int64_t>(9.3e18), INT64_MAX);  // past 2^63
  EXPECT_EQ(SaturatingCast<int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(SaturatingCast<int64_t>(4.0e18), int64_t{4000000000000000000});
  EXPECT_EQ(SaturatingCast<uint8_t>(300.0), 255);
  EXPECT_EQ(SaturatingCast<uint8_t>(-1.0), 0);
  EXPECT_EQ(SaturatingCast<uint8_t>(kNaN), 0);
  EXPECT_EQ(SaturatingCast<size_t>(kInf), std::numeric_limits<size_t>::max());
}

TEST(ClampedIndexTest, StaysInsideItsRange) {
  struct Case {
    double v;
    int want;
  };
  const Case cases[] = {{5.7, 5}, {-1.0, 0}, {40.0, 31}, {kNaN, 0}, {kInf, 31}, {-kInf, 0}, {3e38, 31}};
  for (const Case& c : cases) EXPECT_EQ(ClampedIndex(c.v, 0, 31), c.want) << c.v;
}

}  // namespace
