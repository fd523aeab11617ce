// The image decoder: the channel counts textures and height maps ask for, and refusals of damaged
// or oversized files before they reach the decoding library.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/decoded_image.h"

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
// refused; the decoding library would loop on them forever.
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

  const std::string tiny = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
  std::vector<unsigned char> small(tiny.begin(), tiny.end());
  small.insert(small.end(), {2, 2, 0, 8, 0});
  EXPECT_TRUE(Decode(small).Empty());
}

// A file larger than any image the decoder takes is refused before it is read: here a valid
// picture followed by a sparse gigabyte.
TEST(DecodedImage, FilesLargerThanAnyAcceptedImageAreNotRead) {
  const std::vector<unsigned char> jpeg = WriteJpeg(16, 8);
  const std::string dir = std::string(TEST_OUTPUT_DIR) + "/decoded-image";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/huge.jpg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
  EXPECT_FALSE(DecodedImage::DecodeFile(path, 4).Empty());
  std::filesystem::resize_file(path, uintmax_t(DecodedImage::kMaxFileBytes) + 1);
  EXPECT_TRUE(DecodedImage::DecodeFile(path, 4).Empty());
  std::filesystem::remove(path);
}

}  // namespace
