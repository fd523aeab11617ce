// The image decoder: the channel counts textures and height maps ask for, refusals of damaged or
// oversized files before they reach the decoding library, and decodes that agree over memory
// painted with two different bytes.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "codecs/decoder_memory.h"
#include "codecs/png_short_palette.h"
#include "engine/render/decoded_image.h"
#include "plain_decode.h"
#include "support/damaged_images.h"
#include "support/painted_decodes.h"
#include "support/png_files.h"
#include "support/process_folder.h"
#include "support/run_length_bmp.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

std::vector<unsigned char> WriteJpeg(int w, int h) {
  std::vector<unsigned char> pixels(size_t(w) * h * 3, 0);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &out, w, h, 3, pixels.data(), 90);
  return out;
}

DecodedImage Decode(const std::vector<unsigned char>& bytes) {
  return DecodedImage::Decode(std::as_bytes(std::span<const unsigned char>(bytes)), 4);
}

TEST(DecodedImage, JpegWithOversizedHuffmanTableIsRefused) {
  std::vector<unsigned char> jpeg = WriteJpeg(16, 8);
  ASSERT_FALSE(Decode(jpeg).Empty());

  // Give the first Huffman table 16 + 255 + 255 codes: more than a table can hold.
  size_t dht = 0;
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) {
      dht = i;
      break;
    }
  ASSERT_NE(dht, 0u);
  std::vector<unsigned char> bad = jpeg;
  bad[dht + 5 + 1] = 255;  // code counts follow the segment length and the table class byte
  bad[dht + 5 + 2] = 255;
  EXPECT_TRUE(Decode(bad).Empty());
  // Fill bytes before the start-of-image marker still make a JPEG stream.
  std::vector<unsigned char> filled = bad;
  filled.insert(filled.begin(), {0xFF, 0xFF});
  EXPECT_TRUE(Decode(filled).Empty());

  // A Huffman segment cut off by the end of the file reads as zero counts, which is refused later
  // by the decoder itself, not overrun.
  std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + long(dht) + 8);
  EXPECT_TRUE(Decode(cut).Empty());
}

std::vector<std::byte> EncodePng(int w, int h, int channels, const std::vector<unsigned char>& pixels) {
  std::vector<std::byte> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::byte>*>(context);
        const auto* begin = static_cast<const std::byte*>(data);
        bytes->insert(bytes->end(), begin, begin + size);
      },
      &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

// The largest single allocation made while armed, seen through the address sanitizer's allocation
// hook (the test command always runs under it); without the sanitizer nothing is seen.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
std::atomic<bool> allocation_watch_armed{false};
std::atomic<size_t> largest_allocation{0};

bool WatchAllocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                __sanitizer_install_malloc_and_free_hooks(
                                    [](const volatile void*, size_t size) {
                                      if (!allocation_watch_armed) return;
                                      size_t seen = largest_allocation;
                                      while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
                                      }
                                    },
                                    [](const volatile void*) {}) != 0;
  largest_allocation = 0;
  return installed;
}

// A PNG whose data chunk claims more bytes than the file holds is refused before the decoder
// sizes a buffer for the claim (2 GB for a file of a few hundred bytes).
TEST(DecodedImage, PngChunkLongerThanTheFileIsRefusedUnread) {
  std::vector<std::byte> png = EncodePng(4, 3, 4, std::vector<unsigned char>(48, 9));
  ASSERT_FALSE(DecodedImage::Decode(png, 4).Empty());
  const std::string text(reinterpret_cast<const char*>(png.data()), png.size());
  const size_t data_chunk = text.find("IDAT");
  ASSERT_NE(data_chunk, std::string::npos);
  for (size_t i = 0; i < 4; ++i) png[data_chunk - 4 + i] = static_cast<std::byte>(i == 0 ? 0x7F : 0xF0);
  const bool watching = WatchAllocations();
  allocation_watch_armed = true;
  const bool empty = DecodedImage::Decode(png, 4).Empty();
  allocation_watch_armed = false;
  EXPECT_TRUE(empty);
  if (watching) {
    EXPECT_LT(largest_allocation.load(), size_t(1) << 20);
  }
}

