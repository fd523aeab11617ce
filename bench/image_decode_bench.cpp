// PNG files as a user loads them: each side decodes a set of files in a fresh process of its own,
// so neither finds a heap another side warmed. Three sides: the bare image library
// (stbi_load_from_memory and stbi_image_free, this benchmark's own copy on plain malloc), the
// engine's decoder into a new DecodedImage for each file, destroyed after it ("fresh"), and the
// engine's decoder into one DecodedImage kept across the pass ("kept"). A child reads every file
// of its set into memory first, then decodes each once, in order, at 4 channels, timing each file
// and the whole pass and counting the minor page faults of the pass. Every child runs on the same
// one core (the last its parent may use): on a shared machine, a process that the scheduler moves
// from core to core varied by 15% from pass to pass, one held on a core by 2%.
//
// PngLoad/<set> runs R rounds (PNG_LOAD_ROUNDS, 5 when unset) of the three sides one after
// another, the order turned by one each round so no side always goes first, and gives each side
// against the bare library: the median pass time, the file of 64 KiB or more where the side is
// furthest behind (each side's fastest time of that file over the rounds; the files are named in
// the label), and the median page faults of a pass. Sets: every PNG under the sample packages
// (tools/setup.sh), sorted by path, and four 1024 x 1024 textures made here (a noisy RGBA one, a
// smooth RGB one, a grey one and a palette one whose palette is short).
//
// PngPeak/rgba4096: the peak resident memory of a fresh process that reads one 4096 x 4096 RGBA
// texture made here and decodes it once, the bare library against the engine's decoder, medians
// of 3 alternating runs each.
//
//   bench_image_decode_bench --png-pass bare|fresh|kept LIST
// decodes the files named in LIST (one path a line) as above and prints "file <i> <ms>" for each
// file, then "pass <ms> ms, <n> faults, <n> decoded".
//   bench_image_decode_bench --png-peak bare|engine FILE
// decodes FILE once and prints "peak <KiB> KiB", the process's ru_maxrss after the decode.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "engine/render/decoded_image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr uintmax_t kLargeFile = 64 * 1024;  // the files whose worst ratio is reported
constexpr int kPeakRuns = 3;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- Files ----

// One scratch folder per run, removed at exit.
class Scratch {
 public:
  Scratch() : root_(fs::temp_directory_path() / ("image_decode_bench." + std::to_string(getpid()))) {
    fs::create_directories(root_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path operator/(const std::string& name) const { return root_ / name; }

 private:
  fs::path root_;
};

const Scratch& ScratchFolder() {
  static const Scratch scratch;
  return scratch;
}

std::optional<Bytes> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool IsPng(const fs::path& path) {
  std::string extension = path.extension().string();
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension == ".png";
}

// Every PNG file of the sample packages, sorted by path; none when they are not unpacked.
std::vector<fs::path> SamplePngs() {
  std::vector<fs::path> paths;
  std::error_code error;
  if (!fs::is_directory(SAMPLES_DIR, error)) return paths;
  for (const auto& entry : fs::recursive_directory_iterator(SAMPLES_DIR))
    if (entry.is_regular_file() && IsPng(entry.path())) paths.push_back(entry.path());
  std::ranges::sort(paths);
  return paths;
}

Bytes Png(int w, int h, int channels, const Bytes& pixels) {
  Bytes out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<Bytes*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

// A 1024 x 1024 palette PNG with 200 colours in its palette, stored (the writer has no palette
// mode; the data is plain rows of indices).
Bytes PalettePng() {
  auto put = [](Bytes& d, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<unsigned char>(v >> s));
  };
  auto chunk = [&](Bytes& file, const char* type, const Bytes& data) {
    put(file, uint32_t(data.size()));
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put(file, 0);  // the library does not read check values
  };
  const int n = 1024;
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header, palette, raw, zlib = {0x78, 0x01};
  put(header, n), put(header, n);
  header.insert(header.end(), {8, 3, 0, 0, 0});
  for (int i = 0; i < 200 * 3; ++i) palette.push_back(static_cast<unsigned char>(i * 7));
  for (int y = 0; y < n; ++y) {
    raw.push_back(0);
    for (int x = 0; x < n; ++x) raw.push_back(static_cast<unsigned char>((x / 8 + y / 8) % 200));
  }
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t len = std::min<size_t>(65535, raw.size() - at);
    zlib.insert(zlib.end(), {static_cast<unsigned char>(at + len == raw.size()), static_cast<unsigned char>(len),
                             static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(~len),
                             static_cast<unsigned char>(~len >> 8)});
    zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + len));
  }
  put(zlib, 0);
  chunk(file, "IHDR", header);
  chunk(file, "PLTE", palette);
  chunk(file, "IDAT", zlib);
  chunk(file, "IEND", {});
  return file;
}

