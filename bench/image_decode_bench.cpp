// The engine's image decoder on PNG files beside the bare image library on the same bytes: the
// checks the decoder makes before the library runs (chunk lengths, the walk of the deflate stream,
// the palette copy) against nothing. Each iteration decodes the whole set once each way, in turn,
// so both sides see the same machine; the counters give each side's time and their ratio.
//
// Sets: the PNG files of the sample packages (tools/setup.sh), and textures made here (a noisy
// RGBA one, a smooth RGB one, a grey one and a palette one whose palette is short).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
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

std::vector<Bytes> SamplePngs() {
  std::vector<fs::path> paths;
  std::error_code error;
  for (const char* package : {"minetest-data", "extremetuxracer-data"}) {
    const fs::path root = fs::path(SAMPLES_DIR) / package;
    if (!fs::is_directory(root, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
      if (entry.is_regular_file() && entry.path().extension() == ".png") paths.push_back(entry.path());
  }
  std::ranges::sort(paths);
  std::vector<Bytes> files;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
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

std::vector<Bytes> MadePngs() {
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
  return {Png(n, n, 4, noisy), Png(n, n, 3, smooth), Png(n, n, 1, grey), PalettePng()};
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Compare(benchmark::State& state, const std::vector<Bytes>& files) {
  if (files.empty()) {
    state.SkipWithError("no PNG files (run tools/setup.sh for the sample packages)");
    return;
  }
  DecodedImage image;
  Clock::duration engine{}, bare{};
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (const Bytes& file : files) {
      DecodedImage::Decode(std::as_bytes(std::span(file)), 4, DecodedImage::kMaxPixels, image);
      benchmark::DoNotOptimize(image.Pixels());
    }
    engine += Clock::now() - start;
    start = Clock::now();
    for (const Bytes& file : files) {
      int w = 0, h = 0, n = 0;
      stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
      benchmark::DoNotOptimize(pixels);
      stbi_image_free(pixels);
    }
    bare += Clock::now() - start;
  }
  const double runs = double(state.iterations());
  state.counters["engine_ms"] = Seconds(engine) * 1000 / runs;
  state.counters["bare_ms"] = Seconds(bare) * 1000 / runs;
  state.counters["engine/bare"] = Seconds(engine) / Seconds(bare);
  state.counters["files"] = double(files.size());
}

void SampleFiles(benchmark::State& state) {
  static const std::vector<Bytes> files = SamplePngs();
  Compare(state, files);
}
void MadeTextures(benchmark::State& state) {
  static const std::vector<Bytes> files = MadePngs();
  Compare(state, files);
}

}  // namespace

BENCHMARK(SampleFiles)->Name("PngDecode/samples")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(MadeTextures)->Name("PngDecode/made")->Unit(benchmark::kMillisecond)->MinTime(3);
