// Texture and brush wrappers on the GL context: real DDS files through LoadTexture, the pixmap
// road (an image only the framework's loaders read, and flag 0x1000), alpha masks, the texture
// mirrors, freeing, the world clear, and brushes' texture slots.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "binding/api.h"
#include "binding/brush.h"
#include "binding/texture.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/render/texture.h"
#include "framework/pixmap.h"
#include "framework/text.h"
#include "engine/geometry/bone.h"
#include "support/gl_context.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

using namespace bindingtest;

namespace {

namespace fs = std::filesystem;

// ---- Image files written here ----------------------------------------------------------------------

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

uint32_t Crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A w x h PNG of one colour (RGB or RGBA by the channel count).
std::string WritePng(const std::string& path, int w, int h, std::vector<uint8_t> pixel) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), pixel.begin(), pixel.end());
  const int channels = static_cast<int>(pixel.size());
  testgl::WritePng(path, w, h, channels, pixels.data());
  return path;
}

// An RGB PNG carrying a transparency chunk of the wrong length right after its header. The
// engine's decoder refuses the file; the framework's PNG loader skips the chunk and reads it.
std::string WritePngWithBadTransparency(const std::string& path, int w, int h) {
  WritePng(path, w, h, {200, 100, 50});
  std::vector<uint8_t> png = ReadBytes(path);
  std::vector<uint8_t> chunk;
  PutBig32(chunk, 2);
  const uint8_t body[] = {'t', 'R', 'N', 'S', 0, 7};
  chunk.insert(chunk.end(), std::begin(body), std::end(body));
  PutBig32(chunk, Crc32(body, sizeof body));
  const size_t after_header = 8 + 4 + 4 + 13 + 4;  // signature, IHDR length, type, data, CRC
  png.insert(png.begin() + static_cast<long>(after_header), chunk.begin(), chunk.end());
  WriteBytes(path, png);
  return path;
}

