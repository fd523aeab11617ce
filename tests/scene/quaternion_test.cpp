// Quaternion functions: the transposed matrix convention and its snapping, Euler angles, slerp
// thresholds, angle-axis construction and the command layer's product.
#include "engine/scene/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float kEps = 1e-5f;

// A default-constructed quaternion has every component zero, w included, so it is not the identity
// rotation (that would need w = 1).
TEST(Quaternion, NewQuaternionIsAllZero) {
  const Quaternion q;
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 0);
  EXPECT_EQ(q.z, 0);
  EXPECT_EQ(q.w, 0);
}

// QuatToMat takes w first and then x, y, z, while FromQuaternion takes x, y, z, w. Its rotation
// block is the transpose of FromQuaternion's, so the two are compared only after transposing one
// of them, over the nine rotation elements plus element 15.
TEST(Quaternion, QuatToMatIsTheTransposeOfFromQuaternion) {
  const float x = 0.1825742f, y = 0.3651484f, z = 0.5477226f, w = 0.7302967f;
  Matrix from;
  from.FromQuaternion(x, y, z, w);
  from.Transpose();
  Matrix out;
  Quaternion::QuatToMat(w, x, y, z, &out);
  for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10, 15}) EXPECT_NEAR(out.grid[k], from.grid[k], kEps) << k;
}

// With w = 1 the rotation block becomes the identity. Elements 3, 7, 11 and the translation 12 to
// 14 keep the prefilled 5, and only element 15 is forced to 1.
TEST(Quaternion, QuatToMatKeepsTranslationAndSetsW) {
  Matrix out;
  for (int k = 0; k < 16; ++k) out.grid[k] = 5;
  Quaternion::QuatToMat(1, 0, 0, 0, &out);
  const float expected[16] = {1, 0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 5, 5, 5, 1};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(out.grid[k], expected[k]) << k;
}

TEST(Quaternion, QuatToMatSnapsOnlyStrictlyInsideTheThreshold) {
  // out1 = 2(xy - wz) with y = 1 and w = z = 0 is 2x; doubling a float is exact.
  const struct { float x, out1; } cases[] = {
      {0.000025f, 0},                 // 0.00005 snaps
      {-0.000025f, 0},                // and so does -0.00005
      {0.00005f, 0.0001f},            // exactly the threshold stays
      {-0.00005f, -0.0001f},
      {0.0001f, 0.0002f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Matrix out;
    Quaternion::QuatToMat(0, c.x, 1, 0, &out);
    EXPECT_EQ(out.grid[1], c.out1);
    EXPECT_EQ(out.grid[4], c.out1);
  }
}

// Pitch comes back with the sign of the input angle, but yaw and roll come back negated (90 about
// y gives yaw -90).
TEST(Quaternion, QuatToEulerReadsAnglesFromTheTransposedMatrix) {
  const struct { const char* what; float angle, ax, ay, az, pitch, yaw, roll; } cases[] = {
      {"none", 0, 1, 0, 0, 0, 0, 0},
      {"about x", 30, 1, 0, 0, 30, 0, 0},
      {"about y", 90, 0, 1, 0, 0, -90, 0},
      {"about z", 45, 0, 0, 1, 0, 0, -45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    float x, y, z, w, pitch, yaw, roll;
    Quaternion::FromAngleAxis(c.angle, c.ax, c.ay, c.az, x, y, z, w);
    Quaternion::QuatToEuler(w, x, y, z, pitch, yaw, roll);
    EXPECT_NEAR(pitch, c.pitch, 1e-3);
    EXPECT_NEAR(yaw, c.yaw, 1e-3);
    EXPECT_NEAR(roll, c.roll, 1e-3);
  }
}

// Half of 120 is 60, so w = cos 60 = 0.5 and y = 2 * sin 60 ≈ 1.732. The axis is not normalised,
// so its length 2 scales the vector part.
TEST(Quaternion, FromAngleAxisUsesHalfTheAngleAndAnUnnormalisedAxis) {
  float x, y, z, w;
  Quaternion::FromAngleAxis(120, 0, 2, 0, x, y, z, w);
  EXPECT_NEAR(w, 0.5f, kEps);
  EXPECT_NEAR(y, 2 * std::sqrt(3.0f) / 2, kEps);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
}

// When the dot product is negative, q2 is negated first. So -b at t = 1 yields +b, and -a becomes
// a, which leaves a mixed with itself.
TEST(Quaternion, SlerpEndpointsAndShortcuts) {
  const float a[4] = {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f};
  const float b[4] = {0, 0, float(sindeg(45)), float(cosdeg(45))};
  const struct { const char* what; const float* q2; bool negate; float t; const float* want; float sign; } cases[] = {
      {"t = 0 gives q1", b, false, 0, a, 1},
      {"t = 1 gives q2", b, false, 1, b, 1},
      {"t = 1 gives -q2 on the far side", b, true, 1, b, 1},
      {"q2 = -q1 takes the linear branch", a, true, 0.5f, a, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const float s = c.negate ? -1.0f : 1.0f;
    float out[4];
    Quaternion::Slerp(a[0], a[1], a[2], a[3], s * c.q2[0], s * c.q2[1], s * c.q2[2], s * c.q2[3], out[0],
                      out[1], out[2], out[3], c.t);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.sign * c.want[k], kEps) << k;
  }
}

// A difference of 0.0009 in two components still counts as equal, and q1 comes back bit for bit,
// as memcmp checks.
TEST(Quaternion, SlerpOfNearlyEqualQuaternionsReturnsTheFirstExactly) {
  const float q[4] = {0.1f, 0.2f, 0.3f, 0.9273618f};
  for (float delta : {0.0f, 0.0009f}) {
    float out[4];
    Quaternion::Slerp(q[0], q[1], q[2], q[3], q[0] + delta, q[1] - delta, q[2], q[3], out[0], out[1],
                      out[2], out[3], 0.7f);
    EXPECT_EQ(std::memcmp(out, q, sizeof q), 0) << delta;
  }
}

// Halfway gives z = sin 22.5 ≈ 0.383 and w = cos 22.5 ≈ 0.924, while x and y stay exactly zero.
TEST(Quaternion, SlerpHalfwayIsHalfTheTurn) {
  // From no turn to 90 degrees about z: halfway is 45 degrees about z, still of unit length.
  float x, y, z, w;
  Quaternion::Slerp(0, 0, 0, 1, 0, 0, float(sindeg(45)), float(cosdeg(45)), x, y, z, w, 0.5f);
  EXPECT_NEAR(z, sindeg(22.5), kEps);
  EXPECT_NEAR(w, cosdeg(22.5), kEps);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// With the identity second, x = w1*0 - x1*1 - ... gives -1, so the vector part of the first
// operand is negated.
TEST(Quaternion, MultiplyQuatKeepsTheEnginesSigns) {
  float x, y, z, w;
  // The identity as second operand yields the conjugate of the first.
  Quaternion::MultiplyQuat(1, 2, 3, 4, 0, 0, 0, 1, x, y, z, w);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(z, -3);
  EXPECT_EQ(w, 4);
  // Worked out from the formulas for (1, 2, 3, 4) and (5, 6, 7, 8).
  Quaternion::MultiplyQuat(1, 2, 3, 4, 5, 6, 7, 8, x, y, z, w);
  EXPECT_EQ(w, 32 - 5 - 12 - 21);
  EXPECT_EQ(x, 20 - 8 - 14 - 18);
  EXPECT_EQ(y, 24 - 16 - 15 - 7);
  EXPECT_EQ(z, 28 - 24 - 6 - 10);
}

}  // namespace
