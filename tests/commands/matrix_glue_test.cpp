// Matrix glue against an oracle of its own: plain double-precision 4 x 4 matrices in row-major
// mathematical form (m[row][col]), built from the textbook rotation, translation and scale
// matrices and the Hamilton product of quaternions, written apart from the engine's Matrix.
#include "engine/commands/glue.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "engine/scene/matrix.h"

namespace {

using namespace commands;

// Degrees to radians, so Rad(180) is kPi and Rad(90) is kPi / 2.
constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180; }

using M4 = std::array<std::array<double, 4>, 4>;  // [row][col]

// M4{} zero-fills all sixteen entries, so only the diagonal needs setting.
M4 Identity() {
  M4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

// r[i][j] is row i of a dotted with column j of b. Mul(a, b) applied to a column vector therefore
// applies b first and a second. The sum relies on r starting at zero.
M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Turns y toward z for a positive angle: column 1 is (0, c, s, 0).
M4 RotX(double deg) {
  const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg));
  M4 m = Identity();
  m[1][1] = c, m[1][2] = -s, m[2][1] = s, m[2][2] = c;
  return m;
}
// Turns z toward x for a positive angle: column 2 is (s, 0, c, 0), and x goes to (c, 0, -s).
M4 RotY(double deg) {
  const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg));
  M4 m = Identity();
  m[0][0] = c, m[0][2] = s, m[2][0] = -s, m[2][2] = c;
  return m;
}
// Turns x toward y for a positive angle, so RotZ(90) takes (1, 0, 0) to (0, 1, 0).
M4 RotZ(double deg) {
  const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg));
  M4 m = Identity();
  m[0][0] = c, m[0][1] = -s, m[1][0] = s, m[1][1] = c;
  return m;
}
// The offset sits in column 3, so it moves column vectors whose fourth component is 1 and leaves
// those with 0 alone.
M4 TranslationOf(double x, double y, double z) {
  M4 m = Identity();
  m[0][3] = x, m[1][3] = y, m[2][3] = z;
  return m;
}
M4 ScaleOf(double x, double y, double z) {
  M4 m = Identity();
  m[0][0] = x, m[1][1] = y, m[2][2] = z;
  return m;
}

// Inverse by Gauss-Jordan elimination with partial pivoting.
M4 Inverse(M4 a) {
  // Every row operation done on a is repeated on r, so r ends as the inverse once a has been
  // reduced to the identity.
  M4 r = Identity();
  for (int c = 0; c < 4; ++c) {
    // Partial pivoting: the row at or below c with the largest magnitude in column c becomes the
    // pivot row. The swap is applied to both a and r.
    int p = c;
    for (int i = c + 1; i < 4; ++i)
      if (std::fabs(a[i][c]) > std::fabs(a[p][c])) p = i;
    std::swap(a[c], a[p]);
    std::swap(r[c], r[p]);
    // d is read before the loop because the loop overwrites a[c][c] when j == c. For ScaleOf(2, 4,
    // 8) the rows divide by 2, 4 and 8, leaving 0.5, 0.25 and 0.125 on r's diagonal.
    const double d = a[c][c];
    for (int j = 0; j < 4; ++j) a[c][j] /= d, r[c][j] /= d;
    // Column c is cleared from every other row, above and below the pivot. That is why no
    // back-substitution pass follows.
    for (int i = 0; i < 4; ++i) {
      if (i == c) continue;
      // f is saved before the inner loop for the same reason as d: a[i][c] changes when j == c.
      const double f = a[i][c];
      for (int j = 0; j < 4; ++j) a[i][j] -= f * a[c][j], r[i][j] -= f * r[c][j];
    }
  }
  return r;
}

// The engine stores column-major: element k is row k % 4 of column k / 4.
M4 FromEngine(const Matrix& m) {
  // grid[k] holds column k / 4, row k % 4. For example, k = 13 is row 1 of column 3, the y offset
  // of a translation.
  M4 r{};
  for (int k = 0; k < 16; ++k) r[k % 4][k / 4] = m.grid[k];
  return r;
}
Matrix ToEngine(const M4& m) {
  // Narrowing to float is why callers round-trip their oracle matrices before comparing.
  Matrix r;
  for (int k = 0; k < 16; ++k) r.grid[k] = static_cast<float>(m[k % 4][k / 4]);
  return r;
}

void ExpectMatrixNear(const Matrix& got, const M4& want, double tolerance, const std::string& what) {
  // The allowance scales with the expected value. With kTol and w = 50 it is 2e-6 * 51, about
  // 1.0e-4. A tolerance of 0 demands exact equality.
  for (int k = 0; k < 16; ++k) {
    const double w = want[k % 4][k / 4];
    EXPECT_NEAR(got.grid[k], w, tolerance * (1 + std::fabs(w))) << what << ", element " << k;
  }
}

