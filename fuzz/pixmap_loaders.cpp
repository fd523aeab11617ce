// Feeds arbitrary bytes to every pixmap loader (PNG, JPEG, BMP, TGA), each twice: over memory
// painted with one byte and over memory painted with another (tests/support/painted_decodes.h).
// Two loads that differ in anything (refusal, size, format, any pixel byte) mean the loader
// handed back a byte nobody wrote: the target prints what differed and traps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/pixmap.h"
#include "tests/support/painted_decodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TPixmapPtr> pixmaps;
  const std::string difference = painted::PixmapDifference({data, size}, &pixmaps);
  if (!difference.empty()) {
    std::fprintf(stderr, "two paints, two pixmaps: %s\n", difference.c_str());
    __builtin_trap();
  }
  for (const TPixmapPtr& p : pixmaps) {
    if (!p) continue;
    if (p->pixels.size() != static_cast<size_t>(p->pitch) * static_cast<size_t>(p->height)) __builtin_trap();
    if (p->width * p->height <= 65536) ResizePixmap(p, 3, 2);
  }
  return 0;
}
