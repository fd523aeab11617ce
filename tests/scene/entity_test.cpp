// The entity record and hierarchy: creation defaults, the root pivot and the registries (also
// during static initialisation), tree queries, hiding and the render walk, copying and freeing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "scene_fixture.h"

namespace {

// Runs during static initialisation of this file, in no particular order relative to the
// engine's own files: the root pivot and the registries must already be there.
const bool early_pivot_hangs_under_root = [] {
  // This runs before main: the root and entity_list must already work. The pivot is freed again so
  // each test starts with an empty entity_list.
  Pivot* p = Pivot::CreatePivot(nullptr);
  const bool ok = Global::root_ent != nullptr && p->GetParent() == Global::root_ent &&
                  Global::root_ent->child_list.back() == p && Entity::entity_list.back() == p;
  p->FreeEntity();
  return ok;
}();

// A minimal entity that, like meshes and cameras, passes a missing parent on.
class Plain : public Entity {
 public:
  // AddParent(nullptr) leaves GetParent at nullptr yet puts the entity on the root's child list,
  // as the tests below show.
  static Plain* Create(Entity* parent) {
    Plain* e = new Plain();
    e->AddParent(parent);
    entity_list.push_back(e);
    e->UpdateMat();
    return e;
  }
  // The copy is a fresh Plain under the given parent and takes no state from the source.
  Entity* CopyEntity(Entity* parent) override { return Create(parent); }
  // The base class unlinks the entity first; after delete, nothing may touch the object.
  void FreeEntity() override {
    Entity::FreeEntity();
    delete this;
  }
};

using EntityTest = SceneTest;

TEST_F(EntityTest, RootAndRegistriesExistBeforeProgramCode) {
  EXPECT_TRUE(early_pivot_hangs_under_root);
}

// The root is not on entity_list, so entity_list holds only created entities.
TEST_F(EntityTest, RootPivotHasDefaultsAndIsOnNoList) {
  Pivot* root = Global::root_ent;
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(root->EntityClass(), "");
  EXPECT_FALSE(Contains(Entity::entity_list, root));
}

TEST_F(EntityTest, NewPivotHasTheEntityDefaults) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  const Matrix identity;
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(p->mat.grid[k], identity.grid[k]);
    EXPECT_EQ(p->rotmat.grid[k], identity.grid[k]);
    EXPECT_EQ(p->old_mat.grid[k], identity.grid[k]);
  }
  EXPECT_EQ(p->EntityClass(), "Pivot");
  EXPECT_EQ(p->EntityName(), "");
  EXPECT_EQ(std::make_tuple(p->px, p->py, p->pz, p->sx, p->sy, p->sz),
            std::make_tuple(0.f, 0.f, 0.f, 1.f, 1.f, 1.f));
  EXPECT_EQ(std::make_tuple(p->qw, p->qx, p->qy, p->qz), std::make_tuple(1.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(std::make_tuple(p->brush.red, p->brush.green, p->brush.blue, p->brush.alpha),
            std::make_tuple(1.f, 1.f, 1.f, 1.f));
  EXPECT_EQ(p->brush.no_texs, 0);
  EXPECT_EQ(p->anim_dir, 1);
  EXPECT_EQ(p->anim_seqs_first, std::vector<int>{0});
  EXPECT_EQ(p->anim_seqs_last, std::vector<int>{0});
  EXPECT_EQ(std::make_tuple(p->radius_x, p->radius_y), std::make_tuple(1.f, 1.f));
  EXPECT_EQ(std::make_tuple(p->box_x, p->box_y, p->box_z, p->box_w, p->box_h, p->box_d),
            std::make_tuple(-1.f, -1.f, -1.f, 2.f, 2.f, 2.f));
  EXPECT_EQ(std::make_tuple(p->old_pitch, p->old_yaw, p->old_roll), std::make_tuple(0.f, 0.f, 0.f));
  EXPECT_EQ(p->hide + p->order + p->pick_mode + p->collision_type + p->anim_list, 0);
}

// Both entities end up on the root's child list in creation order, but only the pivot reports the
// root as its parent.
TEST_F(EntityTest, MissingParentMeansRootForPivotsAndNoParentForOthers) {
  Pivot* pivot = Pivot::CreatePivot(nullptr);
  Plain* plain = Plain::Create(nullptr);
  EXPECT_EQ(pivot->GetParent(), Global::root_ent);
  EXPECT_EQ(plain->GetParent(), nullptr);
  EXPECT_EQ(Global::root_ent->child_list, (std::vector<Entity*>{pivot, plain}));
  EXPECT_EQ(Entity::entity_list, (std::vector<Entity*>{pivot, plain}));
}

// Numbering starts at 1; 0, negatives and numbers past the count give nullptr.
TEST_F(EntityTest, ChildrenAreNumberedFromOneInAttachOrder) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* a = Pivot::CreatePivot(parent);
  Pivot* b = Pivot::CreatePivot(parent);
  EXPECT_EQ(parent->CountChildren(), 2);
  EXPECT_EQ(parent->GetChild(1), a);
  EXPECT_EQ(parent->GetChild(2), b);
  EXPECT_EQ(parent->GetChild(0), nullptr);
  EXPECT_EQ(parent->GetChild(3), nullptr);
  EXPECT_EQ(parent->GetChild(-1), nullptr);
}

