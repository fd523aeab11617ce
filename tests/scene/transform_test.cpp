// Entity transforms: the world-matrix rule, positions, rotations and scales set locally or in
// world space, re-parenting that keeps the world pose, aiming and aligning, reading back, and
// carrying points and directions between spaces. Expected values are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "engine/scene/maths.h"
#include "scene_fixture.h"

namespace {

// This is the tolerance for hand-worked positions and matrices; angle read-backs use the looser
// 1e-3 degree.
constexpr float kEps = 1e-4f;

struct Vec {
  float x, y, z;
};

// Flag 1 asks for world coordinates in the command frame, where z is not negated even though the
// matrix stores it negated.
Vec World(const Entity* e) { return {e->EntityX(1), e->EntityY(1), e->EntityZ(1)}; }

// The direction of one of the entity's own axes in the world (command frame), normalised.
Vec WorldAxis(const Entity* e, float x, float y, float z) {
  // A null destination means world space. The result comes back through static members, so each
  // TForm call overwrites the previous one.
  Entity::TFormNormal(x, y, z, e, nullptr);
  return {Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()};
}

// The do/while(0) makes the macro a single statement after an if. Copying into v_ evaluates the
// argument only once.
#define EXPECT_VEC_NEAR(v, ex, ey, ez)  \
  do {                                  \
    const Vec v_ = (v);                 \
    EXPECT_NEAR(v_.x, (ex), kEps);      \
    EXPECT_NEAR(v_.y, (ey), kEps);      \
    EXPECT_NEAR(v_.z, (ez), kEps);      \
  } while (0)

// The element index is streamed so that a failure names which of the 16 grid entries differs.
void ExpectMatrixNear(const Matrix& a, const Matrix& b, float eps = kEps) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.grid[k], b.grid[k], eps) << "element " << k;
}

// The comparison is exact, to prove a matrix was left untouched rather than merely rebuilt close
// to its old value.
bool SameMatrix(const Matrix& a, const Matrix& b) {
  for (int k = 0; k < 16; ++k)
    if (a.grid[k] != b.grid[k]) return false;
  return true;
}

using TransformTest = SceneTest;

// PositionEntity(1, 2, 3) puts -3 into grid[14], yet EntityZ reads +3 both locally and globally.
// The negation lives only in the stored matrix.
TEST_F(TransformTest, WorldMatrixStoresZNegated) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->PositionEntity(1, 2, 3);
  EXPECT_EQ(e->mat.grid[12], 1);
  EXPECT_EQ(e->mat.grid[13], 2);
  EXPECT_EQ(e->mat.grid[14], -3);
  EXPECT_EQ(e->EntityZ(0), 3);
  EXPECT_EQ(e->EntityZ(1), 3);
}

// Worked example: the parent is at x 10, turned 90 in yaw and scaled 2. Child x 1 runs along world
// +z times 2, giving (10, 0, 2). Child z 1 runs along world -x times 2, giving 10 - 2 = 8.
TEST_F(TransformTest, WorldMatrixComposesParentTranslationRotationAndScale) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(parent);
  parent->PositionEntity(10, 0, 0);
  parent->RotateEntity(0, 90, 0);  // the parent's +x axis now points along world +z
  parent->ScaleEntity(2, 2, 2);
  child->PositionEntity(1, 0, 0);
  EXPECT_VEC_NEAR(World(child), 10, 0, 2);
  child->PositionEntity(0, 0, 1);  // the parent's +z points along world -x
  EXPECT_VEC_NEAR(World(child), 8, 0, 0);

  // Moving the parent carries the whole subtree along.
  Pivot* grandchild = Pivot::CreatePivot(child);
  grandchild->PositionEntity(0, 1, 0);
  parent->PositionEntity(0, 5, 0);
  // The child now sits at (0, 5, 0) + (-2, 0, 0). Yaw leaves the up axis alone, and the parent's
  // scale doubles the grandchild's y of 1, giving (-2, 7, 0).
  EXPECT_VEC_NEAR(World(grandchild), -2, 7, 0);
}