// Quaternions as (w, x, y, z); Hamilton product.
using Q = std::array<double, 4>;
Q QMul(const Q& a, const Q& b) {
  // The product is not commutative; the argument order fixes which rotation applies first.
  return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
          a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
          a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
          a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}
// q v q* for a unit quaternion.
std::array<double, 3> QRotate(const Q& q, double x, double y, double z) {
  // v is embedded as the pure quaternion (0, x, y, z) and multiplied by the conjugate. The scalar
  // part of the result is dropped.
  const Q r = QMul(QMul(q, {0, x, y, z}), {q[0], -q[1], -q[2], -q[3]});
  return {r[1], r[2], r[3]};
}

// Fixed seed: every run draws the same sequence, so results depend on the order of calls to
// Uniform and F.
class MatrixGlue : public ::testing::Test {
 protected:
  // A new distribution is built per call; it samples the half-open range [lo, hi).
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  // Rounds to float so the oracle and the engine start from exactly the same input value.
  float F(double lo, double hi) { return static_cast<float>(Uniform(lo, hi)); }
  // A random rotation, translation and scale (row 3 is 0, 0, 0, 1), as the engine builds them.
  M4 RandomAffine(bool with_scale = true) {
    // Applied to a vector this order is roll, then pitch, then yaw, then translation. Pitch stays
    // within ±89 degrees.
    M4 m = Mul(TranslationOf(F(-50, 50), F(-50, 50), F(-50, 50)),
               Mul(RotY(F(-180, 180)), Mul(RotX(F(-89, 89)), RotZ(F(-180, 180)))));
    // The scale is multiplied on the right, so it acts before the rotation.
    if (with_scale) m = Mul(m, ScaleOf(F(0.2, 4), F(0.2, 4), F(0.2, 4)));
    return FromEngine(ToEngine(m));  // the values the engine will hold
  }
  // All sixteen entries are random, bottom row included, so the result is not affine.
  M4 RandomGeneral() {
    M4 m{};
    for (auto& row : m)
      for (double& v : row) v = F(-5, 5);
    return m;
  }
  Q RandomUnitQuaternion() {
    // w comes from [0.05, 1), so it stays positive after normalising. The quaternion round-trip
    // test compares without a sign flip because of this.
    Q q{Uniform(0.05, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Rounding to float after normalising gives the engine exactly these values. The norm is then
    // only close to 1.
    for (double& v : q) v = static_cast<float>(v / n);
    return q;
  }
  std::mt19937 rng_{20241214};
};

// kTol is relative, as applied in ExpectMatrixNear.
constexpr int kTrials = 200;
constexpr double kTol = 2e-6;

TEST_F(MatrixGlue, ProductsMatchTheOracleAlsoWhenAliased) {
  for (int t = 0; t < kTrials; ++t) {
    const M4 a = RandomAffine(), b = RandomAffine();
    Matrix m = ToEngine(a), o = ToEngine(b);
    // Multiply leaves m * o in m, which is Mul(a, b) in oracle terms.
    Multiply(&m, &o);
    ExpectMatrixNear(m, Mul(a, b), kTol, "Multiply");
    // m is reset because each call overwrites it.
    m = ToEngine(a);
    // Multiply2 puts the other operand on the left, so m becomes o * m.
    Multiply2(&m, &o);
    ExpectMatrixNear(m, Mul(b, a), kTol, "Multiply2");
    m = ToEngine(a);
    // The same pointer is passed for both operands. The result must come from the original values,
    // giving a * a, and not from half-updated ones.
    Multiply(&m, &m);
    ExpectMatrixNear(m, Mul(a, a), kTol, "Multiply by itself");
    m = ToEngine(a);
    Multiply2(&m, &m);
    ExpectMatrixNear(m, Mul(a, a), kTol, "Multiply2 by itself");
  }
}

TEST_F(MatrixGlue, TranslateScaleAndRotationsMultiplyOnTheRight) {
  for (int t = 0; t < kTrials; ++t) {
    const M4 a = RandomAffine();
    // The inputs are drawn as floats, so the oracle builds its matrices from the very values the
    // engine receives.
    const float x = F(-20, 20), y = F(-20, 20), z = F(-20, 20);
    const float p = F(-360, 360), yw = F(-360, 360), r = F(-360, 360);
    Matrix m = ToEngine(a);
    Translate(&m, x, y, z);
    // Each operation multiplies on the right, so it acts in the matrix's local frame before the
    // existing transform.
    ExpectMatrixNear(m, Mul(a, TranslationOf(x, y, z)), kTol, "Translate");
    m = ToEngine(a);
    Scale(&m, x, y, z);
    ExpectMatrixNear(m, Mul(a, ScaleOf(x, y, z)), kTol, "Scale");
    m = ToEngine(a);
    RotatePitch(&m, p);
    ExpectMatrixNear(m, Mul(a, RotX(p)), kTol, "RotatePitch");
    m = ToEngine(a);
    RotateYaw(&m, yw);
    ExpectMatrixNear(m, Mul(a, RotY(yw)), kTol, "RotateYaw");
    m = ToEngine(a);
    RotateRoll(&m, r);
    ExpectMatrixNear(m, Mul(a, RotZ(r)), kTol, "RotateRoll");
    m = ToEngine(a);
    Rotate(&m, p, yw, r);  // yaw, then pitch, then roll
    // The tolerance is four times larger because the three rotation products add rounding.
    ExpectMatrixNear(m, Mul(a, Mul(RotY(yw), Mul(RotX(p), RotZ(r)))), 4 * kTol, "Rotate");
    m = ToEngine(a);
    // SetTranslate overwrites rows 0-2 of column 3 instead of multiplying. The copied floats must
    // match exactly.
    SetTranslate(&m, x, y, z);
    M4 moved = a;
    moved[0][3] = x, moved[1][3] = y, moved[2][3] = z;
    ExpectMatrixNear(m, moved, 0, "SetTranslate");
  }
}

TEST_F(MatrixGlue, ScaleLeavesTheTranslation) {
  // The test starts from a default Matrix, which it treats as the identity.
  Matrix m;
  SetTranslate(&m, 1, 2, 3);
  Scale(&m, 2, 2, 2);
  // A right-hand scale leaves column 3 alone. grid[12..14] keep 1, 2, 3 while grid[0] becomes 2.
  EXPECT_EQ(m.grid[12], 1);
  EXPECT_EQ(m.grid[13], 2);
  EXPECT_EQ(m.grid[14], 3);
  EXPECT_EQ(m.grid[0], 2);
}

TEST_F(MatrixGlue, TransposeSwapsAllSixteen) {
  // A general matrix makes all sixteen entries distinct enough to expose a wrong swap. The
  // comparison is exact.
  const M4 a = RandomGeneral();
  Matrix m = ToEngine(a);
  Transpose(&m);
  M4 at{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) at[i][j] = a[j][i];
  ExpectMatrixNear(m, at, 0, "Transpose");
}

TEST_F(MatrixGlue, InversesMatchTheOracleAlsoIntoThemselves) {
  for (int t = 0; t < kTrials; ++t) {
    // GetInverse: the whole inverse of a rotation plus translation.
    const M4 rigid = RandomAffine(false);
    Matrix m = ToEngine(rigid), out;
    GetInverse(&m, &out);
    ExpectMatrixNear(out, Inverse(rigid), 1e-5, "GetInverse");
    // The input and output are the same matrix; the oracle is unchanged.
    GetInverse(&m, &m);  // out is the matrix itself: the same answer
    ExpectMatrixNear(m, Inverse(rigid), 1e-5, "GetInverse into itself");

    // GetInverse2: the inverse of the 3 x 3 part of any matrix; out's other seven stay.
    M4 general = RandomGeneral();
    // The upper-left 3 x 3 block is copied into an identity. Inverting that 4 x 4 matrix leaves
    // the 3 x 3 inverse in the same block.
    M4 part = Identity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) part[i][j] = general[i][j];
    const M4 part_inverse = Inverse(part);
    if (std::fabs(part_inverse[0][0]) > 50) continue;  // badly conditioned: float noise only
    m = ToEngine(general);
    // out2 is pre-filled with random values, so a stray write to any entry outside the 3 x 3 block
    // would show.
    Matrix out2 = ToEngine(RandomGeneral());
    M4 want = FromEngine(out2);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) want[i][j] = part_inverse[i][j];
    GetInverse2(&m, &out2);
    ExpectMatrixNear(out2, want, 1e-4, "GetInverse2");
    // When the output is the input, the expected entries outside the 3 x 3 block are general's
    // own.
    want = general;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) want[i][j] = part_inverse[i][j];
    GetInverse2(&m, &m);
    ExpectMatrixNear(m, want, 1e-4, "GetInverse2 into itself");
  }
}

