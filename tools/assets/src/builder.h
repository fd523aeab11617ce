// Shared helpers of the data builder: deterministic random numbers, tileable noise, float images,
// file output and the manifest that the tests read.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace assets {

// Small deterministic generator (xorshift-multiply); every asset seeds its own.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }

 private:
  uint64_t state_;
};

// Integer hash to [0, 1).
inline float Hash(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x27d4eb2du;
  h ^= static_cast<uint32_t>(x) * 0x85ebca6bu;
  h = (h ^ (h >> 15)) * 0xc2b2ae35u;
  h ^= static_cast<uint32_t>(y) * 0x165667b1u;
  h = (h ^ (h >> 13)) * 0x85ebca6bu;
  h ^= static_cast<uint32_t>(z) * 0x9e3779b1u;
  h = (h ^ (h >> 16)) * 0x7feb352du;
  h ^= h >> 15;
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

inline int Wrap(int v, int period) {
  if (period <= 0) return v;
  int r = v % period;
  return r < 0 ? r + period : r;
}

inline float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float SmoothStep(float e0, float e1, float x) { return Smooth(Clamp01((x - e0) / (e1 - e0))); }

// Value noise on a lattice that repeats every `period` cells in x and y (0 = no repeat).
float Noise2(float x, float y, int period, uint32_t seed);
float Noise3(float x, float y, float z, uint32_t seed);
// Fractal sum of octaves, about [0, 1]; the period doubles with each octave so the result tiles.
float Fbm2(float x, float y, int period, int octaves, uint32_t seed);
float Fbm3(float x, float y, float z, int octaves, uint32_t seed);
// Distance to the nearest and second nearest feature point of a tileable cell pattern.
void Cells2(float x, float y, int period, uint32_t seed, float* f1, float* f2, int* id);

struct Image {
  int w = 0, h = 0, c = 3;
  std::vector<float> p;
  Image() = default;
  Image(int width, int height, int channels) : w(width), h(height), c(channels), p(size_t(width) * height * channels, 0.0f) {}
  float* At(int x, int y) { return &p[(size_t(y) * w + x) * c]; }
  const float* At(int x, int y) const { return &p[(size_t(y) * w + x) * c]; }
};

// Normal map from a tileable height field (0..1): `strength` scales the slopes.
Image NormalMapFromHeight(const std::vector<float>& height, int w, int h, float strength);

// The output tree and the record of what was written.
class Output {
 public:
  explicit Output(std::string root) : root_(std::move(root)) {}
  const std::string& Root() const { return root_; }
  void WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes);
  void WriteText(const std::string& rel, const std::string& text);
  void WriteJpg(const std::string& rel, const Image& img, int quality = 92);
  void WritePng(const std::string& rel, const Image& img);
  void WriteTga(const std::string& rel, const Image& img);
  void Note(const std::string& line) { notes_.push_back(line); }
  std::string Manifest() const;

 private:
  std::string root_;
  std::vector<std::string> files_;
  std::vector<std::string> notes_;
};

// Generators, one per kind of asset.
void BuildTextures(Output& out);
void BuildFlames(Output& out);
void BuildLevel(Output& out, const std::string& level_source);
void BuildModels(Output& out);
void BuildSounds(Output& out);
// The launcher logo "inc/logo.jpg": 800 wide, kLogoFileHeight high.
constexpr int kLogoFileHeight = 400;
void BuildLogo(Output& out);
void CopyScripts(Output& out, const std::string& source_dir);

}  // namespace assets
