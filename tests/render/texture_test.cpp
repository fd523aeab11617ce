// Textures in a real GL context: image files written here with stb_image_write, DDS files from the
// test writer, cube strips, animation strips, 3D materials, sharing, filters and freeing. Texels are
// read back with glGetTexImage (the driver decompresses S3TC levels).
#include "engine/render/texture.h"

#include <EGL/egl.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dds_writer.h"
#include "engine/render/dds.h"
#include "engine/render/fixed_texturing.h"
#include "engine/scene/brush.h"
#include "engine/scene/file.h"
#include "support/gl_context.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using namespace ddstest;
using Texels = std::vector<unsigned char>;

// An RGBA image, rows top first.
struct Image {
  int w = 0, h = 0;
  Texels rgba;
  Image(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4) {}
  void Set(int x, int y, testgl::Rgba c) {
    for (int i = 0; i < 4; ++i) rgba[(size_t(y) * w + x) * 4 + i] = uint8_t(c[i]);
  }
  void Fill(int x0, int y0, int width, int height, testgl::Rgba c) {
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) Set(x, y, c);
  }
};

// Every texel different: red from x, green from y.
Image Pattern(int w, int h) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Set(x, y, {x * 16 + 8, y * 16 + 8, 200, 255});
  return image;
}

Texels Solid(int w, int h, testgl::Rgba c) {
  Image image(w, h);
  image.Fill(0, 0, w, h, c);
  return image.rgba;
}

Texels ReadTexels(GLenum bind_target, GLenum image_target, GLuint name, int level = 0) {
  glBindTexture(bind_target, name);
  GLint w = 0, h = 0, d = 1;
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_HEIGHT, &h);
  if (bind_target == GL_TEXTURE_3D) glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_DEPTH, &d);
  Texels out(size_t(w) * h * d * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!out.empty()) glGetTexImage(image_target, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

Texels Read2D(const Texture* t, int level = 0) { return ReadTexels(GL_TEXTURE_2D, GL_TEXTURE_2D, t->texture, level); }

bool NearTexels(const Texels& a, const Texels& b, int tolerance) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  return true;
}

class TextureTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (Unready()) return;
    dir_ = testfiles::ProcessFolder("texture-files") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Texture::ClearTextureFilters();
  }
  void TearDown() override {
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    Texture::tex_list_all.clear();
    Texture::ClearTextureFilters();
    File::resource_dir.clear();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteImage(const std::string& name, const Image& image) {
    const std::string path = Path(name);
    const std::string ext = path.substr(path.rfind('.') + 1);
    const int stride = image.w * 4;
    if (ext == "png") stbi_write_png(path.c_str(), image.w, image.h, 4, image.rgba.data(), stride);
    if (ext == "bmp") stbi_write_bmp(path.c_str(), image.w, image.h, 4, image.rgba.data());
    if (ext == "tga") stbi_write_tga(path.c_str(), image.w, image.h, 4, image.rgba.data());
    if (ext == "jpg") stbi_write_jpg(path.c_str(), image.w, image.h, 4, image.rgba.data(), 100);
    return path;
  }
  std::string WriteDds(const std::string& name, const DdsWriter& w) {
    w.Save(Path(name));
    return Path(name);
  }

  std::filesystem::path dir_;
};

// ---- Image files ----

TEST_F(TextureTest, LoadsImageFilesWithTheirTexelsAndMipmaps) {
  const Image pattern = Pattern(8, 4);
  for (const char* name : {"pattern.png", "pattern.bmp", "pattern.tga"}) {
    SCOPED_TRACE(name);
    const std::string path = WriteImage(name, pattern);
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->file, path);
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->height, 4);
    EXPECT_EQ(t->flags, 0);
    EXPECT_EQ(t->no_frames, 1);
    EXPECT_TRUE(glIsTexture(t->texture));
    EXPECT_EQ(Read2D(t), pattern.rgba);  // row 0 of the texture is the file's top row
    EXPECT_EQ(Read2D(t, 3).size(), 4u);  // the chain runs down to 1 x 1
  }
  // JPEG is lossy: a solid image comes back within a few levels.
  Image solid(8, 8);
  solid.Fill(0, 0, 8, 8, {200, 40, 90, 255});
  Texture* jpeg = Texture::LoadTexture(WriteImage("solid.jpg", solid), 0);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_TRUE(NearTexels(Read2D(jpeg), solid.rgba, 4));
}

