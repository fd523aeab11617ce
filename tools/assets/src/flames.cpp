// Animated flame strips for candles and torches, the fireplace's fire sheet, and the launcher logo.
#include <stb_easy_font.h>

#include <algorithm>

#include "builder.h"

namespace assets {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Rgba {
  float r, g, b, a;
};

// Colour of burning gas by heat (0..1): deep red at the rim, orange, then a pale yellow core.
Rgba FlameColour(float heat) {
  heat = Clamp01(heat);
  float r = Clamp01(heat * 1.5f), g = std::pow(Clamp01(heat * 1.5f - 0.42f), 1.2f), b = Clamp01(heat * 2.5f - 2.0f);
  float a = Clamp01(heat * 1.8f);
  return {r * a, g * a, b * a, a};
}

// One flame tongue at phase t (0..1, looping), x in -1..1 across, y in 0..1 from base to tip.
float Tongue(float x, float y, float t, uint32_t seed, float wild) {
  float a = 2 * kPi * t;
  float ca = std::cos(a) * 0.8f, sa = std::sin(a) * 0.8f;
  float sway = (Fbm3(y * 2.0f + ca, 1.3f + sa, 0.5f, 3, seed) - 0.5f) * wild;
  float xs = x - sway * y * y * 1.6f;
  float width = 0.62f * std::pow(Clamp01(1.0f - y), 0.7f) * SmoothStep(-0.05f, 0.22f, y);
  float turb = Fbm3(x * 3.0f + ca * 1.5f, y * 3.0f - sa * 1.5f, 2.0f + ca, 4, seed + 9);
  float edge = 1.0f - std::fabs(xs) / std::max(width * (0.75f + 0.5f * turb), 1e-3f);
  float body = SmoothStep(0.0f, 0.5f, edge);
  float height = 0.85f + 0.15f * std::sin(a * 2 + seed);
  float fade = 1.0f - SmoothStep(height * 0.55f, height, y + (turb - 0.5f) * 0.3f);
  return body * fade * (0.65f + 0.3f * turb) * (1.0f - 0.45f * y);
}

// A strip of `frames` frames of w x h pixels, left to right.
void FlameStrip(Output& out, const std::string& name, int frames, int w, int h, float base, float narrow, float wild,
                bool blue_base, uint32_t seed) {
  Image img(w * frames, h, 4);
  for (int f = 0; f < frames; ++f) {
    float t = static_cast<float>(f) / frames;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float fx = ((x + 0.5f) / w) * 2 - 1;
        float fy = (1.0f - (y + 0.5f) / h - base) / (1.0f - base);  // 0 at the base, 1 at the top
        float heat = fy < -0.1f ? 0.0f : Tongue(fx * narrow, std::max(fy, 0.0f), t, seed, wild);
        Rgba c = FlameColour(heat);
        if (blue_base && fy > -0.05f && fy < 0.18f) {
          float bl = (1 - SmoothStep(0.0f, 0.18f, fy)) * Clamp01(1 - std::fabs(fx) * 2.2f) * 0.5f;
          c.b = std::max(c.b, bl);
          c.g = std::max(c.g, bl * 0.4f);
          c.a = std::max(c.a, bl);
        }
        // A soft halo around the flame.
        float dx = fx, dy = (fy - 0.3f) * 0.7f;
        float halo = std::exp(-(dx * dx + dy * dy) * 5.0f) * 0.12f;
        float* p = img.At(f * w + x, y);
        p[0] = Clamp01(c.r + halo);
        p[1] = Clamp01(c.g + halo * 0.5f);
        p[2] = Clamp01(c.b + halo * 0.15f);
        p[3] = Clamp01(c.a + halo);
      }
    }
  }
  out.WritePng(name, img);
}

