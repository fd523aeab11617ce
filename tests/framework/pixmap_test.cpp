// Pixmaps: each loader on files built here, hostile files, loads that agree over memory painted
// with two different bytes, conversion, resizing and pixels.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/pixmap.h"
#include "support/damaged_images.h"
#include "support/painted_decodes.h"
#include "support/process_folder.h"
#include "support/run_length_bmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(void* ctx, void* data, int size) {
  auto* out = static_cast<Bytes*>(ctx);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A 4 x 2 image: red, green, blue, white on top; black, grey, half-transparent yellow, clear below.
constexpr uint8_t kRgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
                             0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 0, 128, 0, 0, 0, 0};
constexpr uint32_t kArgb[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                              0xFF000000, 0xFF808080, 0x80FFFF00, 0x00000000};

Bytes Encode(const char* format, int comp) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < comp; ++c) pixels.push_back(comp == 1 ? kRgba[i * 4] : kRgba[i * 4 + c]);
  Bytes out;
  const std::string f = format;
  stbi_write_tga_with_rle = 0;
  if (f == "png") stbi_write_png_to_func(Append, &out, 4, 2, comp, pixels.data(), 4 * comp);
  if (f == "bmp") stbi_write_bmp_to_func(Append, &out, 4, 2, comp, pixels.data());
  if (f == "tga") stbi_write_tga_to_func(Append, &out, 4, 2, comp, pixels.data());
  if (f == "tga-rle") {
    stbi_write_tga_with_rle = 1;
    stbi_write_tga_to_func(Append, &out, 4, 2, comp, pixels.data());
  }
  if (f == "jpg") stbi_write_jpg_to_func(Append, &out, 4, 2, comp, pixels.data(), 100);
  return out;
}

// A 2 x 1 grey JPEG (stb's writer always writes colour): 40 then 200.
Bytes GreyJpeg() {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 2, c.image_height = 1, c.input_components = 1, c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  JSAMPLE row[2] = {40, 200};
  JSAMPROW rows[1] = {row};
  jpeg_write_scanlines(&c, rows, 1);
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

TPixmapPtr Load(const Bytes& b) { return LoadPixmapFromMemory({b.data(), b.size()}); }

int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

class PixmapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitBmpLoaderModule();
    InitTgaLoaderModule();
    InitPngLoaderModule();
    InitJpgLoaderModule();
  }
};

TEST_F(PixmapTest, LosslessFormatsLoadExactPixels) {
  const struct { const char* format; int comp; PixelFormat loaded; bool alpha; } cases[] = {
      {"png", 4, PF_RGBA8888, true}, {"png", 3, PF_RGB888, false}, {"png", 1, PF_RGB888, false},
      {"bmp", 3, PF_RGB888, false},  {"tga", 4, PF_RGBA8888, true}, {"tga", 3, PF_RGB888, false},
      {"tga-rle", 4, PF_RGBA8888, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " with " + std::to_string(c.comp) + " channels");
    TPixmapPtr p = Load(Encode(c.format, c.comp));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 4);
    EXPECT_EQ(p->height, 2);
    EXPECT_EQ(p->format, c.loaded);
    for (int i = 0; i < 8; ++i) {
      uint32_t want = c.alpha ? kArgb[i] : (kArgb[i] | 0xFF000000);
      if (c.comp == 1) {
        const uint32_t r = Channel(want, 16);
        want = 0xFF000000 | r << 16 | r << 8 | r;
      }
      if (!c.alpha && c.comp != 1) want = 0xFF000000 | (kRgba[i * 4] << 16) | (kRgba[i * 4 + 1] << 8) | kRgba[i * 4 + 2];
      EXPECT_EQ(ReadPixel(p, i % 4, i / 4), want) << "pixel " << i;
    }
  }
}

TEST_F(PixmapTest, JpegLoadsCloseToTheSource) {
  TPixmapPtr p = Load(Encode("jpg", 3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->format, PF_RGB888);
  // Lossy and chroma-subsampled: the top-left red and the bottom-left black stay recognisable.
  EXPECT_GT(Channel(ReadPixel(p, 0, 0), 16), 150);
  EXPECT_LT(Channel(ReadPixel(p, 0, 1), 16) + Channel(ReadPixel(p, 0, 1), 8), 120);
  TPixmapPtr grey = Load(GreyJpeg());
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->format, PF_I8);
  EXPECT_NEAR(Channel(ReadPixel(grey, 0, 0), 0), 40, 4);
  EXPECT_NEAR(Channel(ReadPixel(grey, 1, 0), 0), 200, 4);
  EXPECT_EQ(ReadPixel(grey, 1, 0) >> 24, 255u);
}

