// The binding's own 3DS and B3D readers against the engine's readers of the same formats, on the
// same files held in memory: no textures on either side, and each result freed inside the loop
// (the binding's through its wrapper, so the registry's work is counted too).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "binding/b3d.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/three_ds.h"
#include "engine/geometry/mesh.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/loaders/three_ds_reader.h"
#include "tests/support/sample_models.h"

namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(OWN_READERS_SAMPLES);
const std::string kAssimp3ds = kSamples + "/assimp-testmodels/usr/share/assimp/models/3DS/";

std::string FileFor(int which) {
  switch (which) {
    case 0: return AssimpB3DModel(kSamples);
    case 1: return kSamples + "/minetest-data/usr/share/games/minetest/games/minetest_game/mods/player_api/models/character.b3d";
    case 2: return kAssimp3ds + "test1.3ds";
    default: return kAssimp3ds + "fels.3ds";
  }
}

// The file's bytes, or none (and the benchmark skipped) when the sample is absent.
std::vector<uint8_t> Bytes(benchmark::State& state) {
  const std::string file = FileFor(static_cast<int>(state.range(0)));
  if (file.empty() || !fs::is_regular_file(file)) {
    state.SkipWithError("sample file absent: run tools/setup.sh");
    return {};
  }
  state.SetLabel(fs::path(file).filename().string());
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool IsB3D(benchmark::State& state) { return state.range(0) < 2; }

void BM_EngineReader(benchmark::State& state) {
  TGlobal::InitGlobals();
  const std::vector<uint8_t> bytes = Bytes(state);
  if (bytes.empty()) return;
  for (auto _ : state) {
    Mesh* m = IsB3D(state) ? B3D::ReadB3D(bytes, nullptr, nullptr) : Read3DS(std::as_bytes(std::span(bytes)), nullptr, false);
    benchmark::DoNotOptimize(m);
    m->FreeEntity();
  }
}

void BM_BindingReader(benchmark::State& state) {
  TGlobal::InitGlobals();
  const std::vector<uint8_t> bytes = Bytes(state);
  if (bytes.empty()) return;
  for (auto _ : state) {
    std::shared_ptr<TMesh> m =
        IsB3D(state) ? TB3D::Read(bytes, nullptr, false) : std::make_shared<T3DS>()->Read(bytes, nullptr, false);
    benchmark::DoNotOptimize(m);
    m->FreeEntity();
  }
}

}  // namespace

BENCHMARK(BM_EngineReader)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BindingReader)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