TEST_F(TextureTest, SharesByResolvedNameAndFilteredFlags) {
  const std::string path = WriteImage("wall.png", Pattern(4, 4));
  Texture* a = Texture::LoadTexture(path, 1);
  Texture* b = Texture::LoadTexture(path, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Texture::tex_list, std::vector<Texture*>{a});
  EXPECT_EQ(Texture::tex_list_all, (std::vector<Texture*>{a, a}));
  Texture* c = Texture::LoadTexture(path, 2);
  EXPECT_NE(c, a);
  EXPECT_EQ(Texture::tex_list.size(), 2u);

  // Through the resource directory: a name found there resolves to the same path and shares.
  File::resource_dir = dir_.string();
  {
    LogCapture log;  // the first try, under the bare name, reports that it is missing
    EXPECT_EQ(Texture::LoadTexture("wall.png", 1), a);
  }

  // Filters apply before the comparison: flags 0 and 9 meet as 9.
  Texture::TextureFilter("", 9);
  Texture* d = Texture::LoadTexture(path, 0);
  EXPECT_EQ(d->flags, 9);
  EXPECT_EQ(Texture::LoadTexture(path, 9), d);
}

TEST_F(TextureTest, FiltersAddFlagsByCaseSensitiveSubstring) {
  Texture::TextureFilter("sky", 48);
  Texture::TextureFilter("_a", 2);
  const struct {
    const char* name;
    int flags;
  } cases[] = {{"sky_a.png", 48 | 2 | 4}, {"Sky.png", 4}, {"nightsky.png", 48 | 4}, {"plain.png", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Texture* t = Texture::LoadTexture(WriteImage(c.name, Pattern(2, 2)), 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, c.flags);
  }
  // Created textures are filtered too (by their empty name), and sit on no list.
  Texture::TextureFilter("", 8);
  Texture* created = Texture::CreateTexture(16, 8, 1);
  EXPECT_EQ(created->flags, 9);
  EXPECT_EQ(created->width, 16);
  EXPECT_EQ(created->TextureName(), "");
  EXPECT_NE(created->texture, 0u);
  EXPECT_EQ(Texture::tex_list.size(), 4u);
  created->FreeTexture();
}

TEST_F(TextureTest, UnresolvedNamesMakeNoTexture) {
  LogCapture log;
  EXPECT_EQ(Texture::LoadTexture(Path("missing.png"), 0), nullptr);
  EXPECT_EQ(Texture::LoadAnimTexture(Path("missing.png"), 0, 4, 4, 0, 3), nullptr);
  EXPECT_EQ(Texture::LoadMaterial(Path("missing.png"), 0, 4, 4, 0, 3), nullptr);
  EXPECT_TRUE(Texture::tex_list.empty());
  EXPECT_TRUE(Texture::tex_list_all.empty());
  EXPECT_FALSE(log.lines().empty());  // only the file lookup's own lines
  for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("Error: Can't Find Document File '", 0), 0u);
}

TEST_F(TextureTest, UndecodableImageGivesAnEmptySharedTexture) {
  // A DDS file named in capitals is not taken for DDS; the image decoder cannot read it.
  const std::string path = WriteDds("upper.DDS", DdsWriter::Bgra(2, 2).Append(SolidLevel(2, 2, {1, 2, 3, 4})));
  Texture* t = Texture::LoadTexture(path, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 0);
  EXPECT_EQ(t->height, 0);
  EXPECT_NE(t->texture, 0u);
  EXPECT_EQ(Texture::LoadTexture(path, 0), t);
}

// ---- Cube strips ----

// Faces that would not be square (12 x 4: two wide) make no cube map and leave no GL error.
TEST_F(TextureTest, CubeStripWithFacesThatAreNotSquareGivesAnEmptyTexture) {
  Image strip(12, 4);
  strip.Fill(0, 0, 12, 4, {9, 9, 9, 255});
  Texture* t = Texture::LoadTexture(WriteImage("flat-strip.png", strip), 128);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 0);
  EXPECT_EQ(t->height, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, CubeStripFillsTheFacesInStripOrder) {
  const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  // 26 pixels wide: six 4 x 4 faces and two spare columns, so rows are 26 pixels long.
  Image strip(26, 4);
  strip.Fill(0, 0, 26, 4, {9, 9, 9, 255});
  for (int i = 0; i < 6; ++i) strip.Fill(i * 4, 0, 4, 4, {40 * i, 255 - 40 * i, 7, 255});
  strip.Set(4 * 2 + 1, 3, {250, 1, 2, 255});  // one marked texel in the bottom row of segment 2
  Texture* t = Texture::LoadTexture(WriteImage("strip.png", strip), 128);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 4);
  EXPECT_EQ(t->height, 4);
  EXPECT_EQ(t->flags, 128);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Image want(4, 4);
    want.Fill(0, 0, 4, 4, {40 * i, 255 - 40 * i, 7, 255});
    if (i == 2) want.Set(1, 3, {250, 1, 2, 255});
    EXPECT_EQ(ReadTexels(GL_TEXTURE_CUBE_MAP, faces[i], t->texture), want.rgba);
  }
}

// ---- Animation strips ----

