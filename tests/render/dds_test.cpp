// The DDS reader over bytes in memory: header checks, formats, level layout, mip chains, cube maps,
// refusals of damaged files, and the vertical flips.
#include "engine/render/dds.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "dds_writer.h"

namespace {

using namespace ddstest;

struct ImageDeleter {
  void operator()(DDSImage* image) const { image->Free(); }
};
using ImagePtr = std::unique_ptr<DDSImage, ImageDeleter>;

// Serialises the writer and loads the result. The byte vector is destroyed when Load returns, yet
// tests read pixels afterwards; that works because the loaded image's pixels sit in its own data
// buffer, as the check of pixels against data.get() + 128 shows.
ImagePtr Load(const DdsWriter& w, bool flip = false) {
  const std::vector<std::byte> bytes = w.Bytes();
  return ImagePtr(LoadDDSFromMemory(bytes, flip));
}

// One level of exactly w * h * 4 bytes, each pixel stored as 1, 2, 3, 4; for 2 x 2 that is 16
// bytes, so the file holds the top level and nothing more.
DdsWriter SolidBgra(uint32_t w, uint32_t h) { return DdsWriter::Bgra(w, h).Append(SolidLevel(w, h, {1, 2, 3, 4})); }

TEST(DDSReader, AcceptsMagicInAnyLetterCase) {
  for (const char* magic : {"DDS ", "dds ", "dDs "}) {
    SCOPED_TRACE(magic);
    DdsWriter w = SolidBgra(2, 2);
    // The magic is overwritten after the writer is built, so only the letter case differs from a
    // valid file.
    std::copy(magic, magic + 4, w.magic);
    ImagePtr image = Load(w);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->format, uint32_t(GL_BGRA));
  }
}

TEST(DDSReader, RefusesDamagedAndUnsupportedFiles) {
  // Takes the writer by value and returns the changed copy, so each case starts from an untouched
  // file and changes only one thing.
  auto with = [](DdsWriter w, auto change) {
    change(w);
    return w;
  };
  const struct {
    const char* what;
    std::vector<std::byte> bytes;
  } cases[] = {
      {"empty file", {}},
      {"header cut short", [] { auto b = SolidBgra(2, 2).Bytes(); b.resize(100); return b; }()},
      {"wrong magic", with(SolidBgra(2, 2), [](DdsWriter& w) { w.magic[2] = 'X'; }).Bytes()},
      {"volume texture", with(SolidBgra(2, 2), [](DdsWriter& w) { w.caps2 = dds::kCaps2Volume; }).Bytes()},
      {"16-bit pixels", with(SolidBgra(2, 2), [](DdsWriter& w) { w.rgb_bit_count = 16; }).Bytes()},
      {"24-bit flagged only with alpha",
       with(DdsWriter::Bgr(2, 2).Append(SolidLevel(2, 2, {1, 2, 3})),
            [](DdsWriter& w) { w.pixel_flags = dds::kPixelAlpha; })
           .Bytes()},
      {"unknown four-character code",
       DdsWriter::Compressed(dds::FourCC('A', 'T', 'I', '2'), 4, 4).Append(std::vector<uint8_t>(16)).Bytes()},
      {"zero width", with(SolidBgra(2, 2), [](DdsWriter& w) { w.width = 0; }).Bytes()},
      {"zero height with a huge mip count",
       with(SolidBgra(2, 2), [](DdsWriter& w) { w.height = 0, w.mip_map_count = 0xFFFFFFFF; }).Bytes()},
      {"level past the end", with(SolidBgra(2, 2), [](DdsWriter& w) { w.payload.pop_back(); }).Bytes()},
      {"mip chain past the end", with(SolidBgra(2, 2), [](DdsWriter& w) { w.mip_map_count = 3; }).Bytes()},
      {"huge mip count", with(SolidBgra(2, 2), [](DdsWriter& w) { w.mip_map_count = 0xFFFFFFFF; }).Bytes()},
      {"size overflows 32 bits", with(SolidBgra(2, 2), [](DdsWriter& w) { w.width = w.height = 0x10000; }).Bytes()},
      {"size overflows 64 bits",
       with(DdsWriter::Compressed(dds::kDXT5, 4, 4).Append(std::vector<uint8_t>(16)),
            [](DdsWriter& w) { w.width = w.height = w.depth = 0x7FFFFFFF; })
           .Bytes()},
      {"width beyond a signed int", with(SolidBgra(2, 2), [](DdsWriter& w) { w.width = 0x80000000u; }).Bytes()},
      {"cube map with five faces",
       with(DdsWriter::Bgra(1, 1).Append(SolidLevel(1, 5, {1, 2, 3, 4})),
            [](DdsWriter& w) { w.caps2 = dds::kCaps2CubeMap; })
           .Bytes()},
  };
  // Every damaged file is tried with and without the flip, so the flipping path must refuse the
  // same inputs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadDDSFromMemory(c.bytes, false), nullptr);
    EXPECT_EQ(LoadDDSFromMemory(c.bytes, true), nullptr);
  }
}

