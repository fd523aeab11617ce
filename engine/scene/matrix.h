// The 4x4 matrix that holds every entity's rotation and world matrix, bones' matrices and the
// matrices the loaders build. Column-major like OpenGL, so `grid` can be handed to GL unchanged:
// element k is row k % 4 of column k / 4; columns 0-2 hold the basis, column 3 the translation,
// and row 3 is (0, 0, 0, 1) in every matrix the engine builds. Points are column vectors, so
// A x B applied to a point applies B first. Angles are in degrees (engine/scene/maths.h).
//
// Matrices are plain values. Nothing here allocates except Copy, whose result the caller deletes.
// Matrix arguments may alias this matrix: every operation reads all its inputs before writing.
#pragma once

#include "engine/scene/maths.h"

class Matrix {
 public:
  float grid[16];

  Matrix() { LoadIdentity(); }

  void LoadIdentity();
  // A new matrix equal to this one; the caller owns and deletes it.
  Matrix* Copy() const;
  void Overwrite(const Matrix* m);
  // out = inverse of this taken as a rotation plus translation (the 3x3 part is transposed, so a
  // scaled matrix does not give its true inverse). Writes all 16 elements of out.
  void GetInverse(Matrix* out) const;
  void Multiply(const Matrix* m);   // this = this x m
  void Multiply2(const Matrix* m);  // this = m x this
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);
  // this = this x Ry(yaw) x Rx(pitch) x Rz(roll)
  void Rotate(float pitch, float yaw, float roll);
  void RotatePitch(float a);
  void RotateYaw(float a);
  void RotateRoll(float a);
  void FromQuaternion(float x, float y, float z, float w);
  // Transforms a point given in the command frame (z away from the viewer; the stored frame has z
  // negated) and hands it back in the same frame. Bit 0 of flag includes the translation; the
  // other bits are ignored. The result is divided by the sum of row 3, 1 for engine matrices.
  void TransformVec(float& x, float& y, float& z, int flag) const;
  void Transpose();
  void SetTranslate(float x, float y, float z);
  // Upper 3x3 of out = inverse of this's upper 3x3, by cofactors; the rest of out is untouched.
  // A singular matrix is not detected and gives infinite or not-a-number elements.
  void GetInverse2(Matrix* out) const;
  // Euler angles undoing Rotate, for pitch strictly between -90 and 90.
  float GetPitch() const;
  float GetYaw() const;
  float GetRoll() const;
  // The rotation carrying unit direction f to unit direction t; all 16 elements are written.
  void FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz);
  // The (unnormalised) quaternion of the upper 3x3; the inverse of FromQuaternion for rotations.
  void ToQuat(float& x, float& y, float& z, float& w) const;
  // dst = the rotation of src about its own axis by the fraction t of its angle, no translation.
  // When src's quaternion has w exactly 0, dst becomes a full copy of src instead.
  static void InterpolateMatrix(Matrix* dst, const Matrix* src, float t);
};