TEST_F(PixmapTest, DamagedFilesGiveNoPixmap) {
  const Bytes png = Encode("png", 4), jpg = Encode("jpg", 3), bmp = Encode("bmp", 3);
  Bytes huge_png = png;  // IHDR width set to 100000, with a valid checksum
  huge_png[16] = 0, huge_png[17] = 1, huge_png[18] = 0x86, huge_png[19] = 0xA0;
  const uLong crc = crc32(0, huge_png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) huge_png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  Bytes huge_bmp = bmp;  // width field at offset 18
  huge_bmp[18] = 0xFF, huge_bmp[19] = 0xFF, huge_bmp[20] = 0xFF, huge_bmp[21] = 0x00;
  const struct { const char* what; Bytes bytes; } cases[] = {
      {"empty", {}},
      {"garbage", Bytes(64, 0xAB)},
      {"png cut short", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"png signature only", Bytes(png.begin(), png.begin() + 8)},
      {"png far too wide", huge_png},
      {"jpeg header only", Bytes(jpg.begin(), jpg.begin() + 20)},
      {"bmp cut short", Bytes(bmp.begin(), bmp.begin() + 20)},
      {"bmp far too wide", huge_bmp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes), nullptr);
  }
  EXPECT_EQ(LoadPixmap("no/such/file.png"), nullptr);
}

// TGA and BMP files that end inside their header or pixels, BMP files whose data offset lies
// inside the headers, whose compression code the format does not define or whose height is past
// any decoder's give no pixmap, as the engine's decoder refuses them too; so do PNG files whose
// deflate stream copies from an undefined distance, which the engine's decoder reads as zeros.
TEST_F(PixmapTest, DamagedDecoderFilesGiveNoPixmap) {
  std::vector<damaged_images::Damaged> cases = damaged_images::Refused();
  for (damaged_images::Damaged& c : damaged_images::CopiesFromNowhere()) cases.push_back(std::move(c));
  for (const char* format : {"tga", "tga-rle", "bmp"}) {
    const Bytes whole = Encode(format, 3);
    ASSERT_NE(Load(whole), nullptr) << format;
    cases.push_back({std::string(format) + " missing its last byte", Bytes(whole.begin(), whole.end() - 1)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes), nullptr);
  }
}

// Palette BMP files the image library reads with a short palette load with every pixel's colour
// from the file's palette, and black past it. So do palette files whose last row lacks its padding.
TEST_F(PixmapTest, PaletteIndicesPastThePaletteReadAsBlack) {
  std::vector<damaged_images::ShortPalette> cases = damaged_images::ShortPalettes();
  for (damaged_images::ShortPalette& c : damaged_images::LastRowsUnpadded()) cases.push_back(std::move(c));
  for (const damaged_images::ShortPalette& c : cases) {
    SCOPED_TRACE(c.what);
    TPixmapPtr p = Load(c.bytes);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width, c.width);
    ASSERT_EQ(p->height, c.height);
    EXPECT_EQ(p->format, PF_RGB888);
    for (int i = 0; i < c.width * c.height; ++i) {
      const damaged_images::Rgb& rgb = c.colours[size_t(i)];
      const uint32_t want = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
      EXPECT_EQ(ReadPixel(p, i % c.width, i / c.width), want) << "pixel " << i;
    }
  }
}

// A BMP stored top row first loads as the same picture stored bottom row first, through the image
// library and through the short-palette reader alike.
TEST_F(PixmapTest, TopDownBmpFilesLoadAsTheirBottomUpTwins) {
  for (const damaged_images::TopDownTwin& c : damaged_images::TopDownTwins()) {
    SCOPED_TRACE(c.what);
    const TPixmapPtr twin = Load(c.bottom_up);
    ASSERT_NE(twin, nullptr);
    const TPixmapPtr p = Load(c.top_down);
    EXPECT_NE(p, nullptr);
    if (!p) continue;
    EXPECT_EQ(p->width, twin->width);
    EXPECT_EQ(p->height, twin->height);
    EXPECT_EQ(p->format, twin->format);
    EXPECT_EQ(p->pixels, twin->pixels);
  }
}

// Palette PNG files whose palette names fewer colours than their pixels index load as the engine's
// decoder loads them: every pixel's colour from the palette, black and opaque past it.
TEST_F(PixmapTest, PngPaletteIndicesPastThePaletteReadAsBlack) {
  for (const damaged_images::ShortPalettePng& c : damaged_images::ShortPalettePngs()) {
    SCOPED_TRACE(c.what);
    TPixmapPtr p = Load(c.bytes);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->width, c.width);
    ASSERT_EQ(p->height, c.height);
    EXPECT_EQ(p->format, c.alpha ? PF_RGBA8888 : PF_RGB888);
    for (int i = 0; i < c.width * c.height; ++i) {
      const auto& rgba = c.colours[size_t(i)];
      const uint32_t want = uint32_t(rgba[3]) << 24 | rgba[0] << 16 | rgba[1] << 8 | rgba[2];
      EXPECT_EQ(ReadPixel(p, i % c.width, i / c.width), want) << "pixel " << i;
    }
  }
}