TEST(DDSReader, ChoosesPixelFormatFromFlagsAndMasks) {
  // The expected formats come from the masks and flags, not only from the bit count: the same
  // 32-bit layout loads as GL_RGBA once its alpha mask is cleared.
  DdsWriter rgba = SolidBgra(2, 2);
  rgba.alpha_mask = 0;
  DdsWriter rgb = DdsWriter::Bgr(2, 2).Append(SolidLevel(2, 2, {1, 2, 3}));
  // Swapping the red and blue masks puts red in the low byte, which the table expects as GL_RGB
  // rather than GL_BGR.
  rgb.red_mask = 0x000000FF, rgb.blue_mask = 0x00FF0000;
  DdsWriter alpha_only = SolidBgra(2, 2);
  alpha_only.pixel_flags = dds::kPixelAlpha;
  // For uncompressed files pitch is the bytes in one row (2 * 4 = 8 for BGRA, 2 * 3 = 6 for BGR).
  // For a 2 x 2 compressed level it is one row of one block: 8 bytes for DXT1, 16 for DXT3 and
  // DXT5.
  const struct {
    const char* what;
    DdsWriter file;
    uint32_t format;
    int components;
    int pitch;
  } cases[] = {
      {"BGRA", SolidBgra(2, 2), GL_BGRA, 4, 8},
      {"32-bit without alpha mask", rgba, GL_RGBA, 4, 8},
      {"32-bit flagged only with alpha", alpha_only, GL_BGRA, 4, 8},
      {"BGR", DdsWriter::Bgr(2, 2).Append(SolidLevel(2, 2, {1, 2, 3})), GL_BGR, 3, 6},
      {"24-bit with red in the low byte", rgb, GL_RGB, 3, 6},
      {"DXT1", DdsWriter::Compressed(dds::kDXT1, 2, 2).Append(std::vector<uint8_t>(8)),
       GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 8},
      {"DXT3", DdsWriter::Compressed(dds::kDXT3, 2, 2).Append(std::vector<uint8_t>(16)),
       GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 16},
      {"DXT5", DdsWriter::Compressed(dds::kDXT5, 2, 2).Append(std::vector<uint8_t>(16)),
       GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr image = Load(c.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, c.format);
    EXPECT_EQ(image->components, c.components);
    EXPECT_EQ(image->pitch, c.pitch);
    EXPECT_EQ(image->target, uint32_t(GL_TEXTURE_2D));
    // A level counts as compressed exactly when the file names a four-character code.
    EXPECT_EQ(image->IsCompressed(), c.file.four_cc != 0);
  }
}

TEST(DDSReader, DescribesLevelsInsideTheOneFileBuffer) {
  // 6 x 6 DXT5: 2 x 2 blocks of 16 bytes; the next level (3 x 3) is one block; then 1 x 1.
  ImagePtr image = Load(DdsWriter::Compressed(dds::kDXT5, 6, 6, 3).Append(std::vector<uint8_t>(64 + 16 + 16)));
  ASSERT_TRUE(image);
  // Six pixels round up to two blocks per side, so size is 2 * 2 * 16 = 64 and pitch is one row of
  // two blocks, 32.
  EXPECT_EQ(image->size, 64);
  EXPECT_EQ(image->pitch, 32);
  EXPECT_EQ(image->depth, 1);
  EXPECT_EQ(image->mip_count, 2);
  // The top level starts right after the 128 bytes of header inside the image's single buffer.
  // Later levels follow it: the first at +64, the next 16 bytes further on.
  EXPECT_EQ(image->pixels, image->data.get() + 128);
  ASSERT_EQ(image->sub_images.size(), 2u);
  const DDSImage& l1 = image->sub_images[0];
  EXPECT_EQ(l1.width, 3);
  EXPECT_EQ(l1.height, 3);
  EXPECT_EQ(l1.size, 16);
  EXPECT_EQ(l1.pixels, image->pixels + 64);
  // Smaller levels point into the top image's buffer and own nothing, so data stays null and they
  // carry no levels of their own.
  EXPECT_EQ(l1.data, nullptr);
  EXPECT_EQ(l1.mip_count, 0);
  EXPECT_EQ(image->sub_images[1].pixels, l1.pixels + 16);

  // Even a 2 x 2 level takes a whole 4 x 4 block, so its size is one full 8-byte DXT1 block.
  ImagePtr small = Load(DdsWriter::Compressed(dds::kDXT1, 2, 2).Append(std::vector<uint8_t>(8)));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size, 8);
}