TEST_F(TextureTest, AnimationStripCutsFramesLeftToRightThenDown) {
  const testgl::Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  Image sheet(64, 64);
  for (int i = 0; i < 4; ++i) sheet.Fill(32 * (i % 2), 32 * (i / 2), 32, 32, colours[i]);
  const std::string path = WriteImage("sheet.png", sheet);

  Texture* t = Texture::LoadAnimTexture(path, 0, 32, 32, 0, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->no_frames, 3);
  ASSERT_EQ(t->frames.size(), 3u);
  EXPECT_EQ(t->texture, t->frames[0]);
  EXPECT_EQ(t->width, 32);
  EXPECT_EQ(t->height, 32);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ReadTexels(GL_TEXTURE_2D, GL_TEXTURE_2D, t->frames[i]), Solid(32, 32, colours[i])) << "frame " << i;

  // A strip and a plain texture of the same file and flags are one texture.
  EXPECT_EQ(Texture::LoadTexture(path, 0), t);

  // Frames that run off the image are clipped: the part outside comes out transparent black.
  // On a 64 x 48 sheet, frame 2 has its lower half outside and frame 4 lies wholly below.
  Image short_sheet(64, 48);
  for (int i = 0; i < 4; ++i) short_sheet.Fill(32 * (i % 2), 32 * (i / 2), 32, i < 2 ? 32 : 16, colours[i]);
  Texture* five = Texture::LoadAnimTexture(WriteImage("short.png", short_sheet), 0, 32, 32, 0, 5);
  ASSERT_EQ(five->frames.size(), 5u);
  Image partial(32, 32);
  partial.Fill(0, 0, 32, 16, colours[2]);
  EXPECT_EQ(ReadTexels(GL_TEXTURE_2D, GL_TEXTURE_2D, five->frames[2]), partial.rgba);
  EXPECT_EQ(ReadTexels(GL_TEXTURE_2D, GL_TEXTURE_2D, five->frames[4]), Image(32, 32).rgba);
}

TEST_F(TextureTest, AnimationStripWithoutWholeFramesIsOneImage) {
  const Image sheet = Pattern(8, 8);
  const std::string path = WriteImage("sheet.png", sheet);
  const struct {
    const char* what;
    int flags, w, h, count;
  } cases[] = {{"two frames", 1, 4, 4, 2}, {"zero frame width", 2, 0, 4, 4}, {"frame wider than the image", 4, 16, 4, 4},
               {"frame taller than the image", 8, 4, 16, 4}, {"negative frame count", 16, 4, 4, -3},
               {"more frames than memory allows", 32, 4, 4, std::numeric_limits<int>::max()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texture* t = Texture::LoadAnimTexture(path, c.flags, c.w, c.h, 0, c.count);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->no_frames, 1);
    EXPECT_TRUE(t->frames.empty());
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(Read2D(t), sheet.rgba);
  }
}

// ---- 3D materials ----

TEST_F(TextureTest, MaterialStacksTilesIntoSlices) {
  const testgl::Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
  Image sheet(8, 8);
  for (int i = 0; i < 4; ++i) sheet.Fill(4 * (i % 2), 4 * (i / 2), 4, 4, colours[i]);
  const std::string path = WriteImage("tiles.png", sheet);

  Texture* m = Texture::LoadMaterial(path, 0, 4, 4, 0, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->width, 4);
  EXPECT_EQ(m->height, 4);
  EXPECT_EQ(m->no_frames, 3);
  EXPECT_TRUE(Texture::tex_list.empty());  // never shared, on no list
  Texels want;
  for (int i = 0; i < 3; ++i) {
    const Texels slice = Solid(4, 4, colours[i]);
    want.insert(want.end(), slice.begin(), slice.end());
  }
  EXPECT_EQ(ReadTexels(GL_TEXTURE_3D, GL_TEXTURE_3D, m->texture), want);
  Texture* again = Texture::LoadMaterial(path, 0, 4, 4, 0, 3);
  EXPECT_NE(again, m);

  // No whole tile: the sheet becomes one slice of its own size.
  Texture* single = Texture::LoadMaterial(path, 0, 0, 4, 0, 3);
  EXPECT_EQ(single->no_frames, 1);
  EXPECT_EQ(single->width, 8);
  EXPECT_EQ(ReadTexels(GL_TEXTURE_3D, GL_TEXTURE_3D, single->texture), sheet.rgba);
  for (Texture* t : {m, again, single}) t->FreeTexture();
}

// ---- DDS files ----

// One DDS file per format, each with a mip chain whose levels have their own colours.
struct DdsCase {
  const char* what;
  DdsWriter file;
  std::vector<testgl::Rgba> level_colours;  // expected texel of every level
};

