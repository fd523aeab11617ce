// Procedural surface textures with normal maps derived from their height fields. Every texture
// tiles: all noise is periodic over the image.
#include <algorithm>
#include <functional>

#include "builder.h"

namespace assets {
namespace {

// One shader sample: colour, an alpha that Make writes only for "/alpha/" outputs, and a height h
// that feeds only the normal map. The defaults give opaque black at mid height.
struct Texel {
  float r = 0, g = 0, b = 0, a = 1, h = 0.5f;
};
using Shader = std::function<Texel(float u, float v)>;

// Writes name.jpg / name_NRM.jpg, or the .tga pair with alpha for names under "/alpha/".
void Make(Output& out, const std::string& name, int w, int h, float bump, const Shader& f) {
  // Any name containing "/alpha/" selects a 4-channel image and the TGA pair; every other name
  // gets 3-channel JPEGs.
  bool alpha = name.find("/alpha/") != std::string::npos;
  Image img(w, h, alpha ? 4 : 3);
  std::vector<float> height(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Samples at pixel centres, so u and v never reach 0 or 1. For example, with w = 256, x = 0
      // gives u ≈ 0.00195 and x = 255 gives u ≈ 0.998. Shaders that take static_cast<int>(u * n)
      // therefore always get 0..n-1.
      Texel t = f((x + 0.5f) / w, (y + 0.5f) / h);
      float* p = img.At(x, y);
      p[0] = t.r;
      p[1] = t.g;
      p[2] = t.b;
      if (alpha) p[3] = t.a;
      // Height is stored row-major (y * w + x), the layout NormalMapFromHeight is given along with
      // w and h.
      height[size_t(y) * w + x] = t.h;
    }
  }
  Image nrm = NormalMapFromHeight(height, w, h, bump);
  if (alpha) {
    out.WriteTga(name + ".tga", img);
    // The normal image is read with a stride of 3 and copied into a 4-channel image with alpha 1,
    // so both files of a TGA pair carry alpha.
    Image n4(w, h, 4);
    for (int i = 0; i < w * h; ++i) {
      for (int c = 0; c < 3; ++c) n4.p[size_t(i) * 4 + c] = nrm.p[size_t(i) * 3 + c];
      n4.p[size_t(i) * 4 + 3] = 1.0f;
    }
    out.WriteTga(name + "_NRM.tga", n4);
  } else {
    out.WriteJpg(name + ".jpg", img);
    out.WriteJpg(name + "_NRM.jpg", nrm);
  }
}

Texel Rgb(float r, float g, float b, float h) {
  Texel t;
  t.r = r;
  t.g = g;
  t.b = b;
  t.h = h;
  return t;
}

// Courses of blocks with random widths, each course starting at a random offset; tiles in u and v.
struct Masonry {
  int courses;
  std::vector<std::vector<float>> edges;  // per course: block starts in [0, 1), sorted, first at offset
  // Each of the n courses is cut independently from the same Rng stream, so the seed fixes the
  // whole layout.
  Masonry(int n, float min_w, float max_w, uint32_t seed) : courses(n), edges(n) {
    Rng rng(seed);
    for (int c = 0; c < n; ++c) {
      float pos = 0.0f;
      std::vector<float> starts;
      // Stops once less than about min_w is left. The 0.999 keeps a rounding remainder just under
      // min_w from opening a sliver block.
      while (pos < 1.0f - min_w * 0.999f) {
        starts.push_back(pos);
        float wdt = rng.Range(min_w, max_w);
        // Stretches a block to 1.0 when it would leave a gap narrower than min_w. Example: min_w
        // 0.14, pos 0.8, wdt 0.15 leaves 0.05, so wdt becomes 0.2 and the course ends exactly at
        // 1.0.
        if (1.0f - (pos + wdt) < min_w) wdt = 1.0f - pos;
        pos += wdt;
      }
      float off = rng.Uniform();
      // Rotates every start by off and wraps it into [0, 1). Example: starts {0, 0.3, 0.6} with
      // off 0.5 become {0.5, 0.8, 0.1}, sorted below to {0.1, 0.5, 0.8}. One block then straddles
      // u = 0.
      for (float& s : starts) s = s + off - std::floor(s + off);
      std::sort(starts.begin(), starts.end());
      edges[c] = starts;
    }
  }
  // Block id, and the distance (in block-local units of u and v) to the nearest joint.
  void Locate(float u, float v, int* id, float* du, float* dv, float* lu, float* lv) const {
    // The min only clamps v = 1 into the last course. A negative v is not clamped, so callers pass
    // values already wrapped into [0, 1).
    int c = std::min(courses - 1, static_cast<int>(v * courses));
    // Position within the course, in [0, 1). It is divided by courses below so that dv is in v
    // units like du.
    float cv = v * courses - c;
    const auto& e = edges[c];
    // The scan leaves k at the last start not greater than u.
    size_t k = 0;
    while (k + 1 < e.size() && u >= e[k + 1]) ++k;
    float start, end;
    int idx;
    // A u before the first start lies in the block that wraps around u = 0. That block runs from
    // the last start shifted down by 1 to e[0].
    if (u < e[0]) {
      start = e.back() - 1.0f;
      end = e[0];
      // Gives the wrapped block the same index it gets past the last start, so both halves share
      // one id, c * 64 + idx.
      idx = static_cast<int>(e.size()) - 1;
    } else {
      start = e[k];
      // The last block ends at e[0] + 1, the far end of the block that wraps.
      end = (k + 1 < e.size()) ? e[k + 1] : e[0] + 1.0f;
      idx = static_cast<int>(k);
    }
    *id = c * 64 + idx;
    *du = std::min(u - start, end - u);
    *dv = std::min(cv, 1.0f - cv) / courses;
    *lu = (u - start) / (end - start);
    *lv = cv;
  }
};

// Builds the wall from the block layout in m plus noise. warm tints the stone: 1 scales r, g and b
// by 1.10, 0.99 and 0.86; -0.5 by 0.95, 0.96 and 0.95.
Texel StoneWall(const Masonry& m, float u, float v, uint32_t seed, float warm) {
  int id;
  float du, dv, lu, lv;
  // Offsets the lookup by a small noise so joints wobble instead of running straight.
  float wu = u + 0.004f * (Fbm2(u * 16, v * 16, 16, 3, seed + 7) - 0.5f);
  float wv = v + 0.004f * (Fbm2(u * 16 + 5, v * 16, 16, 3, seed + 8) - 0.5f);
  // Wraps the warped coordinates back into [0, 1) because Locate's course index has only an upper
  // clamp.
  wu -= std::floor(wu);
  wv -= std::floor(wv);
  m.Locate(wu, wv, &id, &du, &dv, &lu, &lv);
  // Distance to the nearest joint in either direction, in uv units.
  float joint = std::min(du, dv);
  // Hashing the block id gives one tone per whole block, including both halves of a block that
  // wraps.
  float tone = Hash(id, 3, 1, seed);
  float grain = Fbm2(u * 64, v * 64, 64, 4, seed + 1);
  float coarse = Fbm2(u * 8, v * 8, 8, 4, seed + 2);
  float mortar_w = 0.006f + 0.004f * Noise2(u * 32, v * 32, 32, seed + 3);
  // edge is 0 inside the mortar and rises to 1 over the 0.012 beyond it.
  float edge = SmoothStep(mortar_w, mortar_w + 0.012f, joint);
  float chip = Fbm2(u * 24, v * 24, 24, 3, seed + 4);
  // Eats into block edges where chip noise is low. Adding edge * 0.4 lets full-stone texels (edge
  // 1) stay whole down to chip 0.05, while half-edge texels need chip 0.25.
  edge *= SmoothStep(0.25f, 0.45f, chip + edge * 0.4f);
  // Mortar sits near 0.15 and stone is raised by up to 0.6, which gives the normal map its joints.
  float height = 0.15f + 0.6f * edge + 0.18f * edge * (coarse - 0.5f) + 0.08f * grain;
  float base = 0.30f + 0.16f * tone + 0.18f * (coarse - 0.5f) + 0.12f * (grain - 0.5f);
  float moss = SmoothStep(0.62f, 0.8f, Fbm2(u * 4, v * 4, 4, 5, seed + 5)) * 0.5f;
  float r = base * (1.0f + 0.10f * warm), g = base * (0.97f + 0.02f * warm), b = base * (0.92f - 0.06f * warm);
  // moss is at most 0.5, so at full moss r drops to 0.85r, g to 0.925g and b to 0.8b.
  r = Mix(r, r * 0.7f, moss);
  g = Mix(g, g * 0.85f, moss);
  b = Mix(b, b * 0.6f, moss);
  float mortar = 0.2f + 0.08f * grain;
  float k = edge;
  // edge blends from the mortar colour in the joints to the stone colour.
  return Rgb(Mix(mortar * 0.95f, r, k), Mix(mortar * 0.92f, g, k), Mix(mortar * 0.85f, b, k), height);
}

// Cellular stones, cells to a side, lightened by lightness. The coordinates are warped the same
// way as in StoneWall.
Texel Flagstones(float u, float v, uint32_t seed, int cells, float lightness) {
  float wu = u + 0.02f * (Fbm2(u * 8, v * 8, 8, 3, seed + 1) - 0.5f);
  float wv = v + 0.02f * (Fbm2(u * 8 + 3, v * 8, 8, 3, seed + 2) - 0.5f);
  float f1, f2;
  int id;
  Cells2(wu * cells, wv * cells, cells, seed, &f1, &f2, &id);
  // f2 - f1 nears 0 on the border between two cells, so this gap is small along the joints.
  float gap = (f2 - f1);
  float edge = SmoothStep(0.04f, 0.12f, gap);
  // Hashing the cell id gives one tone per stone.
  float tone = Hash(id, 9, 9, seed);
  float grain = Fbm2(u * 96, v * 96, 96, 3, seed + 3);
  float wear = Fbm2(u * 6, v * 6, 6, 4, seed + 4);
  float base = lightness * (0.75f + 0.35f * tone) + 0.10f * (wear - 0.5f) + 0.08f * (grain - 0.5f);
  float height = 0.1f + 0.7f * edge * (0.85f + 0.15f * wear) + 0.06f * grain;
  float dirt = 0.16f + 0.05f * grain;
  float r = base * 1.02f, g = base * 0.98f, b = base * 0.92f;
  return Rgb(Mix(dirt, r, edge), Mix(dirt * 0.95f, g, edge), Mix(dirt * 0.85f, b, edge), height);
}

// A 4 × 4 checker of veined tiles with grout lines.
Texel Marble(float u, float v, uint32_t seed) {
  int tiles = 4;
  float tu = u * tiles, tv = v * tiles;
  // Since u and v stay below 1, ix and iy run 0..3, and (ix + iy) & 1 alternates light and dark
  // tiles.
  int ix = static_cast<int>(tu), iy = static_cast<int>(tv);
  float fu = tu - ix, fv = tv - iy;
  bool dark = ((ix + iy) & 1) != 0;
  float vein_n = Fbm2(u * 12, v * 12, 12, 5, seed + (dark ? 11 : 0));
  // The integer factors 9 and 5 keep the sine periodic over u and v. The 0.25 power pushes |sin|
  // toward 1 (0.5 becomes about 0.84, 0.01 about 0.32), so veins stay thin.
  float vein = std::pow(std::abs(std::sin((u * 9 + v * 5) * 6.2831853f + vein_n * 9.0f)), 0.25f);
  // Distance to the nearest tile side, in tile-local units.
  float joint = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
  float edge = SmoothStep(0.008f, 0.025f, joint);
  float base = dark ? 0.22f + 0.06f * vein : 0.42f + 0.10f * vein;
  float r = dark ? base * 1.1f : base * 1.02f, g = dark ? base * 0.9f : base * 0.97f, b = dark ? base * 0.85f : base * 0.88f;
  float grout = 0.12f;
  return Rgb(Mix(grout, r, edge), Mix(grout, g, edge), Mix(grout, b, edge), 0.2f + 0.6f * edge + 0.02f * vein);
}

// planks strips run along u when along_u is set, otherwise along v. a is the coordinate along a
// plank and b the one across.
Texel Wood(float u, float v, uint32_t seed, int planks, float dark, bool along_u) {
  float a = along_u ? u : v, b = along_u ? v : u;
  float pb = b * planks;
  int plank = static_cast<int>(pb);
  // fb is the position across the current plank, in [0, 1).
  float fb = pb - plank;
  float shift = Hash(plank, 1, 2, seed);
  float n = Fbm2((along_u ? a : b) * 8 + shift * 5, (along_u ? b : a) * 8, 8, 4, seed + plank);
  // 6 cycles across each plank and 2 along a, both integers, so the grain repeats with the image.
  float grain = std::sin((fb * 3.0f + shift * 10 + n * 4.0f) * 6.2831853f * 2.0f + a * 6.2831853f * 2.0f);
  float fine = Fbm2(a * 4, b * 256, 256, 2, seed + 5);
  float ring = 0.5f + 0.5f * grain;
  float knot = SmoothStep(0.8f, 0.95f, Noise2(a * 6 + shift * 7, pb * 2, 6, seed + 9));
  // Darkens plank sides within 0.04 of a plank width.
  float joint = SmoothStep(0.0f, 0.04f, std::min(fb, 1 - fb));
  // End joints fall every 0.5 along a, shifted by the plank's hash so neighbouring planks' ends
  // are staggered.
  float fa = std::fmod(a + shift, 0.5f);
  float endjoint = SmoothStep(0.0f, 0.006f, std::min(fa, 0.5f - fa));
  float tone = 0.8f + 0.3f * Hash(plank, 7, 3, seed);
  float base = (0.22f + 0.10f * ring + 0.06f * fine - 0.10f * knot) * tone * dark;
  // In the joints j is 0, so the colour falls to the constant 0.03, 0.02, 0.01.
  float j = joint * endjoint;
  return Rgb(base * 1.25f * j + 0.03f, base * 0.85f * j + 0.02f, base * 0.5f * j + 0.01f,
             0.3f + 0.5f * j + 0.08f * ring + 0.05f * fine);
}

Texel Iron(float u, float v, uint32_t seed, float rust) {
  float hammer = Fbm2(u * 24, v * 24, 24, 3, seed);
  // Stretched 32 times more in v than in u, so scratches run along u.
  float scratch = Fbm2(u * 4, v * 128, 128, 2, seed + 1);
  // The rust mask is scaled by rust. Rust pulls the colour toward 0.30, 0.15, 0.07 and lowers
  // height by up to 0.1.
  float rs = SmoothStep(0.55f, 0.75f, Fbm2(u * 6, v * 6, 6, 5, seed + 2)) * rust;
  float base = 0.16f + 0.10f * hammer + 0.05f * scratch;
  return Rgb(Mix(base, 0.30f, rs), Mix(base * 1.02f, 0.15f, rs), Mix(base * 1.08f, 0.07f, rs),
             0.5f + 0.3f * hammer - 0.1f * rs);
}

}  // namespace