void FireSheet(Output& out) {
  const int cell = 128, cols = 4, rows = 4, frames = cols * rows;
  Image img(cell * cols, cell * rows, 4);
  for (int f = 0; f < frames; ++f) {
    float t = static_cast<float>(f) / frames;
    int ox = (f % cols) * cell, oy = (f / cols) * cell;
    for (int y = 0; y < cell; ++y) {
      for (int x = 0; x < cell; ++x) {
        float u = (x + 0.5f) / cell, v = 1.0f - (y + 0.5f) / cell;  // v: 0 at the hearth
        float heat = 0;
        const float spots[5] = {0.18f, 0.36f, 0.52f, 0.68f, 0.84f};
        for (int k = 0; k < 5; ++k) {
          float size = 0.20f + 0.05f * (k % 2);
          float tall = 0.75f + 0.25f * std::sin(2 * kPi * t + k * 1.7f);
          float lx = (u - spots[k]) / size, ly = (v - 0.2f) / tall;
          if (ly > -0.1f && std::fabs(lx) < 1.6f) heat += Tongue(lx, std::max(ly, 0.0f), t + 0.2f * k, 1400 + k, 0.8f);
        }
        heat = Clamp01(heat);
        Rgba c = FlameColour(heat);
        // Logs across the hearth with glowing cracks.
        float log1 = std::fabs(v - 0.12f - 0.05f * (u - 0.5f)) < 0.055f && u > 0.08f && u < 0.92f ? 1.0f : 0.0f;
        float log2 = std::fabs(v - 0.08f + 0.06f * (u - 0.5f)) < 0.05f && u > 0.12f && u < 0.88f ? 1.0f : 0.0f;
        float wood = std::max(log1, log2);
        if (wood > 0 && heat < 0.6f) {
          float ember = SmoothStep(0.6f, 0.85f, Fbm3(u * 14, v * 14, 3 + std::cos(2 * kPi * t), 3, 1410));
          float bark = 0.10f + 0.06f * Fbm2(u * 40, v * 10, 40, 2, 1411);
          c = {Clamp01(bark * 0.9f + ember * 1.0f), Clamp01(bark * 0.5f + ember * 0.35f), bark * 0.3f, 1.0f};
        }
        float* p = img.At(ox + x, oy + y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
      }
    }
  }
  out.WritePng("textures/animation/fire.png", img);
}

}  // namespace

void BuildFlames(Output& out) {
  FlameStrip(out, "textures/animation/candle.png", 65, 32, 64, 0.08f, 1.25f, 0.35f, true, 1500);
  FlameStrip(out, "textures/animation/torch.png", 17, 128, 128, 0.05f, 0.8f, 1.0f, false, 1501);
  FireSheet(out);
}

namespace {

// The image resampled to the given number of rows (linear between rows).
Image StretchRows(const Image& img, int rows) {
  Image out(img.w, rows, img.c);
  for (int y = 0; y < rows; ++y) {
    float src = (y + 0.5f) * img.h / rows - 0.5f;
    int y0 = std::clamp(static_cast<int>(std::floor(src)), 0, img.h - 1);
    int y1 = std::min(y0 + 1, img.h - 1);
    float t = Clamp01(src - static_cast<float>(y0));
    for (int x = 0; x < img.w; ++x) {
      for (int k = 0; k < img.c; ++k) out.At(x, y)[k] = Mix(img.At(x, y0)[k], img.At(x, y1)[k], t);
    }
  }
  return out;
}

// The window icon: the middle of the castle and its title, box-filtered down to 32 x 32.
Image IconFrom(const Image& logo) {
  constexpr int kSide = 32, kX0 = 170, kY0 = 0, kBox = 300;
  Image icon(kSide, kSide, 4);
  const int step = kBox / kSide;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      float sum[3] = {0, 0, 0};
      for (int dy = 0; dy < step; ++dy) {
        for (int dx = 0; dx < step; ++dx) {
          const float* p = logo.At(kX0 + x * step + dx, kY0 + y * step + dy);
          for (int k = 0; k < 3; ++k) sum[k] += p[k];
        }
      }
      float* q = icon.At(x, y);
      for (int k = 0; k < 3; ++k) q[k] = sum[k] / static_cast<float>(step * step);
      q[3] = 1.0f;
    }
  }
  return icon;
}

}  // namespace