TEST(DecodedImage, GivesTheChannelsAskedFor) {
  // Two grey pixels over two RGBA ones.
  const std::vector<unsigned char> rgba = {10, 10, 10, 255, 200, 200, 200, 255, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::byte> png = EncodePng(2, 2, 4, rgba);
  const DecodedImage four = DecodedImage::Decode(png, 4);
  ASSERT_FALSE(four.Empty());
  EXPECT_EQ(four.width, 2);
  EXPECT_EQ(four.height, 2);
  EXPECT_EQ(four.channels, 4);
  EXPECT_EQ(std::vector<unsigned char>(four.Pixels(), four.Pixels() + 16), rgba);

  // A height map reads one channel per pixel: grey values come back as they were.
  const DecodedImage one = DecodedImage::Decode(png, 1);
  ASSERT_FALSE(one.Empty());
  EXPECT_EQ(one.channels, 1);
  EXPECT_EQ(one.Pixels()[0], 10);
  EXPECT_EQ(one.Pixels()[1], 200);
}

TEST(DecodedImage, RefusesDamagedAndOversizedImages) {
  const std::vector<std::byte> png = EncodePng(2, 2, 4, std::vector<unsigned char>(16, 7));
  std::vector<std::byte> cut = png;
  cut.resize(png.size() / 2);
  // The header's width (big-endian at byte 16) raised to 20000: more than the decoder accepts.
  std::vector<std::byte> wide = png;
  wide[17] = std::byte(0x00), wide[18] = std::byte(0x4E), wide[19] = std::byte(0x20);
  const struct {
    const char* what;
    std::vector<std::byte> bytes;
    int channels;
  } cases[] = {
      {"no bytes", {}, 4},
      {"not an image", std::vector<std::byte>(64, std::byte(0x5A)), 4},
      {"cut in half", cut, 4},
      {"wider than the limit", wide, 4},
      {"no channels asked for", png, 0},
      {"five channels asked for", png, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedImage image = DecodedImage::Decode(c.bytes, c.channels);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
  }
  EXPECT_TRUE(DecodedImage::DecodeFile("/nonexistent/image.png", 4).Empty());
}

}  // namespace

namespace {

TEST(DecodedImage, HdrImagesComeBackAsEightBitWithGamma) {
  // Radiance values 1.0, 0.5 and 0.0 map to 255, 255 * 0.5^(1/2.2) = 186 and 0.
  const float texels[] = {1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f};
  std::vector<unsigned char> hdr;
  stbi_write_hdr_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &hdr, 2, 1, 3, texels);
  const DecodedImage image = Decode(hdr);
  ASSERT_FALSE(image.Empty());
  ASSERT_EQ(image.width, 2);
  const int want[] = {255, 186, 0, 255, 186, 0, 255, 255};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(image.Pixels()[i], want[i], 1) << "byte " << i;
}

}  // namespace

namespace {

std::vector<unsigned char> WriteHdr(int w, int h) {
  std::vector<float> texels(size_t(w) * h * 3);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = float(i % 5) * 0.25f;
  std::vector<unsigned char> out;
  stbi_write_hdr_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &out, w, h, 3, texels.data());
  return out;
}

// Run-length scanlines (widths 8 to 32,767) whose data ends early or holds a run count of 0 are
// refused; the decoding library would loop on them forever, or leave pixels past the data unwritten.
TEST(DecodedImage, RunLengthHdrThatEndsEarlyOrCountsZeroIsRefused) {
  const std::vector<unsigned char> hdr = WriteHdr(16, 3);
  ASSERT_FALSE(Decode(hdr).Empty());
  const std::string text(hdr.begin(), hdr.end());
  const size_t data = text.find("+X 16\n") + 6;
  ASSERT_EQ(hdr[data], 2);  // a run-length scanline starts 2, 2, width
  for (size_t cut = data; cut < hdr.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(Decode(std::vector<unsigned char>(hdr.begin(), hdr.begin() + long(cut))).Empty());
  }
  std::vector<unsigned char> zero = hdr;
  zero[data + 4] = 0;  // the first count
  EXPECT_TRUE(Decode(zero).Empty());

  // The header ends at an empty line, or at one that starts with a zero byte (the library reads
  // header lines as C text), so the size line after it still governs the pixel data.
  const std::string headers[] = {
      std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n"),
      std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\0junk\n-Y 1 +X 8\n", 50),
  };
  for (const std::string& header : headers) {
    std::vector<unsigned char> small(header.begin(), header.end());
    small.insert(small.end(), {2, 2, 0, 8, 0});
    EXPECT_TRUE(Decode(small).Empty());
  }

  // A later row that does not start 2, 2: the library takes its four bytes for the image's first
  // pixel and reads all the others flat after them. Kept when they are all there, refused when
  // the file ends before the last (whose bytes would be left unwritten).
  const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n";
  std::vector<unsigned char> flat(header.begin(), header.end());
  flat.insert(flat.end(), {2, 2, 0, 8});
  for (unsigned char value : {100, 50, 25, 128}) flat.insert(flat.end(), {128 + 8, value});  // one run a channel
  flat.insert(flat.end(), {1, 1, 1, 128});
  for (int i = 1; i < 16; ++i) flat.insert(flat.end(), {60, 90, 120, 129});
  EXPECT_FALSE(Decode(flat).Empty());
  flat.pop_back();
  EXPECT_TRUE(Decode(flat).Empty());
}

// A grey JPEG written by the JPEG library itself (the image writer makes colour files only).
std::vector<unsigned char> WriteGreyJpeg(int w, int h) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = static_cast<unsigned char>(x * 13 + y * 7);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// JPEG pixels are the JPEG library's own rows in the layout asked for: its grey rows for one and
// two channels (the second 255), its RGB rows for three and four (the fourth 255), for colour and
// grey files alike, at a width that is no whole number of blocks.
TEST(DecodedImage, JpegGivesTheLibrarysOwnRowsInTheChannelsAskedFor) {
  const struct {
    const char* what;
    std::vector<unsigned char> file;
  } files[] = {{"colour", WriteJpeg(21, 13)}, {"grey", WriteGreyJpeg(21, 13)}};
  for (const auto& f : files) {
    const plaindecode::Pixels grey = plaindecode::DecodeJpeg(f.file, JCS_GRAYSCALE);
    const plaindecode::Pixels rgb = plaindecode::DecodeJpeg(f.file, JCS_RGB);
    ASSERT_EQ(grey.channels, 1);
    ASSERT_EQ(rgb.channels, 3);
    std::vector<unsigned char> grey_alpha, rgba;
    for (size_t i = 0; i < grey.bytes.size(); ++i) {
      grey_alpha.insert(grey_alpha.end(), {grey.bytes[i], 255});
      rgba.insert(rgba.end(), {rgb.bytes[i * 3], rgb.bytes[i * 3 + 1], rgb.bytes[i * 3 + 2], 255});
    }
    const std::vector<unsigned char>* wanted[5] = {nullptr, &grey.bytes, &grey_alpha, &rgb.bytes, &rgba};
    for (int channels = 1; channels <= 4; ++channels) {
      SCOPED_TRACE(std::string(f.what) + ", " + std::to_string(channels) + " channels");
      const DecodedImage image = DecodedImage::Decode(std::as_bytes(std::span(f.file)), channels);
      ASSERT_FALSE(image.Empty());
      EXPECT_EQ(image.width, 21);
      EXPECT_EQ(image.height, 13);
      EXPECT_EQ(std::vector<unsigned char>(image.Pixels(), image.Pixels() + 21 * 13 * channels), *wanted[channels]);
    }
  }
}

