// One collision pass (both passes, as the world update runs them) of ellipsoid movers sliding
// over a 40k-triangle level mesh: a rolling height field of 142 x 141 quads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/geometry/collision_pass.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

namespace {

constexpr int kQuadsX = 142, kQuadsZ = 141;  // 40,044 triangles
constexpr float kCell = 1.0f;

float Height(float x, float z) { return 1.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f); }

Mesh* Level() {
  Mesh* level = Mesh::CreateMesh();
  Surface* s = level->CreateSurface();
  for (int z = 0; z <= kQuadsZ; ++z)
    for (int x = 0; x <= kQuadsX; ++x)
      s->AddVertex(x * kCell, Height(x * kCell, z * kCell), z * kCell);
  const int row = kQuadsX + 1;
  for (int z = 0; z < kQuadsZ; ++z)
    for (int x = 0; x < kQuadsX; ++x) {
      const int v = z * row + x;
      s->AddTriangle(v, v + row, v + row + 1);  // faces up
      s->AddTriangle(v, v + row + 1, v + 1);
    }
  level->EntityType(2);
  level->TreeCheck();
  return level;
}

void BM_CollisionPass(benchmark::State& state) {
  const int movers = static_cast<int>(state.range(0));
  Mesh* level = Level();
  std::vector<Pivot*> pivots;
  for (int i = 0; i < movers; ++i) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->EntityRadius(0.5f, 1.0f);
    p->EntityType(1);
    pivots.push_back(p);
  }
  Global::Collisions(1, 2, 2, 2);
  // Each mover walks one step across the slopes, from just above the ground, every pass.
  const auto place = [&] {
    for (int i = 0; i < movers; ++i) {
      const float x = 5 + (i * 37) % 130, z = 5 + (i * 53) % 130;
      pivots[i]->PositionEntity(x, Height(x, z) + 1.2f, z);
      pivots[i]->ResetEntity();
      pivots[i]->PositionEntity(x + 0.7f, Height(x, z) + 0.4f, z + 0.3f);
    }
  };
  for (auto _ : state) {
    state.PauseTiming();
    place();
    state.ResumeTiming();
    UpdateCollisions();
  }
  int hits = 0;
  for (Pivot* p : pivots) hits += p->CountCollisions();
  state.counters["hits_per_mover"] = static_cast<double>(hits) / movers;
  Global::ClearCollisions();
  for (Pivot* p : pivots) p->FreeEntity();
  level->FreeEntity();
}
BENCHMARK(BM_CollisionPass)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
