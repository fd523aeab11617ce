// Pixmaps: images in memory in one of six byte layouts, their loaders (PNG, JPEG, BMP, TGA),
// conversion, resizing and pixel access. Pixels are read and written as 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/runtime.h"

enum PixelFormat : int {
  PF_I8 = 1,        // grey; read back with alpha 255
  PF_A8 = 2,        // alpha only; read back white
  PF_RGB888 = 3,
  PF_BGR888 = 4,
  PF_RGBA8888 = 5,
  PF_BGRA8888 = 6,
};

int BytesPerPixel(PixelFormat format);

class TPixmap : public Object {
 public:
  TPixmap(int w, int h, PixelFormat f);
  int width, height, pitch;  // pitch: bytes per row, rows top to bottom with no padding
  PixelFormat format;
  std::vector<uint8_t> pixels;
};
using TPixmapPtr = std::shared_ptr<TPixmap>;

// Largest width or height, and largest pixel count, a pixmap may have; bigger requests give
// no object (a hostile image header cannot make the program allocate gigabytes).
constexpr int kMaxPixmapSide = 16384;
constexpr int64_t kMaxPixmapPixels = int64_t{1} << 24;
bool PixmapSizeAllowed(int64_t width, int64_t height);

// A zero-filled pixmap; no object for sizes below 1 or above the limit.
TPixmapPtr CreatePixmap(int width, int height, PixelFormat format = PF_RGBA8888);
TPixmapPtr CopyPixmap(const TPixmapPtr& pixmap);
// Loads an image file through the loaders whose modules were initialised. A file that does
// not open or that no loader reads gives no object; nothing is printed.
TPixmapPtr LoadPixmap(const std::string& path);
TPixmapPtr LoadPixmapFromMemory(std::span<const uint8_t> bytes);
// The same image in another format; the same object when the format already matches.
TPixmapPtr ConvertPixmap(const TPixmapPtr& pixmap, PixelFormat format);
// A bilinear resize to width x height (same format); no object for an invalid size.
TPixmapPtr ResizePixmap(const TPixmapPtr& pixmap, int width, int height);
// Pixels outside the pixmap read as 0 and ignore writes.
uint32_t ReadPixel(const TPixmapPtr& pixmap, int x, int y);
void WritePixel(const TPixmapPtr& pixmap, int x, int y, uint32_t argb);
void ClearPixels(const TPixmapPtr& pixmap, uint32_t argb);

// A loader reads one image format from memory; it gives no object for anything else.
using PixmapLoader = TPixmapPtr (*)(std::span<const uint8_t> bytes);
void RegisterPixmapLoader(PixmapLoader loader);
