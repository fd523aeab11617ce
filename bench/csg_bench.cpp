// Constructive solid geometry of two spheres of 5,040 triangles each, overlapping by half, for
// each method: MeshCSG (a grid of boxes for the cuts, a tree of boxes for the inside rays) next
// to the plain walk over every pair that it must match triangle for triangle.
#include <benchmark/benchmark.h>

#include "engine/geometry/csg.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

constexpr int kSegments = 36;  // 4 x 36 x 35 = 5,040 triangles

void Run(benchmark::State& state, Mesh* (*csg)(Mesh*, Mesh*, int)) {
  const int method = static_cast<int>(state.range(0));
  Mesh* a = Mesh::CreateSphere(kSegments);
  Mesh* b = Mesh::CreateSphere(kSegments);
  b->PositionEntity(1, 0, 0);  // radius 1: the centres one radius apart
  int triangles = 0;
  for (auto _ : state) {
    Mesh* result = csg(a, b, method);
    triangles = 0;
    for (const Surface* s : result->surf_list) triangles += s->CountTriangles();
    result->FreeEntity();
  }
  state.counters["result_triangles"] = triangles;
  a->FreeEntity();
  b->FreeEntity();
}

Mesh* Fast(Mesh* a, Mesh* b, int method) { return Mesh::MeshCSG(a, b, method); }

void BM_MeshCSG(benchmark::State& state) { Run(state, &Fast); }
void BM_MeshCSGAllPairs(benchmark::State& state) { Run(state, &CSG::MeshCSGAllPairs); }
// Method 0 subtract, 1 union, 2 intersection.
BENCHMARK(BM_MeshCSG)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshCSGAllPairs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