// The made textures written into folder, in the order they are decoded.
std::vector<fs::path> MadePngs(const fs::path& folder) {
  const int n = 1024;
  Bytes noisy(size_t(n) * n * 4), smooth(size_t(n) * n * 3), grey(size_t(n) * n);
  unsigned seed = 12345;
  for (size_t i = 0; i < noisy.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    noisy[i] = static_cast<unsigned char>((i % 4 == 3 ? 255 : (i / 4 % n)) ^ (seed >> 28));
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned char* p = &smooth[size_t(y * n + x) * 3];
      p[0] = static_cast<unsigned char>(x / 4), p[1] = static_cast<unsigned char>(y / 4);
      p[2] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03));
      grey[size_t(y * n + x)] = static_cast<unsigned char>((x ^ y) & 0xF0);
    }
  const std::pair<const char*, Bytes> made[] = {{"noisy-rgba.png", Png(n, n, 4, noisy)},
                                                {"smooth-rgb.png", Png(n, n, 3, smooth)},
                                                {"grey.png", Png(n, n, 1, grey)},
                                                {"short-palette.png", PalettePng()}};
  fs::create_directories(folder);
  std::vector<fs::path> paths;
  for (const auto& [name, bytes] : made) {
    paths.push_back(folder / name);
    WriteFile(paths.back(), bytes);
  }
  return paths;
}

// A 4096 x 4096 RGBA texture as a painter would make one: smooth colour gradients, an alpha ramp,
// and a little noise on every channel so the rows do not compress to nothing.
Bytes LargeTexturePng() {
  const int n = 4096;
  Bytes pixels(size_t(n) * n * 4);
  unsigned seed = 12345;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double wave = 100 * std::sin(x * 0.005) * std::cos(y * 0.007);
      const int base[4] = {x / 16, y / 16, 128 + int(wave), 192 + (x + y) / 128};
      unsigned char* p = &pixels[(size_t(y) * n + size_t(x)) * 4];
      for (int c = 0; c < 4; ++c) {
        seed = seed * 1103515245u + 12345u;
        p[c] = static_cast<unsigned char>(std::clamp(base[c] + int(seed >> 30) - 2, 0, 255));
      }
    }
  return Png(n, n, 4, pixels);
}

// ---- The children ----

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Holds this process on the last core it may run on.
void StayOnOneCore() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return;
  for (int core = CPU_SETSIZE - 1; core >= 0; --core)
    if (CPU_ISSET(core, &cores)) {
      CPU_ZERO(&cores);
      CPU_SET(core, &cores);
      sched_setaffinity(0, sizeof cores, &cores);
      return;
    }
}

std::span<const std::byte> AsBytes(const Bytes& file) { return std::as_bytes(std::span(file)); }

bool DecodeBare(const Bytes& file) {
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
  benchmark::DoNotOptimize(pixels);
  const bool decoded = pixels != nullptr;
  stbi_image_free(pixels);
  return decoded;
}

bool DecodeFresh(const Bytes& file) {
  const DecodedImage image = DecodedImage::Decode(AsBytes(file), 4);
  benchmark::DoNotOptimize(image.Pixels());
  return !image.Empty();
}

// One child's pass over the files named in list (see the header); 1 when a file cannot be read, 2
// for an unknown side.
int PassChild(const std::string& side, const std::string& list) {
  DecodedImage kept;
  std::function<bool(const Bytes&)> decode;
  if (side == "bare") decode = DecodeBare;
  if (side == "fresh") decode = DecodeFresh;
  if (side == "kept")
    decode = [&kept](const Bytes& file) {
      DecodedImage::Decode(AsBytes(file), 4, DecodedImage::kMaxPixels, kept);
      benchmark::DoNotOptimize(kept.Pixels());
      return !kept.Empty();
    };
  if (!decode) return 2;
  StayOnOneCore();
  std::vector<Bytes> files;
  std::ifstream paths(list);
  for (std::string path; std::getline(paths, path);) {
    std::optional<Bytes> bytes = ReadFile(path);
    if (!bytes) return 1;
    files.push_back(std::move(*bytes));
  }
  std::vector<double> ms(files.size());  // made before the pass, so its faults are not the pass's
  int decoded = 0;
  const long faults_before = MinorFaults();
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < files.size(); ++i) {
    const Clock::time_point file_start = Clock::now();
    decoded += decode(files[i]);
    ms[i] = MillisecondsSince(file_start);
  }
  const double pass_ms = MillisecondsSince(start);
  const long faults = MinorFaults() - faults_before;
  for (size_t i = 0; i < ms.size(); ++i) std::printf("file %zu %.6f\n", i, ms[i]);
  std::printf("pass %.6f ms, %ld faults, %d decoded\n", pass_ms, faults, decoded);
  return 0;
}

