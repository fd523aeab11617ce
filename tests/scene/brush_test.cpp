// Brushes: colour scaling, texture slots and animation frames, copying, comparison and freeing.
#include "engine/scene/brush.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/texture.h"
#include "scene_fixture.h"

namespace {

// CreateBrush scales each channel by 1/255, so 255 gives 1.0 and 128 gives 128/255. It starts
// alpha at 1 and leaves every texture slot empty.
TEST(Brush, CreateScalesTheColourAndSetsDefaults) {
  std::unique_ptr<Brush> b(Brush::CreateBrush(255, 128, 0));
  EXPECT_FLOAT_EQ(b->red, 1.0f);
  EXPECT_FLOAT_EQ(b->green, static_cast<float>(128 * 0.00392156862745098));
  EXPECT_FLOAT_EQ(b->blue, 0.0f);
  EXPECT_EQ(b->alpha, 1.0f);
  // Shine, blend, fx and the slot count all start at zero.
  EXPECT_EQ(b->shine + b->blend + b->fx + b->no_texs, 0);
  EXPECT_EQ(b->name, "");
  for (int i = 0; i < kBrushTextureSlots; ++i) {
    EXPECT_EQ(b->tex[i], nullptr);
    EXPECT_EQ(b->cache_frame[i], 0u);
  }
  // BrushColor leaves the 0.5 alpha set before it alone; 510 / 255 gives 2.0.
  b->BrushAlpha(0.5f);
  b->BrushColor(510, 0, 0);  // not clamped
  EXPECT_EQ(b->alpha, 0.5f);
  EXPECT_FLOAT_EQ(b->red, 2.0f);
}

// The slot count is the highest slot filled plus one: slot 3 gives 4 and leaves slots 0 to 2
// empty, and a later fill of slot 1 keeps it at 4.
TEST(Brush, TextureSlotCountGrowsAndNeverShrinks) {
  Texture t = MakeTexture(7);
  Brush b;
  b.BrushTexture(&t, 0, 3);
  EXPECT_EQ(b.no_texs, 4);
  EXPECT_EQ(b.tex[0], nullptr);
  EXPECT_EQ(b.tex[3], &t);
  EXPECT_EQ(b.cache_frame[3], 7u);
  b.BrushTexture(&t, 0, 1);
  EXPECT_EQ(b.no_texs, 4);
  EXPECT_EQ(b.GetBrushTexture(1), &t);
  EXPECT_EQ(b.GetBrushTexture(2), nullptr);
}

// Textures with more than two frames bind the name of the requested frame, clamped to 0 .. frames
// - 1. With five frames, 9 becomes 4 (904) and -2 becomes 0 (900).
TEST(Brush, StripsBindTheClampedFrameShortTexturesTheirOwnName) {
  const struct {
    int frames, frame;
    unsigned int bound;
  } cases[] = {
      {5, 9, 904},   // clamped to the last frame
      {5, -2, 900},  // clamped to the first
      {5, 2, 902},
      {2, 1, 9},     // one or two frames: the texture's own name whatever the frame
      {1, 5, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, frame " << c.frame);
    Texture t = MakeTexture(9, c.frames);
    Brush b;
    b.BrushTexture(&t, c.frame, 0);
    EXPECT_EQ(b.cache_frame[0], c.bound);
  }
}

// Slots run 0 to 7: the setter ignores an index outside that range and the getter answers it with
// null. Clearing slot 2 with null zeroes its bound name, but the count stays 3.
TEST(Brush, SlotsOutsideTheRangeAreIgnoredAndNullEmptiesASlot) {
  Texture t = MakeTexture(3);
  Brush b;
  b.BrushTexture(&t, 0, 8);
  b.BrushTexture(&t, 0, -1);
  EXPECT_EQ(b.no_texs, 0);
  EXPECT_EQ(b.GetBrushTexture(8), nullptr);
  EXPECT_EQ(b.GetBrushTexture(-1), nullptr);

  b.BrushTexture(&t, 0, 2);
  b.BrushTexture(nullptr, 0, 2);
  EXPECT_EQ(b.tex[2], nullptr);
  EXPECT_EQ(b.cache_frame[2], 0u);
  EXPECT_EQ(b.no_texs, 3);
}

// Copy duplicates every member, the custom blend factors too, while slot 7 still points at the
// same texture; frame 2 of three binds 402.
TEST(Brush, CopyHasEveryMemberAndSharesTextures) {
  Texture t = MakeTexture(4, 3);
  Brush b;
  b.NameBrush("stone");
  b.BrushColor(10, 20, 30);
  b.BrushAlpha(0.25f);
  b.BrushShininess(0.75f);
  b.BrushBlend(6);
  b.BrushFX(9);
  b.BrushTexture(&t, 2, 7);
  b.blend_src = 0x0302;
  b.blend_dst = 0x0303;
  std::unique_ptr<Brush> c(b.Copy());
  EXPECT_EQ(c->name, "stone");
  EXPECT_EQ(std::make_tuple(c->red, c->green, c->blue, c->alpha, c->shine),
            std::make_tuple(b.red, b.green, b.blue, 0.25f, 0.75f));
  EXPECT_EQ(std::make_tuple(c->blend, c->fx, c->no_texs), std::make_tuple(6, 9, 8));
  EXPECT_EQ(c->tex[7], &t);
  EXPECT_EQ(c->cache_frame[7], 402u);
  EXPECT_EQ(std::make_tuple(c->blend_src, c->blend_dst), std::make_tuple(0x0302, 0x0303));
}

TEST(Brush, CustomBlendFactorsStartAsPlainDrawing) {
  Brush b;
  std::unique_ptr<Brush> created(Brush::CreateBrush(1, 2, 3));
  // A default-constructed brush and one from CreateBrush both start with these factors.
  for (const Brush* x : {&b, created.get()}) {
    EXPECT_EQ(x->blend_src, 1);  // GL_ONE
    EXPECT_EQ(x->blend_dst, 0);  // GL_ZERO
  }
}

// Comparison ignores the name and the custom blend factors and judges textures by their contents,
// so two separate matching records count as equal. It returns 1 for equal and 0 otherwise.
TEST(Brush, CompareLooksAtAppearanceOnly) {
  Texture t1 = MakeTexture(5);
  Texture t1_twin = MakeTexture(5);  // another record with the same GL name, blend and coords
  Texture t2 = MakeTexture(6);
  Brush a, b;
  a.BrushTexture(&t1, 0, 0);
  b.BrushTexture(&t1_twin, 0, 0);
  b.NameBrush("other");
  b.blend_src = 0x0302;
  EXPECT_EQ(Brush::CompareBrushes(&a, &b), 1);

  // Each difference on its own makes the brushes differ.
  const struct {
    const char* what;
    // Capture-less lambdas convert to this plain function pointer; its texture argument differs
    // from the one in slot 0.
    void (*change)(Brush&, Texture&);
  } cases[] = {
      {"colour", [](Brush& x, Texture&) { x.BrushColor(255, 255, 254); }},
      {"alpha", [](Brush& x, Texture&) { x.BrushAlpha(0.9f); }},
      {"shine", [](Brush& x, Texture&) { x.BrushShininess(0.1f); }},
      {"blend", [](Brush& x, Texture&) { x.BrushBlend(3); }},
      {"fx", [](Brush& x, Texture&) { x.BrushFX(1); }},
      {"slot count", [](Brush& x, Texture&) { x.no_texs = 5; }},
      {"slot 0 texture", [](Brush& x, Texture& other) { x.BrushTexture(&other, 0, 0); }},
      {"slot 7 only", [](Brush& x, Texture& other) { x.tex[7] = &other; }},
  };
  // Each case starts from a fresh copy of b and checks both argument orders. The "slot 7 only"
  // case leaves the count at 1, so slots past no_texs are compared too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Brush changed = b;
    c.change(changed, t2);
    EXPECT_EQ(Brush::CompareBrushes(&a, &changed), 0);
    EXPECT_EQ(Brush::CompareBrushes(&changed, &a), 0);
  }

  // A texture with the same name still makes the brushes differ when its blend or its coords
  // differ.
  Texture t1_blend = MakeTexture(5);
  t1_blend.blend = 3;
  Texture t1_coords = MakeTexture(5);
  t1_coords.coords = 1;
  for (Texture* other : {&t1_blend, &t1_coords}) {
    Brush changed = b;
    changed.BrushTexture(other, 0, 0);
    EXPECT_EQ(Brush::CompareBrushes(&a, &changed), 0);
  }
}

// Two null brushes compare equal, and a null against a brush differs. FreeBrush accepts null as
// well as a brush from CreateBrush.
TEST(Brush, CompareAndFreeAcceptNoBrush) {
  Brush a;
  EXPECT_EQ(Brush::CompareBrushes(nullptr, nullptr), 1);
  EXPECT_EQ(Brush::CompareBrushes(&a, nullptr), 0);
  EXPECT_EQ(Brush::CompareBrushes(nullptr, &a), 0);
  Brush::FreeBrush(nullptr);
  Brush::FreeBrush(Brush::CreateBrush(1, 1, 1));
}

}  // namespace