// The file's count includes the top level, so 0 and 1 both give no smaller levels, and 8 x 8 with
// count 4 gives 4, 2 and 1. The chain always stops at 1 x 1, so 4 x 4 with count 1000 gives just 2
// and 1.
TEST(DDSReader, MipMapCountCountsTheTopLevel) {
  const struct {
    uint32_t w, h, count;
    size_t extra;
  } cases[] = {{4, 4, 0, 0}, {4, 4, 1, 0}, {8, 8, 4, 3},
               // No level past 1 x 1, however many the file claims.
               {1, 1, 3, 0}, {4, 4, 1000, 2}, {8, 8, 0xFFFFFFFF, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " count " << c.count);
    // Room for as many levels of the top size as could be asked for.
    DdsWriter w = DdsWriter::Bgra(c.w, c.h, c.count).Append(std::vector<uint8_t>(4 * c.w * c.h * 4));
    ImagePtr image = Load(w);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->sub_images.size(), c.extra);
    EXPECT_EQ(image->mip_count, int(c.extra));
    int expect_w = int(c.w);
    for (const DDSImage& level : image->sub_images) {
      // Each level halves the previous side and never drops below 1: 8 gives 4, 2, 1.
      expect_w = std::max(expect_w / 2, 1);
      EXPECT_EQ(level.width, expect_w);
      EXPECT_EQ(level.height, expect_w);
      EXPECT_EQ(level.size, expect_w * expect_w * 4);
    }
  }
}

TEST(DDSReader, ReadsCubeMapFacesWithTheirOwnMipLevels) {
  // Each face is stored with its whole two-level chain before the next face: face f is a 2 x 2
  // level of value f, then a 1 x 1 level starting with f + 10.
  DdsWriter w = DdsWriter::Bgr(2, 2, 2);
  w.caps2 = dds::kCaps2CubeMap | 0xFC00;
  for (uint8_t f = 0; f < 6; ++f) w.Append(SolidLevel(2, 2, {f, f, f})).Append(SolidLevel(1, 1, {uint8_t(f + 10), 0, 0}));
  ImagePtr image = Load(w);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->target, uint32_t(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(image->format, uint32_t(GL_BGR));
  EXPECT_EQ(image->components, 3);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->mip_count, 0);
  // For a cube map the top image holds no pixels of its own; each face sits in sub_images with its
  // smaller level nested inside that face.
  EXPECT_EQ(image->pixels, nullptr);
  ASSERT_EQ(image->sub_images.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    const DDSImage& face = image->sub_images[f];
    EXPECT_EQ(face.mip_count, 1);
    EXPECT_EQ(face.pixels[0], f);
    ASSERT_EQ(face.sub_images.size(), 1u);
    EXPECT_EQ(face.sub_images[0].pixels[0], f + 10);
  }
}