TEST_F(MatrixGlue, GetInverseOfAScaledMatrixOnlyTransposes) {
  // The 3 x 3 part is 2R. Its transpose is 2R^T, while its inverse is R^T / 2. For example, entry
  // [0][0] is 1.732 against 0.433.
  const M4 a = Mul(RotY(30), ScaleOf(2, 2, 2));
  Matrix m = ToEngine(a), out;
  GetInverse(&m, &out);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out.grid[i * 4 + j], a[i][j], 1e-6);  // a^T, stored
  Matrix out2;
  // GetInverse2 does a true inverse, so it matches the oracle. Here grid[j * 4 + i] is row i,
  // column j.
  GetInverse2(&m, &out2);
  const M4 inverse = Inverse(a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out2.grid[j * 4 + i], inverse[i][j], 1e-6);
}

TEST_F(MatrixGlue, QuaternionRoundTripsAndRotatesLikeTheHamiltonProduct) {
  for (int t = 0; t < kTrials; ++t) {
    const Q q = RandomUnitQuaternion();  // w > 0
    Matrix m;
    // A non-zero translation is set first so that FromQuaternion's reset can be seen.
    Translate(&m, 5, 6, 7);
    // FromQuaternion takes x, y, z, w, while Q stores w first.
    FromQuaternion(&m, float(q[1]), float(q[2]), float(q[3]), float(q[0]));
    // Row 3 and the translation are reset; the 3 x 3 part turns vectors as q v q* does.
    EXPECT_EQ(m.grid[12], 0);
    EXPECT_EQ(m.grid[15], 1);
    const M4 got = FromEngine(m);
    // The three basis vectors check the matrix's columns one by one; (0.3, -2, 5) checks a mixed
    // vector.
    for (const auto& v : {std::array<double, 3>{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3, -2, 5}}) {
      const auto want = QRotate(q, v[0], v[1], v[2]);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i][0] * v[0] + got[i][1] * v[1] + got[i][2] * v[2], want[i], 1e-5);
    }
    float x, y, z, w;
    // The components are compared without a sign flip, which relies on w > 0 from
    // RandomUnitQuaternion.
    ToQuat(&m, &x, &y, &z, &w);
    EXPECT_NEAR(w, q[0], 1e-5);
    EXPECT_NEAR(x, q[1], 1e-5);
    EXPECT_NEAR(y, q[2], 1e-5);
    EXPECT_NEAR(z, q[3], 1e-5);
  }
}