// Global mode converts through the parent's inverse. World 0 under a parent at 10 is stored as
// local -10, and local 0 reads back as world 10.
TEST_F(TransformTest, PositionEntityGlobalGoesThroughTheParent) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0);
  Pivot* child = Pivot::CreatePivot(parent);
  child->PositionEntity(0, 0, 0, 1);
  EXPECT_NEAR(child->px, -10, kEps);
  EXPECT_NEAR(child->EntityX(1), 0, kEps);
  child->PositionEntity(0, 0, 0, 0);
  EXPECT_NEAR(child->EntityX(1), 10, kEps);
}

// The same pivot is reused without a reset, so each RotateEntity must replace the rotation rather
// than add to it. Every pitch case lies strictly inside ±90.
TEST_F(TransformTest, RotationReadsBackAsGiven) {
  const struct { float p, y, r; } cases[] = {
      {10, 20, 30}, {-45, 170, -90}, {89, -120, 5}, {0, 0, 0}, {-89, 0, 179}};
  Pivot* e = Pivot::CreatePivot(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << " " << c.y << " " << c.r);
    e->RotateEntity(c.p, c.y, c.r);
    EXPECT_NEAR(e->EntityPitch(0), c.p, 1e-3);
    EXPECT_NEAR(e->EntityYaw(0), c.y, 1e-3);
    EXPECT_NEAR(e->EntityRoll(0), c.r, 1e-3);
  }
}

// RotateEntity writes only rotmat. The Euler members stay zero and the quaternion stays at
// identity (qw 1).
TEST_F(TransformTest, RotateEntityLeavesEulerMembersAndQuaternionAlone) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->RotateEntity(10, 20, 30);
  EXPECT_EQ(std::make_tuple(e->rx, e->ry, e->rz), std::make_tuple(0.f, 0.f, 0.f));
  EXPECT_EQ(std::make_tuple(e->qw, e->qx, e->qy, e->qz), std::make_tuple(1.f, 0.f, 0.f, 0.f));
}

// Yaws add through the chain: 30 + 20 = 50 in world. A global yaw of -60 under a parent at 30 is
// stored locally as -60 - 30 = -90.
TEST_F(TransformTest, GlobalAnglesCombineTheAncestors) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(parent);
  parent->RotateEntity(0, 30, 0);
  child->RotateEntity(0, 20, 0);
  EXPECT_NEAR(child->EntityYaw(0), 20, 1e-3);
  EXPECT_NEAR(child->EntityYaw(1), 50, 1e-3);

  // Rotating globally under a turned parent gives the world angles asked for.
  child->RotateEntity(15, -60, 0, 1);
  EXPECT_NEAR(child->EntityPitch(1), 15, 1e-3);
  EXPECT_NEAR(child->EntityYaw(1), -60, 1e-3);
  EXPECT_NEAR(child->EntityYaw(0), -90, 1e-3);
}

TEST_F(TransformTest, TurnEntityComposesTurns) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->RotateEntity(10, 20, 30);
  const Matrix before = e->rotmat;
  // A zero turn must leave rotmat bit-identical, not just close.
  e->TurnEntity(0, 0, 0);
  EXPECT_TRUE(SameMatrix(e->rotmat, before));

  Pivot* turned = Pivot::CreatePivot(nullptr);
  Pivot* rotated = Pivot::CreatePivot(nullptr);
  turned->TurnEntity(0, 90, 0);
  turned->TurnEntity(0, 90, 0);
  rotated->RotateEntity(0, 180, 0);
  ExpectMatrixNear(turned->rotmat, rotated->rotmat);

  // Locally the turn follows the entity's own axes: after a yaw of 90 a pitch turns about the
  // world z axis; globally it turns about the world x axis.
  Pivot* local = Pivot::CreatePivot(nullptr);
  Pivot* global = Pivot::CreatePivot(nullptr);
  local->TurnEntity(0, 90, 0);
  global->TurnEntity(0, 90, 0);
  // The fourth argument picks the entity's own axes (0) or world axes (1) for the turn.
  local->TurnEntity(90, 0, 0, 0);
  global->TurnEntity(90, 0, 0, 1);
  EXPECT_VEC_NEAR(WorldAxis(local, 0, 0, 1), 0, 1, 0);  // forward was -x, now up
  EXPECT_VEC_NEAR(WorldAxis(global, 0, 0, 1), -1, 0, 0);  // forward -x is the turn's axis
}