// parent -> A (-> A1 "x" -> A1a), B "x" (-> B1)
struct Tree {
  // Members are set up in declaration order, so each parent exists before its children. The names
  // are set in the constructor.
  Pivot* parent = Pivot::CreatePivot(nullptr);
  Pivot* a = Pivot::CreatePivot(parent);
  Pivot* a1 = Pivot::CreatePivot(a);
  Pivot* a1a = Pivot::CreatePivot(a1);
  Pivot* b = Pivot::CreatePivot(parent);
  Pivot* b1 = Pivot::CreatePivot(b);
  Tree() {
    a1->NameEntity("x");
    b->NameEntity("x");
    b1->NameEntity("leaf");
  }
};

// a1 and b are both named "x"; a1 wins because A's whole subtree is searched before its later
// sibling B. Names must match exactly, including case and spaces.
TEST_F(EntityTest, FindChildSearchesDepthFirstAndExactly) {
  Tree t;
  EXPECT_EQ(t.parent->FindChild("x"), t.a1);  // A's subtree before A's later sibling
  EXPECT_EQ(t.parent->FindChild("leaf"), t.b1);
  EXPECT_EQ(t.parent->FindChild("X"), nullptr);
  EXPECT_EQ(t.parent->FindChild("x "), nullptr);
  EXPECT_EQ(t.b1->FindChild("leaf"), nullptr);  // only descendants, not the entity itself
}

// The argument is added to the count: 10 + 5 descendants = 15.
TEST_F(EntityTest, CountAllChildrenCountsDescendants) {
  Tree t;
  EXPECT_EQ(t.b1->CountAllChildren(0), 0);
  EXPECT_EQ(t.parent->CountAllChildren(0), 5);
  EXPECT_EQ(t.parent->CountAllChildren(10), 15);
  EXPECT_EQ(t.a->CountAllChildren(0), 2);
}

// counter is a running count passed by reference, so it is reset before each search; after a miss
// it holds the total of 5. A non-null third argument makes the count start from that entity's
// subtree.
TEST_F(EntityTest, GetChildFromAllWalksPreOrder) {
  Tree t;
  const std::vector<Entity*> order = {t.a, t.a1, t.a1a, t.b, t.b1};
  for (int n = 1; n <= 5; ++n) {
    int counter = 0;
    EXPECT_EQ(t.parent->GetChildFromAll(n, counter, nullptr), order[n - 1]) << n;
  }
  int counter = 0;
  EXPECT_EQ(t.parent->GetChildFromAll(6, counter, nullptr), nullptr);
  EXPECT_EQ(counter, 5);
  counter = 0;
  EXPECT_EQ(t.parent->GetChildFromAll(2, counter, t.b), nullptr);  // B has one descendant
  counter = 0;
  EXPECT_EQ(t.b1->GetChildFromAll(1, counter, t.a), t.a1);  // start replaces the receiver
}

