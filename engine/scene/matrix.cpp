// Matrix operations. Products and rotations read every input element before writing any, so a
// matrix may be multiplied by itself. Trigonometry and intermediate sums run in double precision;
// each stored element is rounded to float once.
#include "engine/scene/matrix.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace {

// out = a x b. Both operands are copies, so out may be either of the caller's matrices.
void Product(const Matrix a, const Matrix b, Matrix& out) {
  // Element (row i, column j) is the dot product of row i of a, read as a.grid[k*4+i], with column
  // j of b, read as b.grid[j*4+k]. Sums run in double and each result is rounded once; with a the
  // identity, the sum picks out b.grid[j*4+i] unchanged.
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(a.grid[k * 4 + i]) * b.grid[j * 4 + k];
      out.grid[j * 4 + i] = static_cast<float>(sum);
    }
  }
}

// Writes the rotation of quaternion (x, y, z, w) into the upper 3x3 and clears the rest to the
// identity's row 3 and a zero translation.
void WriteQuaternion(Matrix& m, double x, double y, double z, double w) {
  // The formulas are those of a unit quaternion and no normalising is done, so a quaternion of
  // another length does not give a pure rotation. Example: (0, 0, 0, 1) gives 1 at elements 0, 5
  // and 10 and 0 at every other rotation element.
  float* g = m.grid;
  g[0] = static_cast<float>(1 - 2 * y * y - 2 * z * z);
  g[1] = static_cast<float>(2 * x * y + 2 * w * z);
  g[2] = static_cast<float>(2 * x * z - 2 * w * y);
  g[4] = static_cast<float>(2 * x * y - 2 * w * z);
  g[5] = static_cast<float>(1 - 2 * x * x - 2 * z * z);
  g[6] = static_cast<float>(2 * y * z + 2 * w * x);
  g[8] = static_cast<float>(2 * x * z + 2 * w * y);
  g[9] = static_cast<float>(2 * y * z - 2 * w * x);
  g[10] = static_cast<float>(1 - 2 * x * x - 2 * y * y);
  g[3] = g[7] = g[11] = 0;
  g[12] = g[13] = g[14] = 0;
  g[15] = 1;
}

// Turns the first three rows of columns a and b by an angle: a := co*a + si*b, b := co*b - si*a.
void TurnColumns(float* g, int a, int b, double angle) {
  // Only rows 0-2 of the two basis columns change. Row 3 stays 0 and column 3 (the translation) is
  // untouched, so the turn is about the matrix's own axes. Both old values are read before either
  // is written. Example: at 90 degrees co is about 0 and si is 1, so a becomes old b and b becomes
  // minus old a.
  const double co = cosdeg(angle);
  const double si = sindeg(angle);
  for (int k = 0; k < 3; ++k) {
    const double ca = g[a * 4 + k];
    const double cb = g[b * 4 + k];
    g[a * 4 + k] = static_cast<float>(co * ca + si * cb);
    g[b * 4 + k] = static_cast<float>(co * cb - si * ca);
  }
}

}  // namespace

// ---- Identity, copies and transpose --------------------------------------------------------

void Matrix::LoadIdentity() {
  // Elements 0, 5, 10 and 15 are the diagonal (row k, column k) in column-major order.
  std::fill(std::begin(grid), std::end(grid), 0.0f);
  grid[0] = grid[5] = grid[10] = grid[15] = 1.0f;
}

Matrix* Matrix::Copy() const {
  // The default constructor's identity is overwritten at once.
  Matrix* m = new Matrix;
  m->Overwrite(this);
  return m;
}

void Matrix::Overwrite(const Matrix* m) { std::copy(std::begin(m->grid), std::end(m->grid), grid); }

void Matrix::Transpose() {
  // Each pair names (row r, column c) and (row c, column r). Swapping the six off-diagonal pairs
  // transposes in place and leaves the diagonal alone. The pairs include translation elements
  // 12-14, which trade places with row-3 elements 3, 7 and 11.
  static constexpr int kPairs[6][2] = {{1, 4}, {2, 8}, {3, 12}, {6, 9}, {7, 13}, {11, 14}};
  for (const auto& p : kPairs) std::swap(grid[p[0]], grid[p[1]]);
}

// Sets column 3 outright, whereas Translate moves along the matrix's own axes.
void Matrix::SetTranslate(float x, float y, float z) {
  grid[12] = x;
  grid[13] = y;
  grid[14] = z;
}

