// The engine's image decoder (PNG, BMP, TGA, GIF, PSD and HDR files through stb_image, JPEG files
// through the JPEG library, run-length BMP files through a reader of our own), for
// textures (4 channels) and height maps (1 channel). The decoder is compiled into this one file of
// the engine; other engine code decodes through these functions.
//
// Hostile input yields an empty image (width and height 0, no pixels), never a crash. Images whose
// pixel count would need more than kMaxPixels are refused before any pixel memory is allocated,
// and so are files whose data ends before their declared pixels (a JPEG keeps what it decoded
// once its first full row of blocks arrived).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

class DecodedImage {
 public:
  // Largest accepted image: 64 million pixels (256 MiB at 4 channels), at most 16384 on a side.
  static constexpr long long kMaxPixels = 1LL << 26;
  static constexpr int kMaxSide = 16384;
  // Largest file read: the largest image stored raw at 16 bits per channel, and room for headers.
  static constexpr long long kMaxFileBytes = kMaxPixels * 8 + (1LL << 20);

  int width = 0;
  int height = 0;
  int channels = 0;  // channels per pixel in pixels (as requested)

  // Decodes bytes into channels (1 to 4) 8-bit channels per pixel, rows top first. Images of
  // more than max_pixels pixels are refused (fuzzing asks for a smaller bound to stay fast).
  static DecodedImage Decode(std::span<const std::byte> bytes, int channels, long long max_pixels = kMaxPixels);
  // Reads the whole file at path and decodes it; an unreadable file, or one larger than
  // kMaxFileBytes, gives an empty image.
  static DecodedImage DecodeFile(const std::string& path, int channels);

  bool Empty() const { return !pixels_; }
  unsigned char* Pixels() const { return pixels_.get(); }

 private:
  struct Release {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char, Release> pixels_;
};
