// Scripted actions: the step sequences of the kinds, finishing and ending, follow-ons starting in
// the same pass, freeing actions from any list, and actions whose entities are freed.
#include "engine/scene/action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene_fixture.h"
#include "support/actions.h"

namespace {

class ActionTest : public SceneTest {
 protected:
  void TearDown() override {
    FreeEveryAction();
    EXPECT_TRUE(Action::action_list.empty());
    EXPECT_TRUE(Action::ended_list.empty());
    SceneTest::TearDown();
  }

  // Puts an action of no effect on the ended list: with something ended, FreeAction deletes at once.
  static void EndOne(Entity* e) {
    Action::CreateAction(e, 3, nullptr, 0, 0, 0, 0)->EndAction();
    Action::UpdateActions();
    Action::UpdateActions();
    ASSERT_FALSE(Action::ended_list.empty());
  }

  static bool InList(const std::vector<Action*>& list, const Action* a) {
    return std::find(list.begin(), list.end(), a) != list.end();
  }
};

TEST_F(ActionTest, MoveByStepsAtTheRateAndNeverTakesAPartialStep) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  p->TurnEntity(0, 90, 0);  // the move runs along the entity's own axes
  Action* a = Action::CreateAction(p, 1, nullptr, 10, 0, 0, 3);
  const float expect_dist[] = {3, 6, 9, 9, 9};
  for (int update = 1; update <= 5; ++update) {
    SCOPED_TRACE(update);
    Action::UpdateActions();
    EXPECT_NEAR(std::hypot(p->EntityX(1), p->EntityZ(1)), expect_dist[update - 1], 1e-4);
    if (update <= 3) {
      EXPECT_EQ(a->act, 1);
    }
    if (update == 4) {
      EXPECT_EQ(a->act, 0);  // finished, still running until the next pass
      EXPECT_TRUE(InList(Action::action_list, a));
      EXPECT_EQ(a->lifetime, 4);
    }
  }
  Entity::TFormVector(1, 0, 0, p, nullptr);  // the entity's own x axis in the world
  EXPECT_NEAR(p->EntityX(1), 9 * Entity::TFormedX(), 1e-4);
  EXPECT_NEAR(p->EntityZ(1), 9 * Entity::TFormedZ(), 1e-4);
  EXPECT_FALSE(InList(Action::action_list, a));
  EXPECT_TRUE(InList(Action::ended_list, a));
  EXPECT_EQ(a->endact, 1);
  EXPECT_EQ(a->lifetime, 0);
}

TEST_F(ActionTest, FadeToStepsARemainderEqualToTheRate) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* a = Action::CreateAction(p, 7, nullptr, 0, 0, 0, 0.25f);
  for (float expect : {0.75f, 0.5f, 0.25f, 0.0f}) {
    Action::UpdateActions();
    EXPECT_FLOAT_EQ(p->brush.alpha, expect);
    EXPECT_EQ(a->act, 7);
  }
  Action::UpdateActions();
  EXPECT_EQ(a->act, 0);
  EXPECT_FLOAT_EQ(p->brush.alpha, 0);
}

// Goal-seeking kinds with rate 0 never finish, and with nothing left to go they make no step
// (no 0/0 that would turn the entity's values into not-a-number).
TEST_F(ActionTest, RateZeroNeverFinishesAndAZeroGoalMakesNoStep) {
  const struct {
    int kind;
    float a, b, c;
  } cases[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0},      {5, 0, 0, 0},
               {6, 1, 1, 1}, {7, 1, 0, 0}, {8, 255, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Pivot* p = Pivot::CreatePivot(nullptr);
    Action* a = Action::CreateAction(p, c.kind, nullptr, c.a, c.b, c.c, 0);
    for (int i = 0; i < 3; ++i) Action::UpdateActions();
    EXPECT_EQ(a->act, c.kind);
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(std::isnan(p->mat.grid[k]));
    EXPECT_FALSE(std::isnan(p->brush.alpha));
    EXPECT_FALSE(std::isnan(p->brush.red));
    EXPECT_EQ(p->EntityX(1), 0);
    a->FreeAction();
    p->FreeEntity();
  }
}

