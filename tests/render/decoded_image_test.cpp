// The image decoder refuses damaged files before they reach the decoding library.
#include <gtest/gtest.h>

#include <cstddef>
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

  // A Huffman segment cut off by the end of the file reads as zero counts, which is refused later
  // by the decoder itself, not overrun.
  std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + long(dht) + 8);
  EXPECT_TRUE(Decode(cut).Empty());
}

}  // namespace
