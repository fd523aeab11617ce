// Entity appearance: the brush setters on one entity or a whole subtree, textures in slots with
// animation frames, painting a brush in and copying it out, and the render order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/texture.h"
#include "scene_fixture.h"

namespace {

using AppearanceTest = SceneTest;

// EntityColor divides each 0-255 channel by 255, so 255 gives 1.0 and 128 gives about 0.50196,
// while the three-channel form leaves the alpha set earlier at 0.3.
TEST_F(AppearanceTest, EntityColorScalesAndKeepsAlpha) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->EntityAlpha(0.3f);
  e->EntityColor(255, 128, 0);
  EXPECT_FLOAT_EQ(e->brush.red, 1.0f);
  EXPECT_NEAR(e->brush.green, 0.50196f, 1e-5);
  EXPECT_EQ(e->brush.blue, 0.0f);
  EXPECT_EQ(e->brush.alpha, 0.3f);

  e->EntityColor(0, 0, 510, 0.75f, 0);  // not clamped; this form sets alpha unscaled
  // 510 / 255 = 2.0, so values above 255 pass straight through the scaling.
  EXPECT_FLOAT_EQ(e->brush.blue, 2.0f);
  EXPECT_EQ(e->brush.alpha, 0.75f);
  // The single-channel setters use the same scale: 51 / 255 = 0.2 and 102 / 255 = 0.4, compared
  // below as exact floats.
  e->EntityRed(51);
  e->EntityGreen(102);
  e->EntityBlue(255);
  EXPECT_EQ(std::make_tuple(e->brush.red, e->brush.green, e->brush.blue),
            std::make_tuple(0.2f, 0.4f, 1.0f));
}

// Every setter with a recursive argument, and how to read what it set.
struct Setter {
  // Label shown in the failure trace.
  const char* what;
  // Calls one setter on the given entity, passing the recursive argument through.
  std::function<void(Entity*, int recursive)> set;
  // Reads back the field that setter writes and is true when the set value is there.
  std::function<bool(const Entity*)> applied;
};

TEST_F(AppearanceTest, RecursiveSettersReachTheWholeSubtreeAndOnlyWithOne) {
  // Static storage lets the capture-less texture lambdas below name it and keeps its address valid
  // across every iteration.
  static Texture tex = MakeTexture(42);
  // The checks rely on a fresh pivot not already holding these values, since the outside pivot
  // must read false. The texture entry expects no_texs 2 because filling slot 1 counts slots 0 and
  // 1.
  const Setter setters[] = {
      {"colour", [](Entity* e, int r) { e->EntityColor(0, 255, 0, r); },
       [](const Entity* e) { return e->brush.red == 0 && e->brush.green == 1; }},
      {"colour and alpha", [](Entity* e, int r) { e->EntityColor(0, 0, 0, 0.5f, r); },
       [](const Entity* e) { return e->brush.alpha == 0.5f && e->brush.red == 0; }},
      {"red", [](Entity* e, int r) { e->EntityRed(0, r); },
       [](const Entity* e) { return e->brush.red == 0; }},
      {"green", [](Entity* e, int r) { e->EntityGreen(0, r); },
       [](const Entity* e) { return e->brush.green == 0; }},
      {"blue", [](Entity* e, int r) { e->EntityBlue(0, r); },
       [](const Entity* e) { return e->brush.blue == 0; }},
      {"alpha", [](Entity* e, int r) { e->EntityAlpha(0.5f, r); },
       [](const Entity* e) { return e->brush.alpha == 0.5f; }},
      {"shininess", [](Entity* e, int r) { e->EntityShininess(0.8f, r); },
       [](const Entity* e) { return e->brush.shine == 0.8f; }},
      {"blend", [](Entity* e, int r) { e->EntityBlend(3, r); },
       [](const Entity* e) { return e->brush.blend == 3; }},
      {"fx", [](Entity* e, int r) { e->EntityFX(17, r); },
       [](const Entity* e) { return e->brush.fx == 17; }},
      {"texture", [](Entity* e, int r) { e->EntityTexture(&tex, 0, 1, r); },
       [](const Entity* e) { return e->brush.tex[1] == &tex && e->brush.no_texs == 2; }},
      {"order", [](Entity* e, int r) { e->EntityOrder(5, r); },
       [](const Entity* e) { return e->order == 5; }},
  };
  for (const Setter& s : setters) {
    // Only the value 1 passes the setting to descendants; 0 and 2 both leave them untouched, as
    // the check on the three descendants shows.
    for (int recursive : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << s.what << ", recursive " << recursive);
      Pivot* parent = Pivot::CreatePivot(nullptr);
      Pivot* child = Pivot::CreatePivot(parent);
      Pivot* grandchild = Pivot::CreatePivot(child);
      // A second child and an unrelated root check that the walk covers siblings and stays inside
      // the subtree.
      Pivot* second = Pivot::CreatePivot(parent);
      Pivot* outside = Pivot::CreatePivot(nullptr);
      s.set(parent, recursive);
      EXPECT_TRUE(s.applied(parent));
      for (const Entity* e : {child, grandchild, second}) EXPECT_EQ(s.applied(e), recursive == 1);
      EXPECT_FALSE(s.applied(outside));
      parent->FreeEntity();
      outside->FreeEntity();
    }
  }
}