std::vector<DdsCase> DdsCases() {
  const std::vector<testgl::Rgba> rgb = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  DdsWriter dxt1 = DdsWriter::Compressed(dds::kDXT1, 8, 8, 3);
  dxt1.Append(Repeat(ColourBlock(kRed565, kBlue565, 0), 4))
      .Append(ColourBlock(kGreen565, kBlue565, 0))
      .Append(ColourBlock(kRed565, kBlue565, 0x55555555));  // index 1 everywhere: blue
  const uint16_t half[4] = {0x8888, 0x8888, 0x8888, 0x8888};
  const uint16_t opaque[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  DdsWriter dxt3 = DdsWriter::Compressed(dds::kDXT3, 8, 8, 2);
  dxt3.Append(Repeat(Dxt3Block(half, ColourBlock(kRed565, kBlue565, 0)), 4))
      .Append(Dxt3Block(opaque, ColourBlock(kGreen565, kBlue565, 0)));
  const uint8_t zeros[16] = {};
  DdsWriter dxt5 = DdsWriter::Compressed(dds::kDXT5, 4, 4, 3);
  dxt5.Append(Dxt5Block(51, 0, zeros, ColourBlock(kBlue565, kRed565, 0)))
      .Append(Dxt5Block(102, 0, zeros, ColourBlock(kGreen565, kRed565, 0)))
      .Append(Dxt5Block(255, 0, zeros, ColourBlock(kRed565, kBlue565, 0)));
  DdsWriter bgra = DdsWriter::Bgra(4, 2, 3);
  bgra.Append(SolidLevel(4, 2, {30, 20, 10, 40})).Append(SolidLevel(2, 1, {3, 2, 1, 4})).Append({7, 8, 9, 255});
  // 3 x 3 BGR: rows of 9 bytes, not a multiple of four.
  DdsWriter bgr = DdsWriter::Bgr(3, 3, 2);
  bgr.Append(SolidLevel(3, 3, {30, 20, 10})).Append({60, 50, 40});
  return {
      {"DXT1", dxt1, {rgb[0], rgb[1], rgb[2]}},
      {"DXT3", dxt3, {{255, 0, 0, 136}, {0, 255, 0, 255}}},
      {"DXT5", dxt5, {{0, 0, 255, 51}, {0, 255, 0, 102}, {255, 0, 0, 255}}},
      {"BGRA", bgra, {{10, 20, 30, 40}, {1, 2, 3, 4}, {9, 8, 7, 255}}},
      {"BGR", bgr, {{10, 20, 30, 255}, {40, 50, 60, 255}}},
  };
}

TEST_F(TextureTest, DdsFilesLoadEveryLevelOfEveryFormat) {
  for (const DdsCase& c : DdsCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteDds(std::string(c.what) + ".dds", c.file);
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, int(c.file.width));
    EXPECT_EQ(t->height, int(c.file.height));
    EXPECT_EQ(t->flags, 0);
    for (size_t level = 0; level < c.level_colours.size(); ++level) {
      SCOPED_TRACE(level);
      const Texels texels = Read2D(t, int(level));
      ASSERT_FALSE(texels.empty());
      Texels want;
      for (size_t i = 0; i < texels.size() / 4; ++i)
        for (int k = 0; k < 4; ++k) want.push_back(uint8_t(c.level_colours[level][k]));
      EXPECT_TRUE(NearTexels(texels, want, 1));
    }
  }
}

// A 4 x 4 file claiming 1,000 levels, with bytes for many: the chain stops at 1 x 1 and the upload
// leaves no GL error (the fixture checks after every test).
TEST_F(TextureTest, DdsLevelsPastOneByOneAreIgnored) {
  DdsWriter w = DdsWriter::Bgra(4, 4, 1000);
  for (int level = 0; level < 40; ++level) w.Append(SolidLevel(4, 4, {1, 2, 3, 4}));
  Texture* t = Texture::LoadTexture(WriteDds("many-levels.dds", w), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint w2 = 0;
  glBindTexture(GL_TEXTURE_2D, t->texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w2);
  EXPECT_EQ(w2, 1);
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, DdsRowsAreNeverFlipped) {
  // 4 x 8 DXT1: the top block row red, the bottom one blue.
  DdsWriter w = DdsWriter::Compressed(dds::kDXT1, 4, 8);
  w.Append(ColourBlock(kRed565, kBlue565, 0)).Append(ColourBlock(kBlue565, kRed565, 0));
  Texture* t = Texture::LoadTexture(WriteDds("rows.dds", w), 0);
  ASSERT_NE(t, nullptr);
  const Texels texels = Read2D(t);
  EXPECT_EQ(texels[0], 255);                // first row: red
  EXPECT_EQ(texels[texels.size() - 2], 255);  // last row: blue
}

TEST_F(TextureTest, DdsCubeMapUploadsFacesInFileOrder) {
  const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
  DdsWriter w = DdsWriter::Bgra(2, 2, 2);
  w.caps2 = dds::kCaps2CubeMap | 0xFC00;
  for (uint8_t f = 0; f < 6; ++f)
    w.Append(SolidLevel(2, 2, {0, 0, uint8_t(40 * f), 255})).Append({0, uint8_t(40 * f), 0, 255});
  Texture* t = Texture::LoadTexture(WriteDds("cube.dds", w), 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, 4 | 128);
  EXPECT_EQ(t->width, 2);
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(ReadTexels(GL_TEXTURE_CUBE_MAP, faces[f], t->texture, 0), Solid(2, 2, {40 * f, 0, 0, 255}));
    EXPECT_EQ(ReadTexels(GL_TEXTURE_CUBE_MAP, faces[f], t->texture, 1), Solid(1, 1, {0, 40 * f, 0, 255}));
  }

  // A 2D file loaded with flag 128 stays a 2D texture and keeps the flag.
  Texture* flat = Texture::LoadTexture(WriteDds("flat.dds", DdsCases()[3].file), 128);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->flags, 128);
  EXPECT_EQ(Read2D(flat).size(), 4u * 2 * 4);
}

