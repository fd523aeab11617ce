// FieldArray: a fluid's view of a caller's 3D array of floats, placed by its world matrix `mat`
// (the inverse of the fluid's world matrix, set before each polygonisation). Made only by
// Fluid::FluidArray and owned by that fluid: it has no parent, is on no list, cannot be copied,
// and its free releases the object alone (the floats stay the caller's).
#pragma once

#include "engine/scene/entity.h"

class FieldArray : public Entity {
 public:
  const float* array_data = nullptr;  // element (i, j, k) at i + width * (j + height * k)
  int array_width = 0;
  int array_height = 0;
  int array_depth = 0;

  FieldArray(const float* data, int width, int height, int depth);
  // Field arrays are not copied: always null.
  Entity* CopyEntity(Entity* parent = nullptr) override;
  void FreeEntity() override;

  // The value at (x, y, z) of the array's own space (command frame), trilinear between the
  // elements, which sit at whole coordinates; 0 where the truncated point lies outside the
  // array. Past the last element of an axis the last element is repeated.
  float Sample(float x, float y, float z) const;
};
