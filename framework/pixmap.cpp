// Pixmap storage, format conversion, pixel access, resizing and the loader registry.
#include "framework/pixmap.h"

#include <algorithm>
#include <exception>

#include "framework/platform/image_codecs.h"
#include "framework/stream.h"

namespace {

// Loaders are kept in the order registered, and LoadPixmapFromMemory tries them in that order, so
// the earlier loader wins when two accept the same bytes.
std::vector<PixmapLoader>& Loaders() {
  static auto* loaders = new std::vector<PixmapLoader>;
  return *loaders;
}

// Reads one pixel as 0xAARRGGBB. I8 spreads its grey to all three channels with full alpha, A8
// reads as white with that alpha, and formats without alpha read as opaque.
uint32_t GetArgb(const uint8_t* p, PixelFormat f) {
  auto pack = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
  switch (f) {
    case PF_I8: return pack(255, p[0], p[0], p[0]);
    case PF_A8: return pack(p[0], 255, 255, 255);
    case PF_RGB888: return pack(255, p[0], p[1], p[2]);
    case PF_BGR888: return pack(255, p[2], p[1], p[0]);
    case PF_RGBA8888: return pack(p[3], p[0], p[1], p[2]);
    case PF_BGRA8888: return pack(p[3], p[2], p[1], p[0]);
  }
  // Reached only for a format value outside the listed cases.
  return 0;
}

void PutArgb(uint8_t* p, PixelFormat f, uint32_t c) {
  const uint8_t a = c >> 24, r = c >> 16, g = c >> 8, b = c;
  switch (f) {
    // Grey is the plain average of the three channels, and alpha is dropped: 0xFF306090 gives (48
    // + 96 + 144) / 3 = 96.
    case PF_I8: p[0] = static_cast<uint8_t>((r + g + b) / 3); break;
    case PF_A8: p[0] = a; break;
    case PF_RGB888: p[0] = r, p[1] = g, p[2] = b; break;
    case PF_BGR888: p[0] = b, p[1] = g, p[2] = r; break;
    case PF_RGBA8888: p[0] = r, p[1] = g, p[2] = b, p[3] = a; break;
    case PF_BGRA8888: p[0] = b, p[1] = g, p[2] = r, p[3] = a; break;
  }
}

// Every value from PF_I8 to PF_BGRA8888 counts as valid.
bool ValidFormat(PixelFormat f) { return f >= PF_I8 && f <= PF_BGRA8888; }

}  // namespace

int BytesPerPixel(PixelFormat f) {
  switch (f) {
    case PF_I8: case PF_A8: return 1;
    case PF_RGB888: case PF_BGR888: return 3;
    case PF_RGBA8888: case PF_BGRA8888: return 4;
  }
  return 0;
}

// Rows are packed without padding (pitch is width times bytes per pixel), and every byte starts at
// 0. The constructor checks nothing itself; CreatePixmap applies the limits.
TPixmap::TPixmap(int w, int h, PixelFormat f)
    : width(w), height(h), pitch(w * BytesPerPixel(f)), format(f),
      pixels(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0) {}

// Takes 64-bit sizes so the product w * h cannot overflow before it is compared with the pixel
// limit.
bool PixmapSizeAllowed(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxPixmapSide && h <= kMaxPixmapSide && w * h <= kMaxPixmapPixels;
}

TPixmapPtr CreatePixmap(int width, int height, PixelFormat format) {
  if (!PixmapSizeAllowed(width, height) || !ValidFormat(format)) return nullptr;
  return std::make_shared<TPixmap>(width, height, format);
}

// The copy keeps width, height and format, and its pixel bytes are copied whole.
TPixmapPtr CopyPixmap(const TPixmapPtr& p) {
  if (!p) return nullptr;
  auto out = std::make_shared<TPixmap>(p->width, p->height, p->format);
  out->pixels = p->pixels;
  return out;
}