struct DdsSize {
  int width = 0, height = 0;
};
// Width and height from a DDS header ("DDS ", header size, flags, height, width).
DdsSize ReadDdsSize(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  auto le32 = [&](size_t at) { return int(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
  return b.size() >= 20 ? DdsSize{le32(16), le32(12)} : DdsSize{};
}

// The RGBA bytes of a texture's level 0.
std::vector<uint8_t> Pixels(const std::shared_ptr<TTexture>& t) {
  std::vector<uint8_t> out(size_t(*t->width) * *t->height * 4);
  t->TexToBuffer(out.data(), 0);
  return out;
}

std::vector<TTexture*> Items(const TextureMirror& mirror) {
  std::vector<TTexture*> out;
  for (const auto& w : mirror) out.push_back(w.get());
  return out;
}

// For each filed texture, the wrapper mirrors hold: the first filed (a later one replaces it in
// the map only).
std::vector<TTexture*> Expected(const std::vector<Texture*>& engine) {
  std::vector<TTexture*> out;
  for (Texture* t : engine)
    if (auto w = TTexture::instance_map.Mirrored(t)) out.push_back(w.get());
  return out;
}

void ExpectTextureMirrorsHold() {
  EXPECT_EQ(Items(*TTexture::tex_list), Expected(Texture::tex_list));
  EXPECT_EQ(Items(*TTexture::tex_list_all), Expected(Texture::tex_list_all));
}

// ---- Fixture ---------------------------------------------------------------------------------------

class TextureTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    InitPngLoaderModule();
    InitJpgLoaderModule();
    InitBmpLoaderModule();
    InitTgaLoaderModule();
    ClearEngineScene();
    TGlobal::InitGlobals();
    commands::ClearTextureFilters();
    dir_ = testfiles::ProcessFolder("binding_textures");
  }
  void TearDown() override {
    ClearEngineScene();
    ForgetWorld(0, 0, 1);
    commands::ClearWorld(0, 0, 1);
    ExpectTextureMirrorsHold();
    EXPECT_TRUE(TTexture::tex_list->IsEmpty());
    for (const auto& t : made_) t->FreeTexture();
    GLTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::shared_ptr<TTexture> Made(std::shared_ptr<TTexture> t) {
    if (t) made_.push_back(t);
    return t;
  }

  fs::path dir_;
  std::vector<std::shared_ptr<TTexture>> made_;
};

TEST_F(TextureTest, RealDdsFilesLoadWithTheEnginesFields) {
  const std::string allegro = std::string(SAMPLES_DIR) + "/allegro5-doc/usr/share/doc/allegro5-doc/examples/data/";
  const std::string openmw = std::string(SAMPLES_DIR) + "/openmw-data/usr/share/games/openmw/resources/vfs/textures/";
  const std::string files[] = {allegro + "mysha_dxt1.dds", allegro + "mysha_dxt3.dds", allegro + "mysha_dxt5.dds",
                               openmw + "omw_menu_scroll_up.dds"};
  for (const auto& file : files) {
    if (!fs::exists(file)) GTEST_SKIP() << "sample file missing: " << file;
    SCOPED_TRACE(file);
    auto t = TTexture::LoadTexture(file, 1 + 8);
    ASSERT_TRUE(t);
    const DdsSize size = ReadDdsSize(file);
    EXPECT_EQ(*t->width, size.width);
    EXPECT_EQ(*t->height, size.height);
    EXPECT_EQ(t->TextureWidth(), size.width);
    EXPECT_EQ(*t->flags, t->instance->flags);
    EXPECT_EQ(*t->flags & 9, 9);
    EXPECT_NE(*t->texture, 0u);
    EXPECT_EQ(t->TextureName(), t->instance->TextureName());
    EXPECT_NE(t->TextureName().find(fs::path(file).filename().string()), std::string::npos);
    EXPECT_STREQ(t->file(), t->instance->file.c_str());
  }
  ExpectTextureMirrorsHold();
}

TEST_F(TextureTest, MissingFileGivesNoTexture) {
  LogCapture log;
  EXPECT_FALSE(TTexture::LoadTexture(Path("none.png"), 0));
  EXPECT_FALSE(TTexture::LoadTexture(Path("none.png"), 0x1000));
  EXPECT_FALSE(TTexture::LoadAlphaTexture(Path("none.png"), 0, 0xFF));
}

TEST_F(TextureTest, ImageOnlyThePixmapLoadersReadTakesTheFallbackRoad) {
  const std::string file = WritePngWithBadTransparency(Path("odd.png"), 6, 4);
  ASSERT_TRUE(LoadPixmap(file));
  Texture* engine_only = commands::LoadTexture(file.c_str(), 0);  // the engine alone refuses it
  ASSERT_NE(engine_only, nullptr);
  EXPECT_EQ(engine_only->width, 0);
  commands::FreeTexture(engine_only);
  // Texture names alive before the load: the fallback must leave no name of its own behind.
  const auto alive = [] {
    std::vector<GLuint> names;
    for (GLuint n = 1; n < 512; ++n)
      if (glIsTexture(n)) names.push_back(n);
    return names;
  };
  const std::vector<GLuint> before = alive();
  auto t = TTexture::LoadTexture(file, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->instance->width, 6);
  EXPECT_EQ(t->instance->height, 4);
  EXPECT_NE(*t->texture, 0u);
  EXPECT_TRUE(glIsTexture(*t->texture));
  const std::vector<uint8_t> pixels = Pixels(t);
  EXPECT_EQ((std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4)), (std::vector<uint8_t>{200, 100, 50, 255}));
  ExpectTextureMirrorsHold();
  // With its mipmaps, and the filters GL starts a texture with (the draw sets its own).
  glBindTexture(GL_TEXTURE_2D, *t->texture);
  GLint level1 = 0, min_filter = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  EXPECT_GT(level1, 0);
  EXPECT_EQ(min_filter, GL_NEAREST_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  t->FreeTexture();
  EXPECT_EQ(alive(), before);
}

TEST_F(TextureTest, PixmapFlagLoadsThroughTheFrameworkOnly) {
  const std::string file = WritePng(Path("plain.png"), 5, 3, {1, 2, 3, 4});
  auto t = Made(TTexture::LoadTexture(file, 0x1000 | 2));
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->width, 5);
  EXPECT_EQ(*t->height, 3);
  EXPECT_EQ(*t->flags & 0x1002, 0x1002);
  EXPECT_TRUE(Texture::tex_list.empty());  // made, not loaded: on no engine list
  const std::vector<uint8_t> pixels = Pixels(t);
  EXPECT_EQ((std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4)), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(TextureTest, AlphaMaskTakesTheSelectedChannel) {
  const std::string file = WritePng(Path("mask.png"), 2, 2, {10, 20, 128, 255});
  const struct {
    int mask;
    uint8_t alpha;
  } cases[] = {
      {static_cast<int>(0xFF000000u), 255},  // the image's own opaque alpha
      {0x000000FF, 64},                      // blue 128: 128 x 128 / 255
      {0x00FF0000, 0},                       // red 10: 10 x 10 / 255
      {0x0000FF00, 1},                       // green 20: 20 x 20 / 255
      {0, 255},                              // no mask: alpha kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    auto t = Made(TTexture::LoadAlphaTexture(file, 2, c.mask));
    ASSERT_TRUE(t);
    const std::vector<uint8_t> pixels = Pixels(t);
    EXPECT_EQ(pixels[3], c.alpha);
    EXPECT_EQ(pixels[2], 128);  // colour untouched
  }
}

// A cube map's faces are square and all six exist before one is written. Every road that could
// hand the engine something else is refused with the engine's line, and no upload reads past the
// w x h x 4 bytes the caller holds (ASan watches the pixmaps and the buffer).
TEST_F(TextureTest, CubeMapsThatCannotBeAreRefusedWithALine) {
  const std::string strip = WritePng(Path("cube16x4.png"), 16, 4, {10, 20, 30, 255});
  const std::string not_square = "Error: Cube Map Faces Not Square: 16 x 4";
  {
    LogCapture log;
    auto loaded = Made(TTexture::LoadTexture(strip, 128));
    ASSERT_TRUE(loaded);
    auto alpha = Made(TTexture::LoadAlphaTexture(strip, 128, 0xFF));
    ASSERT_TRUE(alpha);
    auto made = Made(TTexture::CreateTexture(16, 4, 129, 1));
    std::vector<unsigned char> exact(16 * 4 * 4, 1);
    made->BufferToTex(exact.data(), 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>(3, not_square));
  }

  // A fresh cube map copied into from the back buffer: every face gets its storage first.
  auto fresh = Made(TTexture::CreateTexture(16, 16, 129, 1));
  fresh->SetCubeFace(3);
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPopAttrib();
  fresh->BackBufferToTex(0);
  fresh->SetCubeFace(0);
  fresh->BackBufferToTex(0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, *fresh->texture);
  for (int f = 0; f < 6; ++f) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 16) << "face " << f;
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  const std::vector<uint8_t> copied = Pixels(fresh);
  EXPECT_EQ((std::vector<uint8_t>(copied.begin(), copied.begin() + 4)), (std::vector<uint8_t>{0, 255, 0, 255}));

  // A loaded 2D texture given the cube flag afterwards.
  auto flat = Made(TTexture::LoadTexture(WritePng(Path("flat16.png"), 16, 16, {7, 8, 9}), 1));
  ASSERT_TRUE(flat);
  flat->TextureFlags(129);
  LogCapture log;
  std::vector<unsigned char> pixels(16 * 16 * 4, 2);
  flat->BufferToTex(pixels.data(), 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Texture Is Not A Cube Map: " + flat->instance->file});
  flat->TextureFlags(1);
  const std::vector<uint8_t> kept = Pixels(flat);
  EXPECT_EQ((std::vector<uint8_t>(kept.begin(), kept.begin() + 4)), (std::vector<uint8_t>{7, 8, 9, 255}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, SizesAndFileNames) {
  const int pow2[][2] = {{0, 1},       {1, 1},          {2, 2},           {3, 4},
                         {256, 256},   {257, 512},      {-5, 1},          {1 << 30, 1 << 30},
                         {(1 << 30) + 1, 1 << 30}, {INT_MAX, 1 << 30}};
  for (const auto& p : pow2) EXPECT_EQ(TTexture::Pow2Size(p[0]), p[1]) << p[0];
  TPixmapPtr square = CreatePixmap(256, 256);
  EXPECT_EQ(TTexture::AdjustPixmap(square), square);
  TPixmapPtr odd = CreatePixmap(257, 100);
  TPixmapPtr adjusted = TTexture::AdjustPixmap(odd);
  EXPECT_EQ(adjusted->width, 512);
  EXPECT_EQ(adjusted->height, 128);
  TPixmapPtr grey = CreatePixmap(1, 1);
  grey->pixels = {30, 60, 91, 7};
  EXPECT_EQ(TTexture::ApplyAlpha(grey)->pixels, (std::vector<uint8_t>{30, 60, 91, 60}));
  EXPECT_EQ(grey->pixels[3], 7);  // the source is unchanged

  const std::string here = CurrentDir();
  ASSERT_TRUE(ChangeDir(dir_.string()));
  WriteBytes("bare.png", {1});
  const struct {
    std::string given, left;
    int found;
  } finds[] = {
      {"bare.png", "bare.png", 1},
      {"no\\such/dir\\bare.png", "bare.png", 1},
      {"no/such\\dir/gone.png", "gone.png", 0},
  };
  for (const auto& f : finds) {
    std::string name = f.given;
    EXPECT_EQ(TTexture::FileFind(name), f.found) << f.given;
    EXPECT_EQ(name, f.left);
  }
  EXPECT_EQ(TTexture::FileAbs("c:\\maps\\a.png"), "c:/maps/a.png");
  EXPECT_EQ(TTexture::FileAbs("maps\\a.png"), dir_.string() + "/maps/a.png");
  ASSERT_TRUE(ChangeDir(here));
}

TEST_F(TextureTest, MirrorsFollowSharedLoadsAndFrees) {
  const std::string file = WritePng(Path("shared.png"), 4, 4, {9, 9, 9});
  auto first = TTexture::LoadTexture(file, 0);
  auto second = TTexture::LoadTexture(file, 0);  // the engine shares the texture
  ASSERT_EQ(first->instance, second->instance);
  EXPECT_EQ(TTexture::GetObject(first->instance), second);
  EXPECT_EQ(Items(*TTexture::tex_list_all), (std::vector<TTexture*>{first.get(), first.get()}));  // kept
  ExpectTextureMirrorsHold();
  auto other = TTexture::LoadTexture(WritePng(Path("other.png"), 4, 4, {1, 1, 1}), 0);
  second->FreeTexture();
  EXPECT_EQ(first->exists, 0);  // every wrapper of the freed texture
  EXPECT_EQ(second->exists, 0);
  EXPECT_EQ(first->TextureWidth(), 0);
  EXPECT_EQ(Items(*TTexture::tex_list), std::vector<TTexture*>{other.get()});
  ExpectTextureMirrorsHold();
  second->FreeTexture();  // twice: nothing
  ForgetWorld(0, 0, 1);
  commands::ClearWorld(0, 0, 1);
  EXPECT_EQ(other->exists, 0);
  EXPECT_EQ(other->width, nullptr);
  EXPECT_TRUE(TTexture::tex_list->IsEmpty());
  EXPECT_TRUE(TTexture::tex_list_all->IsEmpty());
}

// A material's wrapper leaves its fields unbound, yet FreeTexture reaches its texture, and the
// world clear with its texture flag frees every material still loaded. The records stay readable.
TEST_F(TextureTest, MaterialsAreFreedByFreeTextureAndByTheWorldClear) {
  const std::string sheet = WritePng(Path("tiles.png"), 8, 4, {10, 20, 30, 255});
  auto freed = api::LoadMaterial(sheet, 1, 4, 4, 0, 2);
  auto cleared = api::LoadMaterial(sheet, 1, 4, 4, 0, 2);
  ASSERT_TRUE(freed && cleared && freed->instance && cleared->instance);
  Texture* freed_record = freed->instance;
  Texture* cleared_record = cleared->instance;
  EXPECT_EQ(Texture::Materials(), (std::vector<Texture*>{freed_record, cleared_record}));
  EXPECT_NE(freed_record->texture, 0u);
  EXPECT_EQ(freed_record->no_frames, 2);
  api::FreeTexture(freed);
  EXPECT_EQ(freed->instance, nullptr);
  EXPECT_EQ(freed_record->texture, 0u);
  EXPECT_EQ(Texture::Materials(), std::vector<Texture*>{cleared_record});
  api::FreeTexture(freed);  // twice: nothing
  api::ClearWorld(0, 0, 1);
  EXPECT_EQ(cleared->instance, nullptr);
  EXPECT_EQ(cleared_record->texture, 0u);
  EXPECT_TRUE(Texture::Materials().empty());
}

TEST_F(TextureTest, BrushSlotsHoldTextureWrappers) {
  auto a = Made(TTexture::CreateTexture(4, 4, 0, 1));
  auto b = Made(TTexture::CreateTexture(4, 4, 0, 1));
  auto brush = TBrush::CreateBrush(255, 255, 255);
  brush->BrushTexture(a, 0, 0);
  brush->BrushTexture(b, 0, 1);
  EXPECT_EQ(brush->tex[0], a);
  EXPECT_EQ(brush->tex[1], b);
  for (int slot = 2; slot < 8; ++slot) EXPECT_FALSE(brush->tex[slot]) << slot;
  brush->BrushTexture(a, 0, 3);
  EXPECT_EQ(brush->tex[3], a);
  EXPECT_EQ(brush->GetBrushTexture(1), b);
  EXPECT_EQ(TTexture::GetBrushTexture(brush, 3), a);
  Texture* bare = commands::CreateTexture(2, 2, 0, 1);  // never wrapped
  commands::BrushTexture(brush->instance, bare, 0, 5);
  EXPECT_FALSE(brush->GetBrushTexture(5));
  // Freeing the brush empties its slots and forgets their textures' wrappers, a wrapper another
  // entity shares included; the textures live on, and so does every wrapper still referenced.
  auto held = TPivot::CreatePivot(nullptr);
  held->EntityTexture(a, 0, 0);
  EXPECT_EQ(held->brush->tex[0], a);
  brush->FreeBrush();
  EXPECT_EQ(brush->exists, 0);
  EXPECT_FALSE(brush->tex[0]);
  EXPECT_FALSE(TTexture::GetObject(a->instance));
  EXPECT_FALSE(TTexture::GetObject(b->instance));
  EXPECT_EQ(held->brush->tex[0], a);
  EXPECT_EQ(a->exists, 1);
  EXPECT_EQ(a->TextureWidth(), 4);
  ExpectTextureMirrorsHold();
  brush->FreeBrush();  // twice: nothing
  commands::FreeTexture(bare);
}

TEST_F(TextureTest, BrushNameCopyAndComparison) {
  auto brush = TBrush::CreateBrush(10, 20, 30);
  brush->NameBrush("stone");
  EXPECT_EQ(brush->BrushName(), "stone");
  EXPECT_STREQ(brush->name(), "stone");
  brush->BrushAlpha(0.5f);
  brush->BrushShininess(0.25f);
  brush->BrushBlend(3);
  brush->BrushFX(4);
  auto copy = brush->Copy();
  EXPECT_NE(copy, brush);
  EXPECT_EQ(TBrush::CompareBrushes(brush, copy), 1);
  copy->BrushColor(0, 0, 0);
  EXPECT_EQ(TBrush::CompareBrushes(brush, copy), 0);
  EXPECT_FLOAT_EQ(*brush->alpha, 0.5f);
  EXPECT_EQ(*brush->fx, 4);
  brush->FreeBrush();
  copy->FreeBrush();
}

TEST_F(TextureTest, AnimationKeysWrapperFollowsResizedArrays) {
  auto keys = TAnimationKeys::CreateAnimationKeys();
  EXPECT_EQ(*keys->frames, 0);
  EXPECT_EQ(keys->px(), nullptr);
  keys->instance->Resize(3);
  keys->px()[2] = 7;
  keys->instance->Resize(40);  // the engine moves the arrays
  EXPECT_EQ(keys->px(), keys->instance->px.data());
  EXPECT_EQ(keys->px()[2], 7);
  keys->qz()[39] = 1;
  auto copy = keys->Copy();
  EXPECT_EQ(copy->px()[2], 7);
  EXPECT_NE(copy->px(), keys->px());
}

}  // namespace