TEST_F(ActionTest, GoalKindsReachTheirGoals) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action::CreateAction(p, 4, nullptr, 0, 0, 10, 1);    // move to (0, 0, 10)
  Action::CreateAction(p, 6, nullptr, 2, 2, 2, 0.5f);  // scale to 2
  Action::CreateAction(p, 8, nullptr, 0, 255, 0, 51);  // tint to green
  for (int i = 0; i < 20; ++i) Action::UpdateActions();
  EXPECT_NEAR(p->EntityZ(1), 10, 1e-3);
  EXPECT_NEAR(p->sx, 2, 1e-4);
  EXPECT_NEAR(p->sy, 2, 1e-4);
  EXPECT_NEAR(p->brush.red, 0, 1e-3);
  EXPECT_NEAR(p->brush.green, 1, 1e-3);
  EXPECT_EQ(Action::ended_list.size(), 3u);
}

TEST_F(ActionTest, TurnToGoesTheLongWayBecauseAnglesAreNotWrapped) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action::CreateAction(p, 5, nullptr, 0, 90, 0, 10);
  Action::UpdateActions();
  EXPECT_NEAR(p->EntityYaw(1), 10, 1e-3);
  for (int i = 0; i < 10; ++i) Action::UpdateActions();
  EXPECT_NEAR(p->EntityYaw(1), 90, 1e-3);
}

TEST_F(ActionTest, VectorAndNewtonianKeepMoving) {
  Pivot* v = Pivot::CreatePivot(nullptr);
  Action::CreateAction(v, 3, nullptr, 1, 0, -2, 0);
  Pivot* n = Pivot::CreatePivot(nullptr);
  Action::CreateAction(n, 11, nullptr, 0, 0, 0, 0.5f);  // made at the origin
  n->PositionEntity(8, 0, 0);                           // then moved by 8
  const float newton_x[] = {12, 14, 15};
  for (int i = 1; i <= 3; ++i) {
    Action::UpdateActions();
    EXPECT_NEAR(v->EntityX(1), i, 1e-5);
    EXPECT_NEAR(v->EntityZ(1), -2 * i, 1e-5);
    EXPECT_NEAR(n->EntityX(1), newton_x[i - 1], 1e-4);
  }
  EXPECT_EQ(Action::ended_list.size(), 0u);
}

TEST_F(ActionTest, TrackingKindsFollowTheirTarget) {
  Pivot* target = Pivot::CreatePivot(nullptr);
  target->PositionEntity(0, 0, 10);
  Pivot* by_distance = Pivot::CreatePivot(nullptr);
  Action::CreateAction(by_distance, 10, target, 4, 0, 0, 1);
  Pivot* by_point = Pivot::CreatePivot(nullptr);
  Action::CreateAction(by_point, 9, target, 0, 0, -2, 1);  // two units behind the target
  for (int i = 0; i < 20; ++i) Action::UpdateActions();
  EXPECT_NEAR(by_distance->EntityDistance(target), 4, 1e-3);
  EXPECT_NEAR(by_distance->EntityZ(1), 6, 1e-3);
  EXPECT_NEAR(by_point->EntityZ(1), 8, 1e-3);
  // A tracker sitting exactly on its goal with rate 0 makes no 0/0 step.
  Pivot* still = Pivot::CreatePivot(nullptr);
  Action::CreateAction(still, 10, target, 10, 0, 0, 0);
  Action::CreateAction(still, 9, target, 0, 0, 0, 0);
  still->PositionEntity(0, 0, 10);
  Action::UpdateActions();
  for (int k = 0; k < 16; ++k) EXPECT_FALSE(std::isnan(still->mat.grid[k]));
}

TEST_F(ActionTest, EndedActionMakesOneMoreStepThenReachesTheEndedList) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* a = Action::CreateAction(p, 3, nullptr, 1, 0, 0, 0);
  Action::UpdateActions();
  a->EndAction();
  a->EndAction();  // a second call changes nothing
  EXPECT_EQ(a->endact, 2);
  Action::UpdateActions();  // one more step, then finished
  EXPECT_NEAR(p->EntityX(1), 2, 1e-6);
  EXPECT_EQ(a->act, 0);
  EXPECT_TRUE(InList(Action::action_list, a));
  Action::UpdateActions();
  EXPECT_NEAR(p->EntityX(1), 2, 1e-6);
  EXPECT_TRUE(InList(Action::ended_list, a));
  EXPECT_EQ(a->endact, 2);
}

