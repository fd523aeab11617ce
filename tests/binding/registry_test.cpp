// The wrapper registry: instance maps keyed by address text, the lifetime rule (a wrapper is live
// exactly while its entity lives), the child and class-wide mirrors, pending_parents, re-parenting
// and the world clear.
#include <memory>
#include <string>
#include <vector>

#include "binding/api.h"
#include "binding/brush.h"
#include "engine/commands/commands.h"
#include "binding_fixture.h"

using namespace bindingtest;

namespace {

using RegistryTest = BindingTest;

TEST_F(RegistryTest, AddressKeyIsTheDecimalTextOfTheWholeAddress) {
  EXPECT_EQ(AddressKey(nullptr), "0");
  EXPECT_EQ(AddressKey(reinterpret_cast<void*>(uintptr_t{0xFFFFFFFFFFFFFFF0u})), "18446744073709551600");
  EXPECT_EQ(AddressKey(reinterpret_cast<void*>(uintptr_t{4096})), "4096");
}

TEST_F(RegistryTest, CreateObjectOfNoAddressMakesNothing) {
  EXPECT_FALSE(TPivot::CreateObject(nullptr));
  EXPECT_FALSE(TEntity::GetObject(nullptr));
  EXPECT_EQ(TEntity::entity_map.Count(), 1u);
  TEntity::FreeObject(nullptr);  // and forgetting nothing is harmless
  Pivot* unwrapped = Pivot::CreatePivot(nullptr);
  TEntity::FreeObject(unwrapped);
  EXPECT_EQ(TEntity::entity_map.Count(), 1u);
}

TEST_F(RegistryTest, SecondCreateObjectReplacesTheFirstInTheMapButNotInTheMirrors) {
  auto parent = TPivot::CreatePivot(nullptr);
  Pivot* p = Pivot::CreatePivot(parent->instance);
  auto first = TPivot::CreateObject(p);
  first->EntityPickMode(2, 0);
  first->Animate(1, 1, 0, 0);
  auto second = TPivot::CreateObject(p);
  EXPECT_EQ(TEntity::GetObject(p), second);
  EXPECT_EQ(first->exists, 1);  // still live: its entity lives
  ExpectMirrorsHold("after replacement");
  // The first stays wherever it was referenced, and the second joins no mirror beside it.
  for (const auto& mirror : {TEntity::entity_list, TEntity::animate_list, TPick::pick_list, parent->child_list}) {
    EXPECT_TRUE(mirror->Contains(first));
    EXPECT_FALSE(mirror->Contains(second));
  }
  // Later rebuilds keep it too.
  TEntity::CopyList_(TEntity::entity_list);
  parent->CopyList(parent->child_list);
  EXPECT_TRUE(TEntity::entity_list->Contains(first));
  EXPECT_TRUE(parent->child_list->Contains(first));
  // Forgetting the key takes the mirrored wrapper out; a new one then takes its place.
  TEntity::FreeObject(p);
  EXPECT_FALSE(TEntity::entity_list->Contains(first));
  EXPECT_FALSE(parent->child_list->Contains(first));
  ExpectMirrorsHold("after FreeObject");
  second = TPivot::CreateObject(p);
  EXPECT_TRUE(parent->child_list->Contains(second));
  ExpectMirrorsHold("after a new wrapper");
  // Freeing the entity retires both.
  second->FreeEntity();
  ExpectGone(first);
  ExpectGone(second);
}

TEST_F(RegistryTest, CameraIsFoundAsAnyEntityAndKeepsItsClass) {
  auto camera = TCamera::CreateCamera(nullptr);
  auto found = TEntity::GetObject(camera->instance);
  EXPECT_EQ(found, camera);
  EXPECT_TRUE(std::dynamic_pointer_cast<TCamera>(found));
  EXPECT_FALSE(TPivot::GetObject(camera->instance));  // the family map, tested to be of the class
  camera->FreeEntity();
}

TEST_F(RegistryTest, EntityWithoutParentJoinsTheRootMirrorOnce) {
  auto a = TPivot::CreatePivot(nullptr);
  auto b = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(a);
  TPivot::CreateObject(static_cast<Pivot*>(a->instance));  // a second wrapper meanwhile
  const auto root_children = Items(*TGlobal::root_pivot->child_list);
  ASSERT_EQ(root_children.size(), 2u);
  EXPECT_EQ(root_children[1], b.get());
  ExpectMirrorsHold();
  EXPECT_EQ(child->parent, a);  // the old parent wrapper: a is replaced in the map, not here
}

TEST_F(RegistryTest, FreeEntityRetiresEveryDescendantWrapperEvenUnderUnwrappedNodes) {
  auto top = TPivot::CreatePivot(nullptr);
  Pivot* hidden = Pivot::CreatePivot(top->instance);  // an engine-made node: no wrapper
  auto deep = TPivot::CreateObject(Pivot::CreatePivot(hidden));  // wrapped below an unwrapped node
  auto camera = TCamera::CreateCamera(deep);
  const Entity* deep_address = deep->instance;
  const Entity* camera_address = camera->instance;
  ExpectMirrorsHold("before");
  top->FreeEntity();
  EXPECT_FALSE(TEntity::GetObject(deep_address));
  EXPECT_FALSE(TEntity::GetObject(camera_address));
  EXPECT_FALSE(TGlobal::current_camera);
  ExpectGone(top);
  ExpectGone(deep);
  ExpectGone(camera);
  ExpectMirrorsHold("after");
  EXPECT_TRUE(TCamera::camera_list->IsEmpty());
}

TEST_F(RegistryTest, MatrixAndBrushWrappersGoWithTheirEntity) {
  auto p = TPivot::CreatePivot(nullptr);
  auto mat = p->mat;
  auto brush = p->brush;
  const Matrix* mat_address = mat->instance;
  const Brush* brush_address = brush->instance;
  ASSERT_TRUE(mat && brush);
  EXPECT_EQ(TMatrix::GetObject(&p->instance->mat), mat);
  p->FreeEntity();
  EXPECT_FALSE(TMatrix::GetObject(mat_address));
  EXPECT_FALSE(TBrush::GetObject(brush_address));
  EXPECT_EQ(mat->grid, nullptr);
  EXPECT_EQ(brush->exists, 0);
  brush->FreeBrush();  // a held brush is never freed by its wrapper, and a dead one does nothing
}

TEST_F(RegistryTest, FreeingTwiceFreesOnce) {
  auto parent = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(parent);
  parent->FreeEntity();
  parent->FreeEntity();
  child->FreeEntity();  // its entity went with the parent: nothing left to free
  ExpectGone(child);
}

TEST_F(RegistryTest, PendingParentsHoldsParentsOfUnwrappedChildrenUntilTheyAreWrapped) {
  auto parent = TPivot::CreatePivot(nullptr);
  Pivot* a = Pivot::CreatePivot(parent->instance);
  Pivot* b = Pivot::CreatePivot(parent->instance);
  parent->CopyList(parent->child_list);
  EXPECT_TRUE(TEntity::pending_parents->Contains(parent));
  EXPECT_TRUE(parent->child_list->IsEmpty());
  auto wb = TPivot::CreateObject(b);
  auto wa = TPivot::CreateObject(a);
  EXPECT_EQ(Items(*parent->child_list), (std::vector<TEntity*>{wa.get(), wb.get()}));  // engine order
  EXPECT_FALSE(TEntity::pending_parents->Contains(parent));
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, FreedWrappersLeavePendingParents) {
  auto parent = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(parent);
  Pivot::CreatePivot(child->instance);  // unwrapped grandchild
  child->CopyList(child->child_list);
  ASSERT_TRUE(TEntity::pending_parents->Contains(child));
  parent->FreeEntity();
  EXPECT_TRUE(TEntity::pending_parents->IsEmpty());
  parent->CopyList(parent->child_list);  // walks nothing freed
}

// A parent leaves pending_parents once no engine child of its is left without a wrapper, however
// the last one went: freed by the engine, or wrapped as the newest child.
TEST_F(RegistryTest, PendingParentsLetsGoOnceNoChildIsLeftUnwrapped) {
  auto parent = TPivot::CreatePivot(nullptr);
  Pivot* first = Pivot::CreatePivot(parent->instance);
  Pivot* second = Pivot::CreatePivot(parent->instance);
  parent->CopyList(parent->child_list);
  ASSERT_TRUE(TEntity::pending_parents->Contains(parent));
  commands::FreeEntity(first);
  EXPECT_TRUE(TEntity::pending_parents->Contains(parent));  // the second is still unwrapped
  ExpectMirrorsHold("one of two freed");
  commands::FreeEntity(second);
  EXPECT_FALSE(TEntity::pending_parents->Contains(parent));
  ExpectMirrorsHold("both freed");

  Pivot* newest = Pivot::CreatePivot(parent->instance);
  parent->CopyList(parent->child_list);
  ASSERT_TRUE(TEntity::pending_parents->Contains(parent));
  auto wrapped = TPivot::CreateObject(newest);
  EXPECT_EQ(Items(*parent->child_list), std::vector<TEntity*>{wrapped.get()});
  EXPECT_FALSE(TEntity::pending_parents->Contains(parent));
  ExpectMirrorsHold("newest wrapped");
}

TEST_F(RegistryTest, EntityParentMovesTheWrapperBetweenChildMirrors) {
  auto a = TPivot::CreatePivot(nullptr);
  auto b = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(a);
  child->EntityParent(b, 1);
  EXPECT_EQ(child->parent, b);
  EXPECT_TRUE(a->child_list->IsEmpty());
  EXPECT_EQ(Items(*b->child_list), std::vector<TEntity*>{child.get()});
  ExpectMirrorsHold("under b");
  b->FreeEntity();  // the new parent takes the child with it
  ExpectGone(child);
  a->FreeEntity();
  ExpectMirrorsHold("after");
}

TEST_F(RegistryTest, EntityParentToNothingJoinsTheRoot) {
  auto a = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(a);
  child->EntityParent(nullptr, 0);
  EXPECT_TRUE(TGlobal::root_pivot->child_list->Contains(child));
  EXPECT_TRUE(a->child_list->IsEmpty());
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, SetParentMovesChildListsAndTheEngineParent) {
  auto a = TPivot::CreatePivot(nullptr);
  auto b = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(a);
  child->SetParent(b);
  EXPECT_EQ(child->parent, b);
  EXPECT_EQ(Items(*b->child_list), std::vector<TEntity*>{child.get()});
  EXPECT_TRUE(a->child_list->IsEmpty());
  EXPECT_EQ(child->instance->parent, b->instance);
  ExpectMirrorsHold("under b");
  child->SetParent(nullptr);  // no object: the root
  EXPECT_TRUE(TGlobal::root_pivot->child_list->Contains(child));
  EXPECT_TRUE(b->child_list->IsEmpty());
  ExpectMirrorsHold("under the root");
  child->SetParent(b);
  b->FreeEntity();
  ExpectGone(child);
  a->FreeEntity();
}

TEST_F(RegistryTest, SetParentRefusesToMakeACycle) {
  auto a = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(a);
  a->SetParent(child);
  EXPECT_EQ(a->parent, TGlobal::root_pivot);
  EXPECT_TRUE(TGlobal::root_pivot->child_list->Contains(a));
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, EntityListRemoveDropsTheChildFromTheMirror) {
  auto a = TPivot::CreatePivot(nullptr);
  auto first = TPivot::CreatePivot(a);
  auto second = TPivot::CreatePivot(a);
  a->EntityListRemove(a->child_list, first);
  EXPECT_EQ(Items(*a->child_list), std::vector<TEntity*>{second.get()});
  a->AddList(a->child_list);  // taking the newest child again adds no second copy
  EXPECT_EQ(Items(*a->child_list), std::vector<TEntity*>{second.get()});
  a->ListPushBack(a->child_list, first);
  EXPECT_EQ(Items(*a->child_list), (std::vector<TEntity*>{second.get(), first.get()}));
  ExpectMirrorsHold();
}

// A child taken off its host's list stops naming the host: it goes to the root where it stands,
// so that once the host is freed every call that walks the child's parents reads live entities,
// and the world clear reaches it.
TEST_F(RegistryTest, EntityListRemoveHandsTheChildToTheRootWhereItStands) {
  auto host = api::CreatePivot();
  api::PositionEntity(host, 5, 0, 0);
  api::ScaleEntity(host, 2, 2, 2);
  auto child = api::CreatePivot(host);
  api::PositionEntity(child, 1, 2, 3);
  auto terrain = api::CreateTerrain(8, host);
  auto other = api::CreateCube();
  host->EntityListRemove(host->child_list, child);
  host->EntityListRemove(host->child_list, terrain);
  EXPECT_FALSE(api::GetParent(child));
  EXPECT_EQ(child->instance->parent, nullptr);
  EXPECT_TRUE(TGlobal::root_pivot->child_list->Contains(child));
  EXPECT_TRUE(host->child_list->IsEmpty());
  EXPECT_FLOAT_EQ(api::EntityX(child, 1), 7);
  EXPECT_FLOAT_EQ(api::EntityZ(child, 1), 6);
  ExpectMirrorsHold("after the removal");

  api::FreeEntity(host);
  api::TFormPoint(0, 0, 0, child, nullptr);
  EXPECT_FLOAT_EQ(api::TFormedX(), 7);
  api::TerrainY(terrain, 1, 0, 1);
  api::AlignToVector(child, 0, 1, 0, 2);
  api::ScaleEntity(child, 1, 1, 1, 1);
  api::EntityType(child, 1);
  api::EntityRadius(child, 0.5f);
  api::EntityType(other, 2);
  api::Collisions(1, 2, 1, 1);
  api::UpdateWorld();
  api::ClearCollisions();
  ExpectMirrorsHold("after the host's free");

  // Off the root, a child would be out of the world for good: the root keeps it.
  TGlobal::root_pivot->EntityListRemove(TGlobal::root_pivot->child_list, child);
  EXPECT_TRUE(TGlobal::root_pivot->child_list->Contains(child));
  EXPECT_NE(std::ranges::find(Global::root_ent->child_list, child->instance), Global::root_ent->child_list.end());

  api::ClearWorld(1, 0, 0);
  ExpectGone(child);
  ExpectGone(terrain);
}

TEST_F(RegistryTest, PickModeZeroOnANeverPickableEntityLeavesThePickMirror) {
  auto pickable = TPivot::CreatePivot(nullptr);
  auto never = TPivot::CreatePivot(nullptr);
  pickable->EntityPickMode(2, 0);
  pickable->EntityPickMode(2, 0);  // twice: one entry
  never->EntityPickMode(0, 0);
  EXPECT_EQ(Items(*TPick::pick_list), std::vector<TEntity*>{pickable.get()});
  EXPECT_EQ(TPick::pick_list_id, 1);
  pickable->EntityPickMode(0, 0);
  EXPECT_TRUE(TPick::pick_list->IsEmpty());
  EXPECT_EQ(TPick::pick_list_id, 0);
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, CopyOfAPickablePivotJoinsThePickMirror) {
  auto source = TPivot::CreatePivot(nullptr);
  TPivot::CreatePivot(source);  // a wrapped child: its copy stays unwrapped
  source->EntityPickMode(1, 0);
  auto copy = source->CopyEntity(nullptr);
  ASSERT_TRUE(std::dynamic_pointer_cast<TPivot>(copy));
  EXPECT_EQ(Items(*TPick::pick_list), (std::vector<TEntity*>{source.get(), copy.get()}));
  EXPECT_TRUE(copy->child_list->IsEmpty());
  EXPECT_TRUE(TEntity::pending_parents->Contains(copy));
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, CopyOfACameraIsACamera) {
  auto camera = TCamera::CreateCamera(nullptr);
  auto copy = camera->CopyEntity(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<TCamera>(copy));
  EXPECT_EQ(Items(*TCamera::camera_list), (std::vector<TEntity*>{camera.get(), copy.get()}));
  ExpectMirrorsHold();
  TGlobal::current_camera.reset();
}

TEST_F(RegistryTest, WorldClearRetiresEverythingBelowTheRoot) {
  auto camera = TCamera::CreateCamera(nullptr);
  auto pivot = TPivot::CreatePivot(camera);
  pivot->EntityPickMode(1, 0);
  Pivot::CreatePivot(pivot->instance);
  pivot->CopyList(pivot->child_list);
  const Matrix* matrix = &pivot->instance->mat;
  const Brush* held_brush = &camera->instance->brush;
  ForgetWorld(1, 1, 0);
  commands::ClearWorld(1, 1, 0);
  EXPECT_FALSE(TMatrix::GetObject(matrix));
  EXPECT_FALSE(TBrush::GetObject(held_brush));
  ExpectGone(camera);
  ExpectGone(pivot);
  EXPECT_FALSE(TGlobal::current_camera);
  EXPECT_TRUE(TEntity::pending_parents->IsEmpty());
  EXPECT_TRUE(TPick::pick_list->IsEmpty());
  EXPECT_TRUE(TCamera::camera_list->IsEmpty());
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, EngineClearWorldAloneRetiresWrappersToo) {
  auto pivot = TPivot::CreatePivot(nullptr);
  auto camera = TCamera::CreateCamera(pivot);
  commands::ClearWorld(1, 0, 0);  // the engine's free hook reaches every wrapper
  ExpectGone(pivot);
  ExpectGone(camera);
  EXPECT_FALSE(TGlobal::current_camera);
  ExpectMirrorsHold();
}

TEST_F(RegistryTest, CurrentCameraFollowsCreationAndShowing) {
  auto first = TCamera::CreateCamera(nullptr);
  auto second = TCamera::CreateCamera(nullptr);
  EXPECT_EQ(TGlobal::current_camera, second);
  auto pivot = TPivot::CreatePivot(nullptr);
  pivot->ShowEntity();
  EXPECT_EQ(TGlobal::current_camera, second);
  first->ShowEntity();
  EXPECT_EQ(TGlobal::current_camera, first);
  first->FreeEntity();
  EXPECT_FALSE(TGlobal::current_camera);
  EXPECT_EQ(Items(*TCamera::camera_list), std::vector<TEntity*>{second.get()});
  EXPECT_EQ(TCamera::camera_list_id, 1);
}

TEST_F(RegistryTest, GetChildAndParentAnswerWrappersOnly) {
  auto parent = TPivot::CreatePivot(nullptr);
  Pivot::CreatePivot(parent->instance);
  auto wrapped = TPivot::CreatePivot(parent);
  EXPECT_FALSE(parent->GetChild(1));
  EXPECT_EQ(parent->GetChild(2), wrapped);
  EXPECT_EQ(wrapped->GetParent(), parent);
  wrapped->NameEntity("leaf");
  EXPECT_EQ(parent->FindChild("leaf"), wrapped);
  EXPECT_EQ(wrapped->EntityName(), "leaf");
  TList<TEntity> parents;
  wrapped->ListParents(parents);
  EXPECT_EQ(Items(parents), (std::vector<TEntity*>{parent.get(), TGlobal::root_pivot.get()}));
}

}  // namespace
