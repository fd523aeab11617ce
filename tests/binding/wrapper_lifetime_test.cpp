// Call sequences that once left a filed wrapper pointing at freed memory, or a mirror out of step
// with its engine list: freeing a boned mesh's surface, repeating a boned mesh, pushing another
// mesh's surface, forgetting a parent's wrapper, a bone freed by the engine, moving a child by a
// list push. AddressSanitizer watches every step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "binding/api.h"
#include "binding/brush.h"
#include "binding/mesh.h"
#include "binding/surface.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

using namespace bindingtest;

namespace {

using WrapperLifetimeTest = BindingTest;

std::vector<Surface*> Instances(const SurfaceMirror& mirror) {
  std::vector<Surface*> out;
  for (const auto& s : mirror) out.push_back(s->instance);
  return out;
}

void ExpectSurfaceMirrors(const std::shared_ptr<TMesh>& mesh) {
  Mesh* m = EngineOf<Mesh>(mesh);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Instances(*mesh->surf_list), m->surf_list);
  EXPECT_EQ(Instances(*mesh->anim_surf_list), m->anim_surf_list);
}

std::vector<std::shared_ptr<TSurface>> Wrappers(const SurfaceMirror& mirror) {
  std::vector<std::shared_ptr<TSurface>> out;
  for (const auto& s : mirror) out.push_back(s);
  return out;
}

// A surface wrapper whose surface is gone: it answers 0 and is filed nowhere.
void ExpectSurfaceGone(const std::shared_ptr<TSurface>& s, const Surface* address) {
  EXPECT_EQ(s->instance, nullptr);
  EXPECT_FALSE(TSurface::GetObject(address));
  EXPECT_EQ(s->VertexX(0), 0);
  EXPECT_EQ(s->CountVertices(), 0);
  EXPECT_FALSE(s->brush);
}

TEST_F(WrapperLifetimeTest, FreeSurfaceOfABonedMeshRetiresItsTwinsWrappersToo) {
  auto mesh = api::CreateCube();
  api::CreateSurface(mesh);
  api::CreateBone(mesh, mesh);
  ASSERT_EQ(mesh->anim_surf_list->Count(), 2u);
  auto twins = Wrappers(*mesh->anim_surf_list);
  const Surface* twin_address = twins[0]->instance;
  auto twin_brush = twins[0]->brush;
  ASSERT_TRUE(twin_brush);
  api::FreeSurface(api::GetSurface(mesh, 1));
  ExpectSurfaceGone(twins[0], twin_address);
  EXPECT_EQ(twin_brush->instance, nullptr);
  EXPECT_NE(twins[1]->instance, nullptr);  // the other pair stays
  ExpectSurfaceMirrors(mesh);

  // Freeing a twin by itself: it leaves the animated list, its base stays.
  api::FreeSurface(twins[1]);
  ExpectSurfaceGone(twins[1], nullptr);
  EXPECT_EQ(api::CountSurfaces(mesh), 1);
  ExpectSurfaceMirrors(mesh);
  api::Animate(mesh, 1, 1, 0, 0);
  api::UpdateWorld(1);
  api::FreeEntity(mesh);
  EXPECT_EQ(TSurface::surface_map.Count(), 0u);
}

TEST_F(WrapperLifetimeTest, RepeatingABonedMeshKeepsEveryMirrorAndLeavesNoStaleWrapper) {
  auto source = api::CreateCube();
  api::CreateBone(source, source);
  api::Animate(source, 1, 1, 0, 0);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    auto repeat = api::RepeatMesh(source);
    ExpectSurfaceMirrors(source);  // the source now draws from the frames it shares
    ExpectSurfaceMirrors(repeat);
    api::UpdateWorld(1);
    ExpectSurfaceMirrors(source);
    auto copy = api::CopyEntity(source);
    api::FreeEntity(repeat);
    api::FreeEntity(copy);
  }
  auto wrapped = Wrappers(*source->anim_surf_list);
  api::FreeEntity(source);
  for (const auto& s : wrapped) EXPECT_EQ(s->instance, nullptr);
  EXPECT_EQ(TSurface::surface_map.Count(), 0u);  // nothing left over per cycle

  // The world clear takes the surfaces of repeats with it as well.
  auto again = api::CreateCube();
  api::CreateBone(again, again);
  api::RepeatMesh(again);
  EXPECT_NE(TSurface::surface_map.Count(), 0u);
  TGlobal::ClearWorld(1, 1, 0);
  EXPECT_EQ(TSurface::surface_map.Count(), 0u);
}