TEST_F(TextureTest, RefusedDdsFileLeavesNothingRegistered) {
  DdsWriter w = DdsWriter::Bgra(4, 4).Append(SolidLevel(4, 4, {1, 2, 3, 4}));
  w.rgb_bit_count = 16;
  const std::string path = WriteDds("sixteen.dds", w);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(Texture::LoadTexture(path, 0), nullptr);
    EXPECT_TRUE(Texture::tex_list.empty());
    EXPECT_TRUE(Texture::tex_list_all.empty());
  }
  // Cut short: the file claims more levels than it holds.
  DdsWriter short_chain = DdsWriter::Bgra(4, 4, 3).Append(SolidLevel(4, 4, {1, 2, 3, 4}));
  EXPECT_EQ(Texture::LoadTexture(WriteDds("short.dds", short_chain), 0), nullptr);
  EXPECT_TRUE(Texture::tex_list.empty());
}

TEST_F(TextureTest, FlippedCompressedLevelsDecodeUpsideDown) {
  // 8 x 8 images whose four pixel rows of every block differ in colour index (and alpha): the
  // flipped file must decode to the unflipped image mirrored top to bottom.
  const uint16_t alpha_rows[4] = {0x0000, 0x5555, 0xAAAA, 0xFFFF};
  uint8_t alpha_index[16];
  for (int i = 0; i < 16; ++i) alpha_index[i] = uint8_t(i / 4 + (i % 4) * 2);
  const std::vector<uint8_t> top = ColourBlock(kRed565, kBlue565, IndexRows(0x00, 0x55, 0xAA, 0xFF));
  const std::vector<uint8_t> bottom = ColourBlock(kGreen565, kRed565, IndexRows(0xFF, 0x00, 0xE4, 0x1B));
  const struct {
    const char* what;
    uint32_t four_cc;
    std::vector<uint8_t> top, bottom;
  } cases[] = {
      {"DXT1", dds::kDXT1, top, bottom},
      {"DXT3", dds::kDXT3, Dxt3Block(alpha_rows, top), Dxt3Block(alpha_rows, bottom)},
      {"DXT5", dds::kDXT5, Dxt5Block(250, 5, alpha_index, top), Dxt5Block(5, 250, alpha_index, bottom)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DdsWriter w = DdsWriter::Compressed(c.four_cc, 8, 8);
    w.Append(Repeat(c.top, 2)).Append(Repeat(c.bottom, 2));
    const std::vector<std::byte> bytes = w.Bytes();
    Texels decoded[2];
    for (int flip = 0; flip < 2; ++flip) {
      DDSImage* image = LoadDDSFromMemory(bytes, flip == 1);
      ASSERT_NE(image, nullptr);
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      image->Upload(nullptr);
      image->Free();
      decoded[flip] = ReadTexels(GL_TEXTURE_2D, GL_TEXTURE_2D, name);
      glDeleteTextures(1, &name);
    }
    Texels mirrored(decoded[0].size());
    for (int y = 0; y < 8; ++y) std::copy_n(&decoded[0][size_t(y) * 32], 32, &mirrored[size_t(7 - y) * 32]);
    EXPECT_EQ(decoded[1], mirrored);
    EXPECT_NE(decoded[1], decoded[0]);
  }
}

TEST_F(TextureTest, RealDdsFilesLoad) {
  const std::filesystem::path allegro =
      std::filesystem::path(SAMPLES_DIR) / "allegro5-doc/usr/share/doc/allegro5-doc/examples/data";
  const std::filesystem::path openmw =
      std::filesystem::path(SAMPLES_DIR) / "openmw-data/usr/share/games/openmw/resources/vfs/textures";
  if (!std::filesystem::exists(allegro) || !std::filesystem::exists(openmw))
    GTEST_SKIP() << "sample DDS files absent (tools/setup.sh fetches them into build-samples/)";
  Texels reference;
  for (const char* name : {"mysha_dxt1.dds", "mysha_dxt3.dds", "mysha_dxt5.dds"}) {
    SCOPED_TRACE(name);
    Texture* t = Texture::LoadTexture((allegro / name).string(), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 320);
    EXPECT_EQ(t->height, 200);
    const Texels texels = Read2D(t);
    ASSERT_EQ(texels.size(), 320u * 200 * 4);
    // The three files hold one picture: their decoded colours agree closely on average.
    if (reference.empty()) {
      reference = texels;
      continue;
    }
    long long difference = 0;
    for (size_t i = 0; i < texels.size(); i += 4)
      for (int k = 0; k < 3; ++k) difference += std::abs(int(texels[i + k]) - int(reference[i + k]));
    EXPECT_LT(double(difference) / (320.0 * 200 * 3), 6.0);
  }
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(openmw)) {
    if (entry.path().extension() != ".dds") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> header(128);
    in.read(header.data(), 128);
    auto u32 = [&](int at) { return int(uint8_t(header[at]) | uint8_t(header[at + 1]) << 8); };
    Texture* t = Texture::LoadTexture(entry.path().string(), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, u32(16));
    EXPECT_EQ(t->height, u32(12));
    EXPECT_EQ(Read2D(t).size(), size_t(u32(16)) * u32(12) * 4);
    ++loaded;
  }
  EXPECT_GT(loaded, 0);
}

