// Conversion of points between object space and window space with an explicit modelview matrix,
// projection matrix and viewport, both in the stored (OpenGL) frame. Matrices are 16 floats in
// column-major order (the layout of Matrix::grid); the viewport is x, y, width, height.
//
// Each returns 1 and writes its three outputs when a point results, or 0 and leaves the outputs
// untouched when none does (clip-space w of 0, a matrix that cannot be inverted, or, for
// UnprojectPoint, a viewport of zero width or height).
#pragma once

int ProjectPoint(float x, float y, float z, const float modelview[16], const float projection[16],
                 const int viewport[4], float& wx, float& wy, float& wz);

int UnprojectPoint(float wx, float wy, float wz, const float modelview[16], const float projection[16],
                   const int viewport[4], float& x, float& y, float& z);
