// Feeds arbitrary bytes to every pixmap loader (PNG, JPEG, BMP, TGA).
#include <cstddef>
#include <cstdint>

#include "framework/pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitBmpLoaderModule();
    InitTgaLoaderModule();
    InitPngLoaderModule();
    InitJpgLoaderModule();
    return true;
  }();
  (void)ready;
  if (TPixmapPtr p = LoadPixmapFromMemory({data, size})) {
    if (p->pixels.size() != static_cast<size_t>(p->pitch) * static_cast<size_t>(p->height)) __builtin_trap();
    if (p->width * p->height <= 65536) ResizePixmap(p, 3, 2);
  }
  return 0;
}