// The parent's yaw of -90 and the child's yaw of 90 point the child's forward along the parent's
// -x. MoveEntity steps along that forward and stores the result in parent space, so px becomes -1
// while pz stays 0.
TEST_F(TransformTest, MoveEntityFollowsTheEntitysOwnAxes) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->RotateEntity(0, -90, 0);
  Pivot* e = Pivot::CreatePivot(parent);
  e->RotateEntity(0, 90, 0);  // forward along the parent's -x
  e->MoveEntity(0, 0, 1);
  EXPECT_NEAR(e->px, -1, kEps);
  EXPECT_NEAR(e->pz, 0, kEps);
  // The parent's +x axis is world -z, so its -x is world +z.
  EXPECT_VEC_NEAR(World(e), 0, 0, 1);
}

// The root child is unrotated and unscaled. Although e itself is turned (30, 45, 60),
// TranslateEntity adds the step straight to pz in both modes, unlike MoveEntity.
TEST_F(TransformTest, TranslateEntityWithoutParentAddsTheStepUnchanged) {
  Pivot* root_child = Pivot::CreatePivot(nullptr);  // a pivot's parent is the root pivot
  Pivot* e = Pivot::CreatePivot(root_child);
  root_child->RotateEntity(0, 0, 0);
  for (int global : {0, 1}) {
    e->RotateEntity(30, 45, 60);
    const float pz = e->pz;
    e->TranslateEntity(0, 0, 1, global);
    EXPECT_NEAR(e->pz - pz, 1, kEps);
  }
}

// Worked example: world +z is the parent's +x, and dividing by the parent's scale of 2 gives px
// 0.5.
TEST_F(TransformTest, TranslateEntityGlobalStepIsAWorldVector) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->RotateEntity(0, 90, 0);  // parent +x is world +z, parent +z is world -x
  parent->ScaleEntity(2, 2, 2);
  Pivot* e = Pivot::CreatePivot(parent);

  e->TranslateEntity(0, 0, 1, 1);
  EXPECT_VEC_NEAR(World(e), 0, 0, 1);
  EXPECT_NEAR(e->px, 0.5f, kEps);

  e->TranslateEntity(0, 0, 1, 0);  // along the parent's z axis, in the parent's units
  EXPECT_VEC_NEAR(World(e), -2, 0, 1);
}

// A global scale is divided by the product of the ancestors' scales. Here the parent's 2 turns a
// global 2 into a local 1.
TEST_F(TransformTest, ScaleEntityGlobalDividesByTheAncestorsScale) {
  Pivot* grand = Pivot::CreatePivot(nullptr);
  Pivot* parent = Pivot::CreatePivot(grand);
  Pivot* e = Pivot::CreatePivot(parent);
  parent->ScaleEntity(2, 2, 2);
  e->ScaleEntity(2, 2, 2, 1);
  EXPECT_EQ(std::make_tuple(e->sx, e->sy, e->sz), std::make_tuple(1.f, 1.f, 1.f));

  grand->ScaleEntity(1, 4, 0);  // a zero axis is skipped
  // The products are x 1·2 = 2 and y 4·2 = 8, giving 8/2 = 4 and 8/8 = 1. For z the product is 0·2
  // = 0, so that axis is not divided and keeps 8. The global reads multiply back to 8.
  e->ScaleEntity(8, 8, 8, 1);
  EXPECT_EQ(std::make_tuple(e->sx, e->sy, e->sz), std::make_tuple(4.f, 1.f, 8.f));
  EXPECT_EQ(e->EntityScaleX(1), 8);
  EXPECT_EQ(e->EntityScaleY(1), 8);
  EXPECT_EQ(e->EntityScaleY(0), 1);
}