std::vector<std::byte> AsBytes(const std::vector<unsigned char>& v) {
  const std::span<const std::byte> bytes = std::as_bytes(std::span(v));
  return {bytes.begin(), bytes.end()};
}

// One image decoded into again and again gives each time what a fresh decode of the same bytes
// gives: after a larger image, a smaller one, a refused file, another decoder's file and another
// channel count alike.
TEST(DecodedImage, DecodingIntoOneImageAgainGivesWhatAFreshDecodeGives) {
  const std::vector<unsigned char> large = WriteJpeg(40, 24), small = WriteGreyJpeg(9, 5);
  const std::vector<std::byte> png = EncodePng(3, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
  const struct {
    const char* what;
    std::vector<std::byte> bytes;
    int channels;
  } steps[] = {
      {"large JPEG", AsBytes(large), 4},
      {"small PNG", png, 4},
      {"refused bytes", std::vector<std::byte>(64, std::byte(0x5A)), 4},
      {"small grey JPEG", AsBytes(small), 4},
      {"large JPEG as a height map", AsBytes(large), 1},
      {"small PNG again", png, 3},
  };
  DecodedImage reused;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    DecodedImage::Decode(step.bytes, step.channels, DecodedImage::kMaxPixels, reused);
    const DecodedImage fresh = DecodedImage::Decode(step.bytes, step.channels);
    ASSERT_EQ(reused.Empty(), fresh.Empty());
    EXPECT_EQ(reused.width, fresh.width);
    EXPECT_EQ(reused.height, fresh.height);
    EXPECT_EQ(reused.channels, fresh.channels);
    if (fresh.Empty()) {
      EXPECT_EQ(reused.Pixels(), nullptr);
      continue;
    }
    const size_t size = size_t(fresh.width) * size_t(fresh.height) * size_t(fresh.channels);
    EXPECT_EQ(std::vector<unsigned char>(reused.Pixels(), reused.Pixels() + size),
              std::vector<unsigned char>(fresh.Pixels(), fresh.Pixels() + size));
  }
  // A file that cannot be read leaves the image empty too.
  DecodedImage::DecodeFile("/nonexistent/image.png", 4, reused);
  EXPECT_TRUE(reused.Empty());
}

// A file larger than any image the decoder takes is refused before it is read: here a valid
// picture followed by a sparse gigabyte.
TEST(DecodedImage, FilesLargerThanAnyAcceptedImageAreNotRead) {
  const std::vector<unsigned char> jpeg = WriteJpeg(16, 8);
  const std::string dir = testfiles::ProcessFolder("decoded-image").string();
  const std::string path = dir + "/huge.jpg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
  EXPECT_FALSE(DecodedImage::DecodeFile(path, 4).Empty());
  std::filesystem::resize_file(path, uintmax_t(DecodedImage::kMaxFileBytes) + 1);
  EXPECT_TRUE(DecodedImage::DecodeFile(path, 4).Empty());
  std::filesystem::remove(path);
}

}  // namespace

// ---- Files that end before their pixels ----

