// Trigonometry in degrees, rounding, the sign-keeping remainder and the uniform generator.
// The generator is multiplicative (multiplier 48271, modulus 2^31 - 1), starts from seed 0x1234
// and is never reseeded, so a run draws the same sequence every time.
#pragma once

#include <cstdint>

double SinDegrees(double degrees);
double CosDegrees(double degrees);
double TanDegrees(double degrees);
double ASinDegrees(double x);
double ACosDegrees(double x);
double ATanDegrees(double x);
double ATan2Degrees(double y, double x);
double Floor(double x);
double Ceil(double x);
// x - n * y with n = trunc(x / y): the remainder keeps the dividend's sign (-370 mod 360 = -10).
double FloatMod(double x, double y);

// The next state of the generator divided by the modulus: 0 < value < 1.
double RandomUnit();
// A whole number from lo to hi inclusive (the bounds may come in either order).
int RandomInt(int lo, int hi);
// lo + (hi - lo) * RandomUnit(): between the two bounds, which may come in either order.
double RandomReal(double lo, double hi);
// The generator's current state (for tests).
int32_t RandomState();
