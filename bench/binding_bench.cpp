// What the wrappers add to the command functions: N pivots created, looked up and freed through
// the binding next to the same through the command functions alone (the mirror upkeep must not
// grow with the lists), and the plain forwarders PositionEntity and TurnEntity beside their
// commands.
#include <benchmark/benchmark.h>

#include <vector>

#include "binding/camera_light.h"
#include "binding/global.h"
#include "engine/commands/commands.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

namespace {

void StartWorld() {
  engine::StartEngine();
  Global::root_ent->FreeEntity();
  TGlobal::InitGlobals();
}

void BM_PivotsDirect(benchmark::State& state) {
  StartWorld();
  const int n = static_cast<int>(state.range(0));
  std::vector<Pivot*> pivots(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) pivots[i] = commands::CreatePivot(nullptr);
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(commands::CountChildren(pivots[i]));
    for (int i = 0; i < n; ++i) commands::FreeEntity(pivots[i]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PivotsWrapped(benchmark::State& state) {
  StartWorld();
  const int n = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<TPivot>> pivots(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) pivots[i] = TPivot::CreatePivot(nullptr);
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(TEntity::GetObject(pivots[i]->instance)->CountChildren());
    for (int i = 0; i < n; ++i) pivots[i]->FreeEntity();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_PivotsDirect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PivotsWrapped)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ForwardDirect(benchmark::State& state) {
  StartWorld();
  Pivot* p = commands::CreatePivot(nullptr);
  float x = 0;
  for (auto _ : state) {
    commands::PositionEntity(p, x, 1, 2, 0);
    commands::TurnEntity(p, 1, 2, 3, 0);
    x += 1;
  }
  commands::FreeEntity(p);
}

void BM_ForwardWrapped(benchmark::State& state) {
  StartWorld();
  auto p = TPivot::CreatePivot(nullptr);
  float x = 0;
  for (auto _ : state) {
    p->PositionEntity(x, 1, 2, 0);
    p->TurnEntity(1, 2, 3, 0);
    x += 1;
  }
  p->FreeEntity();
}

BENCHMARK(BM_ForwardDirect);
BENCHMARK(BM_ForwardWrapped);

}  // namespace
