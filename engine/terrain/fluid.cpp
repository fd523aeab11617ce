// Fluid creation, settings and lifetime. The polygoniser is in fluid_polygonise.cpp, the draw in
// fluid_draw.cpp.
#include "engine/terrain/fluid.h"

#include <algorithm>

#include "engine/geometry/surface.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/field_array.h"

namespace {

constexpr size_t kCacheFloats = static_cast<size_t>(Fluid::kLevels) * Fluid::kCacheSide * Fluid::kCacheSide;

// Bounds far beyond any view, so the render walk's frustum test always accepts the fluid.
constexpr float kUnbounded = 1e9f;

}  // namespace

Fluid::Fluid()
    : face_cache_y(kCacheFloats, 0.0f), face_cache_z(kCacheFloats, 0.0f), face_cache_x(kCacheFloats, 0.0f) {
  std::fill(std::begin(grid_centre), std::end(grid_centre), kCacheSide / 2);
}

Fluid* Fluid::CreateFluid() {
  Fluid* fluid = new Fluid();
  fluid->class_name = "Fluid";
  fluid->AddParent(nullptr);
  entity_list.push_back(fluid);
  fluid->UpdateMat();
  fluid->min_x = fluid->min_y = fluid->min_z = -kUnbounded;
  fluid->max_x = fluid->max_y = fluid->max_z = kUnbounded;
  fluid->reset_bounds = 1;
  fluid->CreateSurface();
  fluid->field_function = &Fluid::BlobField;
  return fluid;
}

void Fluid::FluidFunction(FieldFunction function) { field_function = function; }

void Fluid::FluidArray(float* data, int width, int height, int depth) {
  field_function = &Fluid::FieldArrayValue;
  field_mode = kArrayMode;
  if (field_array != nullptr) field_array->FreeEntity();
  field_array = new FieldArray(data, width, height, depth);
}

void Fluid::FreeEntity() {
  // The blobs outlive the fluid (they are freed with their own parents): they forget it first.
  for (Blob* blob : blob_list) blob->fluid = nullptr;
  blob_list.clear();
  if (field_array != nullptr) field_array->FreeEntity();
  field_array = nullptr;
  Mesh::FreeEntity();  // the surface goes with the mesh, the caches with the object
}
