// The engine's one compiled copy of stb_image (kept static so other libraries may link their own),
// its JPEG decoding through the JPEG library, and the memory an image keeps from decode to decode.
// Every allocation whose bytes can reach an image goes through codecs/decoder_memory.h: the image
// library's blocks come zero-filled, the decoder's own can be painted by checks.
#include "engine/render/decoded_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <limits>

#include "codecs/decoder_memory.h"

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
#define STBI_MALLOC(bytes) decoder_memory::AllocateZeroed(bytes)
#define STBI_REALLOC_SIZED(p, old_bytes, new_bytes) decoder_memory::ReallocateZeroed(p, old_bytes, new_bytes)
#define STBI_FREE(p) decoder_memory::Free(p)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <jpeglib.h>
#include <jerror.h>

#include "codecs/bmp_rle.h"
#include "codecs/bmp_short_palette.h"
#include "codecs/image_completeness.h"
#include "codecs/png_short_palette.h"

static_assert(STBI_MAX_DIMENSIONS == DecodedImage::kMaxSide);

// ---- Reused memory ----

void ReusedBlock::Release::operator()(unsigned char* p) const { stbi_image_free(p); }

unsigned char* ReusedBlock::Reserve(size_t bytes) {
  if (bytes <= size_ && data_) return data_.get();
  data_.reset();
  size_ = 0;
  // Bytes are written before they are read, so nothing is cleared (calloc would touch every page).
  data_.reset(static_cast<unsigned char*>(decoder_memory::Allocate(bytes == 0 ? 1 : bytes)));
  if (data_) size_ = bytes;
  return data_.get();
}

void ReusedBlock::Take(unsigned char* p, size_t bytes) {
  data_.reset(p);
  size_ = bytes;
}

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
// Warnings pass silently, but data that ends before the first full row of blocks is decoded
// refuses the image: the rest would be decoded from nothing into a full-size image.
void JpegQuiet(j_common_ptr info, int level) {
  if (level >= 0 || info->err->msg_code != JWRN_JPEG_EOF || !info->is_decompressor) return;
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  const JDIMENSION block_row = JDIMENSION(decompress->max_v_samp_factor) * DCTSIZE;
  if (decompress->output_scanline < block_row) JpegFail(info);
}
void JpegSilent(j_common_ptr) {}

// Decodes into pixels (written over, grown where too small); false when the image is refused.
// Kept free of objects with destructors between setjmp and the last longjmp.
bool DecodeJpeg(const unsigned char* data, size_t size, int channels, long long max_pixels, ReusedBlock& pixels,
                int* width, int* height) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  error.manager.output_message = JpegSilent;
  unsigned char* volatile row = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    decoder_memory::Free(row);
    return false;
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
    return false;
  }
  // Rows are decoded straight into the image in the layout asked for (the library widens grey
  // and fills the fourth byte with 255 itself); only grey with alpha goes through a row buffer.
  static const J_COLOR_SPACE kOutput[5] = {JCS_UNKNOWN, JCS_GRAYSCALE, JCS_GRAYSCALE, JCS_RGB, JCS_EXT_RGBA};
  info.out_color_space = kOutput[channels];
  jpeg_start_decompress(&info);
  const size_t row_bytes = size_t(w) * size_t(channels);
  unsigned char* const image = pixels.Reserve(row_bytes * size_t(h));
  if (channels == 2) row = static_cast<unsigned char*>(decoder_memory::Allocate(size_t(w)));
  if (!image || (channels == 2 && !row)) std::longjmp(error.jump, 1);
  while (info.output_scanline < info.output_height) {
    unsigned char* out = image + size_t(info.output_scanline) * row_bytes;
    JSAMPROW rows[1] = {channels == 2 ? row : out};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) std::longjmp(error.jump, 1);
    if (channels != 2) continue;
    for (size_t x = 0; x < size_t(w); ++x) {
      out[2 * x] = row[x];
      out[2 * x + 1] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  decoder_memory::Free(row);
  *width = int(w);
  *height = int(h);
  return true;
}

// The image library's reader of a PNG with a black palette beneath its own.
const stbi_io_callbacks kBlackPaletteReader = {
    [](void* file, char* out, int bytes) {
      return int(static_cast<PngWithBlackPalette*>(file)->Read(reinterpret_cast<unsigned char*>(out),
                                                               size_t(std::max(bytes, 0))));
    },
    [](void* file, int bytes) { static_cast<PngWithBlackPalette*>(file)->Skip(bytes); },
    [](void* file) { return int(static_cast<PngWithBlackPalette*>(file)->AtEnd()); },
};