// Hidden() is 1 when the entity or any ancestor has hide 1, but hiding never changes the
// descendants' own hide fields.
TEST_F(EntityTest, HidingIsInheritedButNotWritten) {
  Tree t;
  t.a->HideEntity();
  EXPECT_EQ(t.a1a->Hidden(), 1);
  EXPECT_EQ(t.a1a->hide, 0);
  EXPECT_EQ(t.b->Hidden(), 0);
  t.a1->ShowEntity();
  EXPECT_EQ(t.a1->Hidden(), 1);
  t.a1->HideEntity();
  t.a->ShowEntity();
  EXPECT_EQ(t.a->Hidden(), 0);
  EXPECT_EQ(t.a1a->Hidden(), 1);  // a1 was hidden itself
  t.a1->ShowEntity();
  EXPECT_EQ(t.a1a->Hidden(), 0);
  t.b->hide = 2;  // only 1 hides
  EXPECT_EQ(t.b1->Hidden(), 0);
}

// The receiver is never passed to the callback. A hidden child is still passed but its subtree is
// skipped, and hiding the receiver skips everything.
TEST_F(EntityTest, VisibleTreeWalkStopsBelowHiddenEntities) {
  Tree t;
  t.a1->HideEntity();
  std::vector<Entity*> seen;
  t.parent->VisitVisibleTree([&](Entity* e, Camera*) { seen.push_back(e); }, nullptr);
  EXPECT_EQ(seen, (std::vector<Entity*>{t.a, t.a1, t.b, t.b1}));  // a1 seen, a1a not

  seen.clear();
  t.parent->HideEntity();
  t.parent->VisitVisibleTree([&](Entity* e, Camera*) { seen.push_back(e); }, nullptr);
  EXPECT_TRUE(seen.empty());
}

// Children appended during the walk are visited too: 3 at the start plus 8 added makes 11 calls
// and 11 children.
TEST_F(EntityTest, VisibleTreeWalkSurvivesChildrenAddedDuringTheWalk) {
  Pivot* parent = Pivot::CreatePivot(nullptr);
  for (int i = 0; i < 3; ++i) Pivot::CreatePivot(parent);
  int calls = 0;
  parent->VisitVisibleTree(
      [&](Entity*, Camera*) {
        if (++calls <= 8) Pivot::CreatePivot(parent);  // forces the child list to grow
      },
      nullptr);
  EXPECT_EQ(parent->CountChildren(), 11);
  EXPECT_EQ(calls, 11);
}

// Changing the caller's string afterwards leaves the stored name unchanged.
TEST_F(EntityTest, NamesAndClassNamesAreCopiesOfTheText) {
  Pivot* p = Pivot::CreatePivot(nullptr);
  std::string text = "door";
  p->NameEntity(text);
  text = "changed";
  p->NameClass("Thing");
  EXPECT_EQ(p->EntityName(), "door");
  EXPECT_EQ(p->EntityClass(), "Thing");
}

// Freeing the parent frees all five descendants and removes each from entity_list, the root's
// child list, animate_list, collision list 5 and pick_list. keep is untouched.
TEST_F(EntityTest, FreeingAParentFreesItsSubtreeAndUnlinksEveryRegistry) {
  Tree t;
  Pivot* keep = Pivot::CreatePivot(nullptr);
  // Descendants referenced from every registry an entity can join.
  t.a1->anim_list = 1;
  Entity::animate_list.push_back(t.a1);
  t.b1->collision_type = 5;
  CollisionPair::ent_lists[5].push_back(t.b1);
  t.a1a->pick_mode = 2;
  Picker::pick_list.push_back(t.a1a);

  t.parent->FreeEntity();
  EXPECT_EQ(Entity::entity_list, std::vector<Entity*>{keep});
  EXPECT_EQ(Global::root_ent->child_list, std::vector<Entity*>{keep});
  EXPECT_TRUE(Entity::animate_list.empty());
  EXPECT_TRUE(CollisionPair::ent_lists[5].empty());
  EXPECT_TRUE(Picker::pick_list.empty());
}

