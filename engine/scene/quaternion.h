// Quaternion record and the static quaternion functions. The functions take quaternions as
// separate floats and hand results back through float references; note that the component order
// differs between functions (QuatToMat and QuatToEuler take w first, the others w last).
#pragma once

#include "engine/scene/matrix.h"

class Quaternion {
 public:
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  // Rotation part of out. This is the transpose of what Matrix::FromQuaternion builds from the
  // same quaternion; the nine elements are snapped to 0 when strictly within 0.0001 of it, and
  // out15 becomes 1. Elements 3, 7, 11 and 12-14 (the translation) are left as they were.
  static void QuatToMat(float w, float x, float y, float z, Matrix* out);
  static void QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
  // Spherical interpolation by t, taking the shorter way round; the result is not normalised.
  static void Slerp(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                    float& x, float& y, float& z, float& w, float t);
  // Quaternion of a turn by angle degrees about (ax, ay, az); the axis is not normalised.
  static void FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z,
                            float& w);
  // Not the Hamilton product: the command layer has always exposed these signs, so they stay
  // (a second operand of (0, 0, 0, 1) yields the conjugate of the first).
  static void MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2,
                           float w2, float& x, float& y, float& z, float& w);
};
