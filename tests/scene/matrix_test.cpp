// Matrix operations: products and their order, rotations against the elementary matrices, Euler
// angles, inverses, point transformation between the command and stored frames, quaternion
// conversion both ways, interpolation and the direction-to-direction rotation.
#include "engine/scene/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

constexpr float kEps = 1e-5f;

Matrix FromElements(std::initializer_list<float> e) {
  Matrix m;
  int k = 0;
  for (float v : e) m.grid[k++] = v;
  return m;
}

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float eps = kEps) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.grid[k], b.grid[k], eps) << "element " << k;
}

// The elementary rotations written out column by column.
Matrix Rx(double a) {
  const float c = float(cosdeg(a)), s = float(sindeg(a));
  return FromElements({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
}
Matrix Ry(double a) {
  const float c = float(cosdeg(a)), s = float(sindeg(a));
  return FromElements({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
}
Matrix Rz(double a) {
  const float c = float(cosdeg(a)), s = float(sindeg(a));
  return FromElements({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// A rotation plus translation used by several tests.
Matrix RigidSample() {
  Matrix m;
  m.Rotate(20, 35, -50);
  m.SetTranslate(4, -5, 6);
  return m;
}

TEST(Matrix, NewMatrixIsIdentityAndCopyIsIndependent) {
  Matrix m;
  ExpectMatrixNear(m, FromElements({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 0);
  m.grid[7] = 9;
  std::unique_ptr<Matrix> copy(m.Copy());
  m.grid[7] = 3;
  EXPECT_EQ(copy->grid[7], 9);
  m.LoadIdentity();
  EXPECT_EQ(m.grid[7], 0);
}

TEST(Matrix, MultiplyOrderMatters) {
  Matrix translate;
  translate.SetTranslate(1, 2, 3);
  const Matrix turn = Ry(90);

  // this x m applies m first: the translation is unaffected by the later rotation.
  Matrix a = translate;
  a.Multiply(&turn);
  EXPECT_NEAR(a.grid[12], 1, kEps);
  EXPECT_NEAR(a.grid[14], 3, kEps);

  // m x this applies this first, so the translation is turned about y: (1, 2, 3) -> (3, 2, -1).
  Matrix b = translate;
  b.Multiply2(&turn);
  EXPECT_NEAR(b.grid[12], 3, kEps);
  EXPECT_NEAR(b.grid[13], 2, kEps);
  EXPECT_NEAR(b.grid[14], -1, kEps);

  // With the identity both leave the matrix unchanged.
  const Matrix id;
  Matrix c = RigidSample();
  c.Multiply(&id);
  ExpectMatrixNear(c, RigidSample(), 0);
  c.Multiply2(&id);
  ExpectMatrixNear(c, RigidSample(), 0);
}

TEST(Matrix, MultiplyGivesTheRowColumnProductEvenWhenAliased) {
  const Matrix a = FromElements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // a x a worked out by hand: element (column j, row i) = sum_k a(k, i) * a(j, k).
  const Matrix squared = FromElements({90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440,
                                       426, 484, 542, 600});
  Matrix m = a;
  m.Multiply(&m);
  ExpectMatrixNear(m, squared, 0);
  m = a;
  m.Multiply2(&m);
  ExpectMatrixNear(m, squared, 0);
}

TEST(Matrix, RotateIsYawThenPitchThenRoll) {
  const struct { float p, y, r; } cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, -70, 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << ", " << c.y << ", " << c.r);
    Matrix expected = RigidSample();
    const Matrix ry = Ry(c.y), rx = Rx(c.p), rz = Rz(c.r);
    expected.Multiply(&ry);
    expected.Multiply(&rx);
    expected.Multiply(&rz);
    Matrix m = RigidSample();
    m.Rotate(c.p, c.y, c.r);
    ExpectMatrixNear(m, expected);
  }
}

TEST(Matrix, YawNinetyTurnsXIntoMinusZ) {
  Matrix m;
  m.Rotate(0, 90, 0);
  ExpectMatrixNear(m, FromElements({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(Matrix, EulerAnglesReadBackWhatRotateSet) {
  const struct { float p, y, r; } cases[] = {
      {0, 0, 0}, {45, 0, 0}, {0, -120, 0}, {0, 0, 170}, {-89, 10, 20}, {89, -179, -179}, {33, 66, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << ", " << c.y << ", " << c.r);
    Matrix m;
    m.Rotate(c.p, c.y, c.r);
    EXPECT_NEAR(m.GetPitch(), c.p, 1e-3);
    EXPECT_NEAR(m.GetYaw(), c.y, 1e-3);
    EXPECT_NEAR(m.GetRoll(), c.r, 1e-3);
  }
}

TEST(Matrix, TranslateAndScaleActInLocalSpace) {
  Matrix m;
  m.Rotate(0, 90, 0);
  m.Translate(1, 0, 0);  // local x is world -z after the yaw
  EXPECT_NEAR(m.grid[12], 0, kEps);
  EXPECT_NEAR(m.grid[14], -1, kEps);
  EXPECT_EQ(m.grid[15], 1);

  m.Scale(2, 3, 4);  // columns scale, translation stays
  EXPECT_NEAR(m.grid[2], -2, kEps);
  EXPECT_NEAR(m.grid[5], 3, kEps);
  EXPECT_NEAR(m.grid[8], 4, kEps);
  EXPECT_NEAR(m.grid[14], -1, kEps);
  EXPECT_EQ(m.grid[3], 0);
  EXPECT_EQ(m.grid[15], 1);
}

TEST(Matrix, TransposeSwapsAllSixteenAndSetTranslateOnlyTheTranslation) {
  Matrix m = FromElements({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  m.Transpose();
  ExpectMatrixNear(m, FromElements({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}), 0);
  m.SetTranslate(-1, -2, -3);
  ExpectMatrixNear(m, FromElements({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -2, -3, 15}), 0);
}

TEST(Matrix, TransformVecFlagLowBitSelectsTranslation) {
  // A translation of (1, 2, 3) in the stored frame is (1, 2, -3) in the command frame.
  Matrix m;
  m.SetTranslate(1, 2, 3);
  const struct { int flag; float x, y, z; } cases[] = {
      {0, 5, 6, 7}, {2, 5, 6, 7}, {1, 6, 8, 4}, {3, 6, 8, 4}, {-1, 6, 8, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    float x = 5, y = 6, z = 7;
    m.TransformVec(x, y, z, c.flag);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    EXPECT_FLOAT_EQ(z, c.z);
  }
}

TEST(Matrix, TransformVecWorksInTheCommandFrame) {
  float x = 0, y = 0, z = 1;
  Matrix().TransformVec(x, y, z, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 1);

  // A yaw of 90 degrees turns the command frame's +z (ahead) into -x.
  Matrix m;
  m.Rotate(0, 90, 0);
  x = 0, y = 0, z = 1;
  m.TransformVec(x, y, z, 0);
  EXPECT_NEAR(x, -1, kEps);
  EXPECT_NEAR(z, 0, kEps);

  // The result is divided by the sum of row 3, not by the transformed w.
  Matrix h;
  h.grid[3] = 1;  // row 3 sums to 2
  x = 2, y = 4, z = 6;
  h.TransformVec(x, y, z, 0);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_FLOAT_EQ(z, 3);
}

TEST(Matrix, GetInverseUndoesARigidMatrix) {
  const Matrix m = RigidSample();
  Matrix inv;
  inv.grid[3] = 7;  // every element of out is written
  m.GetInverse(&inv);
  Matrix product = m;
  product.Multiply(&inv);
  ExpectMatrixNear(product, Matrix());

  Matrix self = m;
  self.GetInverse(&self);  // out may be the matrix itself
  ExpectMatrixNear(self, inv, 0);
}

TEST(Matrix, GetInverse2InvertsAScaledBasisAndLeavesTheRest) {
  Matrix m = RigidSample();
  m.Scale(2, 0.5f, 3);
  Matrix rigid_inverse;
  m.GetInverse(&rigid_inverse);  // only transposes: wrong for a scaled basis
  EXPECT_GT(std::fabs(rigid_inverse.grid[0] * m.grid[0] + rigid_inverse.grid[4] * m.grid[1] +
                      rigid_inverse.grid[8] * m.grid[2] - 1),
            0.1f);

  Matrix out = FromElements({0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 10, 11, 12, 13});
  m.GetInverse2(&out);
  Matrix basis = m;
  basis.SetTranslate(0, 0, 0);
  Matrix product = out;
  product.SetTranslate(0, 0, 0);
  product.grid[3] = product.grid[7] = product.grid[11] = 0;
  product.grid[15] = 1;
  product.Multiply(&basis);
  ExpectMatrixNear(product, Matrix());
  EXPECT_EQ(out.grid[3], 7);
  EXPECT_EQ(out.grid[11], 9);
  EXPECT_EQ(out.grid[12], 10);
  EXPECT_EQ(out.grid[15], 13);
}

TEST(Matrix, GetInverse2OfASingularMatrixIsNotFinite) {
  Matrix m;
  m.Scale(1, 0, 1);
  Matrix out;
  m.GetInverse2(&out);
  EXPECT_FALSE(std::isfinite(out.grid[0]));
}

TEST(Matrix, QuaternionRoundTripThroughAllFourCases) {
  const double h = std::sqrt(0.5);
  const struct { const char* what; float x, y, z, w; } cases[] = {
      {"identity", 0, 0, 0, 1},
      {"general", 0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f},
      {"half turn about x", 1, 0, 0, 0},
      {"half turn about y", 0, 1, 0, 0},
      {"half turn about z", 0, 0, 1, 0},
      {"half turn about a diagonal", float(h), float(h), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m;
    m.SetTranslate(1, 2, 3);
    m.FromQuaternion(c.x, c.y, c.z, c.w);
    EXPECT_EQ(m.grid[12], 0);
    EXPECT_EQ(m.grid[15], 1);
    float x, y, z, w;
    m.ToQuat(x, y, z, w);
    EXPECT_NEAR(x, c.x, kEps);
    EXPECT_NEAR(y, c.y, kEps);
    EXPECT_NEAR(z, c.z, kEps);
    EXPECT_NEAR(w, c.w, kEps);
  }
}

TEST(Matrix, FromQuaternionMatchesTheRotationItDescribes) {
  // 90 degrees about y is the quaternion (0, sin 45, 0, cos 45).
  const float s = float(sindeg(45));
  Matrix m;
  m.FromQuaternion(0, s, 0, s);
  ExpectMatrixNear(m, Ry(90));
}

TEST(Matrix, InterpolateMatrixScalesTheAngle) {
  Matrix src;
  src.Rotate(0, 90, 0);
  src.SetTranslate(5, 6, 7);
  const struct { float t, yaw; } cases[] = {{0, 0}, {0.5f, 45}, {1, 90}, {0.25f, 22.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    Matrix dst;
    dst.SetTranslate(1, 1, 1);
    Matrix::InterpolateMatrix(&dst, &src, c.t);
    Matrix expected;
    expected.Rotate(0, c.yaw, 0);
    ExpectMatrixNear(dst, expected);  // translation dropped
  }
}

TEST(Matrix, InterpolateMatrixCopiesAHalfTurnWhole) {
  // A half turn about x has quaternion w exactly 0: the whole matrix is copied.
  Matrix src = FromElements({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 3, 4, 5, 1});
  Matrix dst;
  Matrix::InterpolateMatrix(&dst, &src, 0.5f);
  ExpectMatrixNear(dst, src, 0);
}

TEST(Matrix, FromToRotationCarriesFToT) {
  const float n = float(1 / std::sqrt(14.0));
  const struct { const char* what; float f[3], t[3]; } cases[] = {
      {"x to y", {1, 0, 0}, {0, 1, 0}},
      {"z to x", {0, 0, 1}, {1, 0, 0}},
      {"oblique", {n, 2 * n, 3 * n}, {0, 0, -1}},
      {"same direction", {0, 0, 1}, {0, 0, 1}},
      {"y to minus y", {0, 1, 0}, {0, -1, 0}},
      {"x to minus x", {1, 0, 0}, {-1, 0, 0}},
      {"z to minus z", {0, 0, 1}, {0, 0, -1}},
      {"oblique reversed", {n, 2 * n, 3 * n}, {-n, -2 * n, -3 * n}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m;
    m.SetTranslate(9, 9, 9);
    m.FromToRotation(c.f[0], c.f[1], c.f[2], c.t[0], c.t[1], c.t[2]);
    for (int row = 0; row < 3; ++row) {
      const float rf = m.grid[row] * c.f[0] + m.grid[4 + row] * c.f[1] + m.grid[8 + row] * c.f[2];
      EXPECT_NEAR(rf, c.t[row], kEps) << "row " << row;
    }
    // A proper rotation: orthonormal columns and determinant 1.
    Matrix inverse;
    m.GetInverse2(&inverse);
    Matrix transposed = m;
    transposed.Transpose();
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(inverse.grid[k], transposed.grid[k], kEps);
    EXPECT_EQ(m.grid[12], 0);
    EXPECT_EQ(m.grid[15], 1);
  }
}

TEST(Matrix, FromToRotationHandValues) {
  Matrix same;
  same.FromToRotation(0, 0, 1, 0, 0, 1);
  ExpectMatrixNear(same, Matrix());

  Matrix quarter;
  quarter.FromToRotation(1, 0, 0, 0, 1, 0);
  ExpectMatrixNear(quarter, Rz(90));

  // Opposite directions along y reflect through z twice: a half turn about x.
  Matrix flip;
  flip.FromToRotation(0, 1, 0, 0, -1, 0);
  ExpectMatrixNear(flip, FromElements({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
}

TEST(DegreeTrigonometry, MatchesHandValues) {
  EXPECT_NEAR(cosdeg(60), 0.5, 1e-12);
  EXPECT_NEAR(sindeg(30), 0.5, 1e-12);
  EXPECT_NEAR(tandeg(45), 1, 1e-12);
  EXPECT_NEAR(acosdeg(0.5), 60, 1e-9);
  EXPECT_NEAR(acosdeg(-1), 180, 1e-9);
  EXPECT_NEAR(asindeg(-0.5), -30, 1e-9);
  EXPECT_NEAR(atandeg(1), 45, 1e-9);
  const struct { double y, x, deg; } quadrants[] = {{1, 1, 45}, {1, -1, 135}, {-1, -1, -135}, {-1, 1, -45}, {0, -1, 180}};
  for (const auto& q : quadrants) EXPECT_NEAR(atan2deg(q.y, q.x), q.deg, 1e-9);
  EXPECT_FLOAT_EQ(veclength(2, 3, 6), 7);
}

}  // namespace
