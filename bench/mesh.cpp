// Mesh building costs that grow with the level's size: smoothing normals, building the
// collision tree, merging meshes and testing two meshes against each other.
#include <benchmark/benchmark.h>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

void BM_UpdateNormalsSphere(benchmark::State& state) {
  Mesh* sphere = Mesh::CreateSphere(static_cast<int>(state.range(0)));
  // The sphere is built once, outside the timed loop, so each iteration times only UpdateNormals
  // on the same mesh.
  for (auto _ : state) sphere->UpdateNormals();
  int verts = 0;
  // Vertices are summed over every surface after timing, and the count is reported as a counter so
  // the times can be set against mesh size.
  for (Surface* s : sphere->surf_list) verts += s->CountVertices();
  state.counters["vertices"] = verts;
  sphere->FreeEntity();
}
BENCHMARK(BM_UpdateNormalsSphere)->Arg(16)->Arg(64)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_TreeCheckSphere(benchmark::State& state) {
  Mesh* sphere = Mesh::CreateSphere(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The flag is set again in every iteration, so each TreeCheck call meets it set, not only the
    // first.
    sphere->reset_col_tree = 1;
    sphere->TreeCheck();
  }
  sphere->FreeEntity();
}
BENCHMARK(BM_TreeCheckSphere)->Arg(16)->Arg(64)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CopyMeshSphere(benchmark::State& state) {
  Mesh* sphere = Mesh::CreateSphere(static_cast<int>(state.range(0)));
  // Each copy is freed inside the loop, so the free is timed with the copy and copies do not pile
  // up across iterations.
  for (auto _ : state) sphere->CopyMesh(nullptr)->FreeEntity();
  sphere->FreeEntity();
}
BENCHMARK(BM_CopyMeshSphere)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_MeshesIntersectSpheres(benchmark::State& state) {
  Mesh* a = Mesh::CreateSphere(static_cast<int>(state.range(0)));
  Mesh* b = Mesh::CreateSphere(static_cast<int>(state.range(0)));
  b->PositionEntity(3, 0, 0);  // apart: every pair is tested
  // DoNotOptimize keeps the result live, so the intersection call cannot be dropped as unused.
  for (auto _ : state) benchmark::DoNotOptimize(a->MeshesIntersect(b));
  a->FreeEntity();
  b->FreeEntity();
}
BENCHMARK(BM_MeshesIntersectSpheres)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
