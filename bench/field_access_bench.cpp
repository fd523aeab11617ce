// Mirroring an engine list through its element function from index 0, as the binding's list
// mirrors do: one call per element. Beside it, the walk from the head that each call would make
// if the element function stepped through the list (n(n+1)/2 steps in all), as a baseline.
// Per-element time should stay flat from 1k to 100k entities.
#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

#include "engine/commands/field_access.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

namespace {

// n pivots on the entity list, freed when the benchmark ends.
class Pivots {
 public:
  explicit Pivots(int n) {
    for (int i = 0; i < n; ++i) Pivot::CreatePivot(nullptr);
  }
  ~Pivots() { Global::ClearWorld(1, 0, 0); }
};

// Runs the mirror of n pivots, element by element through element_at(i), and reports the time
// per element.
template <class ElementAt>
void MirrorPivots(benchmark::State& state, ElementAt element_at) {
  const int n = static_cast<int>(state.range(0));
  Pivots pivots(n);
  std::vector<Entity*> mirror;
  mirror.reserve(static_cast<size_t>(n));
  for (auto _ : state) {
    mirror.clear();
    element_at(n, mirror);
    benchmark::DoNotOptimize(mirror.data());
  }
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MirrorEntityList(benchmark::State& state) {
  MirrorPivots(state, [](int, std::vector<Entity*>& mirror) {
    const int size = commands::StaticListSize(commands::kEntityClass, 1);
    int index = 0;
    for (int i = 0; i < size; ++i)
      mirror.push_back(commands::StaticEntityListAt(commands::kEntityClass, 1, &index));
  });
}
BENCHMARK(BM_MirrorEntityList)->Arg(1000)->Arg(10000)->Arg(100000);

// The head walk: element i is reached after i steps from the first.
Entity* HeadWalk(const std::vector<Entity*>& list, int index) {
  auto it = list.begin();
  for (int step = 0; step < index && std::next(it) != list.end(); ++step) {
    ++it;
    benchmark::DoNotOptimize(*it);
  }
  return *it;
}

void BM_MirrorEntityListByHeadWalk(benchmark::State& state) {
  MirrorPivots(state, [](int n, std::vector<Entity*>& mirror) {
    for (int i = 0; i < n; ++i) mirror.push_back(HeadWalk(Entity::entity_list, i));
  });
}
BENCHMARK(BM_MirrorEntityListByHeadWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1);

}  // namespace