TEST_F(MatrixGlue, ToQuatOfHalfTurnsTakesTheDiagonalBranches) {
  // Half turns have trace -1, so the quaternion comes from the largest diagonal entry.
  struct Case { const char* what; M4 m; Q want; };
  const Case cases[] = {
      {"identity", Identity(), {1, 0, 0, 0}},
      {"half turn about x", RotX(180), {0, 1, 0, 0}},
      {"half turn about y", RotY(180), {0, 0, 1, 0}},
      {"half turn about z", RotZ(180), {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Matrix m = ToEngine(c.m);
    float x, y, z, w;
    ToQuat(&m, &x, &y, &z, &w);
    // q and -q are the same turn.
    const double sign = (w * c.want[0] + x * c.want[1] + y * c.want[2] + z * c.want[3]) < 0 ? -1 : 1;
    EXPECT_NEAR(sign * w, c.want[0], 1e-6) << c.what;
    EXPECT_NEAR(sign * x, c.want[1], 1e-6) << c.what;
    EXPECT_NEAR(sign * y, c.want[2], 1e-6) << c.what;
    EXPECT_NEAR(sign * z, c.want[3], 1e-6) << c.what;
  }
}

TEST_F(MatrixGlue, TransformVecCarriesPointsAndDirectionsInTheCommandFrame) {
  for (int t = 0; t < kTrials; ++t) {
    const M4 a = RandomAffine();
    Matrix m = ToEngine(a);
    const float x = F(-10, 10), y = F(-10, 10), z = F(-10, 10);
    // The stored frame has z negated: in with -z, out negated again.
    for (int flag : {0, 1, 2, 3}) {
      // Bit 0 of the flag selects a point (h = 1) or a direction (h = 0). In this check, flags 2
      // and 3 expect the same results as 0 and 1.
      const double h = flag & 1;
      // The oracle negates z on the way in.
      const double v[4] = {x, y, -double(z), h};
      double want[3];
      for (int i = 0; i < 3; ++i) want[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2] + a[i][3] * v[3];
      float gx = x, gy = y, gz = z;
      TransformVec(&m, &gx, &gy, &gz, flag);
      EXPECT_NEAR(gx, want[0], 1e-5 * (1 + std::fabs(want[0]))) << flag;
      EXPECT_NEAR(gy, want[1], 1e-5 * (1 + std::fabs(want[1]))) << flag;
      // The stored-frame z is negated again on the way out.
      EXPECT_NEAR(gz, -want[2], 1e-5 * (1 + std::fabs(want[2]))) << flag;
    }
  }
  // A projective bottom row divides by the plain sum of the row.
  M4 p = Identity();
  p[3][0] = 1, p[3][1] = 1, p[3][2] = 1;  // row 3 sums to 4
  Matrix m = ToEngine(p);
  float x = 4, y = 8, z = -12;
  // The stored z is 12, and all three stored coordinates divide by 4. That gives 1, 2, 3, and z is
  // negated back to -3.
  TransformVec(&m, &x, &y, &z, 1);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_FLOAT_EQ(z, -3);
  // On the identity a point comes back as it went in.
  Matrix identity;
  x = 1.5f, y = -2, z = 3;
  TransformVec(&identity, &x, &y, &z, 1);
  // Negating z twice and multiplying by the identity return the inputs exactly.
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(z, 3);
}

TEST_F(MatrixGlue, AngleGettersUndoRotate) {
  for (int t = 0; t < kTrials; ++t) {
    // These ranges avoid pitch ±90 and the ±180 wrap, where the angles stop being unique.
    // Tolerances are in degrees.
    const double pitch = F(-89, 89), yaw = F(-179, 179), roll = F(-179, 179);
    // The matrix is built in the same order as in the Rotate check.
    Matrix m = ToEngine(Mul(RotY(yaw), Mul(RotX(pitch), RotZ(roll))));
    EXPECT_NEAR(GetPitch(&m), pitch, 1e-3);
    EXPECT_NEAR(GetYaw(&m), yaw, 1e-3);
    EXPECT_NEAR(GetRoll(&m), roll, 1e-3);
  }
}

TEST_F(MatrixGlue, FromToRotationTurnsOneDirectionIntoTheOther) {
  for (int t = 0; t < kTrials; ++t) {
    double a[3], b[3];
    for (double* v : {a, b}) {
      for (int i = 0; i < 3; ++i) v[i] = Uniform(-1, 1);
      const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // Rounding to float makes a and b exactly the values passed to FromToRotation.
      for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / n);
    }
    // Nearly opposite directions divide by 1 + a.b, which magnifies the inputs' float rounding.
    if (1 + a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < 0.01) continue;
    Matrix m;
    // The translation is set first, so the test can see FromToRotation clear it.
    SetTranslate(&m, 1, 2, 3);
    FromToRotation(&m, float(a[0]), float(a[1]), float(a[2]), float(b[0]), float(b[1]), float(b[2]));
    const M4 r = FromEngine(m);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(r[i][0] * a[0] + r[i][1] * a[1] + r[i][2] * a[2], b[i], 1e-4);
    // A rotation (its transpose is its inverse), and the translation cleared.
    M4 rt{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) rt[i][j] = r[j][i];
    // For a rotation, R^T R is the identity in the 3 x 3 block.
    const M4 rtr = Mul(rt, r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(rtr[i][j], i == j ? 1 : 0, 1e-4);
    EXPECT_EQ(m.grid[12], 0);
    EXPECT_EQ(m.grid[15], 1);
  }
}

TEST_F(MatrixGlue, FromToRotationExamples) {
  struct Case { const char* what; float a[3]; float b[3]; M4 want; };
  const Case cases[] = {
      {"same direction", {0, 0, 1}, {0, 0, 1}, Identity()},
      {"x onto y", {1, 0, 0}, {0, 1, 0}, RotZ(90)},
      {"y onto -y", {0, 1, 0}, {0, -1, 0}, RotX(180)},
  };
  for (const Case& c : cases) {
    Matrix m;
    FromToRotation(&m, c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]);
    ExpectMatrixNear(m, c.want, 1e-6, c.what);
  }
}

TEST_F(MatrixGlue, IdentityCopyAndOverwrite) {
  Matrix m = ToEngine(RandomGeneral());
  // MatrixCopy returns a new object that the test deletes at the end.
  Matrix* copy = MatrixCopy(&m);
  ExpectMatrixNear(*copy, FromEngine(m), 0, "MatrixCopy");
  LoadIdentity(&m);
  ExpectMatrixNear(m, Identity(), 0, "LoadIdentity");
  // Overwrite copies *copy back into m, undoing LoadIdentity.
  Overwrite(&m, copy);
  ExpectMatrixNear(m, FromEngine(*copy), 0, "Overwrite");
  delete copy;
}

}  // namespace
