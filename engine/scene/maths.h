// Degree trigonometry and vector length. Every angle in the engine is in degrees; these wrap the
// radian functions of <cmath> with fixed conversion constants so that all callers round alike.
// Header-only: they run for every entity and bone every frame.
#pragma once

#include <cmath>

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