// The parent and child both carry unequal scales, so the inverse must undo scale as well as
// rotation and translation. The product is compared with a default-constructed Matrix.
TEST_F(TransformTest, MatrixAndInverseMatrixCancel) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* e = Pivot::CreatePivot(parent);
  parent->PositionEntity(3, -2, 7);
  parent->RotateEntity(20, 40, -10);
  parent->ScaleEntity(2, 3, 0.5f);
  e->PositionEntity(-1, 4, 2);
  e->RotateEntity(-35, 100, 25);
  e->ScaleEntity(0.25f, 1.5f, 2);
  Matrix m, inv;
  e->MQ_GetMatrix(&m);
  e->MQ_GetInvMatrix(&inv);
  m.Multiply(&inv);
  ExpectMatrixNear(m, Matrix());

  float x, y, z;
  e->MQ_GetScaleXYZ(&x, &y, &z);
  Pivot* plain = Pivot::CreatePivot(nullptr);
  plain->RotateEntity(10, 20, 30);
  plain->ScaleEntity(2, 3, 4);
  // The scales are recovered from a matrix that also holds a rotation, so they must come from the
  // axis lengths.
  plain->MQ_GetScaleXYZ(&x, &y, &z);
  EXPECT_NEAR(x, 2, kEps);
  EXPECT_NEAR(y, 3, kEps);
  EXPECT_NEAR(z, 4, kEps);
}

// The old and new parents differ in position, rotation and scale, so keeping mat equal to before
// requires recomputing every local part.
TEST_F(TransformTest, ReparentingKeepingTheWorldPose) {
  Pivot* old_parent = Pivot::CreatePivot(nullptr);
  old_parent->PositionEntity(5, 1, -2);
  old_parent->RotateEntity(10, 30, 0);
  Pivot* new_parent = Pivot::CreatePivot(nullptr);
  new_parent->PositionEntity(-3, 4, 6);
  new_parent->RotateEntity(0, -50, 20);
  new_parent->ScaleEntity(3, 3, 3);
  Pivot* e = Pivot::CreatePivot(old_parent);
  e->PositionEntity(1, 2, 3);
  e->RotateEntity(5, 15, 25);
  e->ScaleEntity(2, 2, 2);
  const Matrix before = e->mat;

  e->EntityParent(new_parent, 1);
  // The entity is appended to the new parent's children and removed from the old parent's list.
  EXPECT_EQ(e->GetParent(), new_parent);
  EXPECT_EQ(new_parent->child_list.back(), e);
  EXPECT_TRUE(old_parent->child_list.empty());
  ExpectMatrixNear(e->mat, before);
  // After reparenting, sx through sz read 1 while mat is unchanged, which means the whole scale
  // ended up inside rotmat.
  EXPECT_NEAR(e->sx, 1, kEps);
  EXPECT_NEAR(e->sy, 1, kEps);
  EXPECT_NEAR(e->sz, 1, kEps);

  // The scale now sits in rotmat, so a new rotation drops it.
  e->RotateEntity(0, 0, 0);
  float x, y, z;
  e->MQ_GetScaleXYZ(&x, &y, &z);
  EXPECT_NEAR(x, 3, kEps);  // the new parent's scale alone

  // To the top of the scene: no parent, listed under the root pivot, pose kept.
  const Matrix pose = e->mat;
  // A null parent makes GetParent return nullptr, yet the entity still appears in the root pivot's
  // child list. This differs from CreatePivot(nullptr), whose parent reads as the root pivot.
  e->EntityParent(nullptr, 1);
  EXPECT_EQ(e->GetParent(), nullptr);
  EXPECT_EQ(Global::root_ent->child_list.back(), e);
  ExpectMatrixNear(e->mat, pose);
}