// The slot count becomes index + 1, so slot 7 gives 8. One or two frames bind the texture's own
// name; more bind the frame's name, with the frame clamped into range, so with four frames frame 5
// binds 703 and frame -1 binds 700.
TEST_F(AppearanceTest, EntityTextureCountsSlotsAndPicksFrames) {
  const struct {
    int frames, frame, index;
    unsigned int bound;
    int no_texs;
  } cases[] = {
      {1, 5, 2, 7, 3},      // a single image: its own name
      {4, 5, 2, 703, 3},    // frame clamped to the last
      {2, 1, 0, 7, 1},      // two frames still bind the texture's own name
      {4, -1, 0, 700, 1},   // clamped to the first
      {4, 2, 7, 702, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, frame " << c.frame << ", slot "
                                    << c.index);
    Texture t = MakeTexture(7, c.frames);
    Pivot* e = Pivot::CreatePivot(nullptr);
    e->EntityTexture(&t, c.frame, c.index, 0);
    EXPECT_EQ(e->brush.tex[c.index], &t);
    EXPECT_EQ(e->brush.cache_frame[c.index], c.bound);
    EXPECT_EQ(e->brush.no_texs, c.no_texs);
    e->FreeEntity();
  }
}

// Only slots 0 to 7 exist, so 8 and -1 change nothing and the count stays 0. A null texture with
// recursive 1 clears both the pointer and the bound name in that slot, on the entity and on its
// child.
TEST_F(AppearanceTest, EntityTextureIgnoresBadSlotsAndNullEmptiesTheSlot) {
  Texture t = MakeTexture(7);
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(e);
  e->EntityTexture(&t, 0, 8, 1);
  e->EntityTexture(&t, 0, -1, 1);
  EXPECT_EQ(e->brush.no_texs, 0);
  e->EntityTexture(&t, 0, 4, 1);
  e->EntityTexture(nullptr, 0, 4, 1);
  for (const Entity* x : {static_cast<Entity*>(e), static_cast<Entity*>(child)}) {
    EXPECT_EQ(x->brush.tex[4], nullptr);
    EXPECT_EQ(x->brush.cache_frame[4], 0u);
  }
}

// PaintEntity copies the whole brush onto the entity alone, all eight slots, the name and the
// blend factors included.
TEST_F(AppearanceTest, PaintAndGetBrushCopyAllEightSlots) {
  Texture t0 = MakeTexture(1), t7 = MakeTexture(8);
  Brush b;
  b.BrushColor(10, 20, 30);
  b.BrushTexture(&t0, 0, 0);
  b.BrushTexture(&t7, 0, 7);
  b.NameBrush("painted");
  b.blend_src = 0x0302;
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(e);
  e->PaintEntity(&b);
  EXPECT_EQ(e->brush.tex[7], &t7);
  // A single-image texture binds its own name, here 8.
  EXPECT_EQ(e->brush.cache_frame[7], 8u);
  EXPECT_EQ(e->brush.no_texs, 8);
  EXPECT_EQ(e->brush.name, "painted");
  EXPECT_EQ(e->brush.blend_src, 0x0302);
  EXPECT_EQ(child->brush.no_texs, 0);  // not recursive

  // GetEntityBrush hands back a new brush owned by the caller, equal to the painted one but
  // separate from the entity's own member.
  std::unique_ptr<Brush> copy(e->GetEntityBrush());
  EXPECT_NE(copy.get(), &e->brush);
  EXPECT_EQ(Brush::CompareBrushes(copy.get(), &b), 1);
  EXPECT_EQ(copy->tex[0], &t0);
  EXPECT_EQ(copy->tex[7], &t7);

  e->PaintEntity(nullptr);  // nothing to paint with
  EXPECT_EQ(e->brush.tex[7], &t7);
}

}  // namespace

// Setting the blend on a mesh also writes it into the brush of each of its surfaces; with
// recursive 1 it goes on through the plain pivot to the child mesh's surface.
TEST_F(AppearanceTest, EntityBlendReachesTheSurfacesOfMeshes) {
  for (int recursive : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "recursive " << recursive);
    Mesh* mesh = Mesh::CreateMesh();
    Surface* first = mesh->CreateSurface();
    Surface* second = mesh->CreateSurface();
    Pivot* pivot = Pivot::CreatePivot(mesh);
    Mesh* child = Mesh::CreateMesh(pivot);
    Surface* child_surface = child->CreateSurface();

    mesh->EntityBlend(3, recursive);
    EXPECT_EQ(mesh->brush.blend, 3);
    EXPECT_EQ(first->brush->blend, 3);
    EXPECT_EQ(second->brush->blend, 3);
    EXPECT_EQ(pivot->brush.blend, recursive == 1 ? 3 : 0);
    EXPECT_EQ(child_surface->brush->blend, recursive == 1 ? 3 : 0);
    mesh->FreeEntity();
  }
}
