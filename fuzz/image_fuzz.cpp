// Feeds arbitrary bytes to the engine's image decoder, as textures (4 channels) and as height maps
// (1 channel) decode them, into fresh images and one after the other into the same image, each
// twice: over memory painted with one byte and over memory painted with another
// (tests/support/painted_decodes.h). Two decodes that differ in anything (refusal, size, any
// pixel byte) mean the decoder handed back a byte nobody wrote: the target prints what differed
// and traps. The comparison reads every decoded pixel.
//
// A PNG is also held against the image library alone (fuzz/bare_png.h): where the library gives
// the same images (4 and 1 channel) over both paints, the decoder's checks may not change them.
// They may refuse a file only where the library refuses it too, and give other bytes only for a
// short palette, where the library reads colours from its stack that may stay the same whatever
// the paint.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "codecs/image_completeness.h"
#include "codecs/png_format.h"
#include "codecs/png_guard.h"
#include "engine/render/decoded_image.h"
#include "fuzz/bare_png.h"
#include "tests/support/painted_decodes.h"

namespace {

// Large images are legal but slow to decode under the sanitizers; a smaller bound keeps every
// input well inside the per-input time limit without hiding any decoding path.
constexpr long long kFuzzMaxPixels = 1 << 20;

std::string GuardDifference(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  // A chunk that claims more than the file holds would have the library alone size a buffer for
  // the claim; it refuses such a file after all, as the decoder does before it looks further.
  if (!png::IsPng(data, size) || !ImageDataComplete(data, size)) return {};
  if (bare_png::Size(data, size, width, height) && (long long)width * height > kFuzzMaxPixels) return {};
  const bool palette_short = PngPaletteShort(data, size);
  // The library alone at 4 and at 1 channel, each over both paints. Where any of them differ, the
  // library reads bytes nobody wrote from this file, and the decoder's answer for the file is its
  // own at every channel count: a height map's grey may hide a texture's unwritten alpha.
  bare_png::Image bare[2][2];
  for (int c : {0, 1})
    for (int i : {0, 1})
      painted::Painted(painted::kPaints[i], [&] { bare[c][i] = bare_png::Decode(data, size, c == 0 ? 4 : 1); });
  if (!(bare[0][0] == bare[0][1]) || !(bare[1][0] == bare[1][1])) return {};
  for (int c : {0, 1}) {
    const int channels = c == 0 ? 4 : 1;
    const bare_png::Image& library = bare[c][0];
    const DecodedImage engine =
        DecodedImage::Decode(std::as_bytes(std::span(data, size)), channels, kFuzzMaxPixels);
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
  const std::string changed = GuardDifference(data, size);
  if (!changed.empty()) {
    std::fprintf(stderr, "the decoder changed the library's answer, %s\n", changed.c_str());
    __builtin_trap();
  }
  return 0;
}