TEST(DDSReader, FlipSwapsRowsOfEverySliceAndTheCubeYFaces) {
  // A 1 x 3 image of two slices: rows 0, 1, 2 of each slice become 2, 1, 0.
  DdsWriter w = DdsWriter::Bgr(1, 3);
  // With depth 2 the level holds two 1 x 3 slices, each of three 3-byte rows. The flip reverses
  // rows within each slice but keeps the slices in order.
  w.depth = 2;
  w.Append({0, 0, 0, 1, 1, 1, 2, 2, 2, 10, 10, 10, 11, 11, 11, 12, 12, 12});
  ImagePtr image = Load(w, true);
  ASSERT_TRUE(image);
  const std::vector<uint8_t> flipped(image->pixels, image->pixels + image->size);
  EXPECT_EQ(flipped, (std::vector<uint8_t>{2, 2, 2, 1, 1, 1, 0, 0, 0, 12, 12, 12, 11, 11, 11, 10, 10, 10}));

  DdsWriter cube = DdsWriter::Bgra(1, 1);
  cube.caps2 = dds::kCaps2CubeMap;
  for (uint8_t f = 0; f < 6; ++f) cube.Append({f, 0, 0, 0});
  ImagePtr faces = Load(cube, true);
  ASSERT_TRUE(faces);
  // After the flip the third and fourth faces trade places and the others stay where they were.
  const uint8_t order[6] = {0, 1, 3, 2, 4, 5};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(faces->sub_images[f].pixels[0], order[f]) << "face " << f;
}

TEST(DDSReader, FlipOfCompressedLevels) {
  // A DXT1 image four pixels high has one block row: nothing changes.
  std::vector<uint8_t> blocks = Repeat(ColourBlock(kRed565, kBlue565, IndexRows(0x00, 0x55, 0xAA, 0xFF)), 2);
  // Eight by four pixels is one row of two blocks. Because the index rows 0x00, 0x55, 0xAA and
  // 0xFF differ, an unchanged result also shows that the rows inside each block are left alone.
  ImagePtr one_row = Load(DdsWriter::Compressed(dds::kDXT1, 8, 4).Append(blocks), true);
  ASSERT_TRUE(one_row);
  EXPECT_EQ(std::vector<uint8_t>(one_row->pixels, one_row->pixels + 16), blocks);

  // 6 x 8: two block rows of two blocks each (the right block only half used). Both blocks of
  // every row are flipped and the rows change places.
  std::vector<uint8_t> top = ColourBlock(1, 0, IndexRows(0x01, 0x02, 0x03, 0x04));
  std::vector<uint8_t> top_right = ColourBlock(2, 0, IndexRows(0x05, 0x06, 0x07, 0x08));
  std::vector<uint8_t> bottom = ColourBlock(3, 0, IndexRows(0x09, 0x0A, 0x0B, 0x0C));
  std::vector<uint8_t> bottom_right = ColourBlock(4, 0, IndexRows(0x0D, 0x0E, 0x0F, 0x10));
  DdsWriter w = DdsWriter::Compressed(dds::kDXT1, 6, 8);
  w.Append(top).Append(top_right).Append(bottom).Append(bottom_right);
  ImagePtr image = Load(w, true);
  ASSERT_TRUE(image);
  std::vector<uint8_t> want;
  // The expected data puts the bottom block row first, keeps left-to-right order within each row,
  // and flips each block's rows.
  for (auto* b : {&bottom, &bottom_right, &top, &top_right}) {
    std::vector<uint8_t> block = *b;
    FlipBlocksDXT1(block.data(), 1);
    want.insert(want.end(), block.begin(), block.end());
  }
  EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + image->size), want);
}

