// The matrix glue of the command layer, one row each: X(name, result, parameters). Each works
// on the engine's Matrix record, matrix first; a matrix argument may be the matrix itself.
// glue.h declares them; definitions in matrix_glue.cpp.
#pragma once

// Each row has the form X(name, result, parameters). A user defines X to shape one row and then
// expands this macro. For example, with X(n, r, p) defined as r n p; the row X(GetPitch, float,
// (Matrix * m)) becomes float GetPitch(Matrix * m);. The parameter list carries its own
// parentheses, so the commas inside it stay within one macro argument. A row is followed by a
// backslash only when another row comes after it, so a row added at the end needs a backslash on
// the row before it. Any row that is called must have a definition in matrix_glue.cpp, or linking
// fails.
#define COMMANDS_MATRIX_GLUE_FUNCTIONS(X)                                                      \
  X(LoadIdentity, void, (Matrix * m))                                                         \
  X(MatrixCopy, Matrix*, (Matrix * m))                                                        \
  X(Overwrite, void, (Matrix * m, Matrix* source))                                            \
  X(GetInverse, void, (Matrix * m, Matrix* out))                                              \
  X(Multiply, void, (Matrix * m, Matrix* o))                                                  \
  X(Multiply2, void, (Matrix * m, Matrix* o))                                                 \
  X(Translate, void, (Matrix * m, float x, float y, float z))                                 \
  X(Scale, void, (Matrix * m, float x, float y, float z))                                     \
  X(Rotate, void, (Matrix * m, float pitch, float yaw, float roll))                           \
  X(RotatePitch, void, (Matrix * m, float angle))                                             \
  X(RotateYaw, void, (Matrix * m, float angle))                                               \
  X(RotateRoll, void, (Matrix * m, float angle))                                              \
  X(FromQuaternion, void, (Matrix * m, float x, float y, float z, float w))                   \
  X(TransformVec, void, (Matrix * m, float* x, float* y, float* z, int flag))                 \
  X(Transpose, void, (Matrix * m))                                                            \
  X(SetTranslate, void, (Matrix * m, float x, float y, float z))                              \
  X(GetInverse2, void, (Matrix * m, Matrix* out))                                             \
  X(GetPitch, float, (Matrix * m))                                                            \
  X(GetYaw, float, (Matrix * m))                                                              \
  X(GetRoll, float, (Matrix * m))                                                             \
  X(FromToRotation, void, (Matrix * m, float ax, float ay, float az, float bx, float by, float bz)) \
  X(ToQuat, void, (Matrix * m, float* x, float* y, float* z, float* w))
