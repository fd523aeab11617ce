// Two decodes of the same bytes, one over memory painted with one byte and one over memory painted
// with another, and the first difference between them: a decoder that hands back a byte nobody
// wrote (a heap byte it never filled, a stack table it never wrote) gives two different images,
// which no sanitizer would notice. With painting on, codecs/decoder_memory.h paints the blocks the
// decoders do not zero (their own, and those of the libraries that do not get zeroed memory), and
// the decoders paint the stack right before each call into a library or a reader of ours. Shared
// by the image fuzz targets (fuzz/) and the decoders' tests; header only. Depends on the engine's
// decoder and the framework's pixmap loaders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codecs/decoder_memory.h"
#include "engine/render/decoded_image.h"
#include "framework/pixmap.h"
#include "framework/platform/image_codecs.h"

namespace painted {

// The two paints; neither is a value decoders like to write (0, 255).
inline constexpr unsigned char kPaints[2] = {0x5A, 0xA5};

// Calls decode with painting on, with byte; painting is off again afterwards.
template <class Decode>
void Painted(unsigned char byte, Decode&& decode) {
  decoder_memory::SetPaint(byte);
  decode();
  decoder_memory::SetPaint(decoder_memory::kNoPaint);
}

// A decode as it is compared: refused, or a size, a layout (channels, and a pixmap's format) and
// the pixel bytes.
struct Image {
  bool refused = true;
  int width = 0, height = 0, channels = 0, format = 0;
  const unsigned char* pixels = nullptr;
  size_t bytes = 0;
};

inline Image Of(const DecodedImage& image) {
  if (image.Empty()) return {};
  return {false, image.width, image.height, image.channels, 0, image.Pixels(),
          size_t(image.width) * size_t(image.height) * size_t(image.channels)};
}

inline Image Of(const TPixmapPtr& pixmap) {
  if (!pixmap) return {};
  return {false, pixmap->width, pixmap->height, BytesPerPixel(pixmap->format), int(pixmap->format),
          pixmap->pixels.data(), pixmap->pixels.size()};
}

// What differs between a, decoded over kPaints[0], and b, decoded over kPaints[1], as a line that
// starts with what (the decoder and the decode): refusal, size or layout, or the first pixel byte
// that differs with both its values. Empty when they agree.
inline std::string Difference(const std::string& what, const Image& a, const Image& b) {
  char line[256];
  const auto describe = [](const Image& image) {
    if (image.refused) return std::string("refused");
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d, %d channels, format %d, %zu bytes", image.width, image.height,
                  image.channels, image.format, image.bytes);
    return std::string(text);
  };
  if (a.refused != b.refused || a.width != b.width || a.height != b.height || a.channels != b.channels ||
      a.format != b.format || a.bytes != b.bytes) {
    std::snprintf(line, sizeof line, ": %s over paint 0x%02X, %s over paint 0x%02X", describe(a).c_str(), kPaints[0],
                  describe(b).c_str(), kPaints[1]);
    return what + line;
  }
  if (a.refused || std::memcmp(a.pixels, b.pixels, a.bytes) == 0) return {};
  size_t at = 0;
  while (a.pixels[at] == b.pixels[at]) ++at;
  std::snprintf(line, sizeof line, ", %d channels: byte %zu of %zu is 0x%02X over paint 0x%02X, 0x%02X over paint 0x%02X",
                a.channels, at, a.bytes, a.pixels[at], kPaints[0], b.pixels[at], kPaints[1]);
  return what + line;
}

// Decodes bytes through the engine's decoder over each paint as the texture and height map
// loaders do: 4 channels into a fresh image, 1 channel into a fresh image, and 1 channel into the
// first image once its pixels were painted too, so that a decode which leaves some of a kept
// image's bytes unwritten shows. The first difference, or empty.
inline std::string EngineDifference(std::span<const std::byte> bytes, long long max_pixels = DecodedImage::kMaxPixels) {
  DecodedImage kept[2], fresh[2];
  for (int i : {0, 1}) Painted(kPaints[i], [&] { DecodedImage::Decode(bytes, 4, max_pixels, kept[i]); });
  std::string difference = Difference("engine decoder, fresh image", Of(kept[0]), Of(kept[1]));
  if (!difference.empty()) return difference;
  for (int i : {0, 1}) Painted(kPaints[i], [&] { DecodedImage::Decode(bytes, 1, max_pixels, fresh[i]); });
  difference = Difference("engine decoder, fresh image", Of(fresh[0]), Of(fresh[1]));
  if (!difference.empty()) return difference;
  for (int i : {0, 1}) {
    const Image old = Of(kept[i]);
    if (!old.refused) std::memset(kept[i].Pixels(), kPaints[i], old.bytes);
    Painted(kPaints[i], [&] { DecodedImage::Decode(bytes, 1, max_pixels, kept[i]); });
  }
  return Difference("engine decoder, kept image", Of(kept[0]), Of(kept[1]));
}

struct NamedLoader {
  const char* name;
  PixmapLoader load;
};
inline constexpr NamedLoader kPixmapLoaders[] = {{"BMP pixmap loader", LoadBmpPixmap},
                                                 {"TGA pixmap loader", LoadTgaPixmap},
                                                 {"PNG pixmap loader", LoadPngPixmap},
                                                 {"JPEG pixmap loader", LoadJpgPixmap}};

// Loads bytes through each pixmap loader over each paint. The first difference, or empty; first,
// when given, receives each loader's pixmap over kPaints[0] (null where it refused), in the order
// of kPixmapLoaders.
inline std::string PixmapDifference(std::span<const uint8_t> bytes, std::vector<TPixmapPtr>* first = nullptr) {
  if (first) first->clear();
  for (const NamedLoader& loader : kPixmapLoaders) {
    TPixmapPtr pixmaps[2];
    for (int i : {0, 1}) Painted(kPaints[i], [&] { pixmaps[i] = loader.load(bytes); });
    std::string difference = Difference(loader.name, Of(pixmaps[0]), Of(pixmaps[1]));
    if (!difference.empty()) return difference;
    if (first) first->push_back(pixmaps[0]);
  }
  return {};
}

}  // namespace painted
