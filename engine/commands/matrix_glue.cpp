// The matrix glue: TMatrix's operations on the engine's Matrix record. Matrix's own operations
// read every input before writing, so each argument may be the matrix itself.
#include "engine/commands/glue.h"
#include "engine/scene/matrix.h"

namespace commands {

// The matrix argument comes first in each glue function here, and each one calls the Matrix method
// of the same name on it, with the remaining arguments in the order they were given.
void LoadIdentity(Matrix* m) { m->LoadIdentity(); }
Matrix* MatrixCopy(Matrix* m) { return m->Copy(); }
void Overwrite(Matrix* m, Matrix* source) { m->Overwrite(source); }
void GetInverse(Matrix* m, Matrix* out) { m->GetInverse(out); }
void Multiply(Matrix* m, Matrix* o) { m->Multiply(o); }
void Multiply2(Matrix* m, Matrix* o) { m->Multiply2(o); }
void Translate(Matrix* m, float x, float y, float z) { m->Translate(x, y, z); }
void Scale(Matrix* m, float x, float y, float z) { m->Scale(x, y, z); }
void Rotate(Matrix* m, float pitch, float yaw, float roll) { m->Rotate(pitch, yaw, roll); }
void RotatePitch(Matrix* m, float angle) { m->RotatePitch(angle); }
void RotateYaw(Matrix* m, float angle) { m->RotateYaw(angle); }
void RotateRoll(Matrix* m, float angle) { m->RotateRoll(angle); }
// The quaternion goes in as x, y, z, w, the same order in which ToQuat hands its four parts back.
void FromQuaternion(Matrix* m, float x, float y, float z, float w) { m->FromQuaternion(x, y, z, w); }
// Each of x, y and z is dereferenced before the call, so each must point at a float; flag passes
// through unchanged.
void TransformVec(Matrix* m, float* x, float* y, float* z, int flag) {
  m->TransformVec(*x, *y, *z, flag);
}
void Transpose(Matrix* m) { m->Transpose(); }
void SetTranslate(Matrix* m, float x, float y, float z) { m->SetTranslate(x, y, z); }
void GetInverse2(Matrix* m, Matrix* out) { m->GetInverse2(out); }
float GetPitch(Matrix* m) { return m->GetPitch(); }
float GetYaw(Matrix* m) { return m->GetYaw(); }
float GetRoll(Matrix* m) { return m->GetRoll(); }
void FromToRotation(Matrix* m, float ax, float ay, float az, float bx, float by, float bz) {
  m->FromToRotation(ax, ay, az, bx, by, bz);
}
// All four pointers are dereferenced before the call, so none of them may be null.
void ToQuat(Matrix* m, float* x, float* y, float* z, float* w) { m->ToQuat(*x, *y, *z, *w); }

}  // namespace commands
