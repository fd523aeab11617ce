// Constraints and rigid bodies: relaxation toward the rest distance on the world matrices, the
// frame a rigid body takes from its points, and both surviving their entities being freed.
#include "engine/scene/constraint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/rigid_body.h"
#include "scene_fixture.h"

namespace {

class ConstraintTest : public SceneTest {
 protected:
  void TearDown() override {
    while (!Constraint::constraint_list.empty())
      Constraint::constraint_list.front()->FreeConstraint();
    while (!RigidBody::rigid_body_list.empty()) RigidBody::rigid_body_list.front()->FreeRigidBody();
    SceneTest::TearDown();
  }

  static Pivot* At(float x, float y, float z) {
    Pivot* p = Pivot::CreatePivot(nullptr);
    p->PositionEntity(x, y, z);
    return p;
  }
};

TEST_F(ConstraintTest, RelaxesTowardTheRestDistance) {
  const struct {
    float rest, before, after;
  } cases[] = {
      {2, 4, 2.5f},  // 0.75 each toward the other
      {0, 4, 2},     // rest 0 halves the distance
      {3, 3, 3},     // already at rest: no move
      {4, 2, 5},     // too close: pushed apart by the same rule (and past the rest length)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    Pivot* a = At(1, 0, 0);
    Pivot* b = At(1, 0, c.before);
    Constraint* k = Constraint::CreateConstraint(a, b, c.rest);
    Constraint::Update();
    EXPECT_NEAR(a->EntityDistance(b), c.after, 1e-5);
    // Both move symmetrically along the line, on the world matrix only.
    EXPECT_NEAR(a->EntityZ(1) + b->EntityZ(1), c.before, 1e-5);
    EXPECT_EQ(a->EntityZ(0), 0);
    EXPECT_EQ(b->EntityZ(0), c.before);
    k->FreeConstraint();
    a->FreeEntity();
    b->FreeEntity();
  }
}

TEST_F(ConstraintTest, ConstraintsApplyInOrderAndSkipCoincidentEntities) {
  Pivot* a = At(0, 0, 0);
  Pivot* b = At(4, 0, 0);
  Pivot* c = At(4, 0, 0);
  Constraint::CreateConstraint(a, b, 2);
  Constraint::CreateConstraint(b, c, 1);
  Constraint::Update();
  // The first moves b to 3.25; the second sees b there (0.75 from c, not coincident).
  const float shift = 0.75f * (1 - 0.5625f) / 0.5625f * 0.25f;
  EXPECT_NEAR(a->EntityX(1), 0.75f, 1e-5);
  EXPECT_NEAR(b->EntityX(1), 3.25f - shift, 1e-5);
  EXPECT_NEAR(c->EntityX(1), 4 + shift, 1e-5);
  // Two entities on one spot give no direction: skipped rather than made not-a-number.
  Pivot* d = At(5, 5, 5);
  Pivot* e = At(5, 5, 5);
  Constraint::CreateConstraint(d, e, 1);
  Constraint::Update();
  for (int k = 12; k < 15; ++k) {
    EXPECT_EQ(d->mat.grid[k], e->mat.grid[k]);
    EXPECT_FALSE(std::isnan(d->mat.grid[k]));
  }
  EXPECT_EQ(d->EntityX(1), 5);
}

TEST_F(ConstraintTest, FreeingAConstraintOrItsEntity) {
  Pivot* a = At(0, 0, 0);
  Pivot* b = At(4, 0, 0);
  Constraint* k = Constraint::CreateConstraint(a, b, 2);
  k->FreeConstraint();
  EXPECT_TRUE(Constraint::constraint_list.empty());
  Constraint::Update();
  EXPECT_EQ(b->EntityX(1), 4);

  Constraint* kept = Constraint::CreateConstraint(a, b, 2);
  b->FreeEntity();
  Constraint::Update();  // must not touch the freed entity
  EXPECT_EQ(a->EntityX(1), 0);
  ASSERT_EQ(Constraint::constraint_list.size(), 1u);
  EXPECT_EQ(kept->ent1, nullptr);
  EXPECT_EQ(kept->ent2, nullptr);
  kept->FreeConstraint();
  EXPECT_TRUE(Constraint::constraint_list.empty());
}

TEST_F(ConstraintTest, RigidBodyTakesItsFrameFromFourPoints) {
  // Command-frame positions; the stored frame negates z, so (0, 0, 1) here is (0, 0, -1) stored.
  Pivot* p1 = At(0, 0, 0);
  Pivot* p2 = At(1, 0, 0);
  Pivot* p3 = At(0, 1, 0);
  Pivot* p4 = At(0, 0, 1);
  Pivot* body = Pivot::CreatePivot(nullptr);
  body->PositionEntity(9, 9, 9);
  body->ScaleEntity(3, 3, 3);
  Pivot* child = Pivot::CreatePivot(body);
  child->PositionEntity(0, 0, 2);
  RigidBody::CreateRigidBody(body, p1, p2, p3, p4);
  RigidBody::Update();
  const Matrix identity;
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(body->mat.grid[k], identity.grid[k]) << k;
  EXPECT_NEAR(child->EntityZ(1), 2, 1e-6);  // children follow the new matrix

  // Moved and stretched points move and scale the body; row 3 stays.
  p1->PositionEntity(1, 2, 3);
  p2->PositionEntity(3, 2, 3);
  p3->PositionEntity(1, 2, 3 + 4);
  p4->PositionEntity(1, 2 - 5, 3);
  RigidBody::Update();
  const float* m = body->mat.grid;
  const float expect[16] = {2, 0, 0, 0, 0, 0, -4, 0, 0, 5, 0, 0, 1, 2, -3, 1};
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], expect[k]) << k;
}

TEST_F(ConstraintTest, RigidBodySurvivesAFreedPoint) {
  Pivot* p1 = At(0, 0, 0);
  Pivot* p2 = At(1, 0, 0);
  Pivot* p3 = At(0, 1, 0);
  Pivot* p4 = At(0, 0, 1);
  Pivot* body = At(7, 0, 0);
  RigidBody* rigid = RigidBody::CreateRigidBody(body, p1, p2, p3, p4);
  p3->FreeEntity();
  RigidBody::Update();
  EXPECT_EQ(body->EntityX(1), 7);
  EXPECT_EQ(rigid->body, nullptr);
  rigid->FreeRigidBody();
  EXPECT_TRUE(RigidBody::rigid_body_list.empty());
}

}  // namespace
