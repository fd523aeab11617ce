// Projection to window space and back: hand values with identity matrices, round trips through
// a perspective camera, and the cases that give no point and must leave the outputs alone.
#include "engine/scene/projection.h"

#include <gtest/gtest.h>

#include "engine/scene/matrix.h"

namespace {

const int kViewport[4] = {0, 0, 640, 480};

// A perspective projection for a 90-degree vertical field, aspect 4:3, near 1, far 1000.
Matrix Perspective() {
  const float n = 1, f = 1000, aspect = 640.0f / 480.0f;
  Matrix p;
  p.grid[0] = 1 / aspect;
  p.grid[5] = 1;
  p.grid[10] = -(f + n) / (f - n);
  p.grid[11] = -1;
  p.grid[14] = -2 * f * n / (f - n);
  p.grid[15] = 0;
  return p;
}

TEST(Projection, IdentityMatricesMapTheOriginToTheViewportCentre) {
  const Matrix id;
  float wx = -1, wy = -1, wz = -1;
  EXPECT_EQ(ProjectPoint(0, 0, 0, id.grid, id.grid, kViewport, wx, wy, wz), 1);
  EXPECT_FLOAT_EQ(wx, 320);
  EXPECT_FLOAT_EQ(wy, 240);
  EXPECT_FLOAT_EQ(wz, 0.5f);

  float x = -1, y = -1, z = -1;
  EXPECT_EQ(UnprojectPoint(320, 240, 0.5f, id.grid, id.grid, kViewport, x, y, z), 1);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  EXPECT_NEAR(z, 0, 1e-6);

  // The viewport's origin shifts the window point.
  const int offset[4] = {10, 20, 640, 480};
  EXPECT_EQ(ProjectPoint(1, -1, 1, id.grid, id.grid, offset, wx, wy, wz), 1);
  EXPECT_FLOAT_EQ(wx, 650);
  EXPECT_FLOAT_EQ(wy, 20);
  EXPECT_FLOAT_EQ(wz, 1);
}

TEST(Projection, UnprojectUndoesProjectThroughACamera) {
  const Matrix proj = Perspective();
  Matrix view;
  view.Rotate(15, -30, 5);
  view.SetTranslate(3, -2, -40);
  const struct { float x, y, z; } points[] = {{0, 0, 0}, {5, 2, -7}, {-12, 8, 3}, {0.5f, -0.25f, 10}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
    float wx, wy, wz, x, y, z;
    ASSERT_EQ(ProjectPoint(p.x, p.y, p.z, view.grid, proj.grid, kViewport, wx, wy, wz), 1);
    EXPECT_GT(wz, 0);
    EXPECT_LT(wz, 1);
    ASSERT_EQ(UnprojectPoint(wx, wy, wz, view.grid, proj.grid, kViewport, x, y, z), 1);
    EXPECT_NEAR(x, p.x, 1e-2);
    EXPECT_NEAR(y, p.y, 1e-2);
    EXPECT_NEAR(z, p.z, 1e-2);
  }
}

TEST(Projection, NoPointLeavesTheOutputsUntouched) {
  const Matrix id;
  const Matrix proj = Perspective();
  Matrix zero;
  zero.grid[0] = zero.grid[5] = zero.grid[10] = zero.grid[15] = 0;
  const int flat[4] = {0, 0, 0, 480};
  const int thin[4] = {0, 0, 640, 0};

  float a = 7, b = 8, c = 9;
  // A point in the plane of the eye has clip-space w 0.
  EXPECT_EQ(ProjectPoint(3, 4, 0, id.grid, proj.grid, kViewport, a, b, c), 0);
  EXPECT_EQ(UnprojectPoint(1, 2, 0.5f, id.grid, zero.grid, kViewport, a, b, c), 0);
  EXPECT_EQ(UnprojectPoint(1, 2, 0.5f, zero.grid, id.grid, kViewport, a, b, c), 0);
  EXPECT_EQ(UnprojectPoint(1, 2, 0.5f, id.grid, id.grid, flat, a, b, c), 0);
  EXPECT_EQ(UnprojectPoint(1, 2, 0.5f, id.grid, id.grid, thin, a, b, c), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(c, 9);
}

TEST(Projection, UnprojectNeedsPivotingWhenTheFirstPivotIsZero) {
  // A permutation matrix has zeros where naive elimination would pivot; it is still invertible.
  Matrix swap_xy;
  swap_xy.grid[0] = swap_xy.grid[5] = 0;
  swap_xy.grid[1] = swap_xy.grid[4] = 1;
  const Matrix id;
  float x, y, z;
  ASSERT_EQ(UnprojectPoint(480, 240, 0.5f, swap_xy.grid, id.grid, kViewport, x, y, z), 1);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0.5f, 1e-6);
  EXPECT_NEAR(z, 0, 1e-6);
}

}  // namespace
