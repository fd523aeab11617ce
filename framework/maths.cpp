// Degree trigonometry and the program-wide uniform generator.
#include "framework/maths.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Lehmer generator constants. Because the modulus is prime, a state that starts between 1 and
// modulus - 1 stays in that range.
constexpr int64_t kMultiplier = 48271;
constexpr int64_t kModulus = 2147483647;  // 2^31 - 1
int64_t g_state = 0x1234;

constexpr double kToRadians = std::numbers::pi / 180.0;

}  // namespace

double SinDegrees(double d) { return std::sin(d * kToRadians); }
double CosDegrees(double d) { return std::cos(d * kToRadians); }
double TanDegrees(double d) { return std::tan(d * kToRadians); }
double ASinDegrees(double x) { return std::asin(x) / kToRadians; }
double ACosDegrees(double x) { return std::acos(x) / kToRadians; }
double ATanDegrees(double x) { return std::atan(x) / kToRadians; }
double ATan2Degrees(double y, double x) { return std::atan2(y, x) / kToRadians; }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double FloatMod(double x, double y) { return std::fmod(x, y); }

double RandomUnit() {
  // The product of a state below 2^31 and 48271 fits in int64_t. Starting from 0x1234 (4660), the
  // product is 4660 * 48271 = 224942860, which is below the modulus and becomes the next state
  // unchanged.
  g_state = g_state * kMultiplier % kModulus;
  return static_cast<double>(g_state) / static_cast<double>(kModulus);
}

int RandomInt(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  // The span is computed in 64 bits so that the full int range cannot overflow. For 1..6 the span
  // is 6; a unit value of 0.5 gives n 3, and the result is 4.
  const int64_t span = int64_t{hi} - lo + 1;
  int64_t n = static_cast<int64_t>(RandomUnit() * static_cast<double>(span));
  if (n >= span) n = span - 1;  // guards the rounding of a value just below 1
  return static_cast<int>(lo + n);
}

// Bounds in reverse order work because hi - lo is then negative.
double RandomReal(double lo, double hi) { return lo + (hi - lo) * RandomUnit(); }

int32_t RandomState() { return static_cast<int32_t>(g_state); }
