// The iso-surface commands: a fluid and its blobs made, set and drawn through the commands alone.
#include <cmath>

#include "command_fixture.h"
#include "engine/terrain/field_array.h"

namespace {

using namespace commands;
using FluidCommandTest = CommandTest;

float Flat(float, float y, float) { return -y; }

TEST_F(FluidCommandTest, FluidSceneThroughTheCommands) {
  Camera* cam = CreateCamera(nullptr);
  CameraViewport(cam, 0, 0, testgl::kSurfaceWidth, testgl::kSurfaceHeight);
  Fluid* fluid = CreateFluid();
  ASSERT_NE(fluid, nullptr);
  EXPECT_STREQ(EntityClass(fluid), "Fluid");
  Pivot* holder = CreatePivot(nullptr);
  Blob* blob = CreateBlob(fluid, 2, holder);
  EXPECT_EQ(GetParent(blob), holder);
  EXPECT_EQ(blob->charge, 2);
  PositionEntity(blob, 0, 0, 10, 1);
  EntityColor(fluid, 0, 255, 0);
  EntityFX(fluid, 1);

  // A lone blob's surface has radius sqrt(charge / threshold): 2 at 0.5, 1 at 2.
  FluidThreshold(fluid, 2);
  EXPECT_EQ(fluid->threshold, 2);
  RenderWorld();
  const Surface* surf = fluid->surf_list[0];
  ASSERT_GT(surf->no_verts, 0);
  for (int v = 0; v < surf->no_verts; ++v) {
    const float* p = &surf->vert_coords[3 * static_cast<size_t>(v)];
    ASSERT_NEAR(std::hypot(p[0], p[1], -p[2] - 10), 1, 0.1f) << v;
  }
  ExpectPixel(testgl::kSurfaceWidth / 2, testgl::kSurfaceHeight / 2, {0, 255, 0, 255});

  FluidFunction(fluid, &Flat);  // everything below y = -threshold is inside
  EXPECT_EQ(fluid->field_function, &Flat);
  float data[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  FluidArray(fluid, data, 2, 2, 2);
  ASSERT_NE(fluid->field_array, nullptr);
  EXPECT_EQ(fluid->field_array->array_data, data);
  EXPECT_EQ(fluid->field_mode, Fluid::kArrayMode);
  EXPECT_EQ(fluid->field_function, &Fluid::FieldArrayValue);
  FreeEntity(fluid);
  EXPECT_EQ(blob->fluid, nullptr);
}

}  // namespace