// One child's decode of file (see the header); 1 when it cannot be read or decoded.
int PeakChild(const std::string& side, const std::string& file) {
  if (side != "bare" && side != "engine") return 2;
  StayOnOneCore();
  const std::optional<Bytes> bytes = ReadFile(file);
  if (!bytes || !(side == "bare" ? DecodeBare(*bytes) : DecodeFresh(*bytes))) return 1;
  std::printf("peak %ld KiB\n", PeakKiB());
  return 0;
}

// The lines a child run of this program with args prints; nothing when it failed.
std::optional<std::vector<std::string>> RunChild(const std::string& args) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  FILE* pipe = popen(("'" + self + "' " + args + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) lines.emplace_back(line);
  if (pclose(pipe) != 0) return std::nullopt;
  return lines;
}

struct Pass {
  double ms = 0;
  long faults = 0;
  int decoded = 0;
  std::vector<double> file_ms;
};

// A pass child's results for its files; nothing when it failed or did not report every file.
std::optional<Pass> RunPassChild(const std::string& side, const fs::path& list, size_t files) {
  const auto lines = RunChild("--png-pass " + side + " '" + list.string() + "'");
  if (!lines) return std::nullopt;
  Pass pass;
  pass.file_ms.assign(files, -1);
  bool reported = false;
  for (const std::string& line : *lines) {
    size_t i = 0;
    double ms = 0;
    if (std::sscanf(line.c_str(), "file %zu %lf", &i, &ms) == 2 && i < files) pass.file_ms[i] = ms;
    if (std::sscanf(line.c_str(), "pass %lf ms, %ld faults, %d decoded", &pass.ms, &pass.faults, &pass.decoded) == 3)
      reported = true;
  }
  if (!reported || std::ranges::count(pass.file_ms, -1.0) != 0) return std::nullopt;
  return pass;
}

// A peak child's ru_maxrss in MiB; nothing when it failed.
std::optional<double> RunPeakChild(const std::string& side, const fs::path& file) {
  const auto lines = RunChild("--png-peak " + side + " '" + file.string() + "'");
  if (!lines) return std::nullopt;
  for (const std::string& line : *lines) {
    long kib = 0;
    if (std::sscanf(line.c_str(), "peak %ld KiB", &kib) == 1) return double(kib) / 1024;
  }
  return std::nullopt;
}

// ---- The figures ----

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values.empty() ? 0 : values[values.size() / 2];
}

int Rounds() {
  const char* text = std::getenv("PNG_LOAD_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 5;
}

enum Side { kBare, kFresh, kKept };
const std::array<std::string, 3> kSides = {"bare", "fresh", "kept"};

// Each side's passes, one per round.
using Passes = std::array<std::vector<Pass>, 3>;

template <class Figure>
double MedianOf(const std::vector<Pass>& passes, Figure figure) {
  std::vector<double> values;
  for (const Pass& pass : passes) values.push_back(double(figure(pass)));
  return Median(values);
}

double FastestTime(const std::vector<Pass>& passes, size_t file) {
  double fastest = passes.front().file_ms[file];
  for (const Pass& pass : passes) fastest = std::min(fastest, pass.file_ms[file]);
  return fastest;
}

struct Worst {
  size_t file = 0;
  double ratio = 0, side_ms = 0, bare_ms = 0;
};

// The file of kLargeFile bytes or more where side is furthest behind the bare library, each side
// timed by its fastest pass; nothing when no file is that large.
std::optional<Worst> WorstLargeFile(const Passes& passes, Side side, const std::vector<uintmax_t>& sizes) {
  std::optional<Worst> worst;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] < kLargeFile) continue;
    const double side_ms = FastestTime(passes[side], i), bare_ms = FastestTime(passes[kBare], i);
    if (!worst || side_ms / bare_ms > worst->ratio) worst = Worst{i, side_ms / bare_ms, side_ms, bare_ms};
  }
  return worst;
}

