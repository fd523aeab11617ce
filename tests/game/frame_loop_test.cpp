// The frame loop's first frame, its keys, the lightning model and the door cell, one RunFrame at
// a time on a scene of a camera and its torch.
#include <cmath>

#include "framework/timer.h"
#include "game/frame_loop.h"
#include "game/movement.h"
#include "game/scene_setup.h"
#include "game_fixture.h"

namespace {

class FrameLoop : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (Unready()) return;
    GameState& g = Game();
    g.screen_width = testgl::kSurfaceWidth, g.screen_height = testgl::kSurfaceHeight;
    CreateCameraAndTorch();
    PlacePlayer(3, 5, "E");
  }
  // A frame after the first, with no flash due.
  static void Settle() {
    RunFrame();
    GameState& g = Game();
    g.next_flash_time = Clock() + 1000000;
    g.flash_active = 0;
    g.lightning_intensity = 0;
  }
};

TEST_F(FrameLoop, TheFirstFrameTurnsTheTorchOffAndFlashes) {
  GameState& g = Game();
  RunFrame();
  EXPECT_EQ(g.first_frame, 0);
  EXPECT_EQ(g.torch_state, 0);
  EXPECT_EQ(g.flash_intensity, 25);
  EXPECT_EQ(g.flash_type, 0);
  EXPECT_EQ(g.big_flash, 0);
  // Brightness 256 plus a draw from -50 to 25, clamped to 255.
  EXPECT_GE(g.flash_brightness, 206);
  EXPECT_LE(g.flash_brightness, 255);
  EXPECT_FLOAT_EQ(g.lightning_intensity, g.flash_brightness / 16.0f);
  EXPECT_FLOAT_EQ(g.torch_intensity, 2.0f);  // a flash lights the shaders
  // Mouse look is on: without movement the first frame faces yaw -180.
  EXPECT_NEAR(std::fabs(api::EntityYaw(g.game_camera, 0)), 180, 1e-3);
  EXPECT_EQ(g.facing, 2);
}

TEST_F(FrameLoop, TabTurnsMouseLookOffAndTheCameraBackToItsFacing) {
  Press(KEY_TAB);
  Release(KEY_TAB);
  RunFrame();  // Tab before the first frame: the start's facing stays
  GameState& g = Game();
  EXPECT_EQ(g.mouse_look, 0);
  EXPECT_NEAR(api::EntityYaw(g.game_camera, 0), -90, 1e-3);
  EXPECT_EQ(g.facing, 1);
  Press(KEY_TAB);
  Release(KEY_TAB);
  RunFrame();
  EXPECT_EQ(g.mouse_look, 1);
}

TEST_F(FrameLoop, EnterForcesAFlash) {
  Settle();
  GameState& g = Game();
  const int before = g.next_flash_time;
  Press(KEY_ENTER);
  Release(KEY_ENTER);
  RunFrame();
  EXPECT_EQ(g.forced_flash, 1);
  EXPECT_NE(g.next_flash_time, before);
  EXPECT_LE(g.next_flash_time, Clock() + 30000);
  EXPECT_GE(g.flash_intensity, 5);
  EXPECT_LE(g.flash_intensity, 30);
  EXPECT_GE(g.flash_type, 0);
  RunFrame();
  EXPECT_EQ(g.forced_flash, 0);
}

TEST_F(FrameLoop, FlashesStillLightWithTheStormSoundsOff) {
  Settle();
  Press('T');
  Release('T');
  Press(KEY_ENTER);
  Release(KEY_ENTER);
  RunFrame();
  GameState& g = Game();
  EXPECT_EQ(g.storm_sounds, 0);
  EXPECT_GT(g.lightning_intensity, 0);
}

TEST_F(FrameLoop, TheRightButtonSwitchesTheTorch) {
  Settle();
  GameState& g = Game();
  ASSERT_EQ(g.torch_state, 0);
  EmitEvent(std::make_shared<TEvent>(EVENT_MOUSEDOWN, nullptr, MOUSE_RIGHT));
  EmitEvent(std::make_shared<TEvent>(EVENT_MOUSEUP, nullptr, MOUSE_RIGHT));
  RunFrame();
  EXPECT_EQ(g.torch_state, 1);
  EXPECT_FLOAT_EQ(g.torch_intensity, 1.0f);
}

TEST_F(FrameLoop, DoorCells) {
  Settle();
  GameState& g = Game();
  auto door = TBSPentity::Create();
  door->ClassName = "func_door";
  SetGridEntity(3, 5, door);
  const struct {
    int spawnflags, on_door;
  } cases[] = {{32, 0}, {1, 1}, {33, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spawnflags);
    door->spawnflags = c.spawnflags;
    g.door_opened = 0;
    RunFrame();
    EXPECT_EQ(g.on_door_cell, c.on_door);
    EXPECT_EQ(g.door_opened, c.on_door);
  }
  // A camera outside the grid finds no door.
  api::PositionEntity(g.game_camera, -5000, 72, 9000, 0);
  g.door_opened = 0;
  RunFrame();
  EXPECT_EQ(g.on_door_cell, 0);
}

}  // namespace
