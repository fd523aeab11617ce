// A fixture for scene-graph tests: every test starts from an empty scene, and whatever a test
// leaves under the root pivot is freed afterwards, so that the registries are empty again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/geometry/collision_pair.h"
#include "engine/geometry/picker.h"
#include "engine/render/global.h"
#include "engine/scene/entity.h"
#include "engine/scene/pivot.h"

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Global::root_ent->child_list.empty()); }

  void TearDown() override {
    Global::root_ent->FreeEntity();  // frees the root's descendants; the root stays
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_TRUE(Entity::animate_list.empty());
    EXPECT_TRUE(Picker::pick_list.empty());
    for (const auto& list : CollisionPair::ent_lists) EXPECT_TRUE(list.empty());
  }

  static bool Contains(const std::vector<Entity*>& list, const Entity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
  }
};