// ---- Mipmap chains ----

// The filters of the texture bound to target.
std::pair<GLint, GLint> Filters(GLenum target, GLuint name) {
  glBindTexture(target, name);
  GLint min = 0, mag = 0;
  glGetTexParameteriv(target, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(target, GL_TEXTURE_MAG_FILTER, &mag);
  glBindTexture(target, 0);
  return {min, mag};
}

// Every road that uploads an image leaves the texture with the filters GL starts it with (the
// draw sets those the flags ask for) and its whole chain, each level box-filtered from level 0.
TEST_F(TextureTest, UploadsKeepTheInitialFiltersAndBuildTheWholeChain) {
  const std::pair<GLint, GLint> initial = {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR};
  const testgl::Rgba colour = {200, 40, 90, 255};
  Image solid(8, 8);
  solid.Fill(0, 0, 8, 8, colour);
  Image strip(48, 8);
  strip.Fill(0, 0, 48, 8, colour);
  const std::string plain = WriteImage("solid.png", solid);
  const std::string mipmapped = WriteImage("solid-mipmapped.png", solid);
  const std::string cube = WriteImage("cube.png", strip);
  const std::string frames = WriteImage("frames.png", strip);
  const Texels buffer = Solid(8, 8, colour);
  Texture* created = Texture::CreateTexture(8, 8, 0);
  created->BufferToTex(buffer.data());
  Texture* created_cube = Texture::CreateTexture(8, 8, 128);
  created_cube->cube_face = 3;
  created_cube->BufferToTex(buffer.data());
  const struct {
    const char* what;
    GLenum bind_target, image_target;
    GLuint name;
  } cases[] = {
      {"file, flags 0", GL_TEXTURE_2D, GL_TEXTURE_2D, Texture::LoadTexture(plain, 0)->texture},
      {"file, flags 9", GL_TEXTURE_2D, GL_TEXTURE_2D, Texture::LoadTexture(mipmapped, 9)->texture},
      {"cube strip", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X, Texture::LoadTexture(cube, 128)->texture},
      {"strip frame", GL_TEXTURE_2D, GL_TEXTURE_2D, Texture::LoadAnimTexture(frames, 0, 8, 8, 0, 6)->frames[5]},
      {"created, uploaded", GL_TEXTURE_2D, GL_TEXTURE_2D, created->texture},
      {"created cube, uploaded", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, created_cube->texture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Filters(c.bind_target, c.name), initial);
    for (int level = 0; level <= 3; ++level)
      EXPECT_EQ(ReadTexels(c.bind_target, c.image_target, c.name, level), Solid(8 >> level, 8 >> level, colour))
          << "level " << level;
  }
  // A texture drawn before keeps the filters the draw gave it when it is uploaded again.
  glBindTexture(GL_TEXTURE_2D, created->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  created->BufferToTex(buffer.data());
  EXPECT_EQ(Filters(GL_TEXTURE_2D, created->texture), std::make_pair(GLint(GL_NEAREST), GLint(GL_LINEAR)));
  created->FreeTexture();
  created_cube->FreeTexture();
}

// A checkerboard of single texels drawn at its own size shows every texel; drawn four times
// smaller with the mipmapped flag it shows level 2. The builder's box filter makes each texel of
// level 1 (0 + 255 + 0 + 255 + 2) / 4 = 128, and so every texel of the levels below it.
TEST_F(TextureTest, MinifiedMipmappedDrawShowsTheBoxFilteredLevel) {
  Image board(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) board.Set(x, y, (x + y) % 2 ? testgl::Rgba{255, 255, 255, 255} : testgl::Rgba{0, 0, 0, 255});
  Texture* t = Texture::LoadTexture(WriteImage("board.png", board), 9);
  ASSERT_NE(t, nullptr);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, testgl::kSurfaceWidth, 0, testgl::kSurfaceHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  engine::SetSampling(GL_TEXTURE_2D, *t, GL_NEAREST);
  engine::SetTextureEnvironment(0);  // replace: the pixel is the sample
  const auto quad = [](float x, float y, float size) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, y);
    glTexCoord2f(1, 0), glVertex2f(x + size, y);
    glTexCoord2f(1, 1), glVertex2f(x + size, y + size);
    glTexCoord2f(0, 1), glVertex2f(x, y + size);
    glEnd();
  };
  quad(10, 10, 8);
  quad(30, 10, 2);
  engine::SetTextureEnvironment(2);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  EXPECT_EQ(Filters(GL_TEXTURE_2D, t->texture), std::make_pair(GLint(GL_LINEAR_MIPMAP_LINEAR), GLint(GL_LINEAR)));
  // Texture row 0 is the file's top row and lands at the quad's bottom.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int v = (x + y) % 2 ? 255 : 0;
      ExpectPixel(10 + x, 10 + y, {v, v, v, 255});
    }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) ExpectPixel(30 + x, 10 + y, {128, 128, 128, 255});
}

