// Textures loaded from real image files, level 0 read back and compared byte for byte with a plain
// decode of the same bytes widened to RGBA here: castle1's textures from the generated data tree
// (lightmaps, colour and normal maps, the alpha textures) and the image test files of the fuzz
// corpora. JPEG files are held against the JPEG library's own RGB or grey rows, run-length BMP
// files (which stb_image refuses) against their reader's RGB pixels, the rest against stb_image's
// pixels in the file's own channel count. A channel order, an alpha or a row order that changes
// anywhere between the file and the upload fails here, and so does a texture that keeps bytes of
// the image loaded before it.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/bmp_rle.h"
#include "engine/render/texture.h"
#include "plain_decode.h"
#include "support/gl_context.h"

#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;
using plaindecode::Pixels;
using Texels = std::vector<unsigned char>;

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Pixels StbDecode(const std::vector<unsigned char>& file) {
  Pixels pixels;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 0);
  if (!data) return pixels;
  pixels.width = w;
  pixels.height = h;
  pixels.channels = n;
  pixels.bytes.assign(data, data + size_t(w) * size_t(h) * size_t(n));
  stbi_image_free(data);
  return pixels;
}

Pixels RunLengthBmpDecode(const std::vector<unsigned char>& file) {
  Pixels pixels;
  int w = 0, h = 0;
  unsigned char* data = DecodeRunLengthBmp(file.data(), file.size(), 3, 1 << 26, 16384, &w, &h);
  if (!data) return pixels;
  pixels.width = w;
  pixels.height = h;
  pixels.channels = 3;
  pixels.bytes.assign(data, data + size_t(w) * size_t(h) * 3);
  std::free(data);
  return pixels;
}

// The file's pixels as RGBA, rows top first, decoded without the engine; empty when the file
// does not decode.
Pixels PlainRgba(const std::string& path) {
  const std::vector<unsigned char> file = ReadFile(path);
  if (!file.empty() && file[0] == 0xFF) return plaindecode::Widen(plaindecode::DecodeJpeg(file));
  if (IsRunLengthBmp(file.data(), file.size())) return plaindecode::Widen(RunLengthBmpDecode(file));
  return plaindecode::Widen(StbDecode(file));
}

Texels ReadLevelZero(GLuint name) {
  glBindTexture(GL_TEXTURE_2D, name);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  Texels texels(size_t(w) * size_t(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!texels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// What level 0 must hold for these pixels: the pixels themselves, or, for an image that is no
// power of two on a side, what the mipmap builder makes of them (it scales such images first).
Texels WantedLevelZero(const Pixels& rgba) {
  if (PowerOfTwo(rgba.width) && PowerOfTwo(rgba.height)) return rgba.bytes;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, rgba.width, rgba.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.bytes.data());
  Texels texels = ReadLevelZero(name);
  glDeleteTextures(1, &name);
  return texels;
}

// Empty when a and b are equal, else where they first differ.
std::string FirstDifference(const Texels& got, const Texels& want) {
  if (got.size() != want.size())
    return std::to_string(got.size()) + " bytes where " + std::to_string(want.size()) + " were wanted";
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin());
  if (g == got.end()) return "";
  const size_t texel = size_t(g - got.begin()) / 4;
  std::ostringstream out;
  out << "texel " << texel << ": got";
  for (size_t c = 0; c < 4; ++c) out << ' ' << int(got[texel * 4 + c]);
  out << ", wanted";
  for (size_t c = 0; c < 4; ++c) out << ' ' << int(want[texel * 4 + c]);
  return out.str();
}

// The image files (JPEG, TGA, PNG, BMP, GIF, PSD, HDR) below each of the folders, sorted.
std::vector<std::string> ImageFiles(const std::vector<fs::path>& folders, bool recursive) {
  static const std::vector<std::string> kExtensions = {".jpg", ".tga", ".png", ".bmp", ".gif", ".psd", ".hdr"};
  std::vector<std::string> files;
  for (const fs::path& folder : folders) {
    const auto take = [&](const fs::directory_entry& entry) {
      if (entry.is_regular_file() && std::ranges::count(kExtensions, entry.path().extension().string()) > 0)
        files.push_back(entry.path().string());
    };
    if (recursive)
      std::ranges::for_each(fs::recursive_directory_iterator(folder), take);
    else
      std::ranges::for_each(fs::directory_iterator(folder), take);
  }
  std::ranges::sort(files);
  return files;
}

class TextureFilesTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (Unready()) return;
    Texture::ClearTextureFilters();
  }
  void TearDown() override {
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    Texture::tex_list_all.clear();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLTest::TearDown();
  }

  // Loads every file in turn (so each image is decoded where the one before it was) and holds
  // level 0 of each against the plain decode of its bytes.
  void ExpectPlainDecodes(const std::vector<std::string>& files) {
    for (const std::string& path : files) {
      SCOPED_TRACE(path);
      const Pixels plain = PlainRgba(path);
      Texture* texture = Texture::LoadTexture(path, 1);
      ASSERT_NE(texture, nullptr);
      EXPECT_EQ(texture->width, plain.width);
      EXPECT_EQ(texture->height, plain.height);
      if (plain.Empty() || texture->width != plain.width || texture->height != plain.height) continue;
      const std::string difference = FirstDifference(ReadLevelZero(texture->texture), WantedLevelZero(plain));
      EXPECT_EQ(difference, "") << plain.width << " x " << plain.height << " image";
    }
  }
};

TEST_F(TextureFilesTest, Castle1TexturesHoldThePlainDecodeOfTheirFiles) {
  const fs::path data = GAME_DATA_DIR;
  const std::vector<std::string> files = ImageFiles({data / "maps/castle1", data / "textures"}, true);
  // The level's own kinds of file are all there: lightmaps, colour and normal maps, alpha textures.
  for (const char* needed : {"maps/castle1/lm_0000.jpg", "textures/castle/stone_wall.jpg",
                             "textures/castle/stone_wall_NRM.jpg", "textures/castle/alpha/stained_glass.tga",
                             "textures/common/notex.jpg"})
    ASSERT_EQ(std::ranges::count(files, (data / needed).string()), 1) << needed << " is missing from the data tree";
  ExpectPlainDecodes(files);
}

TEST_F(TextureFilesTest, ImageTestFilesHoldThePlainDecodeOfTheirBytes) {
  const fs::path corpus = IMAGE_CORPUS_DIR;
  const std::vector<std::string> files = ImageFiles({corpus / "image_fuzz", corpus / "pixmap_loaders"}, false);
  ASSERT_GE(files.size(), 20u) << "the image test files are missing";
  ExpectPlainDecodes(files);
}

}  // namespace
