/*
 * Holds the asset builder's shared helpers: value noise and cellular noise with fractal sums, a
 * height-to-normal-map converter, and the Output writer. Each image writer turns float pixels into
 * bytes with ToBytes and lets stb_image_write encode them into memory through the Append callback.
 * It then hands the encoded bytes to WriteFile, which creates the parent directories, writes the
 * file and records its relative path. Manifest lists those paths in write order, then the notes.
 */
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "builder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace assets {
namespace {

// Calls mkdir on every prefix that ends just before a slash, so "a/b/c.png" makes "a" and then
// "a/b". Starting at index 1 keeps a leading slash from producing an empty path. Return values are
// ignored, so directories that already exist are passed over.
void MakeDirs(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

std::vector<uint8_t> ToBytes(const Image& img) {
  std::vector<uint8_t> bytes(img.p.size());
  for (size_t i = 0; i < img.p.size(); ++i) {
    // Values are clamped to 0..1 and then rounded, so 0.5 becomes 127.5 and then 128, and
    // out-of-range values saturate at 0 or 255.
    bytes[i] = static_cast<uint8_t>(std::lround(Clamp01(img.p[i]) * 255.0f));
  }
  return bytes;
}

// Write callback for stb_image_write; each chunk it emits is appended, so the vector ends up
// holding the whole encoded file.
void Append(void* context, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(context);
  const auto* b = static_cast<const uint8_t*>(data);
  v->insert(v->end(), b, b + size);
}

}  // namespace

// Lattice indices go through Wrap with period before hashing, so the pattern can repeat every
// period cells; Smooth eases the fractions before the bilinear mix.
float Noise2(float x, float y, int period, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = Smooth(x - fx), ty = Smooth(y - fy);
  int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
  int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
  float a = Hash(x0, y0, 0, seed), b = Hash(x1, y0, 0, seed);
  float c = Hash(x0, y1, 0, seed), d = Hash(x1, y1, 0, seed);
  return Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
}

// Works like Noise2 without a period: it mixes two bilinear layers at iz and iz + 1 by tz.
float Noise3(float x, float y, float z, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  float tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
  float v[2];
  for (int k = 0; k < 2; ++k) {
    float a = Hash(ix, iy, iz + k, seed), b = Hash(ix + 1, iy, iz + k, seed);
    float c = Hash(ix, iy + 1, iz + k, seed), d = Hash(ix + 1, iy + 1, iz + k, seed);
    v[k] = Mix(Mix(a, b, tx), Mix(c, d, tx), ty);
  }
  return Mix(v[0], v[1], tz);
}

// Each octave doubles frequency and period, halves the weight and shifts the seed by 101. Dividing
// by the summed weights keeps the range of one Noise2 call; with 3 octaves the weights are 0.5,
// 0.25 and 0.125, and norm is 0.875. Zero octaves divides 0 by 0.
float Fbm2(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise2(x, y, period, seed + o * 101u);
    norm += amp;
    x *= 2.0f;
    y *= 2.0f;
    period *= 2;
    amp *= 0.5f;
  }
  return sum / norm;
}

float Fbm3(float x, float y, float z, int octaves, uint32_t seed) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise3(x, y, z, seed + o * 101u);
    norm += amp;
    x *= 2.0f;
    y *= 2.0f;
    z *= 2.0f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Gives each of the 3x3 neighbouring cells one feature point, offset 0.15 plus 0.7 times a hash.
// f1 and f2 receive the nearest and second-nearest distances, and id receives the nearest cell's
// wrapped index as row * 4096 + column.
void Cells2(float x, float y, int period, uint32_t seed, float* f1, float* f2, int* id) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float best = 1e9f, second = 1e9f;
  int best_id = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int cx = ix + dx, cy = iy + dy;
      int wx = Wrap(cx, period), wy = Wrap(cy, period);
      float px = cx + 0.15f + 0.7f * Hash(wx, wy, 1, seed);
      float py = cy + 0.15f + 0.7f * Hash(wx, wy, 2, seed);
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best) {
        second = best;
        best = d;
        best_id = wy * 4096 + wx;
      } else if (d < second) {
        second = d;
      }
    }
  }
  *f1 = best;
  *f2 = second;
  *id = best_id;
}

Image NormalMapFromHeight(const std::vector<float>& height, int w, int h, float strength) {
  Image n(w, h, 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Central differences with wrapped neighbours, so the left and right columns of a tiling
      // height map match without a seam.
      float l = height[size_t(y) * w + Wrap(x - 1, w)], r = height[size_t(y) * w + Wrap(x + 1, w)];
      float u = height[size_t(Wrap(y - 1, h)) * w + x], d = height[size_t(Wrap(y + 1, h)) * w + x];
      float dx = (r - l) * strength, dy = (d - u) * strength;
      // Tangent space along the texture coordinates: x toward growing u (columns), y toward growing
      // v (rows, top row first), z out of the surface.
      float nx = -dx, ny = -dy, nz = 1.0f;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      float* o = n.At(x, y);
      // Maps components from -1..1 to 0..1, so a flat spot encodes as (0.5, 0.5, 1).
      o[0] = nx / len * 0.5f + 0.5f;
      o[1] = ny / len * 0.5f + 0.5f;
      o[2] = nz / len * 0.5f + 0.5f;
    }
  }
  return n;
}

// Throws if the file cannot be opened or written; rel joins files_ only after a successful write.
void Output::WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
  std::string path = root_ + "/" + rel;
  MakeDirs(path);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
  files_.push_back(rel);
}

void Output::WriteText(const std::string& rel, const std::string& text) {
  WriteFile(rel, std::vector<uint8_t>(text.begin(), text.end()));
}

void Output::WriteJpg(const std::string& rel, const Image& img, int quality) {
  std::vector<uint8_t> encoded;
  std::vector<uint8_t> raw = ToBytes(img);
  if (!stbi_write_jpg_to_func(Append, &encoded, img.w, img.h, img.c, raw.data(), quality)) {
    throw std::runtime_error("jpeg encoding failed for " + rel);
  }
  WriteFile(rel, encoded);
}

void Output::WritePng(const std::string& rel, const Image& img) {
  std::vector<uint8_t> encoded;
  std::vector<uint8_t> raw = ToBytes(img);
  // Row stride is width times channels, because ToBytes packs the rows without padding.
  if (!stbi_write_png_to_func(Append, &encoded, img.w, img.h, img.c, raw.data(), img.w * img.c)) {
    throw std::runtime_error("png encoding failed for " + rel);
  }
  WriteFile(rel, encoded);
}

void Output::WriteTga(const std::string& rel, const Image& img) {
  std::vector<uint8_t> encoded;
  std::vector<uint8_t> raw = ToBytes(img);
  if (!stbi_write_tga_to_func(Append, &encoded, img.w, img.h, img.c, raw.data())) {
    throw std::runtime_error("tga encoding failed for " + rel);
  }
  WriteFile(rel, encoded);
}

// Emits one "file" line per written path in write order, followed by each note on its own line.
std::string Output::Manifest() const {
  std::ostringstream s;
  for (const auto& f : files_) s << "file " << f << "\n";
  for (const auto& n : notes_) s << n << "\n";
  return s.str();
}

}  // namespace assets
