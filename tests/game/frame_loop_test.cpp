// The frame loop's first frame, its keys, the lightning model with its thunder, the flame sounds
// by distance, the culling of far props, the status lines and the frame-rate counter, and the
// door cell, one RunFrame at a time on a scene of a camera and its torch.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/scene/entity.h"
#include "framework/graphics.h"
#include "support/current_context_graphics.h"
#include "framework/maths.h"
#include "framework/platform/audio_driver.h"
#include "framework/platform/video.h"
#include "framework/timer.h"
#include "game/frame_loop.h"
#include "game/movement.h"
#include "game/scene_setup.h"
#include "game_fixture.h"

namespace {

// The framework's generator as its contract states it (multiplier 48271, modulus 2^31 - 1), run
// on a copy of its state so that the draws of a frame can be worked out before it runs.
struct Stream {
  int64_t state;
  double Unit() {
    state = state * 48271 % 2147483647;
    return static_cast<double>(state) / 2147483647;
  }
  int Int(int lo, int hi) {
    const int64_t span = int64_t{hi} - lo + 1;
    const auto n = static_cast<int64_t>(Unit() * static_cast<double>(span));
    return static_cast<int>(lo + std::min(n, span - 1));
  }
  double Real(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

// A flash that starts in a frame with no other draws before it: what it draws, in order.
struct Flash {
  int intensity, next_in, brightness, type, big, brightness_after;
  double thunder_volume;
  int64_t state_after;
};

Flash ForetellFlash(int64_t state, int previous_type, bool thunder) {
  Stream s{state};
  Flash f{};
  f.intensity = s.Int(5, 30);
  f.next_in = s.Int(0, 30000);
  f.brightness = s.Int(64, 256);
  do {
    f.type = s.Int(1, 5);
  } while (f.type == previous_type);
  f.big = f.intensity > 25 && f.brightness > 192;
  if (f.big) f.type = 0;
  f.brightness_after = std::clamp(f.brightness + s.Int(-2 * f.intensity, f.intensity), 0, 255);
  if (thunder) {
    f.thunder_volume = s.Real(0.125, 0.25);
    if (f.big) f.thunder_volume = s.Real(0.25, 0.5);
  }
  f.state_after = s.state;
  return f;
}

// The first type a flash drawn from this state would try.
int FirstTypeDraw(int64_t state) {
  Stream s{state};
  s.Unit(), s.Unit(), s.Unit();
  return s.Int(1, 5);
}

TSoundPtr DataSound(const std::string& name, int flags = 0) {
  return LoadSound(std::string(GAME_DATA_DIR) + "/sounds/" + name + ".ogg", flags);
}

float Volume(const TChannelPtr& channel) { return channel && channel->voice ? channel->voice->Volume() : -1; }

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
  RunFrame();
  EXPECT_EQ(g.forced_flash, 0);
}

// Each case moves the generator to a state whose flash has the wanted kind, forces the flash with
// Enter and checks every value drawn, the thunder that plays (only the sound of the expected
// type is loaded, so any other choice makes no channel) and the generator's state afterwards.
TEST_F(FrameLoop, FlashesDrawTheirValuesInOrder) {
  const struct {
    const char* what;
    bool big;
    bool repeat_type;  // the previous flash had the type drawn first: it is drawn again
    bool storm;
  } cases[] = {
      {"ordinary flash", false, false, true},
      {"big flash", true, false, true},
      {"first type drawn repeats the previous one", false, true, true},
      {"storm sounds off", false, false, false},
  };
  GameState& g = Game();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settle();
    if (g.storm_sounds != (c.storm ? 1 : 0)) {
      Press('T');
      Release('T');
    }
    Flash f{};
    for (int skipped = 0;; ++skipped) {
      ASSERT_LT(skipped, 100000) << "no such flash ahead";
      const int64_t state = RandomState();
      const int previous = c.repeat_type ? FirstTypeDraw(state) : g.flash_type;
      f = ForetellFlash(state, previous, c.storm);
      const bool repeats = FirstTypeDraw(state) == previous;
      if (f.big == c.big && repeats == c.repeat_type) {
        g.flash_type = previous;
        break;
      }
      RandomUnit();
    }
    g.thunder_sounds = {};
    g.thunder_sounds[static_cast<size_t>(f.type)] = DataSound("thunder" + std::to_string(f.type));
    ASSERT_NE(g.thunder_sounds[static_cast<size_t>(f.type)], nullptr);
    g.thunder_channel = nullptr;
    Press(KEY_ENTER);
    Release(KEY_ENTER);
    const int before = Clock();
    RunFrame();
    const int after = Clock();
    EXPECT_EQ(g.flash_intensity, f.intensity);
    EXPECT_GE(g.next_flash_time, before + f.next_in);
    EXPECT_LE(g.next_flash_time, after + f.next_in);
    EXPECT_EQ(g.flash_type, f.type);
    EXPECT_EQ(g.big_flash, f.big);
    EXPECT_EQ(g.flash_brightness, f.brightness_after);
    EXPECT_FLOAT_EQ(g.lightning_intensity, f.brightness_after / 16.0f);
    EXPECT_EQ(g.flash_active, f.brightness_after > 0 ? 1 : 0);
    if (c.storm) {
      ASSERT_NE(g.thunder_channel, nullptr) << "thunder of type " << f.type << " expected";
      EXPECT_TRUE(ChannelPlaying(g.thunder_channel));
      EXPECT_FLOAT_EQ(Volume(g.thunder_channel), static_cast<float>(f.thunder_volume));
      EXPECT_GE(f.thunder_volume, c.big ? 0.25 : 0.125);
      EXPECT_LE(f.thunder_volume, c.big ? 0.5 : 0.25);
    } else {
      EXPECT_EQ(g.thunder_channel, nullptr);
    }
    EXPECT_EQ(RandomState(), f.state_after);
    StopChannel(g.thunder_channel);
  }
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

// Sprites along +x from the camera at the given distances; the flame records take them in order.
template <class Flame>
void FlamesAt(const std::vector<float>& distances) {
  const GameState& g = Game();
  for (float d : distances) {
    auto flame = Flame::Create();
    flame->ent = api::CreateSprite();
    api::PositionEntity(flame->ent, api::EntityX(g.game_camera, 1) + d, api::EntityY(g.game_camera, 1),
                        api::EntityZ(g.game_camera, 1), 1);
  }
}

// Within 512 units a torch or a fireplace sets its channel to 4 x (1 - d / 512); the last near
// one in the list wins; at 512 or more the volume stays as it was.
TEST_F(FrameLoop, FlameSoundsFollowTheNearestInListOrder) {
  constexpr float kBefore = 0.3f;
  const struct {
    const char* what;
    std::vector<float> torches, fireplaces;
    float torch_volume, fireplace_volume;
  } cases[] = {
      {"torch at 256", {256}, {}, 2, kBefore},
      {"torch at 512", {512}, {}, kBefore, kBefore},
      {"torch far off", {3000}, {}, kBefore, kBefore},
      {"the last near torch sets it", {128, 384, 700}, {}, 1, kBefore},
      {"fireplace at 128", {}, {128}, kBefore, 3},
      {"fireplaces at 0 and 600", {}, {0, 600}, kBefore, 4},
  };
  Settle();
  GameState& g = Game();
  g.torch_proximity_channel = CueSound(DataSound("torchlight", SOUND_LOOP));
  g.fireplace_channel = CueSound(DataSound("fireplace", SOUND_LOOP));
  ASSERT_NE(g.torch_proximity_channel, nullptr);
  ASSERT_NE(g.fireplace_channel, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlamesAt<TTorch>(c.torches);
    FlamesAt<TFireplace>(c.fireplaces);
    SetChannelVolume(g.torch_proximity_channel, kBefore);
    SetChannelVolume(g.fireplace_channel, kBefore);
    RunFrame();
    EXPECT_NEAR(Volume(g.torch_proximity_channel), c.torch_volume, 1e-4);
    EXPECT_NEAR(Volume(g.fireplace_channel), c.fireplace_volume, 1e-4);
    for (const auto& t : TTorch::list) api::FreeEntity(t->ent);
    for (const auto& f : TFireplace::list) api::FreeEntity(f->ent);
    ClearPropLists();
  }
}

// Placed props are shown only nearer than 1500 units, and always drawn in order 0.
TEST_F(FrameLoop, PropsBeyond1500UnitsAreHidden) {
  Settle();
  const GameState& g = Game();
  const struct {
    float distance;
    int hidden;
  } cases[] = {{0, 0}, {1499, 0}, {1500, 1}, {1501, 1}, {20000, 1}};
  std::vector<api::EntityP> props;
  for (const auto& c : cases) {
    auto placement = TGameModelPlacement::Create();
    placement->ent = api::CreatePivot();
    api::PositionEntity(placement->ent, api::EntityX(g.game_camera, 1), api::EntityY(g.game_camera, 1),
                        api::EntityZ(g.game_camera, 1) - c.distance, 1);
    api::EntityOrder(placement->ent, 7);
    if (c.hidden == 0) api::HideEntity(placement->ent);  // near props come back
    props.push_back(placement->ent);
  }
  RunFrame();
  for (size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE(cases[i].distance);
    EXPECT_EQ(props[i]->instance->hide, cases[i].hidden);
    EXPECT_EQ(props[i]->instance->order, 0);
  }
}

// The frame-rate counter: 60 and an average of 0 through the first second, then each second's
// frame count and the truncated mean of the seconds counted.
TEST_F(FrameLoop, FrameRateCounter) {
  GameState& g = Game();
  // Seconds end when the test says so: the start stays ahead of the clock until then.
  const auto hold = [&g] { g.second_start = Clock() + 600000; };
  hold();
  RunFrame();
  EXPECT_EQ(g.frames_per_second, 60);
  EXPECT_EQ(g.average_fps, 0);
  EXPECT_EQ(g.frames_this_second, 1);
  const struct {
    int frames;  // in the second that ends with its last frame
    int fps, average;
  } seconds[] = {{3, 4, 4}, {3, 3, 3}, {6, 6, 4}};  // the first second began with the frame above
  for (const auto& s : seconds) {
    hold();
    for (int f = 1; f < s.frames; ++f) RunFrame();
    g.second_start = Clock() - 1000;
    const int before = Clock();
    RunFrame();
    EXPECT_EQ(g.frames_per_second, s.fps);
    EXPECT_EQ(g.average_fps, s.average);
    EXPECT_EQ(g.frames_this_second, 0);
    EXPECT_GE(g.second_start, before);
  }
  EXPECT_EQ(g.seconds_counted, 3);
  EXPECT_EQ(g.fps_sum, 13);
}

// The six status lines, written out as they must read and drawn over the same picture, match the
// frame's own pixel for pixel. The door line shows what the previous frame found: the first frame
// on a door cell still says NO.
TEST_F(FrameLoop, StatusLinesDescribeTheFrame) {
  const TGraphicsPtr before = CurrentGraphics();
  SetCurrentGraphics(testgl::CurrentContextGraphics());
  GameState& g = Game();
  g.second_start = Clock() + 600000;  // the first second lasts through the test
  Settle();
  auto door = TBSPentity::Create();
  door->ClassName = "func_door";
  door->spawnflags = 1;
  SetGridEntity(3, 5, door);
  g.flash_intensity = 17;
  g.flash_type = 4;
  constexpr int kBandWidth = 640, kBandHeight = 100;
  const int band_y = testgl::kSurfaceHeight - kBandHeight;
  // The six lines as they must read, drawn over a fresh picture of the same scene.
  const auto expected_band = [&](int seconds, const char* door_word) {
    const std::string lines[] = {
        "FPS [average FPS].: 60 [0]",
        "Position on map...: 3x5 (448,-704)",
        "Player Orientation: S",
        "Torchlight Status.: OFF",
        "Next Lighting in..: " + std::to_string(seconds) + " Seconds [Intensity: 17, Type: 4]",
        std::string("Door Collision?...: ") + door_word,
    };
    api::RenderWorld();
    for (int i = 0; i < 6; ++i) DrawOverlayText(0, 15 * i, lines[i]);
    const auto band = testgl::ReadBlock(0, band_y, kBandWidth, kBandHeight);
    // Each line's rows hold text at all, so two empty bands cannot pass for a match.
    for (int i = 0; i < 6; ++i) {
      int lit = 0;
      for (int row = kBandHeight - 15 * (i + 1); row < kBandHeight - 15 * i; ++row)
        for (int x = 0; x < kBandWidth; ++x) lit += band[static_cast<size_t>((row * kBandWidth + x) * 4)] > 128;
      EXPECT_GT(lit, 20) << "line " << i << " drew nothing";
    }
    return band;
  };
  // The first line of the status that differs, or -1.
  const auto first_difference = [&](const std::vector<unsigned char>& drawn, const std::vector<unsigned char>& want) {
    for (int row = kBandHeight - 1; row >= 0; --row) {
      const auto from = static_cast<size_t>(row * kBandWidth * 4), to = from + kBandWidth * 4;
      if (!std::equal(drawn.begin() + from, drawn.begin() + to, want.begin() + from)) {
        return (kBandHeight - 1 - row) / 15;
      }
    }
    return -1;
  };
  for (const char* door_word : {"NO", "YES"}) {
    SCOPED_TRACE(door_word);
    const int start = Clock();
    g.next_flash_time = start + 12999;
    RunFrame();
    const int end = Clock();
    const auto drawn = testgl::ReadBlock(0, band_y, kBandWidth, kBandHeight);
    // 12 seconds unless the frame took a whole second, which may show 11.
    int differs = -1;
    for (int seconds = (g.next_flash_time - start) / 1000; seconds >= (g.next_flash_time - end) / 1000; --seconds) {
      differs = first_difference(drawn, expected_band(seconds, door_word));
      if (differs < 0) break;
    }
    if (differs >= 0) {
      ADD_FAILURE() << "line " << differs << " differs; the expected text is in "
                    << Snapshot(std::string("expected_") + door_word);
    }
  }
  SetCurrentGraphics(before);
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

// A camera at a place no number names, or far past any cell, still runs whole frames: the status
// lines show some cell and the door check finds none. Back in its cell it finds the door again.
TEST_F(FrameLoop, ACameraAtAnOddPlaceStillRunsItsFrames) {
  Settle();
  GameState& g = Game();
  auto door = TBSPentity::Create();
  door->ClassName = "func_door";
  door->spawnflags = 1;
  SetGridEntity(0, 0, door);
  SetGridEntity(3, 5, door);
  ASSERT_EQ(g.status_display, 1);
  const float inf = std::numeric_limits<float>::infinity();
  for (const float v : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f}) {
    SCOPED_TRACE(v);
    api::PositionEntity(g.game_camera, v, 72, v, 0);
    g.door_opened = 0;
    RunFrame();
    EXPECT_EQ(g.on_door_cell, 0);
  }
  PlacePlayer(3, 5, "E");
  g.door_opened = 0;
  RunFrame();
  EXPECT_EQ(g.on_door_cell, 1);
}

}  // namespace