TEST(DDSReader, BlockFlipsReverseTheRowsOfEachBlock) {
  // DXT1: index rows are bytes 4 to 7.
  std::vector<uint8_t> dxt1 = {1, 2, 3, 4, 10, 11, 12, 13, 5, 6, 7, 8, 20, 21, 22, 23};
  // Two consecutive 8-byte blocks: the colour end points in bytes 0 to 3 stay as they are and only
  // the four index bytes reverse.
  FlipBlocksDXT1(dxt1.data(), 2);
  EXPECT_EQ(dxt1, (std::vector<uint8_t>{1, 2, 3, 4, 13, 12, 11, 10, 5, 6, 7, 8, 23, 22, 21, 20}));

  // DXT3: alpha words at 0, 2, 4, 6 reversed, index bytes 12 to 15 reversed.
  std::vector<uint8_t> dxt3 = {0xA0, 0xA1, 0xB0, 0xB1, 0xC0, 0xC1, 0xD0, 0xD1, 8, 9, 10, 11, 12, 13, 14, 15};
  // Each alpha row is a whole 2-byte word, so words move as units (A0 A1 stays in that order).
  // Colour end points in bytes 8 to 11 do not move.
  FlipBlocksDXT3(dxt3.data(), 1);
  EXPECT_EQ(dxt3, (std::vector<uint8_t>{0xD0, 0xD1, 0xC0, 0xC1, 0xB0, 0xB1, 0xA0, 0xA1, 8, 9, 10, 11, 15, 14, 13, 12}));

  // DXT5: each pixel's 3-bit alpha index moves to the mirrored row, its column kept.
  uint8_t index[16];
  // The formula gives rows that all differ (row 0 is 0, 5, 2, 7 and row 3 is 7, 4, 1, 6), so a
  // flip that left any row in place would fail.
  for (int i = 0; i < 16; ++i) index[i] = uint8_t((i * 5 + i / 4) & 7);
  std::vector<uint8_t> dxt5 = Dxt5Block(200, 10, index, ColourBlock(1, 2, IndexRows(1, 2, 3, 4)));
  uint8_t mirrored[16];
  // Pixel i takes the value from the same column in the mirrored row; pixel 0 takes index[12],
  // which is 7.
  for (int i = 0; i < 16; ++i) mirrored[i] = index[(3 - i / 4) * 4 + i % 4];
  // Alpha end points 200 and 10 keep their places; only the index bits and the colour index rows
  // move.
  const std::vector<uint8_t> want = Dxt5Block(200, 10, mirrored, ColourBlock(1, 2, IndexRows(4, 3, 2, 1)));
  FlipBlocksDXT5(dxt5.data(), 1);
  EXPECT_EQ(dxt5, want);
}

TEST(DDSReader, CopiesShareTheFileBufferWithoutOwningIt) {
  // Two levels: a 2 x 2 level of 1, 2, 3, 4, then a 1 x 1 level of 5, 6, 7, 8, whose first byte is
  // checked at the end.
  ImagePtr image = Load(DdsWriter::Bgra(2, 2, 2).Append(SolidLevel(2, 2, {1, 2, 3, 4})).Append({5, 6, 7, 8}));
  ASSERT_TRUE(image);
  {
    // A copy takes the same pixel pointers, including those of its levels, but a null data, so it
    // owns nothing.
    DDSImage copy(*image);
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_EQ(copy.pixels, image->pixels);
    ASSERT_EQ(copy.sub_images.size(), 1u);
    EXPECT_EQ(copy.sub_images[0].pixels, image->sub_images[0].pixels);
    // Clearing the copy resets its sizes and drops its levels without touching the original's
    // buffer.
    copy.Clear();
    EXPECT_EQ(copy.width, 0);
    EXPECT_TRUE(copy.sub_images.empty());
  }
  EXPECT_EQ(image->sub_images[0].pixels[0], 5);  // the original's buffer is still alive
}

}  // namespace