// Mode 0 keeps the local position (1, 2, 3), so the world position shifts by b's 10 on x.
TEST_F(TransformTest, ReparentingWithoutKeepingTheWorldPose) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  b->PositionEntity(10, 0, 0);
  Pivot* e = Pivot::CreatePivot(a);
  Pivot* sibling = Pivot::CreatePivot(a);
  e->PositionEntity(1, 2, 3);
  e->EntityParent(b, 0);
  EXPECT_EQ(std::make_tuple(e->px, e->py, e->pz), std::make_tuple(1.f, 2.f, 3.f));
  EXPECT_VEC_NEAR(World(e), 11, 2, 3);

  // The first call leaves [sibling], since e has already moved to b. Creating other makes the list
  // [sibling, other], and reparenting to the same parent reorders it to [other, sibling].
  sibling->EntityParent(a, 0);  // the same parent: moves to the end of its children
  Pivot* other = Pivot::CreatePivot(a);
  sibling->EntityParent(a, 0);
  EXPECT_EQ(a->child_list, (std::vector<Entity*>{other, sibling}));
}

// The targets are a itself and its own descendants. Each attempt is refused and leaves a under the
// root pivot.
TEST_F(TransformTest, ReparentingThatWouldMakeACycleIsRefused) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(a);
  Pivot* grandchild = Pivot::CreatePivot(child);
  for (Entity* target : {static_cast<Entity*>(a), static_cast<Entity*>(child),
                         static_cast<Entity*>(grandchild)}) {
    a->EntityParent(target, 1);
    EXPECT_EQ(a->GetParent(), Global::root_ent);
  }
  EXPECT_EQ(child->GetParent(), a);
  // The root pivot cannot be placed under a either; its parent stays null and a's subtree of two
  // remains whole.
  Global::root_ent->EntityParent(a, 0);
  EXPECT_EQ(Global::root_ent->GetParent(), nullptr);
  EXPECT_EQ(a->CountAllChildren(0), 2);
}

// SetMatrix copies m into mat unchanged and leaves rotmat as it was. Only the translation is
// converted into the parent's space.
TEST_F(TransformTest, SetMatrixStoresTheMatrixAndItsPositionInTheParentsSpace) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0);
  parent->RotateEntity(0, 90, 0);
  parent->ScaleEntity(2, 2, 2);
  Pivot* e = Pivot::CreatePivot(parent);
  e->RotateEntity(0, 45, 0);
  const Matrix rot = e->rotmat;

  Matrix m;
  m.RotateRoll(30);
  m.SetTranslate(12, 4, -5);  // command frame (12, 4, 5)
  e->SetMatrix(&m);
  EXPECT_TRUE(SameMatrix(e->mat, m));
  EXPECT_TRUE(SameMatrix(e->rotmat, rot));
  // Parent +x is world +z and parent +z is world -x, both scaled by 2.
  EXPECT_NEAR(e->px, 2.5f, kEps);
  EXPECT_NEAR(e->py, 2, kEps);
  EXPECT_NEAR(e->pz, -1, kEps);

  Pivot* top = Pivot::CreatePivot(nullptr);
  // This pivot's parent is the root pivot, which has not moved.
  top->SetMatrix(&m);  // the root pivot is unmoved: the translation as given
  EXPECT_EQ(std::make_tuple(top->px, top->py, top->pz), std::make_tuple(12.f, 4.f, 5.f));
}

