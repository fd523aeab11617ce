// Shared set-up for the binding-core tests: an empty world with the static mirrors bound, and the
// checks that every mirror follows its engine list and every filed wrapper wraps a live entity.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "binding/action.h"
#include "binding/camera_light.h"
#include "binding/entity.h"
#include "binding/global.h"
#include "binding/pick_maths.h"
#include "binding/wrapper.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/scene/action.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

namespace bindingtest {

// Frees every engine action, retiring its wrappers first, and empties the action mirror.
inline void FreeEveryAction() {
  for (Action* a : Action::action_list) TAction::RetireAddress(a);
  for (Action* a : Action::ended_list) TAction::RetireAddress(a);
  if (!Action::action_list.empty() && Action::ended_list.empty()) {
    Action::action_list.front()->act = 0;
    Action::UpdateActions();  // one ended action makes every later free immediate
  }
  // The ended list goes last: while it holds an action, every free is immediate.
  while (!Action::action_list.empty()) Action::action_list.front()->FreeAction();
  while (!Action::ended_list.empty()) Action::ended_list.front()->FreeAction();
  TAction::CopyList_(TAction::action_list);
}

inline void ClearEngineScene() {
  engine::StartEngine();
  Global::root_ent->FreeEntity();  // the root's descendants go; the root stays
  Global::camera_in_use = nullptr;
  Light::light_no = 0;
}

// The wrappers of a mirror, in order.
inline std::vector<TEntity*> Items(const EntityMirror& mirror) {
  std::vector<TEntity*> out;
  for (const auto& w : mirror) out.push_back(w.get());
  return out;
}

// What a mirror of this engine list must hold: for each entry that is filed, the wrapper mirrors
// hold for it (the first one filed, which a second CreateObject replaces in the map only).
template <class E>
std::vector<TEntity*> Expected(const std::vector<E*>& engine) {
  std::vector<TEntity*> out;
  for (E* e : engine)
    if (auto w = TEntity::entity_map.Mirrored(e)) out.push_back(w.get());
  return out;
}

inline void CollectLive(Entity* e, std::set<const Entity*>& out) {
  out.insert(e);
  for (Entity* c : e->child_list) CollectLive(c, out);
}

// Every mirror follows its engine list; every wrapper in the entity map wraps a live entity under
// the key of its address; pending_parents holds live wrappers with an unwrapped child only.
inline void ExpectMirrorsHold(const std::string& where = "") {
  SCOPED_TRACE(where);
  EXPECT_EQ(Items(*TEntity::entity_list), Expected(Entity::entity_list));
  EXPECT_EQ(Items(*TEntity::animate_list), Expected(Entity::animate_list));
  EXPECT_EQ(Items(*TCamera::camera_list), Expected(Camera::cam_list));
  EXPECT_EQ(Items(*TLight::light_list), Expected(Light::light_list));
  EXPECT_EQ(Items(*TPick::pick_list), Expected(Picker::pick_list));
  std::set<const Entity*> live;
  CollectLive(Global::root_ent, live);
  for (const Stencil* stencil : Stencil::stencil_list)  // stencil meshes are out of the tree
    for (Entity* m : stencil->meshes) CollectLive(m, live);
  for (const ShadowObject* shadow : ShadowObject::AllShadows())  // so are shadow volumes
    if (shadow->ShadowMesh != nullptr) CollectLive(shadow->ShadowMesh, live);
  // And octree blocks, held by cells or let go by a freed octree: listed until they are freed.
  for (Entity* e : Entity::entity_list) CollectLive(e, live);
  for (const auto& [key, w] : TEntity::entity_map.Map()) {
    ASSERT_NE(w->instance, nullptr) << key;
    EXPECT_EQ(w->exists, 1) << key;
    EXPECT_EQ(key, AddressKey(w->instance));
    EXPECT_TRUE(live.count(w->instance)) << "wrapper of a freed entity: " << key;
    const auto mirrored = TEntity::entity_map.Mirrored(w->instance);
    ASSERT_TRUE(mirrored) << key;
    EXPECT_EQ(mirrored->instance, w->instance) << key;
    EXPECT_EQ(Items(*mirrored->child_list), Expected(w->instance->child_list)) << "child mirror of " << key;
  }
  for (const auto& w : *TEntity::pending_parents) {
    ASSERT_NE(w->instance, nullptr);
    const auto& children = w->instance->child_list;
    EXPECT_TRUE(std::ranges::any_of(children, [](Entity* c) { return !TEntity::GetObject(c); }))
        << "pending parent without an unwrapped child: " << AddressKey(w->instance);
  }
}

// A wrapper whose entity is gone: exists 0, crosses as 0, answers 0 and does nothing.
inline void ExpectGone(const std::shared_ptr<TEntity>& w) {
  ASSERT_TRUE(w);
  EXPECT_EQ(w->exists, 0);
  EXPECT_EQ(TEntity::GetInstance(w), nullptr);
  EXPECT_EQ(w->px, nullptr);
  EXPECT_FALSE(w->mat);
  EXPECT_FALSE(w->brush);
  EXPECT_EQ(w->EntityX(1), 0);
  EXPECT_EQ(w->CountChildren(), 0);
  EXPECT_FALSE(w->GetParent());
  EXPECT_EQ(w->EntityName(), "");
  EXPECT_EQ(w->child_list->Count(), 0u);
  w->PositionEntity(1, 2, 3, 0);
  w->FreeEntity();
  EXPECT_FALSE(TEntity::entity_list->Contains(w));
  EXPECT_FALSE(TEntity::pending_parents->Contains(w));
}

}  // namespace bindingtest

// Each test starts from an empty world with TGlobal's statics bound and leaves no wrapper but the
// root's.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bindingtest::ClearEngineScene();
    TGlobal::InitGlobals();
    TGlobal::current_camera.reset();
  }
  void TearDown() override {
    bindingtest::ClearEngineScene();
    EXPECT_EQ(TEntity::entity_map.Count(), 1u);  // the root pivot's wrapper
    EXPECT_TRUE(TEntity::entity_list->IsEmpty());
    EXPECT_TRUE(TEntity::pending_parents->IsEmpty());
    EXPECT_TRUE(TGlobal::root_pivot->child_list->IsEmpty());
    EXPECT_FALSE(TGlobal::current_camera);
  }
};