// ---- Products ------------------------------------------------------------------------------

void Matrix::Multiply(const Matrix* m) { Product(*this, *m, *this); }

// Here m is the left operand, so on a point this acts first and m after it.
void Matrix::Multiply2(const Matrix* m) { Product(*m, *this, *this); }

// ---- Translation, scale and rotation -------------------------------------------------------

void Matrix::Translate(float x, float y, float z) {
  // this = this x T(x, y, z). The new translation is the old one plus the basis columns weighted
  // by x, y and z, so the offset follows the rotated and scaled axes. Example: with column 0 equal
  // to (0, 1, 0), Translate(2, 0, 0) adds 2 to grid[13] only.
  for (int k = 0; k < 3; ++k) {
    grid[12 + k] = static_cast<float>(grid[12 + k] + double(grid[k]) * x + double(grid[4 + k]) * y +
                                      double(grid[8 + k]) * z);
  }
}

// this = this x S(x, y, z). Each basis column is multiplied by its own factor, and the translation
// is untouched.
void Matrix::Scale(float x, float y, float z) {
  for (int k = 0; k < 3; ++k) {
    grid[k] *= x;
    grid[4 + k] *= y;
    grid[8 + k] *= z;
  }
}

// Turns columns 1 and 2, the y and z axes, about the x axis.
void Matrix::RotatePitch(float a) { TurnColumns(grid, 1, 2, a); }

void Matrix::RotateYaw(float a) {
  // C0 := co*C0 - si*C2, C2 := si*C0 + co*C2 is TurnColumns on (C2, C0).
  TurnColumns(grid, 2, 0, a);
}

// Turns columns 0 and 1, the x and y axes, about the z axis.
void Matrix::RotateRoll(float a) { TurnColumns(grid, 0, 1, a); }

void Matrix::Rotate(float pitch, float yaw, float roll) {
  // Each call multiplies on the right, so this call order builds the product in the order the
  // header gives; reordering the calls changes the matrix.
  RotateYaw(yaw);
  RotatePitch(pitch);
  RotateRoll(roll);
}

// ---- Euler angles ----------------------------------------------------------------------------

float Matrix::GetPitch() const {
  const double m8 = grid[8], m10 = grid[10];
  // Row 1 of the z column is set against the length of its rows 0 and 2. That length is never
  // negative, so the result lies in [-90, 90].
  return static_cast<float>(-atan2deg(grid[9], std::sqrt(m8 * m8 + m10 * m10)));
}

// Both values come from column 2. Near a pitch of plus or minus 90 both are near 0, and the yaw
// read back is ill-defined.
float Matrix::GetYaw() const { return static_cast<float>(atan2deg(grid[8], grid[10])); }

float Matrix::GetRoll() const { return static_cast<float>(atan2deg(grid[1], grid[5])); }

// ---- Inverses --------------------------------------------------------------------------------

void Matrix::GetInverse(Matrix* out) const {
  const Matrix m = *this;  // out may be this matrix
  const float* g = m.grid;
  float* o = out->grid;
  // The inverse of [R | t] is [R transposed | -(R transposed) t]. The 3x3 is transposed here, and
  // row 3 is then forced to (0, 0, 0, 1).
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) o[col * 4 + row] = g[row * 4 + col];
  }
  o[3] = o[7] = o[11] = 0;
  o[15] = 1;
  // Component k is the negated dot of original basis column k with the translation. Example: an
  // identity rotation with t = (1, 2, 3) gives (-1, -2, -3).
  for (int k = 0; k < 3; ++k) {
    const double dot = double(g[k * 4]) * g[12] + double(g[k * 4 + 1]) * g[13] + double(g[k * 4 + 2]) * g[14];
    o[12 + k] = static_cast<float>(-dot);
  }
}

