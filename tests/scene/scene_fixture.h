// A fixture for scene-graph tests: every test starts from an empty scene, and whatever a test
// leaves under the root pivot is freed afterwards, so that the registries are empty again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/geometry/picker.h"
#include "engine/render/texture.h"
#include "engine/scene/collision_pair.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

// A texture record with a GL name and, for strips of three or more frames, one GL name per frame
// (gl_name * 100 + frame).
inline Texture MakeTexture(unsigned int gl_name, int frames = 1) {
  Texture t;
  t.texture = gl_name;
  t.no_frames = frames;
  if (frames > 2)
    for (int f = 0; f < frames; ++f) t.frames.push_back(gl_name * 100 + f);
  return t;
}

class SceneTest : public ::testing::Test {
 protected:
  // Other tests in the same binary may have left entities behind.
  void SetUp() override { Global::root_ent->FreeEntity(); }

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