namespace {

using Data = std::vector<unsigned char>;

void Put(Data& d, uint32_t v, int n, bool big = false) {
  for (int i = 0; i < n; ++i) d.push_back(static_cast<unsigned char>(v >> (8 * (big ? n - 1 - i : i))));
}

Data WriteWith(int (*write)(stbi_write_func*, void*, int, int, int, const void*), int w, int h) {
  Data pixels(size_t(w) * h * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 13);
  Data out;
  write([](void* context, void* data, int size) {
          auto* bytes = static_cast<Data*>(context);
          bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 3, pixels.data());
  return out;
}
Data Bmp(int w, int h) { return WriteWith(stbi_write_bmp_to_func, w, h); }
Data Tga(int w, int h, bool rle) {
  stbi_write_tga_with_rle = rle ? 1 : 0;
  Data out = WriteWith(stbi_write_tga_to_func, w, h);
  stbi_write_tga_with_rle = 1;
  return out;
}

// An 8-bit RGB PSD: raw channels, or each channel as run-length literals of one row.
Data Psd(uint32_t w, uint32_t h, bool rle, uint32_t declared_w = 0, uint32_t declared_h = 0) {
  Data d = {'8', 'B', 'P', 'S'};
  Put(d, 1, 2, true);
  d.insert(d.end(), 6, 0);
  Put(d, 3, 2, true);
  Put(d, declared_h ? declared_h : h, 4, true);
  Put(d, declared_w ? declared_w : w, 4, true);
  Put(d, 8, 2, true);
  Put(d, 3, 2, true);
  for (int section = 0; section < 3; ++section) Put(d, 0, 4, true);
  Put(d, rle ? 1 : 0, 2, true);
  if (rle)
    for (uint32_t i = 0; i < 3 * h; ++i) Put(d, w + 1, 2, true);
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t y = 0; y < h; ++y) {
      if (rle) d.push_back(static_cast<unsigned char>(w - 1));
      for (uint32_t x = 0; x < w; ++x) d.push_back(static_cast<unsigned char>(40 * c + x + y));
    }
  return d;
}

// A GIF of 4 colours whose LZW codes are all literals: a clear code before every second pixel
// keeps the codes 3 bits wide.
Data Gif(uint16_t w, uint16_t h, const std::vector<int>& indices, uint16_t declared_w = 0, uint16_t declared_h = 0) {
  Data d = {'G', 'I', 'F', '8', '9', 'a'};
  Put(d, declared_w ? declared_w : w, 2);
  Put(d, declared_h ? declared_h : h, 2);
  d.insert(d.end(), {0x81, 0, 0});
  d.insert(d.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  d.push_back(0x2C);
  Put(d, 0, 4);
  Put(d, declared_w ? declared_w : w, 2);
  Put(d, declared_h ? declared_h : h, 2);
  d.push_back(0);
  d.push_back(2);  // minimum code size: clear 4, end 5
  std::vector<int> codes;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);
    codes.push_back(indices[i]);
  }
  codes.push_back(5);
  Data packed;
  uint32_t buffer = 0;
  int have = 0;
  for (int code : codes) {
    buffer |= uint32_t(code) << have;
    for (have += 3; have >= 8; have -= 8, buffer >>= 8) packed.push_back(static_cast<unsigned char>(buffer));
  }
  if (have > 0) packed.push_back(static_cast<unsigned char>(buffer));
  d.push_back(static_cast<unsigned char>(packed.size()));
  d.insert(d.end(), packed.begin(), packed.end());
  d.insert(d.end(), {0, 0x3B});
  return d;
}

Data Cut(const Data& d, size_t keep) { return Data(d.begin(), d.begin() + long(std::min(keep, d.size()))); }

// The JPEG's frame header declares w x h instead of its own size.
Data Redeclared(Data jpeg, uint16_t w, uint16_t h) {
  for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = uint8_t(h >> 8), jpeg[i + 6] = uint8_t(h);
      jpeg[i + 7] = uint8_t(w >> 8), jpeg[i + 8] = uint8_t(w);
    }
  return jpeg;
}
size_t ScanStart(const Data& jpeg) {
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
  return jpeg.size();
}

