// The 3DS reader on objects whose faces are split over many face-material lists, read from memory
// and freed: one object of 15,000 faces in 1 to 5,000 lists, and objects of about 3,500 to 60,000 faces
// in lists of 10 faces. The faces read per second (counter faces_per_s) should stay about flat
// down both series: a cost that grew as lists times object vertices, or as lists squared, would
// make it climb with the list count in the first and with the object in the second.
#include <benchmark/benchmark.h>

#include <span>

#include "engine/geometry/mesh.h"
#include "engine/loaders/three_ds_reader.h"
#include "tests/support/three_ds_writer.h"

namespace {

using three_ds_writer::Bytes;

void Run(benchmark::State& state, const Bytes& bytes, int faces, int lists) {
  for (auto _ : state) {
    Mesh* m = Read3DS(bytes, nullptr, false);
    benchmark::DoNotOptimize(m);
    m->FreeEntity();
  }
  state.counters["lists"] = lists;
  state.counters["faces"] = faces;
  state.counters["faces_per_s"] = benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate);
}

// A torus of 100 x 75 vertices (15,000 faces) in range(0) lists over ten materials.
void BM_ListsOverOneObject(benchmark::State& state) {
  const int lists = static_cast<int>(state.range(0));
  Run(state, three_ds_writer::TorusFile(100, 75, lists, 10).ToBytes(), 15000, lists);
}
BENCHMARK(BM_ListsOverOneObject)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A torus of range(0) x 3 range(0) / 4 vertices in lists of 10 faces over ten materials.
void BM_ObjectsInListsOfTenFaces(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = 3 * columns / 4, faces = 2 * columns * rows;
  Run(state, three_ds_writer::TorusFile(columns, rows, faces / 10, 10).ToBytes(), faces, faces / 10);
}
BENCHMARK(BM_ObjectsInListsOfTenFaces)->Arg(48)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