// ---- Freeing ----

TEST_F(TextureTest, FreeTextureReleasesForEveryHolder) {
  const std::string path = WriteImage("shared.png", Pattern(4, 4));
  Texture* t = Texture::LoadTexture(path, 0);
  ASSERT_EQ(Texture::LoadTexture(path, 0), t);
  Texture* other = Texture::LoadTexture(WriteImage("other.png", Pattern(2, 2)), 0);
  const GLuint name = t->texture;
  t->FreeTexture();
  EXPECT_EQ(Texture::tex_list, std::vector<Texture*>{other});
  EXPECT_EQ(Texture::tex_list_all, std::vector<Texture*>{other});
  EXPECT_FALSE(glIsTexture(name));
  // Holders keep a valid record whose GL name is 0: they draw untextured.
  EXPECT_EQ(t->texture, 0u);
  t->FreeTexture();  // a second holder freeing it again is harmless
  EXPECT_EQ(Texture::tex_list.size(), 1u);

  // A fresh load of the same file makes a new texture.
  Texture* again = Texture::LoadTexture(path, 0);
  EXPECT_NE(again->texture, 0u);
  EXPECT_EQ(Texture::tex_list.size(), 2u);
}

TEST_F(TextureTest, FreeingAStripDeletesEveryFrame) {
  Texture* t = Texture::LoadAnimTexture(WriteImage("strip.png", Pattern(12, 4)), 0, 4, 4, 0, 3);
  ASSERT_EQ(t->frames.size(), 3u);
  const std::vector<GLuint> frames = t->frames;
  t->FreeTexture();
  for (GLuint f : frames) EXPECT_FALSE(glIsTexture(f));
  EXPECT_TRUE(t->frames.empty());
  EXPECT_EQ(t->no_frames, 1);
}

TEST_F(TextureTest, FreeingACopyDeletesTheSharedGLName) {
  Texture* t = Texture::LoadTexture(WriteImage("copied.png", Pattern(4, 4)), 0);
  t->ScaleTexture(2, 4);
  t->PositionTexture(0.5f, 0);
  t->RotateTexture(30);
  t->TextureBlend(3);
  t->TextureCoords(1);
  t->texenv_count = 1;
  EXPECT_FLOAT_EQ(t->u_scale, 0.5f);
  EXPECT_FLOAT_EQ(t->v_scale, 0.25f);
  EXPECT_FLOAT_EQ(t->u_pos, -0.5f);
  EXPECT_FLOAT_EQ(t->v_pos, 0);
  Texture* copy = t->Copy();
  EXPECT_EQ(copy->texture, t->texture);
  EXPECT_EQ(copy->file, t->file);
  EXPECT_EQ(copy->u_scale, 0.5f);
  EXPECT_EQ(copy->angle, 30);
  EXPECT_EQ(copy->blend, 3);
  EXPECT_EQ(copy->coords, 1);
  EXPECT_EQ(copy->width, 4);
  EXPECT_EQ(copy->texenv_count, 0);
  EXPECT_EQ(Texture::tex_list.size(), 1u);  // the copy is on no list
  const GLuint name = t->texture;
  copy->FreeTexture();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(Texture::tex_list, std::vector<Texture*>{t});
  EXPECT_EQ(Texture::tex_list_all, std::vector<Texture*>{t});
}