TEST(DecodedImage, WholeFilesOfEveryFormatDecode) {
  const std::vector<int> pattern = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
  const struct {
    const char* what;
    Data bytes;
    int w, h;
  } cases[] = {
      {"BMP", Bmp(5, 3), 5, 3},
      {"raw TGA", Tga(5, 3, false), 5, 3},
      {"run-length TGA", Tga(5, 3, true), 5, 3},
      {"raw PSD", Psd(5, 3, false), 5, 3},
      {"run-length PSD", Psd(5, 3, true), 5, 3},
      {"GIF", Gif(4, 3, pattern), 4, 3},
      {"JPEG", WriteJpeg(16, 16), 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedImage image = Decode(c.bytes);
    ASSERT_FALSE(image.Empty());
    EXPECT_EQ(image.width, c.w);
    EXPECT_EQ(image.height, c.h);
  }
  // The GIF writer's codes come back as its palette's colours.
  const DecodedImage gif = Decode(Gif(4, 3, pattern));
  const unsigned char palette[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (size_t i = 0; i < pattern.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gif.Pixels()[i * 4 + k], palette[pattern[i]][k]) << i;
}

// Small files that declare huge images, and whole files cut short: each is refused as damaged
// instead of decoding into a full-size image of zeros.
TEST(DecodedImage, FilesThatEndBeforeTheirPixelsAreRefused) {
  const std::vector<int> pattern(12, 1);
  Data huge_bmp = Bmp(2, 2);
  huge_bmp[18] = 0, huge_bmp[19] = 0x20, huge_bmp[22] = 0, huge_bmp[23] = 0x20;  // 8192 x 8192
  huge_bmp.resize(154, 0);
  Data huge_tga = Tga(2, 2, true);
  huge_tga[12] = 0, huge_tga[13] = 0x40, huge_tga[14] = 0, huge_tga[15] = 0x10;  // 16384 x 4096
  huge_tga.resize(33, 0);
  const Data jpeg = WriteJpeg(64, 64);
  const struct {
    const char* what;
    Data bytes;
  } cases[] = {
      {"154-byte BMP of 8192 x 8192", huge_bmp},
      {"33-byte run-length TGA of 16384 x 4096", huge_tga},
      {"46-byte PSD of 16384 x 4096", Cut(Psd(1, 1, false, 16384, 4096), 46)},
      {"30-byte GIF of 16384 x 4096", Cut(Gif(1, 1, {1}, 16384, 4096), 30)},
      {"JPEG of 8192 x 8192 cut after its scan header", Cut(Redeclared(jpeg, 8192, 8192), ScanStart(jpeg) + 8)},
      {"BMP missing its last row", Cut(Bmp(5, 3), Bmp(5, 3).size() - 16)},
      {"raw TGA missing a byte", Cut(Tga(5, 3, false), Tga(5, 3, false).size() - 1)},
      {"run-length TGA missing a byte", Cut(Tga(5, 3, true), Tga(5, 3, true).size() - 1)},
      {"raw PSD missing a byte", Cut(Psd(5, 3, false), Psd(5, 3, false).size() - 1)},
      {"run-length PSD missing a byte", Cut(Psd(5, 3, true), Psd(5, 3, true).size() - 1)},
      {"GIF whose codes stop a pixel early", Gif(4, 3, std::vector<int>(11, 1), 4, 3)},
      {"JPEG cut inside its first row of blocks", Cut(jpeg, ScanStart(jpeg) + 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Decode(c.bytes).Empty());
  }
  // A JPEG that delivered its first rows of blocks keeps them.
  EXPECT_FALSE(Decode(Cut(jpeg, jpeg.size() - 40)).Empty());

  // So does one whose data ends inside its second row of blocks, where a row of blocks is a row
  // of pixel blocks itself (no subsampled colour): 8 x 16 pixels, flat above and noise below, so
  // that the first row of blocks takes a few bytes and the second most of the scan.
  Data pixels(8 * 16 * 3, 128);
  for (size_t i = pixels.size() / 2; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 97 % 251);
  Data full;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<Data*>(context);
        bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &full, 8, 16, 3, pixels.data(), 100);  // quality 100: no subsampling
  ASSERT_GT(full.size(), ScanStart(full) + 80);
  const DecodedImage second_row_cut = Decode(Cut(full, ScanStart(full) + 40));
  EXPECT_FALSE(second_row_cut.Empty());
  EXPECT_EQ(second_row_cut.height, 16);
}

}  // namespace

// ---- Run-length BMP ----

namespace {

// The palette index of each decoded pixel, rows top first.
std::vector<int> Indices(const DecodedImage& image) {
  std::vector<int> out;
  for (int i = 0; i < image.width * image.height; ++i) {
    const unsigned char* p = image.Pixels() + i * 4;
    out.push_back(p[0] ? 1 : p[1] ? 2 : p[2] ? 3 : 0);
  }
  return out;
}

TEST(DecodedImage, RunLengthBmpFilesDecode) {
  using run_length_bmp::Write;
  for (bool four_bit : {false, true}) {
    SCOPED_TRACE(four_bit ? "4-bit" : "8-bit");
    const Data file = run_length_bmp::Picture(four_bit);
    const DecodedImage image = Decode(file);
    ASSERT_FALSE(image.Empty());
    EXPECT_EQ(image.width, run_length_bmp::kPictureWidth);
    EXPECT_EQ(image.height, run_length_bmp::kPictureHeight);
    EXPECT_EQ(Indices(image), run_length_bmp::kPictureIndices);
    // A height map reads the colours' luminance.
    const DecodedImage grey = DecodedImage::Decode(std::as_bytes(std::span<const unsigned char>(file)), 1);
    ASSERT_FALSE(grey.Empty());
    EXPECT_EQ(grey.Pixels()[8], (255 * 77) >> 8);  // a red pixel of the bottom row
  }
  // Runs past a row's end are cut there; codes that stop before the last row without an end of
  // the bitmap, and a size past the limit, are refused.
  EXPECT_FALSE(Decode(Write(2, 1, false, {200, 1, 0, 1})).Empty());
  EXPECT_TRUE(Decode(Write(4, 3, false, {4, 1, 0, 0})).Empty());
  EXPECT_TRUE(Decode(Write(4, 3, false, {4, 1, 0})).Empty());
  EXPECT_TRUE(Decode(Write(20000, 1, false, {0, 1})).Empty());
  EXPECT_TRUE(Decode(Write(4, -3, false, {0, 1})).Empty());

  const std::string sample =
      std::string(SAMPLES_DIR) + "/allegro5-doc/usr/share/doc/allegro5-doc/examples/data/alexlogo.bmp";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "sample file absent: " << sample << " (run tools/setup.sh)";
  const DecodedImage logo = DecodedImage::DecodeFile(sample, 4);
  ASSERT_FALSE(logo.Empty());
  ASSERT_EQ(logo.width, 128);
  ASSERT_EQ(logo.height, 128);
  // Colours an independent decoder gives for these pixels (x, y from the top left).
  const struct {
    int x, y;
    unsigned char r, g, b;
  } pixels[] = {{0, 0, 255, 0, 255}, {64, 64, 53, 147, 224}, {10, 100, 42, 140, 217},
                {100, 20, 253, 255, 252}, {127, 127, 255, 0, 255}, {50, 60, 43, 128, 213}};
  for (const auto& p : pixels) {
    const unsigned char* got = logo.Pixels() + (p.y * 128 + p.x) * 4;
    EXPECT_EQ(got[0], p.r) << p.x << "," << p.y;
    EXPECT_EQ(got[1], p.g) << p.x << "," << p.y;
    EXPECT_EQ(got[2], p.b) << p.x << "," << p.y;
  }
}

}  // namespace

// ---- Files whose pixels nothing would write ----

namespace {

std::span<const std::byte> Span(const Data& d) { return std::as_bytes(std::span(d)); }

// The bytes decoded at `channels` into a fresh image and into one that held a larger picture
// before, as the texture loaders keep one image from load to load: its memory is written over.
std::array<DecodedImage, 2> FreshAndKept(const Data& bytes, int channels) {
  std::array<DecodedImage, 2> images;
  images[0] = DecodedImage::Decode(Span(bytes), channels);
  images[1] = DecodedImage::Decode(Span(Tga(16, 16, false)), channels);
  EXPECT_FALSE(images[1].Empty());
  DecodedImage::Decode(Span(bytes), channels, DecodedImage::kMaxPixels, images[1]);
  return images;
}

// Both images are width x height and start with the bytes of want.
void ExpectPixels(const std::array<DecodedImage, 2>& images, int width, int height,
                  const std::vector<unsigned char>& want) {
  for (const DecodedImage& image : images) {
    ASSERT_FALSE(image.Empty());
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_EQ(std::vector<unsigned char>(image.Pixels(), image.Pixels() + want.size()), want);
  }
}

// TGA files cut inside their header, BMP files cut inside theirs, whose data offset lies inside
// the headers, whose compression code the format does not define or whose height is past any
// decoder's are refused at 4 and at 1 channel, fresh and decoded into an image that held a whole
// picture before, which is left empty instead of showing that picture's memory.
TEST(DecodedImage, FilesWithDamagedHeadersOrDataAreRefused) {
  for (const damaged_images::Damaged& c : damaged_images::Refused())
    for (int channels : {4, 1}) {
      SCOPED_TRACE(c.what + ", " + std::to_string(channels) + " channels");
      for (const DecodedImage& image : FreshAndKept(c.bytes, channels)) {
        EXPECT_TRUE(image.Empty());
        EXPECT_EQ(image.Pixels(), nullptr);
      }
    }
}

// Palette BMP files the library reads with a short palette load with every pixel's colour from
// the file's palette, and black (opaque) past it: at 4 channels the colour and 255, at 1 its
// luminance, fresh and decoded into an image that held a whole picture before. So do palette
// files whose last row lacks its padding.
TEST(DecodedImage, PaletteIndicesPastThePaletteReadAsBlack) {
  std::vector<damaged_images::ShortPalette> cases = damaged_images::ShortPalettes();
  for (damaged_images::ShortPalette& c : damaged_images::LastRowsUnpadded()) cases.push_back(std::move(c));
  for (const damaged_images::ShortPalette& c : cases)
    for (int channels : {4, 1}) {
      SCOPED_TRACE(c.what + ", " + std::to_string(channels) + " channels");
      std::vector<unsigned char> want;
      for (const damaged_images::Rgb& rgb : c.colours) {
        if (channels == 1) want.push_back(static_cast<unsigned char>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8));
        if (channels == 4) want.insert(want.end(), {rgb[0], rgb[1], rgb[2], 255});
      }
      ExpectPixels(FreshAndKept(c.bytes, channels), c.width, c.height, want);
    }
}

// A BMP stored top row first decodes as the same picture stored bottom row first, through the image
// library and through the short-palette reader alike: at 4 and at 1 channel, fresh and decoded into
// an image that held another picture before.
TEST(DecodedImage, TopDownBmpFilesDecodeAsTheirBottomUpTwins) {
  for (const damaged_images::TopDownTwin& c : damaged_images::TopDownTwins())
    for (int channels : {4, 1}) {
      SCOPED_TRACE(c.what + ", " + std::to_string(channels) + " channels");
      const DecodedImage twin = DecodedImage::Decode(Span(c.bottom_up), channels);
      ASSERT_FALSE(twin.Empty());
      const std::vector<unsigned char> want(twin.Pixels(), twin.Pixels() + twin.width * twin.height * channels);
      ExpectPixels(FreshAndKept(c.top_down, channels), twin.width, twin.height, want);
    }
}

}  // namespace