void SetCounters(benchmark::State& state, const Passes& passes, const std::vector<fs::path>& files, const fs::path& root) {
  std::array<double, 3> ms{}, faults{};
  for (int side : {kBare, kFresh, kKept}) {
    ms[side] = MedianOf(passes[side], [](const Pass& p) { return p.ms; });
    faults[side] = MedianOf(passes[side], [](const Pass& p) { return p.faults; });
    state.counters[kSides[side] + "_ms"] = ms[side];
    state.counters[kSides[side] + "_faults"] = faults[side];
  }
  std::vector<uintmax_t> sizes;
  for (const fs::path& file : files) sizes.push_back(fs::file_size(file));
  std::string label;
  for (Side side : {kFresh, kKept}) {
    const std::string name = kSides[side];
    state.counters[name + "/bare"] = ms[side] / ms[kBare];
    state.counters["faults_" + name + "/bare"] = faults[side] / faults[kBare];
    const std::optional<Worst> worst = WorstLargeFile(passes, side, sizes);
    if (!worst) continue;
    state.counters["worst_" + name + "/bare"] = worst->ratio;
    state.counters["worst_" + name + "_ms"] = worst->side_ms;
    state.counters["worst_" + name + "_bare_ms"] = worst->bare_ms;
    label += (label.empty() ? "worst " : "; worst ") + name + ": " + files[worst->file].lexically_relative(root).string();
  }
  state.counters["files"] = double(files.size());
  state.counters["files_64k"] = double(std::ranges::count_if(sizes, [](uintmax_t size) { return size >= kLargeFile; }));
  state.counters["rounds"] = double(passes[kBare].size());
  state.SetLabel(label);
}

// The protocol of the header over files (their labels are their paths under root).
void CompareSides(benchmark::State& state, const std::string& set, const std::vector<fs::path>& files,
                  const fs::path& root) {
  const fs::path list = ScratchFolder() / (set + ".txt");
  {
    std::ofstream out(list);
    for (const fs::path& file : files) out << file.string() << '\n';
  }
  const int rounds = Rounds();
  Passes passes;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round)
      for (size_t turn = 0; turn < kSides.size(); ++turn) {
        const size_t side = (turn + size_t(round)) % kSides.size();
        std::optional<Pass> pass = RunPassChild(kSides[side], list, files.size());
        if (!pass) return state.SkipWithError(("the " + kSides[side] + " pass failed").c_str());
        passes[side].push_back(std::move(*pass));
      }
  }
  // Every side must have decoded as many files as the bare library did, or it did other work.
  for (size_t side = 0; side < kSides.size(); ++side)
    for (const Pass& pass : passes[side])
      if (pass.decoded != passes[kBare].front().decoded)
        return state.SkipWithError(("the " + kSides[side] + " side decoded another number of files").c_str());
  SetCounters(state, passes, files, root);
}

void SampleFiles(benchmark::State& state) {
  const std::vector<fs::path> files = SamplePngs();
  if (files.empty()) return state.SkipWithError("no PNG files under build-samples/: run tools/setup.sh");
  CompareSides(state, "samples", files, SAMPLES_DIR);
}

void MadeTextures(benchmark::State& state) {
  const fs::path folder = ScratchFolder() / "made";
  CompareSides(state, "made", MadePngs(folder), folder);
}

// The peak memory of one decode of the large texture in a fresh process, each side in turn.
void PeakMemory(benchmark::State& state) {
  const fs::path file = ScratchFolder() / "rgba4096.png";
  WriteFile(file, LargeTexturePng());
  const std::array<std::string, 2> sides = {"bare", "engine"};
  std::array<std::vector<double>, 2> mib;
  for (auto _ : state) {
    for (int run = 0; run < kPeakRuns; ++run)
      for (size_t side = 0; side < sides.size(); ++side) {
        const std::optional<double> peak = RunPeakChild(sides[side], file);
        if (!peak) return state.SkipWithError(("the " + sides[side] + " decode failed").c_str());
        mib[side].push_back(*peak);
      }
  }
  const double bare = Median(mib[0]), engine = Median(mib[1]);
  state.counters["bare_peak_mib"] = bare;
  state.counters["engine_peak_mib"] = engine;
  state.counters["peak engine/bare"] = engine / bare;
  state.counters["file_mib"] = double(fs::file_size(file)) / (1024 * 1024);
  state.counters["runs"] = kPeakRuns;
}

BENCHMARK(SampleFiles)->Name("PngLoad/samples")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MadeTextures)->Name("PngLoad/made")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeakMemory)->Name("PngPeak/rgba4096")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--png-pass") == 0) return PassChild(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--png-peak") == 0) return PeakChild(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