// Reads bytes as the decoder's HDR reader does: at the end of the data it gives 0 and stays put.
class HdrCursor {
 public:
  HdrCursor(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  int Get() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool AtEnd() const { return pos_ >= size_; }
  size_t Left() const { return size_ - pos_; }
  void Skip(size_t n) { pos_ += n; }
  // A header line as the decoder sees it: at most 1023 characters kept, and read as C text, so a
  // line that starts with a zero byte is the blank line that ends the header.
  std::string Line() {
    std::string line;
    char c = char(Get());
    while (!AtEnd() && c != '\n') {
      if (line.size() == 1023) {
        while (!AtEnd() && Get() != '\n') {
        }
        break;
      }
      line += c;
      c = char(Get());
    }
    return std::string(line.c_str());
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// False for an HDR file whose pixel data ends before its declared pixels or holds a run count
// of 0: the decoder's run-length reader never advances on either and loops forever, and its flat
// reader leaves the pixels past the data unwritten. The size is the one the decoder itself read
// from the header; files that are no HDR pass.
bool HdrDataComplete(const unsigned char* data, size_t size, int width, int height) {
  HdrCursor in(data, size);
  const std::string magic = in.Line();
  if (magic != "#?RADIANCE" && magic != "#?RGBE") return true;
  while (!in.Line().empty()) {
  }
  in.Line();  // the layout line, whose size the decoder has read
  const size_t flat_bytes = size_t(width) * size_t(height) * 4;
  if (width < 8 || width >= 32768) return in.Left() >= flat_bytes;
  for (int row = 0; row < height; ++row) {
    if (in.Left() < 4) return false;
    const int c1 = in.Get(), c2 = in.Get(), high = in.Get();
    // Not run-length encoded: on any row, the decoder takes these four bytes for the image's first
    // pixel and reads all the others flat after them, leaving those past the data unwritten.
    if (c1 != 2 || c2 != 2 || (high & 0x80)) return in.Left() + 3 >= flat_bytes;
    if (((high << 8) | in.Get()) != width) return true;
    for (int channel = 0; channel < 4; ++channel) {
      for (int x = 0; x < width;) {
        if (in.AtEnd()) return false;
        const int code = in.Get();
        const bool run = code > 128;
        const int count = run ? code - 128 : code;
        if (count == 0) return false;
        if (count > width - x) return true;  // the decoder refuses it
        const size_t stored = run ? 1 : size_t(count);
        if (stored > in.Left()) return false;
        in.Skip(stored);
        x += count;
      }
    }
  }
  return true;
}

}  // namespace

// ---- Decoding ----

DecodedImage DecodedImage::Decode(std::span<const std::byte> bytes, int channels, long long max_pixels) {
  DecodedImage image;
  Decode(bytes, channels, max_pixels, image);
  return image;
}

DecodedImage DecodedImage::DecodeFile(const std::string& path, int channels) {
  DecodedImage image;
  DecodeFile(path, channels, image);
  return image;
}

void DecodedImage::Decode(std::span<const std::byte> bytes, int channels, long long max_pixels, DecodedImage& image) {
  image.width = image.height = image.channels = 0;
  if (bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max()) || channels < 1 || channels > 4)
    return;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = int(bytes.size());
  const long long limit = std::min(max_pixels, kMaxPixels);
  int w = 0, h = 0, n = 0;
  if (LooksLikeJpeg(data, bytes.size())) {
    decoder_memory::PaintStack();
    if (!DecodeJpeg(data, bytes.size(), channels, limit, image.pixels_, &w, &h)) return;
  } else {
    image.pixels_.Clear();  // these decoders make their pixels in memory of their own
    unsigned char* pixels = nullptr;
    if (IsRunLengthBmp(data, bytes.size())) {
      decoder_memory::PaintStack();
      pixels = DecodeRunLengthBmp(data, bytes.size(), channels, limit, kMaxSide, &w, &h);
    } else {
      // Look at the size first, so a hostile header cannot make the decoder allocate a huge image.
      decoder_memory::PaintStack();
      if (!stbi_info_from_memory(data, length, &w, &h, &n)) return;
      h = ImageHeight(data, bytes.size(), h);  // a BMP stored top row first gives its height negative
      if (w <= 0 || h <= 0 || (long long)w * h > limit) return;
      if (!HdrDataComplete(data, bytes.size(), w, h) || !ImageDataComplete(data, bytes.size())) return;
      // A palette the library reads short would give the indices past it colours from its stack:
      // our BMP reader takes every colour from the file, and black past its palette; a PNG goes to
      // the library with a black palette beneath its own.
      if (HasShortPalette(data, bytes.size())) {
        decoder_memory::PaintStack();
        pixels = DecodeShortPaletteBmp(data, bytes.size(), channels, limit, kMaxSide, &w, &h);
      } else if (HasShortPngPalette(data, bytes.size())) {
        PngWithBlackPalette file(data, bytes.size());
        decoder_memory::PaintStack();
        pixels = stbi_load_from_callbacks(&kBlackPaletteReader, &file, &w, &h, &n, channels);
      } else {
        decoder_memory::PaintStack();
        pixels = stbi_load_from_memory(data, length, &w, &h, &n, channels);
      }
    }
    if (!pixels) return;
    image.pixels_.Take(pixels, size_t(w) * size_t(h) * size_t(channels));
  }
  image.width = w;
  image.height = h;
  image.channels = channels;
}

void DecodedImage::DecodeFile(const std::string& path, int channels, DecodedImage& image) {
  image.width = image.height = image.channels = 0;
  // A file larger than the largest image the decoder accepts is refused before it is read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxFileBytes) return;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return;
  unsigned char* bytes = image.file_.Reserve(size_t(size));
  const size_t got = bytes ? std::fread(bytes, 1, size_t(size), in) : 0;
  std::fclose(in);
  Decode(std::as_bytes(std::span<const unsigned char>(bytes, got)), channels, kMaxPixels, image);
}