void Matrix::GetInverse2(Matrix* out) const {
  const double m0 = grid[0], m1 = grid[1], m2 = grid[2];
  const double m4 = grid[4], m5 = grid[5], m6 = grid[6];
  const double m8 = grid[8], m9 = grid[9], m10 = grid[10];
  // d is the determinant of the 3x3, expanded along column 0 (elements 0-2). Each output below is
  // a cofactor times 1/d, written in adjugate order. Example: diag(2, 2, 2) gives d = 8 and o0 =
  // 4/8 = 0.5.
  const double d = m0 * (m5 * m10 - m9 * m6) + m1 * (m6 * m8 - m4 * m10) + m2 * (m9 * m4 - m5 * m8);
  const double k = 1.0 / d;
  float* o = out->grid;
  o[0] = static_cast<float>((m5 * m10 - m9 * m6) * k);
  o[1] = static_cast<float>((m9 * m2 - m1 * m10) * k);
  o[2] = static_cast<float>((m1 * m6 - m5 * m2) * k);
  o[4] = static_cast<float>((m6 * m8 - m4 * m10) * k);
  o[5] = static_cast<float>((m10 * m0 - m8 * m2) * k);
  o[6] = static_cast<float>((m2 * m4 - m0 * m6) * k);
  o[8] = static_cast<float>((m9 * m4 - m5 * m8) * k);
  o[9] = static_cast<float>((m8 * m1 - m9 * m0) * k);
  o[10] = static_cast<float>((m0 * m5 - m4 * m1) * k);
}

// ---- Transforming points -------------------------------------------------------------------

void Matrix::TransformVec(float& x, float& y, float& z, int flag) const {
  // w is 1 or 0 from bit 0, so flag 0 moves a direction without the translation. q depends only on
  // the matrix, not on the point; a zero sum makes it infinite. z is negated on the way in and on
  // the way out. Example: the identity with any flag returns the point unchanged.
  const double w = flag & 1;
  const double q = 1.0 / (double(grid[3]) + grid[7] + grid[11] + grid[15]);
  const double px = x, py = y, pz = -double(z);
  const float* g = grid;
  x = static_cast<float>((g[0] * px + g[4] * py + g[8] * pz + g[12] * w) * q);
  y = static_cast<float>((g[1] * px + g[5] * py + g[9] * pz + g[13] * w) * q);
  z = static_cast<float>(-(g[2] * px + g[6] * py + g[10] * pz + g[14] * w) * q);
}

// ---- Quaternions -----------------------------------------------------------------------------

void Matrix::FromQuaternion(float x, float y, float z, float w) { WriteQuaternion(*this, x, y, z, w); }

void Matrix::ToQuat(float& x, float& y, float& z, float& w) const {
  const double m0 = grid[0], m1 = grid[1], m2 = grid[2];
  const double m4 = grid[4], m5 = grid[5], m6 = grid[6];
  const double m8 = grid[8], m9 = grid[9], m10 = grid[10];
  double qx, qy, qz, qw;
  // t = trace + 1, which is 4w squared for a unit quaternion, so qw = sqrt(t)/2 and s = 1/(4qw).
  // When t is near 0 (a turn near 180 degrees) the division would lose precision. The branches
  // below instead start from the component with the largest diagonal element. Example: the
  // identity gives t = 4, s = 0.25, qw = 1 and zero x, y and z.
  const double t = m0 + m5 + m10 + 1;
  if (t > 0.0001) {
    const double s = 0.5 / std::sqrt(t);
    qw = 0.25 / s;
    qx = (m6 - m9) * s;
    qy = (m8 - m2) * s;
    qz = (m1 - m4) * s;
  } else if (m0 > m10 && m0 > m5) {
    // 4qx squared = m0 - m5 - m10 + 1, so b = 2qx and k = 1/(4qx). The other components come from
    // sums and differences of off-diagonal pairs times k; the next two branches do the same for y
    // and z.
    const double b = std::sqrt(m0 - m5 - m10 + 1), k = 1 / (2 * b);
    qx = b / 2;
    qw = (m6 - m9) * k;
    qy = (m4 + m1) * k;
    qz = (m8 + m2) * k;
  } else if (m5 > m10) {
    const double b = std::sqrt(m5 - m0 - m10 + 1), k = 1 / (2 * b);
    qy = b / 2;
    qw = (m8 - m2) * k;
    qx = (m4 + m1) * k;
    qz = (m9 + m6) * k;
  } else {
    const double b = std::sqrt(m10 - m0 - m5 + 1), k = 1 / (2 * b);
    qz = b / 2;
    qw = (m1 - m4) * k;
    qx = (m8 + m2) * k;
    qy = (m9 + m6) * k;
  }
  x = static_cast<float>(qx);
  y = static_cast<float>(qy);
  z = static_cast<float>(qz);
  w = static_cast<float>(qw);
}

