// Fixture for the game's tests that need the engine: the headless GL context with the binding's
// graphics set up on it once, a fresh game state, empty class lists and an empty world for each
// test, and helpers to press keys and to run the game from a data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "binding/api.h"
#include "framework/event.h"
#include "framework/input.h"
#include "framework/runtime.h"
#include "framework/text.h"
#include "game/bsp.h"
#include "game/game_state.h"
#include "game/props.h"
#include "support/gl_context.h"

class GameTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (Unready()) return;
    static bool started = false;
    if (!started) {
      InitRuntimeModule();
      InitEngineModule();
      InitGraphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 0, 2, 60, -1, 1);
      started = true;
    }
    Reset();
    here_ = std::filesystem::current_path();
  }
  void TearDown() override {
    if (!here_.empty()) std::filesystem::current_path(here_);
    ReleaseKeys();
    Reset();
    GLTest::TearDown();
  }
  static void Reset() {
    // The engine frees no shader by itself: the ones the game made go with the scene.
    api::ClearWorld(1, 1, 1);
    for (const auto& cache : TBSPshadercache::list) api::FreeShader(cache->shader);
    for (const auto& model : TGameModel::list) {
      for (const auto& shader : model->shader) api::FreeShader(shader);
    }
    api::FreeShader(Game().fireplace_shader);
    Game() = GameState{};
    TBSPTexture::list.Clear();
    TBSPentity::list.Clear();
    TBSPentityclass::list.Clear();
    TBSPentityclass::map.Clear();
    TBSPshadercache::list.Clear();
    ClearPropLists();
  }
  static void Press(int key) { EmitEvent(std::make_shared<TEvent>(EVENT_KEYDOWN, nullptr, key)); }
  static void Release(int key) { EmitEvent(std::make_shared<TEvent>(EVENT_KEYUP, nullptr, key)); }
  static void ReleaseKeys() {
    for (int key : {int{'W'}, int{'A'}, int{'S'}, int{'D'}, int{KEY_UP}, int{KEY_DOWN}, int{KEY_LEFT}, int{KEY_RIGHT}}) {
      Release(key);
    }
  }
  // Runs the rest of the test inside the generated data tree.
  static void EnterDataTree() { std::filesystem::current_path(GAME_DATA_DIR); }

  std::filesystem::path here_;
};
