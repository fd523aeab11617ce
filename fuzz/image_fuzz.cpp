// Feeds arbitrary bytes to the engine's image decoder, as textures (4 channels) and as height maps
// (1 channel) decode them, into fresh images and one after the other into the same image, each
// twice: over memory painted with one byte and over memory painted with another
// (tests/support/painted_decodes.h). Two decodes that differ in anything (refusal, size, any
// pixel byte) mean the decoder handed back a byte nobody wrote: the target prints what differed
// and traps. The comparison reads every decoded pixel.
//
// A PNG is also held against the image library alone (fuzz/bare_png.h), both over memory painted
// with zeros, as the decoder's copy of the library gets its memory: the decoder's checks may refuse
// a file only where the library refuses it too, and give other bytes only for a short palette,
// where the decoder puts black, opaque colours beneath the file's palette and the library reads
// its stack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "codecs/image_completeness.h"
#include "codecs/png_format.h"
#include "codecs/png_short_palette.h"
#include "engine/render/decoded_image.h"
#include "fuzz/bare_png.h"
#include "tests/support/painted_decodes.h"

namespace {

// Large images are legal but slow to decode under the sanitizers; a smaller bound keeps every
// input well inside the per-input time limit without hiding any decoding path.
constexpr long long kFuzzMaxPixels = 1 << 20;

std::string LibraryDifference(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  // A chunk that claims more than the file holds would have the library alone size a buffer for
  // the claim; it refuses such a file after all, as the decoder does before it looks further.
  if (!png::IsPng(data, size) || !ImageDataComplete(data, size)) return {};
  if (bare_png::Size(data, size, width, height) && (long long)width * height > kFuzzMaxPixels) return {};
  const bool palette_short = HasShortPngPalette(data, size);
  constexpr unsigned char kZeros = 0;
  for (int c : {0, 1}) {
    const int channels = c == 0 ? 4 : 1;
    bare_png::Image library;
    DecodedImage engine;
    painted::Painted(kZeros, [&] {
      library = bare_png::Decode(data, size, channels);
      DecodedImage::Decode(std::as_bytes(std::span(data, size)), channels, kFuzzMaxPixels, engine);
    });
    const std::string at = std::to_string(channels) + " channels: ";
    if (library.refused != engine.Empty())
      return at + (engine.Empty() ? "the decoder refuses what the library decodes" : "the decoder decodes what the library refuses");
    if (engine.Empty() || palette_short) continue;
    if (engine.width != library.width || engine.height != library.height)
      return at + "the decoder's size differs from the library's";
    for (size_t i = 0; i < library.pixels.size(); ++i)
      if (engine.Pixels()[i] != library.pixels[i])
        return at + "byte " + std::to_string(i) + " is " + std::to_string(engine.Pixels()[i]) + ", the library's " +
               std::to_string(library.pixels[i]);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  const std::string difference = painted::EngineDifference(bytes, kFuzzMaxPixels);
  if (!difference.empty()) {
    std::fprintf(stderr, "two paints, two images: %s\n", difference.c_str());
    __builtin_trap();
  }
  const std::string changed = LibraryDifference(data, size);
  if (!changed.empty()) {
    std::fprintf(stderr, "the decoder changed the library's answer, %s\n", changed.c_str());
    __builtin_trap();
  }
  return 0;
}
