// Point projection and unprojection. Work is done in double precision; results are rounded to
// float once.
#include "engine/scene/projection.h"

#include <cmath>
#include <utility>

namespace {

// out = m x v for a column-major 4x4 m.
void Transform(const double m[16], const double v[4], double out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
}

// out = a x b, all column-major.
void Product(const float a[16], const float b[16], double out[16]) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(a[k * 4 + i]) * b[j * 4 + k];
      out[j * 4 + i] = sum;
    }
  }
}

// Inverts m by Gauss-Jordan elimination, choosing at each step the row with the largest pivot.
// False when a pivot is exactly zero.
bool Invert(const double m[16], double inv[16]) {
  double a[4][8];  // rows of [m | I]
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][4 + c] = r == c ? 1 : 0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    if (a[pivot][col] == 0) return false;
    if (pivot != col) std::swap(a[pivot], a[col]);
    const double scale = 1 / a[col][col];
    for (double& v : a[col]) v *= scale;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inv[c * 4 + r] = a[r][4 + c];
  }
  return true;
}

}  // namespace

int ProjectPoint(float x, float y, float z, const float modelview[16], const float projection[16],
                 const int viewport[4], float& wx, float& wy, float& wz) {
  double mv[16], pr[16];
  for (int k = 0; k < 16; ++k) {
    mv[k] = modelview[k];
    pr[k] = projection[k];
  }
  const double point[4] = {x, y, z, 1};
  double eye[4], clip[4];
  Transform(mv, point, eye);
  Transform(pr, eye, clip);
  if (clip[3] == 0) return 0;
  wx = static_cast<float>((clip[0] / clip[3] + 1) * (viewport[2] * 0.5) + viewport[0]);
  wy = static_cast<float>((clip[1] / clip[3] + 1) * (viewport[3] * 0.5) + viewport[1]);
  wz = static_cast<float>((clip[2] / clip[3] + 1) * 0.5);
  return 1;
}

int UnprojectPoint(float wx, float wy, float wz, const float modelview[16], const float projection[16],
                   const int viewport[4], float& x, float& y, float& z) {
  if (viewport[2] == 0 || viewport[3] == 0) return 0;  // no window point maps back from no area
  const double n[4] = {(wx - double(viewport[0])) * 2 / viewport[2] - 1,
                       (wy - double(viewport[1])) * 2 / viewport[3] - 1, 2.0 * wz - 1, 1};
  double a[16], inv[16];
  Product(projection, modelview, a);
  if (!Invert(a, inv)) return 0;
  double o[4];
  Transform(inv, n, o);
  if (o[3] == 0) return 0;
  x = static_cast<float>(o[0] / o[3]);
  y = static_cast<float>(o[1] / o[3]);
  z = static_cast<float>(o[2] / o[3]);
  return 1;
}
