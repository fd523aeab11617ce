// Iso-surface polygonisation cost: one fluid of 1 or 16 blobs in front of a camera at the origin
// (near range 1, 1280 x 720 view), rebuilt around the eye for far ranges of 100, 1,000 and
// 10,000. The counter "tris" is the triangles one polygonisation emits. Baseline: far 1,000. The
// octree splits down to the near range wherever the eye is close, so the cost should follow the
// number of levels (about log2 of far over near), not the range: far 10,000 within 1.5 x.
// No drawing: the polygoniser needs only the camera's position and frustum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/fluid.h"

namespace {

// A camera at the origin looking along +z, with its frustum worked out without OpenGL.
Camera* MakeCamera(float far) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 1280, 720);
  cam->CameraRange(1, far);
  Matrix identity;
  std::copy(std::begin(identity.grid), std::end(identity.grid), cam->mod_mat);
  cam->ExtractFrustum();
  return cam;
}

// 1 blob of charge 4 (radius 2.8 at the default threshold) 10 units ahead, or 16 of charge 1 on
// a 4 x 4 grid 2 units apart around the same point, close enough to merge.
Fluid* MakeFluid(int blobs) {
  Fluid* fluid = Fluid::CreateFluid();
  if (blobs == 1) {
    Blob::CreateBlob(fluid, 4)->PositionEntity(0, 0, 10);
    return fluid;
  }
  for (int i = 0; i < blobs; ++i)
    Blob::CreateBlob(fluid, 1)->PositionEntity(static_cast<float>(i % 4) * 2 - 3, static_cast<float>(i / 4) * 2 - 3, 10);
  return fluid;
}

// Args: blob count, far range.
void BM_FluidPolygonise(benchmark::State& state) {
  Fluid* fluid = MakeFluid(static_cast<int>(state.range(0)));
  Camera* cam = MakeCamera(static_cast<float>(state.range(1)));
  for (auto _ : state) {
    fluid->Polygonise(*cam);
    benchmark::DoNotOptimize(fluid->surf_list[0]->vert_coords.data());
  }
  state.counters["tris"] = static_cast<double>(fluid->surf_list[0]->no_verts / 3);
  Global::ClearWorld(1, 0, 0);
}

BENCHMARK(BM_FluidPolygonise)
    ->ArgsProduct({{1, 16}, {100, 1000, 10000}})
    ->ArgNames({"blobs", "far"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
