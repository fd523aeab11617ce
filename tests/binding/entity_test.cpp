// The entity wrapper's own work: the pitch sign both ways, the SetAnimTime dead band, matrix
// elements, fields aimed at the engine members, and the forwarders' results.
#include <cmath>
#include <string>

#include "binding/brush.h"
#include "binding/mesh.h"
#include "binding/surface.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"

using namespace bindingtest;

namespace {

using EntityTest = BindingTest;

// Checks that the wrapper's pitch is the engine's pitch with its sign turned, both ways:
// RotateEntity(30, ...) stores -30 in the engine, the wrapper reads 30 back, and yaw and roll pass
// through unchanged.
TEST_F(EntityTest, PitchCrossesWithItsSignTurned) {
  auto p = TPivot::CreatePivot(nullptr);
  p->RotateEntity(30, 20, 10, 0);
  EXPECT_NEAR(commands::EntityPitch(p->instance, 0), -30, 1e-3);
  EXPECT_NEAR(p->EntityPitch(0), 30, 1e-3);
  EXPECT_NEAR(p->EntityYaw(0), 20, 1e-3);
  EXPECT_NEAR(p->EntityRoll(0), 10, 1e-3);
  auto q = TPivot::CreatePivot(nullptr);
  // TurnEntity turns the sign as well, so a wrapper turn of 15 shows as -15 in the engine.
  q->TurnEntity(15, 0, 0, 0);
  EXPECT_NEAR(commands::EntityPitch(q->instance, 0), -15, 1e-3);
  auto target = TPivot::CreatePivot(nullptr);
  target->PositionEntity(0, 10, 10, 0);
  auto eye = TPivot::CreatePivot(nullptr);
  // DeltaPitch forwards with its sign turned. The target sits at y 10, z 10, so the pitch between
  // the two pivots is not zero and the check cannot pass with both sides at zero.
  EXPECT_NEAR(eye->DeltaPitch(target), -commands::DeltaPitch(eye->instance, target->instance), 1e-4);
  EXPECT_NE(eye->DeltaPitch(target), 0);
}

// Before each call, anim_mode is set to 7 as a marker, so any change to it shows that SetAnimTime
// acted. Times of 0, ±0.01 and 0.005 lie inside the ignored band; ±0.02 lie outside it and must
// change the mode.
TEST_F(EntityTest, SetAnimTimeIgnoresTimesNearZero) {
  auto p = TPivot::CreatePivot(nullptr);
  const struct {
    float time;
    bool changes;
  } cases[] = {{0, false}, {0.01f, false}, {-0.01f, false}, {0.005f, false}, {0.02f, true}, {-0.02f, true}};
  for (const auto& c : cases) {
    // Names the failing time in the output, since every case runs in one loop.
    SCOPED_TRACE(c.time);
    *p->anim_mode = 7;
    p->SetAnimTime(c.time, 0);
    EXPECT_EQ(*p->anim_mode != 7, c.changes);
  }
}

// The child sits at (1,2,3) under a parent at (4,5,6). Row 3 reading x 5 and y 7 shows that the
// elements come from the world matrix, not the local one. With no rotation or scale, (3,3) and
// (0,0) are 1.
TEST_F(EntityTest, MatElementReadsTheWorldMatrixAndNothingOutside) {
  auto parent = TPivot::CreatePivot(nullptr);
  parent->PositionEntity(4, 5, 6, 0);
  auto p = TPivot::CreatePivot(parent);
  p->PositionEntity(1, 2, 3, 0);
  EXPECT_FLOAT_EQ(p->GetMatElement(3, 0), 5);  // the x of the world translation
  EXPECT_FLOAT_EQ(p->GetMatElement(3, 1), 7);
  EXPECT_FLOAT_EQ(p->GetMatElement(3, 3), 1);
  EXPECT_FLOAT_EQ(p->GetMatElement(0, 0), 1);
  // Any row or column outside 0..3, whether too large or negative, must give 0 instead of reading
  // past the grid.
  const int outside[][2] = {{4, 0}, {0, 4}, {-1, 0}, {0, -1}, {3, 5}, {100, 100}};
  for (const auto& rc : outside) EXPECT_EQ(p->GetMatElement(rc[0], rc[1]), 0) << rc[0] << "," << rc[1];
}

// px, pz and order point into the engine's own members, so a position set by a command shows
// through them and a write through order lands on the instance.
TEST_F(EntityTest, FieldsReadAndWriteTheEngineMembers) {
  auto p = TPivot::CreatePivot(nullptr);
  p->PositionEntity(1, 2, 3, 0);
  EXPECT_EQ(*p->px, 1);
  EXPECT_EQ(*p->pz, 3);
  *p->order = 4;
  EXPECT_EQ(p->instance->order, 4);
  p->NameEntity("door");
  EXPECT_STREQ(p->name(), "door");
  p->NameClass("Pivot");
  EXPECT_EQ(p->EntityClass(), "Pivot");
  EXPECT_STREQ(p->class_name(), "Pivot");
  // The sequence bounds move when the engine grows them; the accessor follows.
  p->ExtractAnimSeq(0, 10, 0);
  p->ExtractAnimSeq(2, 5, 0);
  // Compared after the second extraction has grown the vectors, so a pointer kept from before that
  // growth would not match.
  EXPECT_EQ(p->anim_seqs_first(), p->instance->anim_seqs_first.data());
  EXPECT_EQ(p->anim_seqs_last(), p->instance->anim_seqs_last.data());
  // The matrix wrappers share the engine matrices' grid storage, and the brush wrapper wraps the
  // entity's own brush member.
  EXPECT_EQ(p->mat->grid, p->instance->mat.grid);
  EXPECT_EQ(p->rotmat->grid, p->instance->rotmat.grid);
  EXPECT_EQ(p->brush->instance, &p->instance->brush);
}

// b is a child of a at (0,0,10). The local MoveEntity(3,0,0) and the global TranslateEntity(0,4,0)
// put b at global (3,4,10), so its distance from a is the 3-4-5 case: 5, squared 25.
TEST_F(EntityTest, ForwardersReachTheCommands) {
  auto a = TPivot::CreatePivot(nullptr);
  auto b = TPivot::CreatePivot(a);
  a->PositionEntity(0, 0, 10, 0);
  b->MoveEntity(3, 0, 0);
  b->TranslateEntity(0, 4, 0, 1);
  EXPECT_FLOAT_EQ(b->EntityX(1), 3);
  EXPECT_FLOAT_EQ(b->EntityY(1), 4);
  EXPECT_FLOAT_EQ(b->EntityZ(1), 10);
  EXPECT_FLOAT_EQ(a->EntityDistance(b), 5);
  EXPECT_FLOAT_EQ(a->EntityDistanceSquared(b), 25);
  b->ScaleEntity(2, 3, 4, 0);
  EXPECT_FLOAT_EQ(b->EntityScaleY(0), 3);
  // (1,0,0) taken from b's space to the world is 1 × scale x 2 + b's x 3 = 5. TFormedX and the
  // static tformed_x pointer read the same result.
  TEntity::TFormPoint(1, 0, 0, b, nullptr);
  EXPECT_FLOAT_EQ(TEntity::TFormedX(), 5);
  EXPECT_FLOAT_EQ(*TEntity::tformed_x, 5);
  EXPECT_EQ(a->CountChildren(), 1);
  EXPECT_EQ(TEntity::CountAllChildren(a, 0), 1);
  b->HideEntity();
  EXPECT_EQ(b->Hidden(), 1);
  b->ShowEntity();
  EXPECT_EQ(b->Hidden(), 0);
  b->EntityType(3, 0);
  EXPECT_EQ(b->GetEntityType(), 3);
  // The forwarder stores the radius negated: 10 becomes -10.
  b->MeshCullRadius(10);
  EXPECT_EQ(*b->cull_radius, -10);
  EXPECT_EQ(b->CountCollisions(), 0);
  EXPECT_FALSE(b->CollisionEntity(1));
  EXPECT_FALSE(b->CollisionSurface(1));
  EXPECT_EQ(b->Animating(), 0);
  int counter = 0;
  // Index 1, with the counter starting at 0, finds b as a's first descendant.
  EXPECT_EQ(a->GetChildFromAll(1, counter, nullptr), b);
}

// Painting or colouring through the engine must refresh the brush wrapper's mirrors, where a
// channel of 255 reads as 1.
TEST_F(EntityTest, PaintAndTextureCommandsRefreshTheBrushWrapper) {
  auto p = TPivot::CreatePivot(nullptr);
  auto red = TBrush::CreateBrush(255, 0, 0);
  p->PaintEntity(red);
  EXPECT_FLOAT_EQ(*p->brush->red, 1);
  EXPECT_FLOAT_EQ(*p->brush->green, 0);
  p->EntityColor(0, 255, 0);
  EXPECT_FLOAT_EQ(*p->brush->green, 1);
  // Each call returns a new brush, so all three brushes are freed at the end.
  auto copy1 = p->GetEntityBrush();
  auto copy2 = p->GetEntityBrush();
  ASSERT_TRUE(copy1 && copy2);
  EXPECT_NE(copy1, copy2);  // each call copies a new engine brush
  EXPECT_FLOAT_EQ(*copy1->green, 1);
  for (const auto& b : {red, copy1, copy2}) b->FreeBrush();
}

// The copy equals the surface's brush (CompareBrushes gives 1) but is not the brush passed in. A
// null surface, or a surface whose mesh has been freed, gives no brush.
TEST_F(EntityTest, SurfaceBrushIsANewBrushOfTheSurfacesLook) {
  auto mesh = TMesh::CreateMesh(nullptr);
  auto green = TBrush::CreateBrush(0, 255, 0);
  auto surface = mesh->CreateSurface(green);
  auto copy = TBrush::GetSurfaceBrush(surface);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, green);
  EXPECT_EQ(TBrush::CompareBrushes(copy, green), 1);
  EXPECT_FALSE(TBrush::GetSurfaceBrush(nullptr));
  copy->FreeBrush();
  green->FreeBrush();
  mesh->FreeEntity();
  EXPECT_FALSE(TBrush::GetSurfaceBrush(surface));  // a surface gone with its mesh
}

}  // namespace
