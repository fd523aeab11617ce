// Quaternion functions. Components cross as separate floats; see quaternion.h for their order.
#include "engine/scene/quaternion.h"

#include <cmath>

namespace {

// Rotation-matrix elements nearer to zero than this are taken as exactly zero, so that angles
// read back from quaternion keys come out clean (0 instead of 1e-6 and friends).
constexpr float kSnap = 0.0001f;

inline float Snap(float v) { return (v > -kSnap && v < kSnap) ? 0.0f : v; }

}  // namespace

// Example: w = 1 with x, y and z all 0 writes the identity rotation.
void Quaternion::QuatToMat(float w, float x, float y, float z, Matrix* out) {
  float* o = out->grid;
  o[0] = Snap(1 - 2 * (y * y + z * z));
  o[1] = Snap(2 * (x * y - w * z));
  o[2] = Snap(2 * (x * z + w * y));
  o[4] = Snap(2 * (x * y + w * z));
  o[5] = Snap(1 - 2 * (x * x + z * z));
  o[6] = Snap(2 * (y * z - w * x));
  o[8] = Snap(2 * (x * z - w * y));
  o[9] = Snap(2 * (y * z + w * x));
  o[10] = Snap(1 - 2 * (x * x + y * y));
  o[15] = 1;
}

void Quaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
  // Only the five elements the angles need are computed, with QuatToMat's formulas and snapping.
  // Pitch is taken against a non-negative length, so it lies in [-90, 90]. Example: w = 1 with the
  // rest 0 gives all three angles 0.
  const float e8 = Snap(2 * (x * z - w * y));
  const float e10 = Snap(1 - 2 * (x * x + y * y));
  const float e9 = Snap(2 * (y * z + w * x));
  const float e1 = Snap(2 * (x * y - w * z));
  const float e5 = Snap(1 - 2 * (x * x + z * z));
  pitch = static_cast<float>(atan2deg(e9, std::sqrt(double(e10) * e10 + double(e8) * e8)));
  yaw = static_cast<float>(atan2deg(e8, e10));
  roll = static_cast<float>(atan2deg(e1, e5));
}

void Quaternion::Slerp(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                       float& x, float& y, float& z, float& w, float t) {
  // Components all within 0.001 return the first quaternion unchanged, which avoids dividing by a
  // sine near 0 below.
  if (std::fabs(x1 - x2) < 0.001f && std::fabs(y1 - y2) < 0.001f && std::fabs(z1 - z2) < 0.001f &&
      std::fabs(w1 - w2) < 0.001f) {
    x = x1;
    y = y1;
    z = z1;
    w = w1;
    return;
  }
  double d = double(x1) * x2 + double(y1) * y2 + double(z1) * z2 + double(w1) * w2;
  double b[4] = {x2, y2, z2, w2};
  // q and -q are the same rotation. Flipping the second when the dot is not positive makes theta
  // at most 90 degrees, the shorter way.
  if (!(d > 0)) {  // take the shorter way round
    d = -d;
    for (double& c : b) c = -c;
  }
  double k1, k2;
  // Near-equal quaternions fall back to linear weights because sin(theta) nears 0. Example
  // otherwise: theta = 60 and t = 0.5 give k1 = k2 = sin 30 / sin 60, about 0.577.
  if (d >= 0.9999) {
    k1 = 1 - t;
    k2 = t;
  } else {
    const double theta = acosdeg(d);
    const double s = sindeg(theta);
    k1 = sindeg((1 - t) * theta) / s;
    k2 = sindeg(t * theta) / s;
  }
  x = static_cast<float>(k1 * x1 + k2 * b[0]);
  y = static_cast<float>(k1 * y1 + k2 * b[1]);
  z = static_cast<float>(k1 * z1 + k2 * b[2]);
  w = static_cast<float>(k1 * w1 + k2 * b[3]);
}

void Quaternion::FromAngleAxis(float angle, float ax, float ay, float az, float& x, float& y, float& z,
                               float& w) {
  // Only half the angle enters the quaternion. Example: 180 degrees about (0, 0, 1) gives w = cos
  // 90, about 0, and z = 1.
  const double h = angle * 0.5;
  const double s = sindeg(h);
  w = static_cast<float>(cosdeg(h));
  x = static_cast<float>(ax * s);
  y = static_cast<float>(ay * s);
  z = static_cast<float>(az * s);
}

void Quaternion::MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2,
                              float w2, float& x, float& y, float& z, float& w) {
  const float rw = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
  const float rx = w1 * x2 - x1 * w2 - y1 * z2 - z1 * y2;
  const float ry = w1 * y2 - y1 * w2 - z1 * x2 - x1 * z2;
  const float rz = w1 * z2 - z1 * w2 - x1 * y2 - y1 * x2;
  x = rx;
  y = ry;
  z = rz;
  w = rw;
}
