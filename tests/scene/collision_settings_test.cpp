// Collision and pick settings: list membership as types and pick modes change, the dynamic flag,
// radii, the old position, the record getters and EntityCollided.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/scene/collision_impact.h"
#include "scene_fixture.h"

namespace {

using CollisionSettingsTest = SceneTest;

int Occurrences(const std::vector<Entity*>& list, const Entity* e) {
  return static_cast<int>(std::count(list.begin(), list.end(), e));
}

// The membership invariant: on the list of its own type exactly once, on no other.
void ExpectOnlyOnListOf(const Entity* e, int type) {
  for (int t = 0; t < kCollisionTypes; ++t)
    EXPECT_EQ(Occurrences(CollisionPair::ent_lists[t], e), t == type && t != 0 ? 1 : 0) << t;
}

// Gives e a record naming hit, as the collision pass would.
void AddRecord(Entity* e, Entity* hit, float x) {
  CollisionImpact* impact = new CollisionImpact();
  impact->x = x;
  impact->y = 2 * x;
  impact->nz = -1;
  impact->time = 0.5f;
  impact->entity = hit;
  impact->triangle = 7;
  e->collision.push_back(impact);
  e->no_collisions += 1;
}

TEST_F(CollisionSettingsTest, TypeChangesKeepTheListInvariant) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* other = Pivot::CreatePivot(nullptr);
  e->EntityType(3);
  e->EntityType(3);  // twice: still once
  ExpectOnlyOnListOf(e, 3);
  other->EntityType(5);
  e->EntityType(5);  // one type to another: moves to the end of the new list
  ExpectOnlyOnListOf(e, 5);
  EXPECT_EQ(CollisionPair::ent_lists[5], (std::vector<Entity*>{other, e}));
  e->EntityType(-2);
  EXPECT_EQ(e->GetEntityType(), 2);
  EXPECT_EQ(e->dynamic, 1);
  ExpectOnlyOnListOf(e, 2);
  e->EntityType(0);
  ExpectOnlyOnListOf(e, 0);
  EXPECT_EQ(e->dynamic, 1);  // stays set
  for (int bad : {100, -100, 1000, -5000}) {
    SCOPED_TRACE(bad);
    e->EntityType(bad);
    EXPECT_EQ(e->GetEntityType(), 0);
    ExpectOnlyOnListOf(e, 0);
  }
  e->EntityType(99);
  ExpectOnlyOnListOf(e, 99);
}

TEST_F(CollisionSettingsTest, RecursiveTypeMakesOnlyTheEntityDynamic) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* child = Pivot::CreatePivot(parent);
  Pivot* grandchild = Pivot::CreatePivot(child);
  parent->EntityType(-1, 1);
  EXPECT_EQ(CollisionPair::ent_lists[1], (std::vector<Entity*>{parent, child, grandchild}));
  EXPECT_EQ(parent->dynamic, 1);
  EXPECT_EQ(child->dynamic, 0);
  EXPECT_EQ(grandchild->GetEntityType(), 1);
  child->EntityType(4, 0);
  EXPECT_EQ(grandchild->GetEntityType(), 1);
}

TEST_F(CollisionSettingsTest, TypeAndResetRecordTheWorldPositionAsOld) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0);
  Pivot* e = Pivot::CreatePivot(parent);
  e->PositionEntity(1, 2, 3);
  e->EntityType(1);
  EXPECT_FLOAT_EQ(e->old_x, 11);
  EXPECT_FLOAT_EQ(e->old_y, 2);
  EXPECT_FLOAT_EQ(e->old_z, 3);  // command frame, not the stored -3
  e->PositionEntity(5, 5, 5);
  AddRecord(e, parent, 1);
  e->ResetEntity();
  EXPECT_EQ(e->CountCollisions(), 0);
  EXPECT_TRUE(e->collision.empty());
  EXPECT_FLOAT_EQ(e->old_x, 15);
  EXPECT_FLOAT_EQ(e->old_z, 5);
}