// A repeat bakes every frame of a boned mesh into both meshes' anim_surf_list; posing one puts
// that frame's surfaces into the entries drawn. A pose outside the world update, through either
// mesh and through a second wrapper of the mesh too, leaves every mirror naming them at once.
TEST_F(WrapperLifetimeTest, PosingABakedMeshOutsideTheWorldUpdateKeepsItsAnimatedMirror) {
  auto source = api::CreateCube();
  api::CreateSurface(source);  // two surfaces a frame: set i starts at entry i x 2
  api::CreateBone(source, source);
  api::AddAnimSeq(source, 3);  // sequence 0: frames 0 to 3
  auto repeat = api::RepeatMesh(source);
  ASSERT_TRUE(repeat);
  auto second = TMesh::CreateObject(EngineOf<Mesh>(source));  // the map's wrapper now
  struct Posing {
    const char* what;
    void (*pose)(const std::shared_ptr<TMesh>& mesh);
    size_t set;  // the baked set the pose draws
  };
  const Posing posings[] = {
      {"SetAnimTime 2", [](const std::shared_ptr<TMesh>& m) { api::SetAnimTime(m, 2); }, 2},
      {"AnimateMesh 1", [](const std::shared_ptr<TMesh>& m) { TAnimation::AnimateMesh(m, 1, 0, 3); }, 1},
      {"SetAnimTime 3", [](const std::shared_ptr<TMesh>& m) { api::SetAnimTime(m, 3); }, 3},
      {"AnimateMesh 0", [](const std::shared_ptr<TMesh>& m) { TAnimation::AnimateMesh(m, 0, 0, 3); }, 0},
      {"SetAnimTime 1", [](const std::shared_ptr<TMesh>& m) { api::SetAnimTime(m, 1); }, 1},
  };
  for (const auto& [name, posed, through] : {std::tuple{"source", source, source}, std::tuple{"repeat", repeat, repeat},
                                             std::tuple{"second wrapper", source, second}}) {
    Mesh* m = EngineOf<Mesh>(posed);
    ASSERT_EQ(m->anim, 64);
    ASSERT_EQ(m->anim_surf_list.size(), 4u * 2u);  // four frames baked
    // Set 0 is kept apart; the entries of sets 1 to 3 stay where they were baked.
    std::vector<Surface*> sets = m->FirstFrameSet();
    sets.insert(sets.end(), m->anim_surf_list.begin() + 2, m->anim_surf_list.end());
    for (const Posing& p : posings) {
      SCOPED_TRACE(std::string(name) + ", " + p.what);
      p.pose(through);
      // The pose did put the set's surfaces into the entries drawn.
      ASSERT_EQ(std::vector<Surface*>(m->anim_surf_list.begin(), m->anim_surf_list.begin() + 2),
                std::vector<Surface*>(sets.begin() + p.set * 2, sets.begin() + p.set * 2 + 2));
      ExpectSurfaceMirrors(posed);
      ExpectSurfaceMirrors(second);
    }
  }
  ExpectSurfaceMirrors(repeat);
}

