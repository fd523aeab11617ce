// BMP and TGA images through stb_image (only those two formats are compiled in), after the
// completeness check the engine's decoder makes too; BMP files with run-length compression, which
// stb_image refuses, and palette BMP files whose palette it reads short through our own readers;
// and stb's resizer for bilinear resampling. The image library allocates through
// codecs/decoder_memory.h, so that checks can paint its memory, and the stack is painted for them
// right before each call into it and into our readers.
#include "codecs/decoder_memory.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#define STBI_MALLOC(bytes) decoder_memory::Allocate(bytes)
#define STBI_REALLOC_SIZED(p, old_bytes, new_bytes) decoder_memory::Reallocate(p, old_bytes, new_bytes)
#define STBI_FREE(p) decoder_memory::Free(p)
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image.h>
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstdlib>
#include <cstring>

#include "codecs/bmp_rle.h"
#include "codecs/bmp_short_palette.h"
#include "codecs/image_completeness.h"
#include "framework/platform/image_codecs.h"

namespace {

TPixmapPtr Decode(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  decoder_memory::PaintStack();
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) return nullptr;
  h = ImageHeight(bytes.data(), bytes.size(), h);  // a BMP stored top row first gives its height negative
  if (!PixmapSizeAllowed(w, h)) return nullptr;
  // Neither format packs more than 128 pixels into a byte (run-length packets at best), so a
  // tiny file that claims a huge image is rejected before anything is allocated.
  if (int64_t{w} * h > int64_t{len} * 128) return nullptr;
  // Files cut inside their headers or pixels, and BMP files whose data offset lies inside their
  // headers, are refused: the decoder would leave pixels unwritten or read a palette nothing wrote.
  if (!ImageDataComplete(bytes.data(), bytes.size())) return nullptr;
  const bool alpha = comp == 2 || comp == 4;
  const int want = alpha ? 4 : 3;
  // A palette the decoder reads short would give the indices past it colours from its stack: our
  // reader takes every colour from the file, and black past its palette.
  const bool short_palette = HasShortPalette(bytes.data(), bytes.size());
  decoder_memory::PaintStack();
  stbi_uc* data = short_palette ? DecodeShortPaletteBmp(bytes.data(), bytes.size(), want, kMaxPixmapPixels,
                                                        kMaxPixmapSide, &w, &h)
                                : stbi_load_from_memory(bytes.data(), len, &w, &h, &comp, want);
  if (!data) return nullptr;
  TPixmapPtr out = CreatePixmap(w, h, alpha ? PF_RGBA8888 : PF_RGB888);
  if (out) std::memcpy(out->pixels.data(), data, out->pixels.size());
  stbi_image_free(data);
  return out;
}

// A run-length BMP as RGB: its palette has no alpha. The reader checks the declared size against
// the limits before allocating and refuses codes that end before the last row.
TPixmapPtr DecodeRunLength(std::span<const uint8_t> bytes) {
  int w = 0, h = 0;
  decoder_memory::PaintStack();
  unsigned char* data = DecodeRunLengthBmp(bytes.data(), bytes.size(), 3, kMaxPixmapPixels, kMaxPixmapSide, &w, &h);
  if (!data) return nullptr;
  TPixmapPtr out = CreatePixmap(w, h, PF_RGB888);
  if (out) std::memcpy(out->pixels.data(), data, out->pixels.size());
  std::free(data);
  return out;
}

bool IsBmp(std::span<const uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

}  // namespace

TPixmapPtr LoadBmpPixmap(std::span<const uint8_t> bytes) {
  if (!IsBmp(bytes)) return nullptr;
  return IsRunLengthBmp(bytes.data(), bytes.size()) ? DecodeRunLength(bytes) : Decode(bytes);
}

// TGA has no signature; anything that is not a BMP is offered to the TGA reader.
TPixmapPtr LoadTgaPixmap(std::span<const uint8_t> bytes) { return IsBmp(bytes) ? nullptr : Decode(bytes); }

void ResizeBilinear(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int channels) {
  stbir_resize_uint8_generic(src, sw, sh, 0, dst, dw, dh, 0, channels,
                             channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                             STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
}
