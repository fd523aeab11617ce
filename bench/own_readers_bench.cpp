// The binding's own 3DS and B3D readers against the engine's readers of the same formats, each
// called as an application calls it: LoadMesh with the flag that picks the binding's own reader,
// against LoadAnimMesh (B3D: the same animated hierarchy) or LoadMesh (3DS) through the engine's.
// Each file is copied alone into a scratch folder, so that neither side finds a texture to decode,
// and each result is freed inside the loop through its wrapper, so the registry's work is counted
// on both sides.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/mesh_loader.h"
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

// One scratch folder per run, removed at exit; each sample is copied into a folder of its own.
class Scratch {
 public:
  Scratch() : root_(fs::temp_directory_path() / ("own_readers_bench." + std::to_string(getpid()))) {}
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The copy of file alone in its folder, or "" when it cannot be made.
  std::string Alone(const std::string& file, int which) {
    const fs::path dir = root_ / std::to_string(which);
    const fs::path copy = dir / fs::path(file).filename();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::exists(copy)) fs::copy_file(file, copy, ec);
    return ec ? std::string() : copy.string();
  }

 private:
  fs::path root_;
};

Scratch scratch;

// The copied sample, or "" (and the benchmark skipped) when the sample is absent.
std::string Sample(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string file = FileFor(which);
  if (file.empty() || !fs::is_regular_file(file)) {
    state.SkipWithError("sample file absent: run tools/setup.sh");
    return {};
  }
  state.SetLabel(fs::path(file).filename().string());
  const std::string copy = scratch.Alone(file, which);
  if (copy.empty()) state.SkipWithError("no scratch copy of the sample");
  return copy;
}

bool IsB3D(benchmark::State& state) { return state.range(0) < 2; }

// Standard output and error go to /dev/null while it lives: both sides print a line for every map
// they do not find, and the report must stay readable.
class Quiet {
 public:
  Quiet() {
    std::fflush(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    for (int i = 0; i < 2; ++i) {
      saved_[i] = dup(i + 1);
      if (null >= 0) dup2(null, i + 1);
    }
    if (null >= 0) close(null);
  }
  ~Quiet() {
    std::fflush(nullptr);
    for (int i = 0; i < 2; ++i) {
      if (saved_[i] < 0) continue;
      dup2(saved_[i], i + 1);
      close(saved_[i]);
    }
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int saved_[2] = {-1, -1};
};

void Setup() {
  TGlobal::InitGlobals();
  InitMeshLoaderModule();
}

void BM_EngineReader(benchmark::State& state) {
  Setup();
  const std::string file = Sample(state);
  if (file.empty()) return;
  Quiet quiet;
  for (auto _ : state) {
    std::shared_ptr<TMesh> m = IsB3D(state) ? TMesh::LoadAnimMesh(file, nullptr) : TMesh::LoadMesh(file, nullptr, 0);
    if (!m) {
      state.SkipWithError("the engine's reader read nothing");
      return;
    }
    m->FreeEntity();
  }
}

void BM_BindingReader(benchmark::State& state) {
  Setup();
  const std::string file = Sample(state);
  if (file.empty()) return;
  Quiet quiet;
  for (auto _ : state) {
    std::shared_ptr<TMesh> m = TMesh::LoadMesh(file, nullptr, 1);
    if (!m) {
      state.SkipWithError("the binding's reader read nothing");
      return;
    }
    m->FreeEntity();
  }
}

// Each file's two readers run one after the other, so that both meet the machine as it is then.
// The C library's heap is kept warm for the whole run: large blocks come from the heap and stay
// with the process instead of going back to the system at each free, so a load pays for its own
// work and not for the system handing fresh pages over again. Left to itself the library moves its
// threshold for that as blocks come and go, and the same reader's loads of a large file took its
// own time or several times that, by where the loads before it had left the threshold.
const bool registered = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  for (int file = 0; file < 4; ++file) {
    benchmark::RegisterBenchmark("BM_EngineReader", BM_EngineReader)->Arg(file)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BindingReader", BM_BindingReader)->Arg(file)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