void BuildTextures(Output& out) {
  // Captured by reference below. Make runs the shader for every pixel before it returns, while the
  // Masonry is still alive.
  const Masonry wall(8, 0.14f, 0.30f, 11);
  Make(out, "textures/castle/stone_wall", 1024, 1024, 6.0f,
       [&](float u, float v) { return StoneWall(wall, u, v, 101, 0.0f); });
  const Masonry hall(8, 0.16f, 0.36f, 15);
  Make(out, "textures/castle/hall_wall", 1024, 1024, 6.0f, [&](float u, float v) {
    Texel t = StoneWall(hall, u, v, 131, 0.5f);
    t.r *= 1.05f;
    return t;
  });
  const Masonry chamber(8, 0.12f, 0.26f, 16);
  Make(out, "textures/castle/chamber_wall", 1024, 1024, 6.0f,
       [&](float u, float v) { return StoneWall(chamber, u, v, 132, -0.3f); });
  const Masonry chapel(8, 0.18f, 0.34f, 12);
  Make(out, "textures/castle/chapel_wall", 1024, 1024, 6.0f,
       [&](float u, float v) {
         Texel t = StoneWall(chapel, u, v, 102, 1.0f);
         t.r *= 1.15f;
         t.g *= 1.08f;
         return t;
       });
  // Twice the courses and narrower blocks give smaller stones on the 512-pixel ceiling.
  const Masonry vault(16, 0.08f, 0.16f, 13);
  Make(out, "textures/castle/ceiling", 512, 512, 4.0f,
       [&](float u, float v) {
         Texel t = StoneWall(vault, u, v, 103, -0.5f);
         t.r *= 0.7f;
         t.g *= 0.7f;
         t.b *= 0.72f;
         return t;
       });
  Make(out, "textures/castle/stone_floor", 1024, 1024, 5.0f,
       [](float u, float v) { return Flagstones(u, v, 104, 6, 0.36f); });
  Make(out, "textures/castle/hall_floor", 1024, 1024, 5.0f,
       [](float u, float v) { return Flagstones(u, v, 105, 4, 0.42f); });
  Make(out, "textures/castle/chapel_floor", 1024, 1024, 3.0f, [](float u, float v) { return Marble(u, v, 106); });
  Make(out, "textures/castle/wood_beam", 512, 512, 3.0f,
       [](float u, float v) { return Wood(u, v, 107, 4, 0.8f, true); });
  Make(out, "textures/castle/wood_ceiling", 512, 512, 3.0f,
       [](float u, float v) { return Wood(u, v, 108, 8, 0.65f, true); });
  Make(out, "textures/castle/hall_ceiling", 512, 512, 3.0f,
       [](float u, float v) { return Wood(u, v, 133, 6, 0.75f, true); });
  Make(out, "textures/castle/door_wood", 512, 512, 4.0f, [](float u, float v) {
    Texel t = Wood(u, v, 109, 5, 0.9f, false);
    // Two iron straps centred at v 0.18 and 0.82. With half-width 0.035 the upper one covers v
    // 0.145 to 0.215.
    for (float band : {0.18f, 0.82f}) {
      float d = std::abs(v - band);
      if (d < 0.035f) {
        Texel m = Iron(u, v, 110, 0.6f);
        float rivet = 0.0f;
        for (int k = 0; k < 5; ++k) {
          // Five rivets at u 0.1, 0.3, 0.5, 0.7 and 0.9 on each strap's centre line.
          float cx = 0.1f + 0.2f * k;
          float rr = std::sqrt((u - cx) * (u - cx) + (v - band) * (v - band));
          // Full within 0.008 of a rivet centre, fading to nothing by 0.016.
          rivet = std::max(rivet, 1.0f - SmoothStep(0.008f, 0.016f, rr));
        }
        m.h = 0.85f + 0.15f * rivet;
        // The iron texel replaces the wood completely, height included.
        t = m;
        t.r += 0.1f * rivet;
        t.g += 0.1f * rivet;
        t.b += 0.1f * rivet;
      }
    }
    return t;
  });
  Make(out, "textures/castle/metal", 256, 256, 3.0f, [](float u, float v) { return Iron(u, v, 111, 0.8f); });
  // Widths between 0.12 and 0.13 make near-uniform bricks, except where a course's last block is
  // stretched to reach 1.0.
  const Masonry brick(16, 0.12f, 0.13f, 14);
  Make(out, "textures/castle/fireplace_brick", 512, 512, 5.0f, [&](float u, float v) {
    Texel t = StoneWall(brick, u, v, 112, 2.5f);
    // Soot scales all three channels, after red is boosted and green and blue are cut.
    float soot = 0.35f + 0.65f * Fbm2(u * 4, v * 4, 4, 4, 113);
    t.r = t.r * 1.3f * soot;
    t.g = t.g * 0.8f * soot;
    t.b = t.b * 0.6f * soot;
    return t;
  });
  Make(out, "textures/castle/banner", 256, 512, 4.0f, [](float u, float v) {
    // Red cloth hanging in folds, a gold border and a gold tower on a dark disc.
    float folds = 0.5f + 0.5f * std::sin(u * 6.2831853f * 5 + 1.5f * Fbm2(u * 4, v * 2, 4, 3, 134));
    float weave = Fbm2(u * 128, v * 256, 128, 2, 135);
    float shade = 0.55f + 0.45f * folds;
    float r = (0.42f + 0.06f * weave) * shade, g = (0.05f + 0.02f * weave) * shade, b = (0.06f + 0.02f * weave) * shade;
    float h = 0.4f + 0.35f * folds + 0.05f * weave;
    auto gold = [&](float k) {
      r = Mix(r, 0.75f * shade, k);
      g = Mix(g, 0.55f * shade, k);
      b = Mix(b, 0.18f * shade, k);
      h += 0.1f * k;
    };
    // Doubling the u distance halves the side border. Gold covers u within about 0.025 to 0.03 of
    // the sides, and v within 0.05 to 0.06 of the top and bottom.
    float border = std::min(std::min(u, 1 - u) * 2, std::min(v, 1 - v));
    gold(1.0f - SmoothStep(0.05f, 0.06f, border));
    float cx = u - 0.5f, cy = (v - 0.42f) * 2;
    // cy * cy * 0.25 undoes the doubling, so disc is plain distance from (0.5, 0.42). The disc is
    // a circle of radius 0.34 in uv.
    float disc = std::sqrt(cx * cx + cy * cy * 0.25f);
    if (disc < 0.34f) {
      r *= 0.35f;
      g *= 0.35f;
      b *= 0.6f;
    }
    // Equals SmoothStep(0.31, 0.33) minus SmoothStep(0.33, 0.35), a gold ring peaking at disc 0.33
    // that never goes negative.
    gold(1.0f - SmoothStep(0.33f, 0.35f, disc) - (1.0f - SmoothStep(0.31f, 0.33f, disc)));
    bool tower = std::fabs(cx) < 0.12f && cy > -0.35f && cy < 0.45f;
    // (cx + 0.17) / 0.068 splits the tower top into 5 slots, 0..4. The even slots give 3 merlons.
    bool merlon = cy <= -0.35f && cy > -0.5f && std::fabs(cx) < 0.17f && static_cast<int>((cx + 0.17f) / 0.068f) % 2 == 0;
    // A gate gap through the lower tower, where cy > 0.2, that is v > 0.52.
    bool gate = std::fabs(cx) < 0.04f && cy > 0.2f;
    if ((tower || merlon) && !gate) gold(1.0f);
    // Fringe along the bottom edge.
    if (v > 0.96f) {
      // 40 cycles across the width. Strands are gold where |sin| exceeds 0.4.
      float strand = std::fabs(std::sin(u * 6.2831853f * 40));
      gold(strand > 0.4f ? 1.0f : 0.0f);
    }
    return Rgb(r, g, b, h);
  });
  Make(out, "textures/castle/alpha/window_grate", 256, 256, 4.0f, [](float u, float v) {
    float a = u + v, b = u - v;
    // a and b run along the two diagonals. da is the distance to the nearest multiple of 0.25 in
    // a, scaled by 4, so bars lie where it is below about 0.05.
    float da = std::abs(a * 4 - std::round(a * 4)), db = std::abs(b * 4 - std::round(b * 4));
    float bar = std::max(1.0f - SmoothStep(0.05f, 0.08f, da), 1.0f - SmoothStep(0.05f, 0.08f, db));
    float frame = 1.0f - SmoothStep(0.03f, 0.05f, std::min(std::min(u, 1 - u), std::min(v, 1 - v)));
    float m = std::max(bar, frame);
    Texel t = Iron(u, v, 114, 0.5f);
    // Alpha is the bar and frame mask, so the holes come out transparent.
    t.a = m;
    t.h = 0.2f + 0.7f * m;
    return t;
  });
  Make(out, "textures/castle/alpha/stained_glass", 512, 512, 3.0f, [](float u, float v) {
    float f1, f2;
    int id;
    // Five cells to a side give the glass panes. id picks each pane's colour.
    Cells2(u * 5, v * 5, 5, 115, &f1, &f2, &id);
    float lead = 1.0f - SmoothStep(0.05f, 0.09f, f2 - f1);
    float frame = 1.0f - SmoothStep(0.02f, 0.04f, std::min(std::min(u, 1 - u), std::min(v, 1 - v)));
    lead = std::max(lead, frame);
    static const float palette[6][3] = {{0.10f, 0.18f, 0.65f}, {0.70f, 0.08f, 0.06f}, {0.10f, 0.50f, 0.15f},
                                        {0.85f, 0.62f, 0.10f}, {0.45f, 0.10f, 0.55f}, {0.15f, 0.45f, 0.70f}};
    // The % 6 maps a product of exactly 6 back to palette entry 0.
    const float* c = palette[static_cast<int>(Hash(id, 5, 5, 116) * 6) % 6];
    float streak = 0.8f + 0.4f * Fbm2(u * 16, v * 64, 16, 3, 117);
    Texel t = Rgb(Mix(c[0] * streak, 0.05f, lead), Mix(c[1] * streak, 0.05f, lead), Mix(c[2] * streak, 0.05f, lead),
                  0.3f + 0.5f * lead);
    // Panes are 0.55 opaque, while lead and frame are fully opaque.
    t.a = Mix(0.55f, 1.0f, lead);
    return t;
  });
  Make(out, "textures/castle/alpha/night_clouds", 256, 256, 2.0f, [](float u, float v) {
    // Heavy clouds with a pale rim where the moon breaks through.
    float c = Fbm2(u * 3, v * 3, 3, 6, 136);
    float rim = SmoothStep(0.55f, 0.7f, c) * (1.0f - SmoothStep(0.7f, 0.85f, c));
    float base = 0.05f + 0.22f * c * c + 0.25f * rim;
    // Written as a TGA with an alpha channel, but alpha is 1 everywhere.
    Texel t = Rgb(base * 0.75f, base * 0.85f, base * 1.2f, 0.3f + 0.4f * c);
    t.a = 1.0f;
    return t;
  });
  Make(out, "textures/common/notex", 256, 256, 2.0f, [](float u, float v) {
    // An 8 × 8 checker. The light squares are also raised.
    bool check = ((static_cast<int>(u * 8) + static_cast<int>(v * 8)) & 1) != 0;
    float g = check ? 0.45f : 0.3f;
    return Rgb(g, g, g, check ? 0.6f : 0.4f);
  });
  Make(out, "textures/common/caulk", 64, 64, 1.0f, [](float u, float v) {
    // A 4 × 4 checker in two pinks at a flat height.
    bool check = ((static_cast<int>(u * 4) + static_cast<int>(v * 4)) & 1) != 0;
    return Rgb(check ? 0.8f : 0.6f, 0.3f, check ? 0.7f : 0.5f, 0.5f);
  });
  Make(out, "textures/sky/storm_night", 256, 256, 1.0f, [](float u, float v) {
    float c = Fbm2(u * 4, v * 4, 4, 6, 118);
    return Rgb(0.02f + 0.08f * c, 0.03f + 0.09f * c, 0.06f + 0.14f * c, 0.5f);
  });

  // Prop textures live next to the props that name them.
  Make(out, "models/castle/knight_steel", 512, 512, 3.0f, [](float u, float v) {
    Texel t = Iron(u, v, 120, 0.15f);
    // |sin| reaches 0 twelve times over v, so seams fall every 1/12.
    float plate = std::abs(std::sin(v * 6.2831853f * 6.0f));
    // seam is 0 at each seam and 1 once |sin| passes 0.08, darkening only a thin line.
    float seam = SmoothStep(0.0f, 0.08f, plate);
    t.r = t.r * 1.8f * seam + 0.05f;
    t.g = t.g * 1.8f * seam + 0.05f;
    t.b = t.b * 1.9f * seam + 0.06f;
    t.h = 0.3f + 0.5f * seam;
    return t;
  });
  Make(out, "models/castle/statue_stone", 512, 512, 3.0f, [](float u, float v) {
    float g = Fbm2(u * 32, v * 32, 32, 5, 121);
    // One hash per texel of the 512-pixel image. Values above 0.93 add a 0.15 bright speck.
    float speck = Hash(static_cast<int>(u * 512), static_cast<int>(v * 512), 0, 122);
    float base = 0.45f + 0.2f * g + (speck > 0.93f ? 0.15f : 0.0f);
    return Rgb(base, base * 0.97f, base * 0.92f, 0.4f + 0.4f * g);
  });
  Make(out, "models/castle/chair_wood", 256, 256, 3.0f, [](float u, float v) { return Wood(u, v, 123, 3, 0.7f, true); });
  Make(out, "models/castle/chest_wood", 512, 512, 4.0f, [](float u, float v) {
    Texel t = Wood(u, v, 124, 6, 0.8f, true);
    // Iron straps 0.08 wide centred at u 0.1 and 0.9 replace the wood there.
    if (std::abs(u - 0.1f) < 0.04f || std::abs(u - 0.9f) < 0.04f) {
      t = Iron(u, v, 125, 0.7f);
      t.h = 0.9f;
    }
    return t;
  });
  Make(out, "models/castle/iron_black", 256, 256, 2.0f, [](float u, float v) {
    Texel t = Iron(u, v, 126, 0.3f);
    t.r *= 0.7f;
    t.g *= 0.7f;
    t.b *= 0.7f;
    return t;
  });
  Make(out, "models/castle/candle_wax", 256, 256, 2.0f, [](float u, float v) {
    float drip = Fbm2(u * 8, v * 2, 8, 4, 127);
    float base = 0.78f + 0.12f * drip;
    return Rgb(base, base * 0.93f, base * 0.78f, 0.3f + 0.5f * drip);
  });
  Make(out, "models/castle/torch_wood", 256, 256, 3.0f, [](float u, float v) {
    Texel t = Wood(u, v, 128, 2, 0.6f, false);
    float wrap = std::abs(std::sin((v * 12 + u * 2) * 6.2831853f));
    // The lower 30% in v becomes dark pitch. Only there does wrap, the spiral binding, shape the
    // height.
    if (v < 0.3f) {
      float pitch = 0.05f + 0.05f * Fbm2(u * 16, v * 16, 16, 3, 129);
      t = Rgb(pitch, pitch * 0.8f, pitch * 0.6f, 0.4f + 0.3f * wrap);
    }
    return t;
  });
  Make(out, "models/castle/ghost_cloth", 256, 256, 2.0f, [](float u, float v) {
    // 8 fold cycles across u, bent by noise. folds doubles as the height.
    float folds = 0.5f + 0.5f * std::sin(u * 6.2831853f * 8 + 3.0f * Fbm2(u * 4, v * 4, 4, 4, 130));
    float base = 0.25f + 0.25f * folds;
    return Rgb(base * 0.8f, base * 1.1f, base * 0.9f, folds);
  });
}

}  // namespace assets