TEST_F(ActionTest, FollowOnsStartInThePassTheirLeaderEnds) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* lead = Action::CreateAction(p, 3, nullptr, 1, 0, 0, 0);
  Action* first = Action::CreateAction(p, 3, nullptr, 0, 1, 0, 0);
  Action* second = Action::CreateAction(p, 3, nullptr, 0, 0, 1, 0);
  lead->AppendAction(first);
  lead->AppendAction(second);
  EXPECT_EQ(Action::action_list, std::vector<Action*>{lead});
  Action::UpdateActions();
  EXPECT_EQ(first->lifetime, 0);  // waiting
  lead->EndAction();
  Action::UpdateActions();  // lead's last step
  Action::UpdateActions();  // lead ends; both follow-ons start and step in this same pass
  EXPECT_EQ(Action::ended_list, std::vector<Action*>{lead});
  EXPECT_EQ(Action::action_list, (std::vector<Action*>{first, second}));
  EXPECT_EQ(first->lifetime, 1);
  EXPECT_EQ(second->lifetime, 1);
  EXPECT_NEAR(p->EntityY(1), 1, 1e-6);
  EXPECT_NEAR(p->EntityZ(1), 1, 1e-6);
  EXPECT_TRUE(lead->next_actions.empty());
}

TEST_F(ActionTest, UnknownKindOnlyCountsItsLifetime) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* a = Action::CreateAction(p, 42, nullptr, 1, 1, 1, 1);
  for (int i = 0; i < 3; ++i) Action::UpdateActions();
  EXPECT_EQ(a->lifetime, 3);
  EXPECT_EQ(a->act, 42);
  EXPECT_EQ(p->EntityX(1), 0);
}

TEST_F(ActionTest, AppendRefusesLoopsAndMovesAFollowOnBetweenLeaders) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* a = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  Action* b = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  Action* c = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  a->AppendAction(a);
  EXPECT_TRUE(a->next_actions.empty());
  a->AppendAction(b);
  b->AppendAction(a);  // a waits behind nothing and b waits behind a: refused
  EXPECT_TRUE(b->next_actions.empty());
  EXPECT_TRUE(InList(Action::action_list, a));
  c->AppendAction(b);  // b leaves a's follow-ons
  EXPECT_TRUE(a->next_actions.empty());
  EXPECT_EQ(c->next_actions, std::vector<Action*>{b});
  c->AppendAction(b);  // once only
  EXPECT_EQ(c->next_actions.size(), 1u);
}

// Freeing an action from any list leaves nothing that refers to it (ASan checks the lists).
TEST_F(ActionTest, FreeActionLeavesNoListReferringToIt) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* done = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  done->EndAction();
  Action::UpdateActions();
  Action::UpdateActions();
  ASSERT_TRUE(InList(Action::ended_list, done));
  Action* running = Action::CreateAction(p, 3, nullptr, 1, 0, 0, 0);
  Action* leader = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  Action* waiting = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  leader->AppendAction(waiting);
  running->FreeAction();  // running while the ended list holds another action
  waiting->FreeAction();
  done->FreeAction();
  EXPECT_EQ(Action::action_list, std::vector<Action*>{leader});
  EXPECT_TRUE(leader->next_actions.empty());
  EXPECT_TRUE(Action::ended_list.empty());
  for (int i = 0; i < 3; ++i) Action::UpdateActions();
  EXPECT_EQ(p->EntityX(1), 0);
}

// With nothing ended yet, freeing a running action finishes it: it moves to the ended list at the
// next pass and starts its follow-ons there; a follow-on freed while it waits does the same when
// it starts. Freed again from the ended list, an action is deleted (ASan checks the lists).
TEST_F(ActionTest, FreeingWithNothingEndedFinishesAtTheNextPassAndStartsTheFollowOns) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* leader = Action::CreateAction(p, 3, nullptr, 1, 0, 0, 0);
  Action* follow = Action::CreateAction(p, 3, nullptr, 0, 0, 1, 0);
  Action* freed_follow = Action::CreateAction(p, 3, nullptr, 0, 1, 0, 0);
  leader->AppendAction(follow);
  leader->AppendAction(freed_follow);
  ASSERT_TRUE(Action::ended_list.empty());
  leader->FreeAction();
  freed_follow->FreeAction();
  EXPECT_EQ(leader->act, 0);
  EXPECT_EQ(Action::action_list, std::vector<Action*>{leader});
  EXPECT_EQ(leader->next_actions, (std::vector<Action*>{follow, freed_follow}));
  Action::UpdateActions();
  EXPECT_EQ(Action::ended_list, (std::vector<Action*>{leader, freed_follow}));
  EXPECT_EQ(Action::action_list, std::vector<Action*>{follow});
  EXPECT_EQ(leader->endact, 1);
  EXPECT_EQ(p->EntityX(1), 0);  // the freed leader made no step
  EXPECT_EQ(p->EntityY(1), 0);
  EXPECT_EQ(p->EntityZ(1), 1);  // the follow-on started in the same pass
  leader->FreeAction();
  EXPECT_EQ(Action::ended_list, std::vector<Action*>{freed_follow});
  follow->FreeAction();  // something has ended: deleted at once
  EXPECT_TRUE(Action::action_list.empty());
}

