// Degree trigonometry, vector length and the checked conversion of floats to integers. Every angle
// in the engine is in degrees; these wrap the radian functions of <cmath> with fixed conversion
// constants so that all callers round alike. Header-only: they run for every entity and bone every frame.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;

inline double cosdeg(double a) { return std::cos(a * kDegToRad); }
inline double sindeg(double a) { return std::sin(a * kDegToRad); }
inline double tandeg(double a) { return std::tan(a * kDegToRad); }

// The inverse functions go through atan2, so an argument a hair outside [-1, 1] from rounding
// gives not-a-number only when the square root does (|v| > 1), never a domain error.
inline double acosdeg(double v) { return std::atan2(std::sqrt(1.0 - v * v), v) * kRadToDeg; }
inline double asindeg(double v) { return std::atan2(v, std::sqrt(1.0 - v * v)) * kRadToDeg; }
inline double atandeg(double v) { return std::atan2(v, 1.0) * kRadToDeg; }

// Quadrant-correct; the first argument is the ordinate.
inline double atan2deg(double y, double x) { return std::atan2(y, x) * kRadToDeg; }

inline float veclength(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Every float that becomes an integer (an index, a count, a size, a loop bound, a level) goes
// through one of these: the conversion of a NaN or of a value beyond the integer's range is
// undefined, and a caller's number can be either. Finite values in range truncate toward zero as
// a cast does; beyond the range they give its nearest end; NaN gives `if_nan`.
template <std::integral I = int>
constexpr I SaturatingCast(double v, I if_nan = 0) noexcept {
  if (!(v == v)) return if_nan;
  // Both ends are powers of two (or one less), so the comparisons against them as doubles are
  // exact where it matters: anything at or past them saturates.
  if (v <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (v >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// The index a coordinate falls on in [lo, hi]: truncated toward zero, clamped, NaN giving lo.
template <std::integral I>
constexpr I ClampedIndex(double v, I lo, I hi) noexcept {
  const I i = SaturatingCast<I>(v, lo);
  return i < lo ? lo : (i > hi ? hi : i);
}