TEST_F(CollisionSettingsTest, RadiiAndBox) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->EntityRadius(2, 0);
  EXPECT_EQ(e->radius_x, 2);
  EXPECT_EQ(e->radius_y, 2);
  e->EntityRadius(2, 1);
  EXPECT_EQ(e->radius_y, 1);
  e->EntityBox(-1, -2, -3, 4, 5, 6);
  EXPECT_EQ(e->box_z, -3);  // stored as given
  EXPECT_EQ(e->box_d, 6);
}

TEST_F(CollisionSettingsTest, RecordGettersAnswerZeroOutOfRange) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  Pivot* hit = Pivot::CreatePivot(nullptr);
  AddRecord(e, hit, 3);
  EXPECT_EQ(e->CountCollisions(), 1);
  EXPECT_EQ(e->CollisionX(1), 3);
  EXPECT_EQ(e->CollisionY(1), 6);
  EXPECT_EQ(e->CollisionNZ(1), -1);
  EXPECT_EQ(e->CollisionTime(1), 0.5f);
  EXPECT_EQ(e->CollisionEntity(1), hit);
  EXPECT_EQ(e->CollisionTriangle(1), 7);
  EXPECT_EQ(e->CollisionSurface(1), nullptr);
  for (int i : {0, 2, -1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e->CollisionX(i), 0);
    EXPECT_EQ(e->CollisionNY(i), 0);
    EXPECT_EQ(e->CollisionTime(i), 0);
    EXPECT_EQ(e->CollisionEntity(i), nullptr);
    EXPECT_EQ(e->CollisionSurface(i), nullptr);
    EXPECT_EQ(e->CollisionTriangle(i), 0);
  }
  e->no_collisions = 5;  // a count beyond the records never reads past them
  EXPECT_EQ(e->CollisionX(3), 0);
  e->no_collisions = 1;
}

TEST_F(CollisionSettingsTest, EntityCollidedFindsThePartnerFromEitherSide) {
  Pivot* mover = Pivot::CreatePivot(nullptr);
  Pivot* wall = Pivot::CreatePivot(nullptr);
  Pivot* other = Pivot::CreatePivot(nullptr);
  mover->EntityType(1);
  wall->EntityType(2);
  other->EntityType(3);
  AddRecord(mover, wall, 0);
  EXPECT_EQ(mover->EntityCollided(2), wall);  // this entity recorded the hit
  EXPECT_EQ(wall->EntityCollided(1), mover);  // only the partner recorded it
  EXPECT_EQ(mover->EntityCollided(3), nullptr);
  EXPECT_EQ(other->EntityCollided(1), nullptr);
  EXPECT_EQ(wall->EntityCollided(-1), nullptr);
  EXPECT_EQ(wall->EntityCollided(100), nullptr);
}

TEST_F(CollisionSettingsTest, PickModeKeepsThePickListInvariant) {
  Pivot* e = Pivot::CreatePivot(nullptr);
  e->EntityPickMode(2, 0);
  e->EntityPickMode(2, 0);
  EXPECT_EQ(Occurrences(Picker::pick_list, e), 1);
  e->EntityPickMode(4, 0);  // another non-zero mode: stays listed once
  EXPECT_EQ(Occurrences(Picker::pick_list, e), 1);
  e->EntityPickMode(0, 1);
  EXPECT_EQ(Occurrences(Picker::pick_list, e), 0);
  EXPECT_EQ(e->obscurer, 1);
  EXPECT_EQ(e->pick_mode, 0);
}

TEST_F(CollisionSettingsTest, FreeingAnEntityReleasesItsRecordsAndPick) {
  Pivot* mover = Pivot::CreatePivot(nullptr);
  Pivot* wall = Pivot::CreatePivot(nullptr);
  AddRecord(mover, wall, 1);  // released by FreeEntity (LeakSanitizer checks)
  mover->EntityPickMode(1);
  Picker::picked_ent = mover;
  mover->FreeEntity();
  EXPECT_EQ(Picker::picked_ent, nullptr);
  EXPECT_TRUE(Picker::pick_list.empty());
}

}  // namespace