TEST_F(TextureTest, LoadBrushHoldsTheSharedTexture) {
  const std::string path = WriteImage("brush.png", Pattern(4, 4));
  Texture* shared = Texture::LoadTexture(path, 0);
  Brush* brush = Brush::LoadBrush(path, 0, 2, 3);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->tex[0], shared);
  EXPECT_EQ(brush->no_texs, 1);
  EXPECT_EQ(brush->cache_frame[0], shared->texture);
  EXPECT_EQ(brush->red, 1.0f);
  EXPECT_EQ(brush->green, 1.0f);
  EXPECT_EQ(brush->blue, 1.0f);
  EXPECT_EQ(brush->alpha, 1.0f);
  EXPECT_EQ(brush->shine, 0.0f);
  EXPECT_EQ(brush->blend, 0);
  EXPECT_EQ(brush->fx, 0);
  // The scales are stored as given (not inverted), on the texture every holder shares.
  EXPECT_EQ(shared->u_scale, 2.0f);
  EXPECT_EQ(shared->v_scale, 3.0f);
  Brush::FreeBrush(brush);

  // A texture that does not load leaves a plain white brush.
  LogCapture log;
  Brush* plain = Brush::LoadBrush(Path("missing.png"), 0, 1, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->no_texs, 0);
  EXPECT_EQ(plain->tex[0], nullptr);
  EXPECT_EQ(plain->red, 1.0f);
  Brush::FreeBrush(plain);
}

TEST_F(TextureTest, LoadsWithoutACurrentContextMakeRecordsOnly) {
  const std::string png = WriteImage("plain.png", Pattern(4, 4));
  const std::string dds = WriteDds("plain.dds", DdsCases()[0].file);
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
  const EGLContext context = eglGetCurrentContext();
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  Texture* image = Texture::LoadTexture(png, 0);
  Texture* compressed = Texture::LoadTexture(dds, 0);
  Texture* strip = Texture::LoadAnimTexture(png, 1, 2, 2, 0, 3);
  Texture* cube = Texture::LoadTexture(png, 128);
  Texture* material = Texture::LoadMaterial(png, 0, 2, 2, 0, 2);
  ASSERT_TRUE(eglMakeCurrent(display, draw, read, context));
  for (Texture* t : {image, compressed, strip, cube, material}) ASSERT_NE(t, nullptr);
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(compressed->width, 8);
  EXPECT_EQ(strip->no_frames, 3);
  EXPECT_EQ(Texture::tex_list.size(), 4u);
  material->FreeTexture();
}

// A program may end with textures still loaded, or freed ones whose records stayed allocated for
// their holders: the registry releases both as the program ends. The program runs in a child
// process without a GL context; under the sanitized build its leak check (or a double delete)
// turns the exit code non-zero.
TEST(TextureRegistryDeathTest, RecordsKeptUntilExitAreReleasedThen) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs the leak check of the sanitized build";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path dir = testfiles::ProcessFolder("texture-files/kept-until-exit");
  const Image pattern = Pattern(2, 2);
  const std::string kept = (dir / "kept.png").string(), freed = (dir / "freed.png").string();
  for (const std::string& path : {kept, freed})
    stbi_write_png(path.c_str(), pattern.w, pattern.h, 4, pattern.rgba.data(), pattern.w * 4);
  EXPECT_EXIT(
      {
        if (!Texture::LoadTexture(kept, 0)) std::_Exit(3);
        Texture* t = Texture::LoadTexture(freed, 0);
        if (!t) std::_Exit(3);
        t->FreeTexture();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(CopyPixels, ClipsTheRectangleToTheSource) {
  // A 3 x 2 source of one byte per pixel: 1 2 3 / 4 5 6.
  const unsigned char source[] = {1, 2, 3, 4, 5, 6};
  const struct {
    const char* what;
    int x, y, w, h;
    std::vector<unsigned char> want;
  } cases[] = {
      {"inside", 1, 0, 2, 2, {2, 3, 5, 6}},
      {"past the right edge", 2, 0, 2, 2, {3, 0, 6, 0}},
      {"past the bottom", 0, 1, 3, 2, {4, 5, 6, 0, 0, 0}},
      {"left of and above the image", -1, -1, 2, 2, {0, 0, 0, 1}},
      {"wholly outside", 5, 5, 2, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> out(c.want.size(), 99);
    CopyPixels(source, 3, 2, c.x, c.y, out.data(), c.w, c.h, 1);
    EXPECT_EQ(out, c.want);
  }
}

}  // namespace
