// Model loading beside an independent reader: the same file, the same run, no textures on either
// side, no post-processing on the other side. Ours includes the whole engine-side work (surfaces
// cut by brush, normals after vertices without them, key arrays, animation twins) and freeing the
// result; the other side's importer frees its scene at the next import.
//
// The MD2 comparison loads every frame on both sides: ours in one load, the other reader one
// import per frame through one importer. Its single-frame import is reported too.
#include <assimp/config.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/loaders/md2_reader.h"

namespace {

namespace fs = std::filesystem;

const std::string kMinetest = std::string(MODEL_BENCH_SAMPLES) + "/minetest-data/usr/share/games/minetest/games/minetest_game/mods/";
const std::string kAssimpModels = std::string(MODEL_BENCH_SAMPLES) + "/assimp-testmodels/usr/share/assimp/models/";

std::string LargestProp() {
  std::string best;
  uintmax_t size = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(MODEL_BENCH_PROPS, ec))
    if (e.path().extension() == ".b3d" && e.file_size() > size) size = e.file_size(), best = e.path().string();
  return best;
}

// The importer's test models ship one file of this kind in the folder; it is found by its folder.
std::string FirstFile(const std::string& dir, const std::string& extension) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == extension) found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.front();
}

std::string FileFor(int which) {
  switch (which) {
    case 0: return kMinetest + "player_api/models/character.b3d";
    case 1: return FirstFile(kAssimpModels + "B3D", ".b3d");
    case 2: return LargestProp();
    default: return kAssimpModels + "MD2/faerie.md2";
  }
}

bool Present(benchmark::State& state, const std::string& file) {
  if (!file.empty() && fs::exists(file)) {
    state.SetLabel(fs::path(file).filename().string());
    return true;
  }
  state.SkipWithError("sample file absent: run tools/setup.sh and build the game's data");
  return false;
}

std::vector<uint8_t> Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void BM_Ours(benchmark::State& state) {
  const std::string file = FileFor(static_cast<int>(state.range(0)));
  if (!Present(state, file)) return;
  const bool md2 = fs::path(file).extension() == ".md2";
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = Slurp(file);
    Mesh* m = md2 ? ReadMD2(bytes, nullptr) : B3D::ReadB3D(bytes, nullptr, nullptr);
    benchmark::DoNotOptimize(m);
    if (m) m->FreeEntity();
  }
}
BENCHMARK(BM_Ours)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_Independent(benchmark::State& state) {
  const std::string file = FileFor(static_cast<int>(state.range(0)));
  if (!Present(state, file)) return;
  Assimp::Importer importer;
  for (auto _ : state) benchmark::DoNotOptimize(importer.ReadFile(file, 0));
}
BENCHMARK(BM_Independent)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Every frame of the MD2 file, one import per frame.
void BM_IndependentMD2AllFrames(benchmark::State& state) {
  const std::string file = FileFor(3);
  if (!Present(state, file)) return;
  Assimp::Importer importer;
  const std::vector<uint8_t> bytes = Slurp(file);
  int frames = 0;
  std::memcpy(&frames, bytes.data() + 40, 4);
  for (auto _ : state)
    for (int f = 0; f < frames; ++f) {
      importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, f);
      benchmark::DoNotOptimize(importer.ReadFile(file, 0));
    }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_IndependentMD2AllFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