// Only a, a1 and a1a leave entity_list; the others keep their order.
TEST_F(EntityTest, FreeingAChildLeavesSiblingsAndParent) {
  Tree t;
  t.a->FreeEntity();
  EXPECT_EQ(t.parent->child_list, std::vector<Entity*>{t.b});
  EXPECT_EQ(Entity::entity_list, (std::vector<Entity*>{t.parent, t.b, t.b1}));
}

// The Plain has no parent but sits on the root's child list, and freeing it also frees the pivot
// below it.
TEST_F(EntityTest, FreeingAnEntityWithoutParentTakesItOffTheRoot) {
  Plain* plain = Plain::Create(nullptr);
  Pivot::CreatePivot(plain);
  plain->FreeEntity();
  EXPECT_TRUE(Global::root_ent->child_list.empty());
  EXPECT_TRUE(Entity::entity_list.empty());
}

// The root object survives and stays Global::root_ent, and it accepts new children afterwards.
TEST_F(EntityTest, FreeingTheRootFreesOnlyItsDescendants) {
  Pivot* root = Global::root_ent;
  Tree t;
  Plain::Create(nullptr);
  root->FreeEntity();
  EXPECT_EQ(Global::root_ent, root);
  EXPECT_TRUE(root->child_list.empty());
  EXPECT_TRUE(Entity::entity_list.empty());
  // The scene goes on working after it.
  Pivot* p = Pivot::CreatePivot(nullptr);
  EXPECT_EQ(p->GetParent(), root);
}

// The copy takes the name, class, position and order, but it is shown (hide 0) with an identity
// rotmat. It joins the same collision and pick lists and copies its child. entity_list then counts
// src, child, dest, the copy and the copy's child: 5.
TEST_F(EntityTest, CopiedPivotIsShownUnrotatedAndCopiesItsChildren) {
  Pivot* src = Pivot::CreatePivot(nullptr);
  src->NameEntity("src");
  src->PositionEntity(1, 2, 3);
  src->RotateEntity(0, 90, 0);
  src->HideEntity();
  src->order = 4;
  src->collision_type = 7;
  CollisionPair::ent_lists[7].push_back(src);
  src->pick_mode = 1;
  Picker::pick_list.push_back(src);
  Pivot* child = Pivot::CreatePivot(src);
  child->NameEntity("child");

  Pivot* dest = Pivot::CreatePivot(nullptr);
  dest->PositionEntity(10, 0, 0);
  Entity* copy = src->CopyEntity(dest);

  EXPECT_EQ(copy->GetParent(), dest);
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->EntityName(), "src");
  EXPECT_EQ(copy->EntityClass(), "Pivot");
  EXPECT_EQ(std::make_tuple(copy->px, copy->py, copy->pz), std::make_tuple(1.f, 2.f, 3.f));
  EXPECT_EQ(copy->order, 4);
  const Matrix identity;
  for (int k = 0; k < 16; ++k) EXPECT_EQ(copy->rotmat.grid[k], identity.grid[k]);
  // World matrix: dest's mat x src's mat, so the translation is (10 + 1, 2, -3).
  EXPECT_NEAR(copy->mat.grid[12], 11, 1e-5);
  EXPECT_NEAR(copy->mat.grid[14], -3, 1e-5);
  ASSERT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->EntityName(), "child");
  EXPECT_TRUE(Contains(CollisionPair::ent_lists[7], copy));
  EXPECT_TRUE(Contains(Picker::pick_list, copy));
  EXPECT_EQ(Entity::entity_list.size(), 5u);

  Entity* top = src->CopyEntity(nullptr);  // a missing parent means the root pivot
  EXPECT_EQ(top->GetParent(), Global::root_ent);
}

}  // namespace