TEST_F(WrapperLifetimeTest, PushingAnotherMeshsSurfaceIsRefusedAndFreesStayOnce) {
  auto a = api::CreateCube();
  auto b = api::CreateCube();
  auto of_a = api::GetSurface(a, 1);
  for (int flag : {0, 1}) MeshListPushBack(b, of_a, flag);
  EXPECT_EQ(*b->no_surfs, 1);
  EXPECT_EQ(api::CountSurfaces(b), 1);
  EXPECT_FALSE(b->surf_list->Contains(of_a));
  EXPECT_FALSE(b->anim_surf_list->Contains(of_a));
  ExpectSurfaceMirrors(b);
  // Its own surface may be listed twice, and it is freed once.
  auto of_b = api::GetSurface(b, 1);
  MeshListPushBack(b, of_b, 0);
  EXPECT_EQ(api::CountSurfaces(b), 2);
  ExpectSurfaceMirrors(b);
  api::FreeEntity(a);
  EXPECT_EQ(of_a->instance, nullptr);
  EXPECT_NE(of_b->instance, nullptr);
  api::FreeEntity(b);
  EXPECT_EQ(of_b->instance, nullptr);
}

TEST_F(WrapperLifetimeTest, ForgettingAParentsWrapperLeavesNoChildPointingAtIt) {
  Pivot* engine_parent = Pivot::CreatePivot(nullptr);
  auto child = TPivot::CreateObject(Pivot::CreatePivot(engine_parent));  // wrapped first
  auto parent = TPivot::CreateObject(engine_parent);
  ASSERT_TRUE(parent->child_list->Contains(child));
  TEntity::FreeObject(engine_parent);
  parent.reset();  // the last reference the application held
  TEntity::CopyList_(TEntity::entity_list);
  ExpectMirrorsHold("after the parent's key went");
  child->FreeEntity();
  ExpectGone(child);
  ExpectMirrorsHold("after the child's free");
}

TEST_F(WrapperLifetimeTest, ABoneFreedByTheEngineTakesItsKeyWrapperAlong) {
  auto mesh = api::CreateCube();
  auto bone = api::CreateBone(mesh, mesh);
  auto keys = bone->keys;
  ASSERT_TRUE(keys);
  const AnimationKeys* address = keys->instance;
  ASSERT_NE(address, nullptr);
  commands::ClearWorld(1, 0, 0);  // the engine frees the bone itself
  EXPECT_EQ(keys->instance, nullptr);
  EXPECT_FALSE(TAnimationKeys::GetObject(address));
  EXPECT_EQ(keys->flags(), nullptr);
  ExpectGone(bone);
}

TEST_F(WrapperLifetimeTest, ListPushBackMovesAChildFromItsOldParent) {
  auto first = TPivot::CreatePivot(nullptr);
  auto second = TPivot::CreatePivot(nullptr);
  auto child = TPivot::CreatePivot(first);
  second->ListPushBack(second->child_list, child);
  EXPECT_EQ(first->CountChildren(), 0);
  EXPECT_EQ(second->CountChildren(), 1);
  EXPECT_EQ(child->GetParent(), second);
  EXPECT_EQ(child->parent, second);
  ExpectMirrorsHold("after the push");
  // Pushed again, or under its own descendant, nothing changes.
  second->ListPushBack(second->child_list, child);
  auto grandchild = TPivot::CreatePivot(child);
  grandchild->ListPushBack(grandchild->child_list, second);
  EXPECT_EQ(second->CountChildren(), 1);
  EXPECT_EQ(grandchild->CountChildren(), 0);
  ExpectMirrorsHold("after refused pushes");
  first->FreeEntity();
  second->FreeEntity();
  ExpectGone(child);
  ExpectMirrorsHold("after the frees");
}

#if defined(__SANITIZE_ADDRESS__)
// A wrapper read after its free is reported, however many wrappers are made since: wrappers come
// from the heap, whose freed memory the address checker keeps watching.
TEST_F(WrapperLifetimeTest, AFreedWrapperReadLaterIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TPivot* stale = nullptr;
        {
          auto pivot = api::CreatePivot();
          stale = pivot.get();
          api::FreeEntity(pivot);
        }
        std::vector<api::PivotP> later;
        for (int i = 0; i < 4; ++i) later.push_back(api::CreatePivot());
        volatile int exists = stale->exists;
        (void)exists;
      },
      "heap-use-after-free");
}
#endif

}  // namespace
