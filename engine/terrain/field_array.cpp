#include "engine/terrain/field_array.h"

#include <algorithm>
#include <cstddef>

#include "engine/scene/maths.h"

FieldArray::FieldArray(const float* data, int width, int height, int depth)
    : array_data(data), array_width(width), array_height(height), array_depth(depth) {}

Entity* FieldArray::CopyEntity(Entity*) { return nullptr; }

// Nothing lists a field array and it has no children: only the object goes.
void FieldArray::FreeEntity() { delete this; }

namespace {

// The whole part of a coordinate inside 0 to extent - 1 and its fraction, or false outside (NaN
// included).
bool Cell(float a, int extent, int& whole, float& fraction) {
  if (!(a > -1.0f && a < static_cast<float>(extent))) return false;
  whole = SaturatingCast<int>(a);  // toward zero: -0.5 samples element 0
  fraction = a - static_cast<float>(whole);
  return true;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float FieldArray::Sample(float x, float y, float z) const {
  if (array_data == nullptr || array_width <= 0 || array_height <= 0 || array_depth <= 0) return 0;
  int i = 0, j = 0, k = 0;
  float fx = 0, fy = 0, fz = 0;
  if (!Cell(x, array_width, i, fx) || !Cell(y, array_height, j, fy) || !Cell(z, array_depth, k, fz))
    return 0;
  // The neighbour past the last element is the last element itself.
  const int i1 = std::min(i + 1, array_width - 1);
  const int j1 = std::min(j + 1, array_height - 1);
  const int k1 = std::min(k + 1, array_depth - 1);
  const auto at = [this](int a, int b, int c) {
    const size_t w = static_cast<size_t>(array_width), h = static_cast<size_t>(array_height);
    return array_data[static_cast<size_t>(a) + w * (static_cast<size_t>(b) + h * static_cast<size_t>(c))];
  };
  const float y0z0 = Lerp(at(i, j, k), at(i1, j, k), fx);
  const float y1z0 = Lerp(at(i, j1, k), at(i1, j1, k), fx);
  const float y0z1 = Lerp(at(i, j, k1), at(i1, j, k1), fx);
  const float y1z1 = Lerp(at(i, j1, k1), at(i1, j1, k1), fx);
  return Lerp(Lerp(y0z0, y1z0, fy), Lerp(y0z1, y1z1, fy), fz);
}
