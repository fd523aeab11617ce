// The engine's one compiled copy of stb_image (kept static so other libraries may link their own)
// and its JPEG decoding through the JPEG library.
#include "engine/render/decoded_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

// The formats textures come in. The decoder's PNM and PIC readers are left out: in this decoder
// version the first overruns its buffer on 16-bit files and the second reads through a null
// pointer on damaged files. HDR images come back as 8-bit values (gamma 2.2).
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <jpeglib.h>

static_assert(STBI_MAX_DIMENSIONS == DecodedImage::kMaxSide);

void DecodedImage::Release::operator()(unsigned char* p) const { stbi_image_free(p); }

namespace {

// JPEG files are decoded through the JPEG library rather than the single-file decoder, whose JPEG
// reader writes and reads outside its Huffman tables on hostile files. Any stream that opens with
// fill bytes and the start-of-image marker is taken as JPEG, as the single-file decoder would.
bool LooksLikeJpeg(const unsigned char* data, size_t size) {
  size_t start = 0;
  while (start < size && data[start] == 0xFF) ++start;
  return start > 0 && start < size && data[start] == 0xD8;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}
void JpegSilent(j_common_ptr) {}

// Decodes into malloc'd memory (released like the single-file decoder's results), or nullptr.
// Kept free of objects with destructors between setjmp and the last longjmp.
unsigned char* DecodeJpeg(const unsigned char* data, size_t size, int channels, long long max_pixels, int* width,
                          int* height) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  error.manager.output_message = JpegSilent;
  unsigned char* volatile pixels = nullptr;
  unsigned char* volatile row = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    std::free(row);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = 256L << 20;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const long long w = info.image_width, h = info.image_height;
  if (w <= 0 || h <= 0 || w > DecodedImage::kMaxSide || h > DecodedImage::kMaxSide || w * h > max_pixels ||
      info.num_components < 1 || info.num_components > 4 || info.jpeg_color_space == JCS_CMYK ||
      info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  const bool grey = channels <= 2;
  info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const int in_channels = info.output_components;
  pixels = static_cast<unsigned char*>(std::malloc(size_t(w) * size_t(h) * size_t(channels)));
  row = static_cast<unsigned char*>(std::malloc(size_t(w) * size_t(in_channels)));
  if (!pixels || !row) std::longjmp(error.jump, 1);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row};
    const size_t y = info.output_scanline;
    if (jpeg_read_scanlines(&info, rows, 1) != 1) std::longjmp(error.jump, 1);
    unsigned char* out = pixels + y * size_t(w) * size_t(channels);
    for (size_t x = 0; x < size_t(w); ++x, out += channels) {
      const unsigned char* in = row + x * size_t(in_channels);
      const unsigned char rgb[3] = {in[0], in[in_channels == 3 ? 1 : 0], in[in_channels == 3 ? 2 : 0]};
      if (grey) {
        out[0] = in[0];
        if (channels == 2) out[1] = 255;
      } else {
        for (int c = 0; c < 3; ++c) out[c] = rgb[c];
        if (channels == 4) out[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(row);
  *width = int(w);
  *height = int(h);
  return pixels;
}

}  // namespace

DecodedImage DecodedImage::Decode(std::span<const std::byte> bytes, int channels, long long max_pixels) {
  DecodedImage image;
  if (bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max()) || channels < 1 || channels > 4)
    return image;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = int(bytes.size());
  const long long limit = std::min(max_pixels, kMaxPixels);
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = nullptr;
  if (LooksLikeJpeg(data, bytes.size())) {
    pixels = DecodeJpeg(data, bytes.size(), channels, limit, &w, &h);
  } else {
    // Look at the size first, so a hostile header cannot make the decoder allocate a huge image.
    if (!stbi_info_from_memory(data, length, &w, &h, &n)) return image;
    if (w <= 0 || h <= 0 || (long long)w * h > limit) return image;
    pixels = stbi_load_from_memory(data, length, &w, &h, &n, channels);
  }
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