// The shared 4 x 3 picture, through a file on disk, with 8-bit and with 4-bit codes.
TEST_F(PixmapTest, RunLengthBmpLoadsExactPixels) {
  constexpr uint32_t k = 0xFF000000, r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF;
  const uint32_t want[3][4] = {{k, g, k, k},   // the delta skipped the first pixel: palette entry 0
                               {g, b, g, b},   // a literal of three and a run of one
                               {r, r, r, r}};  // the bottom row, stored first: a run of four
  const auto path = testfiles::ProcessFolder() / "pixmap_rle.bmp";
  for (bool four_bit : {false, true}) {
    SCOPED_TRACE(four_bit ? "4-bit" : "8-bit");
    const run_length_bmp::Data file = run_length_bmp::Picture(four_bit);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    TPixmapPtr p = LoadPixmap(path.string());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 4);
    EXPECT_EQ(p->height, 3);
    EXPECT_EQ(p->format, PF_RGB888);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadPixel(p, x, y), want[y][x]) << x << "," << y;
  }
  std::filesystem::remove(path);
}

TEST_F(PixmapTest, DamagedRunLengthBmpGivesNoPixmap) {
  using run_length_bmp::Write;
  const struct { const char* what; Bytes bytes; } cases[] = {
      {"codes end before the last row", Write(4, 3, false, {4, 1, 0, 0})},
      {"a code cut in half", Write(4, 3, true, {4, 0x11, 0})},
      {"a literal longer than the data", Write(4, 1, false, {0, 4, 1, 2})},
      {"wider than a pixmap may be", Write(kMaxPixmapSide + 1, 1, false, {0, 1})},
      {"more pixels than a pixmap may have", Write(kMaxPixmapSide, kMaxPixmapSide, false, {0, 1})},
      {"rows stored top first", Write(4, -3, false, {0, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.bytes), nullptr);
  }
}

// A run-length BMP as a Windows tool writes it; colours as an independent decoder gives them.
TEST_F(PixmapTest, RunLengthBmpSampleLoads) {
  const std::string sample =
      std::string(SAMPLES_DIR) + "/allegro5-doc/usr/share/doc/allegro5-doc/examples/data/alexlogo.bmp";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "sample file absent: " << sample << " (run tools/setup.sh)";
  TPixmapPtr p = LoadPixmap(sample);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->width, 128);
  ASSERT_EQ(p->height, 128);
  EXPECT_EQ(ReadPixel(p, 0, 0), 0xFFFF00FFu);
  EXPECT_EQ(ReadPixel(p, 64, 64), 0xFF3593E0u);  // 53, 147, 224
  EXPECT_EQ(ReadPixel(p, 100, 20), 0xFFFDFFFCu);  // 253, 255, 252
}

TEST_F(PixmapTest, JpegCutShortStillDecodesWhatIsThere) {
  // libjpeg ends a truncated stream itself; the result is a whole pixmap or nothing, never a fault.
  const Bytes jpg = Encode("jpg", 3);
  for (size_t n = 0; n < jpg.size(); n += 7) {
    TPixmapPtr p = Load(Bytes(jpg.begin(), jpg.begin() + n));
    if (p) {
      ASSERT_EQ(p->pixels.size(), static_cast<size_t>(p->pitch) * p->height);
    }
  }
}

// Every file these tests make, whole, cut or damaged, loads to the same pixmap (or to none) over
// memory painted with two different bytes, through every loader.
TEST_F(PixmapTest, LoadsOverDifferentlyPaintedMemoryAgree) {
  std::vector<damaged_images::Damaged> files;
  const struct { const char* format; int comp; } encoded[] = {
      {"png", 4}, {"png", 3}, {"png", 1}, {"bmp", 3}, {"tga", 4}, {"tga", 3}, {"tga-rle", 4}, {"jpg", 3},
  };
  for (const auto& e : encoded) {
    const Bytes whole = Encode(e.format, e.comp);
    const std::string what = std::string(e.format) + " with " + std::to_string(e.comp) + " channels";
    files.push_back({what, whole});
    files.push_back({what + ", cut in half", Bytes(whole.begin(), whole.begin() + long(whole.size() / 2))});
  }
  files.push_back({"grey jpg", GreyJpeg()});
  for (bool four_bit : {false, true})
    files.push_back({four_bit ? "4-bit run-length bmp" : "8-bit run-length bmp", run_length_bmp::Picture(four_bit)});
  for (damaged_images::Damaged& c : damaged_images::EveryFile()) files.push_back(std::move(c));
  for (const damaged_images::Damaged& c : files) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(painted::PixmapDifference({c.bytes.data(), c.bytes.size()}), "");
  }
}