TEST_F(TransformTest, TFormPointCarriesPointsBetweenSpaces) {
  Pivot* a = Pivot::CreatePivot(nullptr);
  Pivot* b = Pivot::CreatePivot(nullptr);
  a->PositionEntity(1, 2, 3);
  a->RotateEntity(0, 90, 0);
  b->PositionEntity(-4, 0, 2);
  b->ScaleEntity(2, 2, 2);

  // a's origin maps to its own position. A point with no source and no destination passes through
  // unchanged.
  Entity::TFormPoint(0, 0, 0, a, nullptr);
  EXPECT_VEC_NEAR((Vec{Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ()}), 1, 2, 3);
  Entity::TFormPoint(5, 6, 7, nullptr, nullptr);
  EXPECT_VEC_NEAR((Vec{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}), 5, 6, 7);
  Entity::TFormPoint(0, 0, 1, a, nullptr);  // a's forward is world -x
  EXPECT_VEC_NEAR((Vec{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}), 0, 2, 3);

  // Going directly from a to b must match going from a to world and then world to b.
  Entity::TFormPoint(1, -1, 2, a, b);
  const Vec direct{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
  Entity::TFormPoint(1, -1, 2, a, nullptr);
  Entity::TFormPoint(Entity::tformed_x, Entity::tformed_y, Entity::tformed_z, nullptr, b);
  EXPECT_VEC_NEAR(direct, Entity::tformed_x, Entity::tformed_y, Entity::tformed_z);

  Entity::TFormVector(0, 0, 1, a, nullptr);  // directions ignore the translation
  EXPECT_VEC_NEAR((Vec{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}), -1, 0, 0);
  // b's scale of 2 lengthens the normal, which is then normalised back to unit length.
  Entity::TFormNormal(0, 3, 0, b, nullptr);
  EXPECT_VEC_NEAR((Vec{Entity::tformed_x, Entity::tformed_y, Entity::tformed_z}), 0, 1, 0);
}

// A zero vector, or an x normal under a zero x scale, has no length. In both cases all three
// outputs come back as exactly 0.
TEST_F(TransformTest, TFormNormalOfNothingIsZero) {
  Pivot* flat = Pivot::CreatePivot(nullptr);
  flat->ScaleEntity(0, 1, 1);
  for (const Entity* src : {static_cast<const Entity*>(nullptr), static_cast<const Entity*>(flat)}) {
    Entity::TFormNormal(src ? 1.f : 0.f, 0, 0, src, nullptr);
    EXPECT_EQ(Entity::tformed_x, 0);
    EXPECT_EQ(Entity::tformed_y, 0);
    EXPECT_EQ(Entity::tformed_z, 0);
  }
}

// Even under a parent that is turned, rolled and moved, the world forward axis must equal the unit
// vector from e's world position to the target. DeltaYaw and DeltaPitch then read 0.
TEST_F(TransformTest, PointEntityAimsTheForwardAxisAtTheTarget) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->RotateEntity(0, 70, 20);
  parent->PositionEntity(1, 1, 1);
  Pivot* e = Pivot::CreatePivot(parent);
  e->PositionEntity(2, 0, -1);
  Pivot* target = Pivot::CreatePivot(nullptr);
  const struct { float x, y, z; } targets[] = {{10, 0, 10}, {0, 10, 10}, {-3, -4, -12}};
  for (const auto& t : targets) {
    target->PositionEntity(t.x, t.y, t.z);
    e->PointEntity(target, 0);
    const Vec from = World(e);
    const float dx = t.x - from.x, dy = t.y - from.y, dz = t.z - from.z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_VEC_NEAR(WorldAxis(e, 0, 0, 1), dx / len, dy / len, dz / len);
    EXPECT_NEAR(e->DeltaYaw(target), 0, 1e-3);
    EXPECT_NEAR(e->DeltaPitch(target), 0, 1e-3);
  }

  Pivot* origin = Pivot::CreatePivot(nullptr);
  target->PositionEntity(10, 0, 10);
  // Turning forward +z toward +x reads as a yaw of -45. Yaw is therefore negative toward +x.
  origin->PointEntity(target, 0);
  EXPECT_NEAR(origin->EntityYaw(1), -45, 1e-3);
}