TEST_F(ActionTest, FreeingAnEntityFinishesItsActionsAtOnce) {
  Pivot* mover = Pivot::CreatePivot(nullptr);
  Pivot* target = Pivot::CreatePivot(nullptr);
  Pivot* bystander = Pivot::CreatePivot(nullptr);
  Action* moving = Action::CreateAction(mover, 3, nullptr, 1, 0, 0, 0);
  Action* tracking = Action::CreateAction(bystander, 10, target, 1, 0, 0, 1);
  Action* leader = Action::CreateAction(bystander, 3, nullptr, 0, 0, 0, 0);
  Action* waiting = Action::CreateAction(target, 3, nullptr, 1, 0, 0, 0);
  leader->AppendAction(waiting);
  target->FreeEntity();
  EXPECT_EQ(tracking->act, 0);
  EXPECT_EQ(tracking->endact, 2);
  EXPECT_EQ(tracking->ent, nullptr);
  EXPECT_EQ(tracking->target, nullptr);
  EXPECT_EQ(waiting->ent, nullptr);
  EXPECT_EQ(waiting->act, 0);
  EXPECT_EQ(moving->act, 3);
  mover->FreeEntity();
  leader->EndAction();
  for (int i = 0; i < 4; ++i) Action::UpdateActions();  // the freed entities are never touched
  EXPECT_TRUE(InList(Action::ended_list, tracking));
  EXPECT_TRUE(InList(Action::ended_list, moving));
  EXPECT_TRUE(InList(Action::ended_list, waiting));
  EXPECT_EQ(Action::FirstAction(Action::action_list), nullptr);
  EXPECT_EQ(Action::FirstAction(Action::ended_list), moving);  // first in the running list
}

// A follow-on whose leader was freed is on no list, yet it may still be appended elsewhere later;
// freeing its entity in between must not leave it pointing at the freed entity.
TEST_F(ActionTest, OrphanedFollowOnForgetsAFreedEntity) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Pivot* doomed = Pivot::CreatePivot(nullptr);
  Action* leader = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  Action* orphan = Action::CreateAction(doomed, 3, nullptr, 1, 0, 0, 0);
  leader->AppendAction(orphan);
  EndOne(p);
  leader->FreeAction();
  doomed->FreeEntity();
  EXPECT_EQ(orphan->ent, nullptr);
  EXPECT_EQ(orphan->act, 0);
  Action* next = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  next->AppendAction(orphan);
  next->EndAction();
  for (int i = 0; i < 4; ++i) Action::UpdateActions();  // never touches the freed entity
  EXPECT_TRUE(InList(Action::ended_list, orphan));
  EXPECT_EQ(orphan->endact, 2);
}

// Freeing or moving a follow-on must also reach a leader that is itself on no list (its own
// leader was freed), or that leader would later start a deleted action.
TEST_F(ActionTest, FollowOnsLeaveLeadersThatAreOnNoList) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  Action* top = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  Action* middle = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  Action* freed = Action::CreateAction(p, 3, nullptr, 1, 0, 0, 0);
  Action* moved = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  middle->AppendAction(freed);
  middle->AppendAction(moved);
  top->AppendAction(middle);
  EndOne(p);
  top->FreeAction();  // middle is now on no list, still leading freed and moved
  freed->FreeAction();
  Action* other = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  other->AppendAction(moved);
  EXPECT_TRUE(middle->next_actions.empty());
  Action* runner = Action::CreateAction(p, 3, nullptr, 0, 0, 0, 0);
  runner->AppendAction(middle);
  runner->EndAction();
  middle->EndAction();
  for (int i = 0; i < 4; ++i) Action::UpdateActions();  // never starts a deleted action
  EXPECT_TRUE(InList(Action::ended_list, middle));
  EXPECT_EQ(p->EntityX(1), 0);
}

}  // namespace