void BuildLogo(Output& out) {
  const int w = 800, h = 300;
  Image img(w, h, 3);
  Rng rng(1600);
  // Storm sky with a cloud deck lit from behind by lightning at the right.
  const float bolt_x = 610;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float u = x / 200.0f, v = y / 200.0f;
      float cloud = Fbm2(u * 2, v * 3, 0, 6, 1601);
      float glow = std::exp(-((x - bolt_x) * (x - bolt_x) / 40000.0f + y * y / 30000.0f));
      float sky = 0.03f + 0.05f * (1 - y / static_cast<float>(h));
      float c = sky + cloud * cloud * 0.22f + glow * cloud * 0.6f;
      float* p = img.At(x, y);
      p[0] = c * 0.55f;
      p[1] = c * 0.65f;
      p[2] = c * 1.1f;
    }
  }
  // The lightning bolt: a jagged path with a few branches.
  auto bolt = [&](float x, float y, float y_end, float spread, float bright) {
    while (y < y_end) {
      float nx = x + rng.Range(-spread, spread), ny = y + rng.Range(6, 14);
      for (int s = 0; s < 12; ++s) {
        float px = x + (nx - x) * s / 12, py = y + (ny - y) * s / 12;
        for (int dy = -6; dy <= 6; ++dy) {
          for (int dx = -6; dx <= 6; ++dx) {
            int ix = static_cast<int>(px) + dx, iy = static_cast<int>(py) + dy;
            if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
            float d2 = static_cast<float>(dx * dx + dy * dy);
            float k = bright * (d2 < 1.5f ? 1.0f : std::exp(-d2 / 6.0f) * 0.5f);
            float* p = img.At(ix, iy);
            p[0] = std::max(p[0], k * 0.85f);
            p[1] = std::max(p[1], k * 0.9f);
            p[2] = std::max(p[2], k);
          }
        }
      }
      x = nx;
      y = ny;
    }
  };
  bolt(bolt_x, 0, 200, 9, 1.0f);
  bolt(bolt_x + 10, 60, 130, 8, 0.6f);
  bolt(bolt_x - 6, 90, 150, 8, 0.5f);
  // Castle silhouette on a hill, with lit windows.
  auto top_at = [&](int x) {
    float hill = 250 - 30 * std::exp(-std::pow((x - 260) / 260.0f, 2.0f));
    float t = hill;
    struct Block {
      int x0, x1, top;
      bool crenel;
    };
    static const Block blocks[] = {{90, 150, 120, true},  {150, 380, 170, true}, {200, 250, 95, true},
                                   {300, 340, 130, true}, {380, 440, 110, true}, {440, 520, 180, true},
                                   {215, 235, 60, false}, {400, 420, 80, false}};
    for (const Block& b : blocks) {
      if (x < b.x0 || x >= b.x1) continue;
      float top = static_cast<float>(b.top);
      if (b.crenel && ((x - b.x0) / 8) % 2 == 1) top += 8;
      if (!b.crenel) top += std::fabs(x - (b.x0 + b.x1) / 2.0f) * 2.0f;  // spire
      t = std::min(t, top);
    }
    return t;
  };
  for (int x = 0; x < w; ++x) {
    float top = top_at(x);
    for (int y = static_cast<int>(top); y < h; ++y) {
      float* p = img.At(x, y);
      float rim = std::exp(-(y - top) / 3.0f) * 0.08f;
      p[0] = 0.012f + rim * 0.6f;
      p[1] = 0.014f + rim * 0.7f;
      p[2] = 0.022f + rim;
    }
  }
  for (int k = 0; k < 14; ++k) {
    int wx = rng.Int(100, 500), wy = rng.Int(120, 230);
    if (top_at(wx) > wy - 12) continue;
    for (int y = wy; y < wy + 10; ++y) {
      for (int x = wx; x < wx + 5; ++x) {
        float* p = img.At(x, y);
        float f = 0.7f + 0.3f * rng.Uniform();
        p[0] = 0.9f * f;
        p[1] = 0.55f * f;
        p[2] = 0.18f * f;
      }
    }
  }
  // Title in a block font, with a soft dark outline.
  auto text = [&](const char* s, float x0, float y0, float scale, float r, float g, float b) {
    static char buffer[60000];
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(s), nullptr, buffer, sizeof buffer);
    for (int pass = 0; pass < 2; ++pass) {
      for (int q = 0; q < quads; ++q) {
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);
        float qx0 = x0 + v[0] * scale, qy0 = y0 + v[1] * scale;
        float qx1 = x0 + v[8] * scale, qy1 = y0 + v[9] * scale;
        int grow = pass == 0 ? 3 : 0;
        for (int y = static_cast<int>(qy0) - grow; y < static_cast<int>(qy1) + grow; ++y) {
          for (int x = static_cast<int>(qx0) - grow; x < static_cast<int>(qx1) + grow; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            float* p = img.At(x, y);
            if (pass == 0) {
              p[0] *= 0.3f;
              p[1] *= 0.3f;
              p[2] *= 0.3f;
            } else {
              float shade = 1.0f - 0.35f * (y - qy0) / std::max(1.0f, qy1 - qy0) * 0.0f;
              float grad = 1.0f - 0.4f * (y - y0) / (7 * scale);
              p[0] = r * grad * shade;
              p[1] = g * grad * shade;
              p[2] = b * grad * shade;
            }
          }
        }
      }
    }
  };
  const char* title = "QUELLMOOR";
  float scale = 8.0f;
  float tw = stb_easy_font_width(const_cast<char*>(title)) * scale;
  text(title, (w - tw) / 2, 22, scale, 0.95f, 0.72f, 0.35f);
  const char* sub = "THE CASTLE AT NIGHT";
  float s2 = 3.0f;
  float sw = stb_easy_font_width(const_cast<char*>(sub)) * s2;
  text(sub, (w - sw) / 2, 96, s2, 0.7f, 0.75f, 0.85f);
  // The launcher's window is 75 pixels taller than the logo file and shows the picture squeezed
  // to 300 lines above a settings panel that gets the rest: a 400-line file leaves the panel room
  // for its list and buttons. The picture is drawn for 300 lines and stretched here, so that it
  // looks as drawn once the launcher squeezes it back.
  out.WriteJpg("inc/logo.jpg", StretchRows(img, kLogoFileHeight), 92);
  out.WritePng("inc/icon.png", IconFrom(img));
}

}  // namespace assets
