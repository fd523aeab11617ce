// The engine's image decoder (PNG, BMP, TGA, GIF, PSD and HDR files through stb_image, JPEG files
// through the JPEG library, run-length BMP files and palette BMP files whose palette stb_image
// reads short through readers of our own), for textures (4 channels) and height maps (1 channel).
// The decoder is compiled into this one file of the engine; other engine code decodes through
// these functions.
//
// A caller that decodes many images one after another (the texture loaders) can keep one image and
// decode into it again and again, so its memory is reused.
//
// Hostile input yields an empty image (width and height 0, no pixels), never a crash. Images whose
// pixel count would need more than kMaxPixels are refused before any pixel memory is allocated,
// and so are files whose headers or data end before their declared pixels (a JPEG keeps what it
// decoded once its first full row of blocks arrived). No pixel is left holding what its memory held
// before: a palette index past the file's palette reads as black, opaque (BMP and PNG), a BMP whose
// compression code the format does not define is refused, and a PNG deflate copy from a distance
// code the format leaves undefined copies zeros (codecs/decoder_memory.h).
// A BMP stored top row first decodes as the picture it holds.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

// A block of malloc'd memory that is written over and grown: what a DecodedImage keeps from one
// decode to the next.
class ReusedBlock {
 public:
  // At least bytes bytes, the old contents dropped; null when memory runs out (the block is
  // then empty).
  unsigned char* Reserve(size_t bytes);
  // p (bytes long, from malloc) becomes the block, the old memory freed. Copying p into the block
  // would cost a pass over every byte and spare no page fault: p was written just now.
  void Take(unsigned char* p, size_t bytes);
  // Frees the block's memory.
  void Clear() { Take(nullptr, 0); }
  unsigned char* Data() const { return data_.get(); }
  size_t Size() const { return size_; }

 private:
  struct Release {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char, Release> data_;
  size_t size_ = 0;
};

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
  // The same decodes into image, which keeps its memory from one decode to the next: a JPEG's
  // pixels are written over the previous image's memory where they fit, and a file is read into
  // the memory the previous file was read into, so a run of decodes (a level's textures) takes
  // less fresh memory, and fewer first-touch page faults. The other decoders make their pixels in
  // memory of their own, which the image then keeps, and the previous pixels are freed before
  // they start, so that the heap need not hold both. The previous pixels are gone afterwards; on
  // failure image is empty. bytes must not lie in image's own memory.
  static void Decode(std::span<const std::byte> bytes, int channels, long long max_pixels, DecodedImage& image);
  static void DecodeFile(const std::string& path, int channels, DecodedImage& image);

  bool Empty() const { return width == 0; }
  // The pixels, width x height x channels bytes; null when the image is empty.
  unsigned char* Pixels() const { return Empty() ? nullptr : pixels_.Data(); }
  // Bytes of memory held for pixels and file bytes, in use or kept for the next decode.
  size_t HeldBytes() const { return pixels_.Size() + file_.Size(); }

 private:
  ReusedBlock pixels_;
  ReusedBlock file_;
};