TEST_F(PixmapTest, PixelsRoundTripThroughEveryFormat) {
  const struct { PixelFormat f; uint32_t in, out; } cases[] = {
      {PF_RGBA8888, 0x80112233, 0x80112233}, {PF_BGRA8888, 0x80112233, 0x80112233},
      {PF_RGB888, 0x80112233, 0xFF112233},   {PF_BGR888, 0x80112233, 0xFF112233},
      {PF_I8, 0x80306090, 0xFF606060},       {PF_A8, 0x80112233, 0x80FFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    TPixmapPtr p = CreatePixmap(3, 2, c.f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pitch, 3 * BytesPerPixel(c.f));
    WritePixel(p, 2, 1, c.in);
    EXPECT_EQ(ReadPixel(p, 2, 1), c.out);
    EXPECT_EQ(ReadPixel(p, 1, 1), c.f == PF_I8 ? 0xFF000000u : c.f == PF_A8 ? 0x00FFFFFFu
                                   : (c.f == PF_RGB888 || c.f == PF_BGR888) ? 0xFF000000u : 0u);
    WritePixel(p, 3, 0, c.in);   // outside: ignored
    WritePixel(p, -1, 0, c.in);
    EXPECT_EQ(ReadPixel(p, 3, 0), 0u);
  }
  TPixmapPtr bgra = CreatePixmap(1, 1, PF_BGRA8888);
  WritePixel(bgra, 0, 0, 0x80112233);
  EXPECT_EQ(bgra->pixels, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x80}));  // byte order in memory
}

TEST_F(PixmapTest, ConvertKeepsPixels) {
  TPixmapPtr src = Load(Encode("png", 4));
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(ConvertPixmap(src, PF_RGBA8888), src);  // already that format
  TPixmapPtr bgra = ConvertPixmap(src, PF_BGRA8888);
  TPixmapPtr rgb = ConvertPixmap(bgra, PF_RGB888);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ReadPixel(bgra, i % 4, i / 4), kArgb[i]);
    EXPECT_EQ(ReadPixel(rgb, i % 4, i / 4), kArgb[i] | 0xFF000000);
  }
  EXPECT_EQ(ReadPixel(ConvertPixmap(src, PF_A8), 2, 1), 0x80FFFFFFu);
  EXPECT_EQ(ConvertPixmap(nullptr, PF_RGB888), nullptr);
}

TEST_F(PixmapTest, ResizeIsBilinear) {
  // A 2 x 1 black-to-white ramp stretched to 4 x 1: a quarter and three quarters in between.
  TPixmapPtr ramp = CreatePixmap(2, 1, PF_RGB888);
  WritePixel(ramp, 0, 0, 0xFF000000);
  WritePixel(ramp, 1, 0, 0xFFFFFFFF);
  TPixmapPtr wide = ResizePixmap(ramp, 4, 1);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->format, PF_RGB888);
  const int expected[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(Channel(ReadPixel(wide, x, 0), 0), expected[x], 2) << x;
  // A flat colour stays flat at any size, alpha included.
  TPixmapPtr flat = CreatePixmap(5, 3, PF_RGBA8888);
  ClearPixels(flat, 0x80336699);
  TPixmapPtr big = ResizePixmap(flat, 800, 300);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width, 800);
  EXPECT_EQ(big->height, 300);
  EXPECT_EQ(ReadPixel(big, 799, 299), 0x80336699u);
  EXPECT_EQ(ReadPixel(ResizePixmap(flat, 1, 1), 0, 0), 0x80336699u);
  EXPECT_EQ(ResizePixmap(flat, 0, 10), nullptr);
  EXPECT_EQ(ResizePixmap(flat, kMaxPixmapSide + 1, 1), nullptr);
}

TEST_F(PixmapTest, CreateRejectsBadSizes) {
  EXPECT_EQ(CreatePixmap(0, 1), nullptr);
  EXPECT_EQ(CreatePixmap(1, -1), nullptr);
  EXPECT_EQ(CreatePixmap(kMaxPixmapSide + 1, 1), nullptr);
  EXPECT_EQ(CreatePixmap(kMaxPixmapSide, kMaxPixmapSide), nullptr);  // too many pixels
  EXPECT_NE(CreatePixmap(4096, 4096, PF_I8), nullptr);
  EXPECT_EQ(CreatePixmap(1, 1, static_cast<PixelFormat>(9)), nullptr);
  TPixmapPtr copy = CopyPixmap(CreatePixmap(2, 2));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pixels.size(), 16u);
}

}  // namespace