// ---- Decodes over painted memory ----

namespace {

// With painting on, every byte the decoders' allocator hands out holds the paint: a new block, the
// tail a block grows by (its head kept), and the memory an image keeps from decode to decode when
// it must grow; the image library's blocks hold zeros whatever the paint, and so does the tail
// they grow by.
TEST(DecodedImage, PaintedDecoderMemoryHoldsThePaint) {
  const auto holds = [](const unsigned char* p, size_t from, size_t to, unsigned char byte) {
    for (size_t i = from; i < to; ++i)
      if (p[i] != byte) return false;
    return true;
  };
  const struct {
    const char* what;
    void* (*allocate)(size_t);
    void* (*reallocate)(void*, size_t, size_t);
    unsigned char fill;  // what a new block and a grown tail hold
  } allocators[] = {{"the decoders' own", decoder_memory::Allocate, decoder_memory::Reallocate, 0x5A},
                    {"the image library's", decoder_memory::AllocateZeroed, decoder_memory::ReallocateZeroed, 0}};
  decoder_memory::SetPaint(0x5A);
  for (const auto& allocator : allocators) {
    SCOPED_TRACE(allocator.what);
    auto* block = static_cast<unsigned char*>(allocator.allocate(64));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(holds(block, 0, 64, allocator.fill));
    std::memset(block, 7, 64);
    block = static_cast<unsigned char*>(allocator.reallocate(block, 64, 1 << 16));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(holds(block, 0, 64, 7));
    EXPECT_TRUE(holds(block, 64, 1 << 16, allocator.fill));
    decoder_memory::Free(block);
  }
  decoder_memory::SetPaint(0xA5);
  ReusedBlock kept;
  unsigned char* pixels = kept.Reserve(300);
  ASSERT_NE(pixels, nullptr);
  EXPECT_TRUE(holds(pixels, 0, 300, 0xA5));
  std::memset(pixels, 9, 300);
  EXPECT_EQ(kept.Reserve(200), pixels);  // room enough: the old bytes stay
  EXPECT_TRUE(holds(kept.Reserve(5000), 0, 5000, 0xA5));
  decoder_memory::SetPaint(decoder_memory::kNoPaint);
  EXPECT_EQ(decoder_memory::Paint(), decoder_memory::kNoPaint);
}

// A table on the stack of a call right after PaintStack starts out holding the paint.
[[gnu::noinline]] unsigned char ByteOfAnUnwrittenTable(size_t at) {
  unsigned char table[4096];
  asm volatile("" : "+m"(table));  // what the table holds is, as far as the compiler knows, written here
  return table[at];
}

TEST(DecodedImage, PaintStackPaintsTheFramesOfTheNextCall) {
  for (const unsigned char paint : painted::kPaints) {
    decoder_memory::SetPaint(paint);
    for (const size_t at : {size_t(0), size_t(2048), size_t(4095)}) {
      decoder_memory::PaintStack();
      EXPECT_EQ(ByteOfAnUnwrittenTable(at), paint) << "byte " << at;
    }
  }
  decoder_memory::SetPaint(decoder_memory::kNoPaint);
}

// Two decodes over the two paints that leave a byte unwritten differ at that byte, and the line
// says where and what each held; so do a refusal against an image, and two sizes.
TEST(DecodedImage, TwoPaintsShowTheFirstByteNobodyWrote) {
  unsigned char* written[2] = {};
  for (int i : {0, 1})
    painted::Painted(painted::kPaints[i], [&] {
      written[i] = static_cast<unsigned char*>(decoder_memory::Allocate(8));
      if (written[i]) std::memset(written[i], 40, 5);
    });
  ASSERT_NE(written[0], nullptr);
  ASSERT_NE(written[1], nullptr);
  const auto image = [](const unsigned char* pixels, int width) {
    return painted::Image{false, width, 1, 4, 0, pixels, size_t(width) * 4};
  };
  EXPECT_EQ(painted::Difference("decoder", image(written[0], 2), image(written[1], 2)),
            "decoder, 4 channels: byte 5 of 8 is 0x5A over paint 0x5A, 0xA5 over paint 0xA5");
  EXPECT_EQ(painted::Difference("decoder", image(written[0], 1), image(written[1], 1)), "");
  EXPECT_EQ(painted::Difference("decoder", painted::Image{}, image(written[1], 2)),
            "decoder: refused over paint 0x5A, 2x1, 4 channels, format 0, 8 bytes over paint 0xA5");
  EXPECT_EQ(painted::Difference("decoder", image(written[0], 2), image(written[1], 1)),
            "decoder: 2x1, 4 channels, format 0, 8 bytes over paint 0x5A, 1x1, 4 channels, format 0, 4 bytes over "
            "paint 0xA5");
  EXPECT_EQ(painted::Difference("decoder", painted::Image{}, painted::Image{}), "");
  for (unsigned char* p : written) decoder_memory::Free(p);
}

// Every file these tests make, whole, cut or damaged, decodes to the same image over memory
// painted with two different bytes: at 4 and 1 channels, fresh and into a kept image.
TEST(DecodedImage, DecodesOverDifferentlyPaintedMemoryAgree) {
  const std::vector<std::byte> png = EncodePng(3, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
  const std::vector<std::byte> grey_png = EncodePng(5, 3, 1, std::vector<unsigned char>(15, 99));
  const auto data = [](const std::vector<std::byte>& bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    return Data(begin, begin + bytes.size());
  };
  const Data jpeg = WriteJpeg(21, 13);
  std::vector<damaged_images::Damaged> files = {
      {"RGBA PNG", data(png)},
      {"grey PNG", data(grey_png)},
      {"PNG cut in half", Cut(data(png), png.size() / 2)},
      {"BMP", Bmp(5, 3)},
      {"BMP missing its last row", Cut(Bmp(5, 3), Bmp(5, 3).size() - 16)},
      {"raw TGA", Tga(5, 3, false)},
      {"run-length TGA", Tga(5, 3, true)},
      {"raw PSD", Psd(5, 3, false)},
      {"run-length PSD", Psd(5, 3, true)},
      {"GIF", Gif(4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2})},
      {"GIF whose codes stop a pixel early", Gif(4, 3, std::vector<int>(11, 1), 4, 3)},
      {"HDR", WriteHdr(16, 3)},
      {"JPEG", jpeg},
      {"grey JPEG", WriteGreyJpeg(21, 13)},
      {"JPEG missing its last 40 bytes", Cut(jpeg, jpeg.size() - 40)},
      {"8-bit run-length BMP", run_length_bmp::Picture(false)},
      {"4-bit run-length BMP", run_length_bmp::Picture(true)},
  };
  for (damaged_images::Damaged& c : damaged_images::EveryFile()) files.push_back(std::move(c));
  for (const damaged_images::Damaged& c : files) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(painted::EngineDifference(Span(c.bytes)), "");
  }
}

}  // namespace

