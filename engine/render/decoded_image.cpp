// The engine's one compiled copy of stb_image (kept static so other libraries may link their own).
#include "engine/render/decoded_image.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

// The formats textures come in. The decoder's PNM, HDR and PIC readers are left out: the PNM
// reader of this decoder version overruns its buffer on 16-bit files.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == DecodedImage::kMaxSide);

void DecodedImage::Release::operator()(unsigned char* p) const { stbi_image_free(p); }

namespace {

// The decoder builds each JPEG Huffman table into fixed arrays of 256 symbols without checking
// that the table's sixteen code counts add up to no more than that, so a hostile table writes
// past them. Every "FF C4" in the file is read as a table definition would be read from there
// (also where the decoder would not look), and a file with a table of more than 256 codes is
// refused before it reaches the decoder.
bool JpegHuffmanTablesFit(const stbi_uc* data, size_t size) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return true;  // not a JPEG stream
  const auto byte_at = [&](size_t i) -> unsigned { return i < size ? data[i] : 0u; };
  for (size_t i = 2; i + 1 < size; ++i) {
    if (data[i] != 0xFF || data[i + 1] != 0xC4) continue;
    long remaining = long((byte_at(i + 2) << 8) | byte_at(i + 3)) - 2;
    size_t p = i + 4;
    while (remaining > 0 && p < size) {
      unsigned codes = 0;
      for (size_t k = 1; k <= 16; ++k) codes += byte_at(p + k);
      if (codes > 256) return false;
      p += 17 + codes;
      remaining -= long(17 + codes);
    }
  }
  return true;
}

}  // namespace

DecodedImage DecodedImage::Decode(std::span<const std::byte> bytes, int channels) {
  DecodedImage image;
  if (bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max()) || channels < 1 || channels > 4)
    return image;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = int(bytes.size());
  if (!JpegHuffmanTablesFit(data, bytes.size())) return image;
  // Look at the size first, so a hostile header cannot make the decoder allocate a huge image.
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &n)) return image;
  if (w <= 0 || h <= 0 || (long long)w * h > kMaxPixels) return image;
  unsigned char* pixels = stbi_load_from_memory(data, length, &w, &h, &n, channels);
  if (!pixels) return image;
  image.pixels_.reset(pixels);
  image.width = w;
  image.height = h;
  image.channels = channels;
  return image;
}

DecodedImage DecodedImage::DecodeFile(const std::string& path, int channels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return DecodedImage();
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Decode(std::as_bytes(std::span<const char>(bytes)), channels);
}