TEST_F(TransformTest, DeltaYawIsNotWrapped) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* target = Pivot::CreatePivot(nullptr);
  e->RotateEntity(0, 170, 0);
  target->PositionEntity(1, 0, -5);  // behind, slightly to the right
  const float expected = static_cast<float>(-atan2deg(1, -5) - 170);
  // The difference is left below -180 instead of being brought into ±180, so callers that need the
  // shorter turn must wrap it themselves.
  EXPECT_NEAR(e->DeltaYaw(target), expected, 1e-3);
  EXPECT_LT(e->DeltaYaw(target), -180);
}

// a's world position is (0, 0, 10 - 10), the origin. Its distance to (3, 4, 0) is therefore 5, or
// 25 squared.
TEST_F(TransformTest, DistanceBetweenWorldPositions) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(0, 0, 10);
  Pivot* a = Pivot::CreatePivot(parent);
  Pivot* b = Pivot::CreatePivot(nullptr);
  a->PositionEntity(0, 0, -10);
  b->PositionEntity(3, 4, 0);
  EXPECT_NEAR(a->EntityDistance(b), 5, kEps);
  EXPECT_NEAR(b->EntityDistanceSquared(a), 25, kEps);
}

TEST_F(TransformTest, AlignToVectorIgnoresBadRequests) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->RotateEntity(10, 20, 30);
  const Matrix before = e->rotmat;
  // The rejected requests are a zero vector, axes 0 and 4, and a vector too short to normalise.
  // None may alter rotmat.
  e->AlignToVector(0, 0, 0, 3, 1);
  e->AlignToVector(1, 0, 0, 0, 1);
  e->AlignToVector(1, 0, 0, 4, 1);
  e->AlignToVector(1e-8f, 0, 0, 1, 1);
  EXPECT_TRUE(SameMatrix(e->rotmat, before));

  // ScaleEntity leaves rotmat alone, so before still applies. With the x axis scaled to nothing,
  // aligning that axis has no direction to start from and changes nothing.
  e->ScaleEntity(0, 1, 1);  // the x axis measures nothing: no direction to turn from
  e->AlignToVector(0, 1, 0, 1, 1);
  EXPECT_TRUE(SameMatrix(e->rotmat, before));
}

TEST_F(TransformTest, AlignToVectorTurnsTheAxisOntoTheVector) {
  // Axes 1, 2 and 3 are the entity's own x, y and z. The last case asks for exactly opposite
  // directions, where no rotation axis follows from the cross product.
  const struct { int axis; Vec own, target; } cases[] = {
      {1, {1, 0, 0}, {0, 1, 0}},
      {2, {0, 1, 0}, {1, 1, 0}},
      {3, {0, 0, 1}, {-2, 0.5f, 1}},
      {3, {0, 0, 1}, {0, 0, -1}},  // opposite: the reflection form
  };
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->RotateEntity(25, -60, 40);  // the vector is in world space whatever the parent
  Pivot* e = Pivot::CreatePivot(parent);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    // Resetting the world rotation on each pass cancels the parent's rotation, so every case
    // starts from the same world pose.
    e->RotateEntity(0, 0, 0, 1);
    e->AlignToVector(c.target.x, c.target.y, c.target.z, c.axis, 1);
    const float len = std::sqrt(c.target.x * c.target.x + c.target.y * c.target.y +
                                c.target.z * c.target.z);
    EXPECT_VEC_NEAR(WorldAxis(e, c.own.x, c.own.y, c.own.z), c.target.x / len, c.target.y / len,
                    c.target.z / len);
  }
}

// Rate 0.5 covers half the remaining angle. The first call turns 45; the second adds half of the
// 45 left, for 67.5 in total, negative because the turn goes toward +x.
TEST_F(TransformTest, AlignToVectorWithHalfRateTurnsHalfWay) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->AlignToVector(1, 0, 0, 3, 0.5f);  // forward +z towards +x: 45 degrees
  const float h = std::sqrt(0.5f);
  EXPECT_VEC_NEAR(WorldAxis(e, 0, 0, 1), h, 0, h);
  e->AlignToVector(1, 0, 0, 3, 0.5f);
  EXPECT_NEAR(e->EntityYaw(0), -67.5f, 1e-3);
}

}  // namespace