// ---- PNG files the library would decode from memory nothing wrote ----

namespace {

// What the decoder gives at 4 or 1 channels for pixels of these colours.
std::vector<unsigned char> Expected(const std::vector<std::array<unsigned char, 4>>& colours, int channels) {
  std::vector<unsigned char> want;
  for (const auto& c : colours) {
    if (channels == 1) want.push_back(static_cast<unsigned char>((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8));
    if (channels == 4) want.insert(want.end(), c.begin(), c.end());
  }
  return want;
}

// Palette PNG files whose palette names fewer colours than their pixels index (1-, 2-, 4- and
// 8-bit, interlaced, with a transparency chunk) load with every pixel's colour from the palette
// and black, opaque, past it, at 4 and 1 channels, fresh and decoded into an image that held a
// whole picture before.
TEST(DecodedImage, PngPaletteIndicesPastThePaletteReadAsBlack) {
  for (const damaged_images::ShortPalettePng& c : damaged_images::ShortPalettePngs())
    for (int channels : {4, 1}) {
      SCOPED_TRACE(c.what + ", " + std::to_string(channels) + " channels");
      ExpectPixels(FreshAndKept(c.bytes, channels), c.width, c.height, Expected(c.colours, channels));
    }
}

// The library's own checks on a palette still hold: a transparency chunk longer than the palette
// is refused, and of two palette chunks the second's colours lie over the first's, whose entries
// past the second keep their colours (indices past both read black).
TEST(DecodedImage, PngPaletteChecksAndLaterPalettesAreKept) {
  using png_files::Chunk;
  const Data raw = png_files::Scanlines(8, 1, 4, 1, {0, 1, 2, 3, 4, 5, 6, 7}, false);
  const Data header = png_files::Header(8, 1, 4, 3, false);
  const Data long_alpha = png_files::File(
      header, {Chunk("PLTE", {1, 2, 3, 4, 5, 6}), Chunk("tRNS", {9, 9, 9})}, png_files::StoredZlib(raw));
  EXPECT_TRUE(DecodedImage::Decode(Span(long_alpha), 4).Empty());

  const Data first = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42}, second = {50, 51, 52, 60, 61, 62};
  const Data two = png_files::File(header, {Chunk("PLTE", first), Chunk("PLTE", second)}, png_files::StoredZlib(raw));
  const DecodedImage image = DecodedImage::Decode(Span(two), 4);
  ASSERT_FALSE(image.Empty());
  const std::vector<unsigned char> want = {50, 51, 52, 255, 60, 61, 62, 255, 30, 31, 32, 255, 40, 41, 42, 255,
                                           0,  0,  0,  255, 0,  0,  0,  255, 0,  0,  0,  255, 0,  0,  0,  255};
  EXPECT_EQ(std::vector<unsigned char>(image.Pixels(), image.Pixels() + want.size()), want);
}

// The library reads a PNG whose palette is short as if a palette chunk of 2^depth black entries
// stood before the file's first palette chunk, whatever the lengths it reads in and however it
// skips; any other file reads as it is.
TEST(DecodedImage, PngWithBlackPaletteReadsTheFileWithTheChunkBeneathItsPalette) {
  using png_files::Chunk;
  const Data raw = png_files::Scanlines(3, 1, 2, 1, {0, 1, 3}, false);
  const Data palette = Chunk("PLTE", {1, 2, 3, 4, 5, 6});
  const Data file = png_files::File(png_files::Header(3, 1, 2, 3, false), {palette}, png_files::StoredZlib(raw));
  const size_t at = std::string(file.begin(), file.end()).find("PLTE") - 4;
  Data want(file.begin(), file.begin() + long(at));
  const Data black = Chunk("PLTE", Data(4 * 3, 0));
  want.insert(want.end(), black.begin(), black.end());
  want.insert(want.end(), file.begin() + long(at), file.end());
  const auto read_all = [](const Data& bytes, size_t piece) {
    PngWithBlackPalette reader(bytes.data(), bytes.size());
    Data got(bytes.size() + 64, 0);
    size_t n = 0;
    while (!reader.AtEnd()) n += reader.Read(got.data() + n, piece);
    EXPECT_EQ(reader.Read(got.data(), piece), 0u);
    got.resize(n);
    return got;
  };
  for (size_t piece : {1, 5, 64, 4096}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(read_all(file, piece), want);
  }
  const Data full = png_files::File(png_files::Header(3, 1, 2, 3, false),
                                    {Chunk("PLTE", Data(4 * 3, 9))}, png_files::StoredZlib(raw));
  EXPECT_EQ(read_all(full, 7), full);

  // Skips forward into the black chunk and over it, back into it, and past either end.
  PngWithBlackPalette reader(file.data(), file.size());
  int64_t position = 0;
  for (const int64_t skip : {int64_t(at + 8), int64_t(black.size()), -int64_t(black.size()) + 2}) {
    reader.Skip(skip);
    position += skip;
    unsigned char byte = 0;
    ASSERT_EQ(reader.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, want[size_t(position)]) << "at " << position;
    position += 1;
  }
  unsigned char byte = 0;
  reader.Skip(-int64_t(want.size()) * 2);
  ASSERT_EQ(reader.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, want[0]);
  reader.Skip(int64_t(want.size()));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
}

// A PNG whose deflate stream copies from distance code 30 or 31, which the format leaves undefined
// and the library takes as a copy of its own output onto itself, reads zeros where the copy lands
// (its memory comes zero-filled), with fixed codes and with codes of its own, 8- and 16-bit, at 4
// and 1 channels, fresh and decoded into an image that held another picture before.
TEST(DecodedImage, PngCopiesFromAnUndefinedDistanceReadZeros) {
  std::vector<std::array<unsigned char, 4>> colours;
  for (int y = 0; y < 4; ++y) {
    const auto first = static_cast<unsigned char>(10 + 40 * y);
    colours.push_back({first, first, first, 255});
    for (int x = 1; x < 4; ++x) colours.push_back({0, 0, 0, 255});
  }
  for (const damaged_images::Damaged& c : damaged_images::CopiesFromNowhere())
    for (int channels : {4, 1}) {
      SCOPED_TRACE(c.what + ", " + std::to_string(channels) + " channels");
      ExpectPixels(FreshAndKept(c.bytes, channels), 4, 4, Expected(colours, channels));
    }
}

}  // namespace