void Matrix::InterpolateMatrix(Matrix* dst, const Matrix* src, float t) {
  float x, y, z, w;
  src->ToQuat(x, y, z, w);  // before dst changes: dst may be src
  // Besides the header's case of w exactly 0, a NaN w also makes dst a full copy of src,
  // translation included.
  if (w == 0 || std::isnan(w)) {
    dst->Overwrite(src);
    return;
  }
  dst->LoadIdentity();
  double qx = x, qy = y, qz = z, qw = w;
  // The quaternion is divided by its squared length, not its length, and only when w exceeds 1.
  // Example: (0, 0, 0, 2) has len2 = 4 and becomes (0, 0, 0, 0.5).
  if (qw > 1) {
    const double len2 = qx * qx + qy * qy + qz * qz + qw * qw;
    if (len2 != 0) {
      const double inv = 1 / len2;
      qx *= inv;
      qy *= inv;
      qz *= inv;
      qw *= inv;
    }
  }
  // theta is the full turn in degrees. n is the length of the axis part of a unit quaternion, so
  // dividing by it gives a unit axis. Below 0.001, near no turn, the axis is left as it is rather
  // than divided by almost zero.
  const double theta = 2 * acosdeg(qw);
  const double n = std::sqrt(1 - qw * qw);
  if (n >= 0.001) {
    qx /= n;
    qy /= n;
    qz /= n;
  }
  // The new half-angle is t times the old, so dst turns by t*theta about the same axis. Example: a
  // 90-degree turn with t = 0.5 gives phi = 22.5, a 45-degree turn.
  const double phi = theta * t * 0.5;
  const double s = sindeg(phi);
  WriteQuaternion(*dst, qx * s, qy * s, qz * s, cosdeg(phi));
}

// ---- Direction to direction ----------------------------------------------------------------

void Matrix::FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
  const double f[3] = {fx, fy, fz};
  const double to[3] = {tx, ty, tz};
  // For unit inputs e is the cosine of the angle between f and t. Off parallel, r = e*I + h*v*v
  // transposed + the cross-product matrix of v, with v = f x t and h = 1/(1+e). Example: f = (1,
  // 0, 0), t = (0, 1, 0) gives e = 0 and v = (0, 0, 1), so r's column 0 is (0, 1, 0).
  const double e = f[0] * to[0] + f[1] * to[1] + f[2] * to[2];
  double r[3][3];  // r[row][col]
  if (std::fabs(e) <= 0.999999) {
    const double v[3] = {f[1] * to[2] - f[2] * to[1], f[2] * to[0] - f[0] * to[2], f[0] * to[1] - f[1] * to[0]};
    const double h = 1 / (1 + e);
    r[0][0] = e + h * v[0] * v[0];
    r[0][1] = h * v[0] * v[1] - v[2];
    r[0][2] = h * v[0] * v[2] + v[1];
    r[1][0] = h * v[0] * v[1] + v[2];
    r[1][1] = e + h * v[1] * v[1];
    r[1][2] = h * v[1] * v[2] - v[0];
    r[2][0] = h * v[0] * v[2] - v[1];
    r[2][1] = h * v[1] * v[2] + v[0];
    r[2][2] = e + h * v[2] * v[2];
  } else {
    // Reflect through the coordinate axis f has least of, which keeps u and v away from zero.
    const double ax = std::fabs(f[0]), ay = std::fabs(f[1]), az = std::fabs(f[2]);
    int axis;
    if (ax >= ay) {
      axis = ay >= az ? 2 : 1;
    } else {
      axis = ax >= az ? 2 : 0;
    }
    // u and v run from f and from t to the chosen axis. r is the product of the reflections I -
    // 2uu/uu and I - 2vv/vv, and the c3 term is its cross term. The first reflection takes f to
    // the axis and the second takes the axis to t, which covers e near -1, where h would grow
    // without bound.
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
      const double a = i == axis ? 1.0 : 0.0;
      u[i] = a - f[i];
      v[i] = a - to[i];
    }
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    // A zero difference takes 10000 instead of a division by zero. That vector is then zero, so
    // every term it enters vanishes.
    const double c1 = uu == 0 ? 10000 : 2 / uu;
    const double c2 = vv == 0 ? 10000 : 2 / vv;
    const double c3 = c1 * c2 * uv;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        r[i][j] = (i == j ? 1.0 : 0.0) - c1 * u[i] * u[j] - c2 * v[i] * v[j] + c3 * v[i] * u[j];
      }
    }
  }
  // grid[col*4+row] = r[row][col], so the stored matrix equals r, with a zero translation and the
  // identity's row 3.
  LoadIdentity();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) grid[col * 4 + row] = static_cast<float>(r[row][col]);
  }
}