void RegisterPixmapLoader(PixmapLoader loader) {
  // A loader that is already present is not added again, so calling a module's init more than once
  // does not make its loader run twice.
  if (std::find(Loaders().begin(), Loaders().end(), loader) == Loaders().end()) Loaders().push_back(loader);
}

TPixmapPtr LoadPixmapFromMemory(std::span<const uint8_t> bytes) {
  for (PixmapLoader loader : Loaders()) {
    try {
      if (TPixmapPtr p = loader(bytes)) return p;
    } catch (const std::exception&) {
      // A loader's own failure means "not this format" here.
    }
  }
  return nullptr;
}

// Reads the whole file into memory, then hands the bytes to the loaders; any exception from
// opening or reading gives null.
TPixmapPtr LoadPixmap(const std::string& path) {
  try {
    TStreamPtr s = OpenFileForReading(path);
    if (!s) return nullptr;
    const std::string bytes = StreamReadString(s, s->Size());
    return LoadPixmapFromMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  } catch (const std::exception&) {
    return nullptr;
  }
}

TPixmapPtr ConvertPixmap(const TPixmapPtr& p, PixelFormat format) {
  if (!p || !ValidFormat(format)) return nullptr;
  // When the format already matches, the very same pixmap comes back rather than a copy, so
  // writing to the result changes the input.
  if (p->format == format) return p;
  auto out = std::make_shared<TPixmap>(p->width, p->height, format);
  const int sb = BytesPerPixel(p->format), db = BytesPerPixel(format);
  const size_t n = static_cast<size_t>(p->width) * static_cast<size_t>(p->height);
  // Every pixel passes through 32-bit ARGB, so RGBA to I8 loses colour and alpha, and I8 to RGBA
  // comes out as opaque grey. The plain i * bytes indexing works because rows have no padding.
  for (size_t i = 0; i < n; ++i) PutArgb(&out->pixels[i * db], format, GetArgb(&p->pixels[i * sb], p->format));
  return out;
}

TPixmapPtr ResizePixmap(const TPixmapPtr& p, int width, int height) {
  if (!p) return nullptr;
  // The new size must pass the same limits as CreatePixmap. The format is kept, and the resize
  // works on raw bytes per pixel.
  TPixmapPtr out = CreatePixmap(width, height, p->format);
  if (!out) return nullptr;
  ResizeBilinear(p->pixels.data(), p->width, p->height, out->pixels.data(), width, height, BytesPerPixel(p->format));
  return out;
}

uint32_t ReadPixel(const TPixmapPtr& p, int x, int y) {
  if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
  // Coordinates out of range read 0, the same value as transparent black. The offset is the row
  // times the pitch plus the column times the pixel size.
  return GetArgb(&p->pixels[static_cast<size_t>(y) * p->pitch + static_cast<size_t>(x) * BytesPerPixel(p->format)], p->format);
}

void WritePixel(const TPixmapPtr& p, int x, int y, uint32_t argb) {
  if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  PutArgb(&p->pixels[static_cast<size_t>(y) * p->pitch + static_cast<size_t>(x) * BytesPerPixel(p->format)], p->format, argb);
}

// Goes through WritePixel for each pixel, so every write is bounds-checked and converted from
// ARGB.
void ClearPixels(const TPixmapPtr& p, uint32_t argb) {
  if (!p) return;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) WritePixel(p, x, y, argb);
}

// Each init sets up the runtime module and then registers its loader; the duplicate check keeps
// repeated inits from adding it twice.
void InitBmpLoaderModule() {
  InitRuntimeModule();
  RegisterPixmapLoader(LoadBmpPixmap);
}
void InitTgaLoaderModule() {
  InitRuntimeModule();
  RegisterPixmapLoader(LoadTgaPixmap);
}
void InitPngLoaderModule() {
  InitRuntimeModule();
  RegisterPixmapLoader(LoadPngPixmap);
}
void InitJpgLoaderModule() {
  InitRuntimeModule();
  RegisterPixmapLoader(LoadJpgPixmap);
}
