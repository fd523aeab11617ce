// Grid movement, mouse look and the torch flicker; see movement.h.
#include "game/movement.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/maths.h"
#include "framework/audio.h"
#include "framework/event.h"
#include "framework/graphics.h"
#include "framework/input.h"
#include "framework/maths.h"
#include "game/game_state.h"

namespace {

constexpr float kStep = 8;        // units a frame
constexpr float kTurnStep = 6;    // degrees a frame
constexpr float kFlickerSpan = 4; // colour change per flicker unit

// The key pair's difference: +1 for the first key alone, -1 for the second alone.
int KeyAxis(int plus, int minus) { return IsKeyDown(plus) - IsKeyDown(minus); }

void StartStepSound(GameState& g) {
  if (ChannelPlaying(g.walk_channel)) return;
  g.walk_channel = CueSound(g.walk_sound);
  SetChannelVolume(g.walk_channel, static_cast<float>(RandomReal(0.25, 0.5)));
  ResumeChannel(g.walk_channel);
}

// Ends a finished step: the grid position moves one cell the way the player faces.
void FinishStep(GameState& g) {
  const float cell = kCellSize * static_cast<float>(g.move_direction);
  switch (g.facing) {
    case 1: g.grid_x += cell; break;
    case 3: g.grid_x -= cell; break;
    case 0: g.grid_z -= cell; break;
    case 2: g.grid_z += cell; break;
  }
  g.move_progress = 0;
  g.move_direction = 0;
}

void PlaceSteppingCamera(GameState& g) {
  const float p = g.move_progress;
  switch (g.facing) {
    case 1: api::PositionEntity(g.game_camera, g.grid_x + p, g.grid_y, -g.grid_z, 0); break;
    case 3: api::PositionEntity(g.game_camera, g.grid_x - p, g.grid_y, -g.grid_z, 0); break;
    case 0: api::PositionEntity(g.game_camera, g.grid_x, g.grid_y, -g.grid_z + p, 0); break;
    case 2: api::PositionEntity(g.game_camera, g.grid_x, g.grid_y, -g.grid_z - p, 0); break;
  }
}

// While standing, the grid position follows the camera, which snaps to the middle of its cell.
void FollowCamera(GameState& g) {
  g.move_progress = 0;
  const double u = FloatMod((api::EntityX(g.game_camera, 0) + 64) / kCellSize, 128);
  const double v = FloatMod((-api::EntityZ(g.game_camera, 0) - 64) / kCellSize, 128);
  const bool off_cell = u != std::trunc(u) || v != std::trunc(v);
  g.grid_x = static_cast<float>(std::trunc(u) * kCellSize - 64);
  g.grid_y = api::EntityY(g.game_camera, 0);
  g.grid_z = static_cast<float>(std::trunc(v) * kCellSize + 64);
  if (off_cell) api::PositionEntity(g.game_camera, g.grid_x, g.grid_y, -g.grid_z, 0);
}

void CloseDoorBehind(GameState& g) {
  if (g.on_door_cell != 0 || g.door_opened != 1) return;
  if (ChannelPlaying(g.door_channel)) StopChannel(g.door_channel);
  g.door_channel = CueSound(g.door_close_sound);
  SetChannelVolume(g.door_channel, static_cast<float>(RandomReal(0.25, 0.5)));
  ResumeChannel(g.door_channel);
  g.on_door_cell = 0;
  g.door_opened = 0;
}

}  // namespace

void PlacePlayer(int column, int row, const std::string& word) {
  GameState& g = Game();
  g.start_x = static_cast<float>(column) * kCellSize + 64;
  g.start_y = kEyeHeight;
  g.start_z = -(static_cast<float>(row) * kCellSize + 64);
  static const struct {
    const char* word;
    float yaw;
    int facing;
  } kFacings[] = {{"N", 0, 0}, {"E", -90, 1}, {"S", 180, 2}, {"W", 90, 3}};
  for (const auto& f : kFacings) {
    if (word == f.word) {
      g.start_yaw = f.yaw;
      g.facing = f.facing;
    }
  }
  api::PositionEntity(g.game_camera, g.start_x, kEyeHeight, g.start_z, 0);
  api::RotateEntity(g.game_camera, 0, g.start_yaw, 0, 0);
  g.mouse_yaw = g.grid_yaw - 90;
}

void UpdateGridMovement() {
  GameState& g = Game();
  if (g.move_direction == 0) {
    const float yaw = api::EntityYaw(g.game_camera, 0);
    g.facing = SaturatingCast<int>(std::floor(WrapAngle360(-WrapAngle360(yaw) + 45) / 90));  // NaN: 0
  }
  const int step = -(KeyAxis('S', 'W') | KeyAxis(KEY_DOWN, KEY_UP));
  if (step != 0 && g.turn_direction == 0 && g.move_direction == 0) g.move_direction = step;
  const int turn = KeyAxis('A', 'D') | KeyAxis(KEY_LEFT, KEY_RIGHT);
  if (turn != 0 && g.move_direction == 0) g.turn_direction = turn;
  if (g.turn_direction == 0 && g.grid_yaw != static_cast<float>(-g.facing * 90)) {
    g.grid_yaw = static_cast<float>(-g.facing * 90);
  }
  if (g.move_direction != 0) {
    StartStepSound(g);
    g.move_progress += kStep * static_cast<float>(g.move_direction);
    if (std::fabs(g.move_progress) >= kCellSize) FinishStep(g);
    PlaceSteppingCamera(g);
  }
  if (g.move_direction == 0) FollowCamera(g);
  if (g.turn_direction != 0) {
    g.grid_yaw = static_cast<float>(FloatMod(g.grid_yaw + kTurnStep * static_cast<float>(g.turn_direction), 360));
    if (g.mouse_look == 0) api::RotateEntity(g.game_camera, 0, g.grid_yaw, 0, 0);
    if (FloatMod(g.grid_yaw, 90) == 0) g.turn_direction = 0;
  }
  CloseDoorBehind(g);
}

void UpdateMouseLook(const api::CameraP& camera, float divisor, float factor) {
  GameState& g = Game();
  const float speed_x = static_cast<float>(g.mouse_dx) * factor * 0.9f / divisor;
  const float speed_y = static_cast<float>(g.mouse_dy) * factor * 0.9f / divisor;
  if (speed_x != 0 || speed_y != 0) RecenterMouse();
  g.mouse_yaw -= speed_x;
  g.mouse_pitch += speed_y;
  api::RotateEntity(camera, 2 * g.mouse_pitch, 2 * g.mouse_yaw, 0, 0);
  g.mouse_x = g.screen_width / 2;
  g.mouse_y = g.screen_height / 2;
  // The pointer is back in the middle. The framework reports the recentring move while it
  // recentres, so the hook has just measured it as a move back by as much: left standing, that
  // delta would turn the view back next frame.
  g.mouse_dx = 0;
  g.mouse_dy = 0;
}

void UpdateMouseLookClamped(const api::CameraP& camera, float divisor) {
  GameState& g = Game();
  g.mouse_yaw -= static_cast<float>(MouseSpeedX()) / divisor;
  g.mouse_pitch += static_cast<float>(MouseSpeedY()) / divisor;
  if (g.mouse_pitch > 80) g.mouse_pitch = 80;
  if (g.mouse_pitch < -80) g.mouse_pitch = -80;
  api::RotateEntity(camera, 6 * g.mouse_pitch, 6 * g.mouse_yaw, 0, 0);
}

ObjectPtr MouseMoveHook(int, const ObjectPtr& data) {
  auto event = std::dynamic_pointer_cast<TEvent>(data);
  if (event && event->id == EVENT_MOUSEMOVE) {
    GameState& g = Game();
    // Until the first event the hook knows no position: measuring that event from 0, 0 would
    // take the pointer's whole distance from the corner for a movement.
    if (g.mouse_position_known == 0) {
      g.mouse_x = event->x;
      g.mouse_y = event->y;
      g.mouse_position_known = 1;
    }
    g.previous_mouse_x = g.mouse_x;
    g.previous_mouse_y = g.mouse_y;
    g.mouse_x = event->x;
    g.mouse_y = event->y;
    g.mouse_dx = g.mouse_x - g.previous_mouse_x;
    g.mouse_dy = g.mouse_y - g.previous_mouse_y;
  }
  return nullptr;
}

void FlickerLight(const api::LightP& light, int base, float amount, int red, int green, int blue) {
  GameState& g = Game();
  const int now = Clock();
  if (now > g.last_flicker_time + RandomInt(5, 10) && base > 0) {
    g.last_flicker_time = now;
    g.flicker_phase1 += static_cast<float>(RandomInt(1, 5));
    const int q = RandomInt(5, 10);
    const int p = RandomInt(1, 5);
    g.flicker_phase2 += static_cast<float>(RandomInt(p, q));
    g.flicker_value = static_cast<float>(base + SinDegrees(g.flicker_phase1) * CosDegrees(g.flicker_phase2) * amount);
    const float f = kFlickerSpan * g.flicker_value;
    api::LightColor(light, static_cast<float>(red) + f, static_cast<float>(green) + f, static_cast<float>(blue) + f);
  }
}

void FlickerLightRange(const api::LightP& light, int base, float amount, int red, int green, int blue) {
  FlickerLight(light, base, amount, red, green, blue);
  GameState& g = Game();
  g.range_phase = static_cast<float>(FloatMod(g.range_phase + RandomReal(10.2, 0), 360));
  api::LightRange(light, static_cast<float>(10000 + 2000 * SinDegrees(g.range_phase)));
}

void RecenterMouse() {
  MoveMouseTo(GetGraphicsWidth() / 2, GetGraphicsHeight() / 2);
  MouseSpeedX();
  MouseSpeedY();
  MouseSpeedZ();
}

const std::string& CompassWord(float angle) {
  // The quarter count modulo 4 is taken on the float, so no angle overflows an integer; an angle
  // that is no number reads as north.
  const double quarters = std::fmod(std::trunc(std::fabs(angle / 90)), 4.0);
  const auto index = ClampedIndex<size_t>(quarters, 0, 3);
  return Game().compass[index];
}

float FovToZoom(float fov) { return static_cast<float>(1.0 / TanDegrees(fov / 2.0)); }

float WrapAngle360(float angle) {
  const double turns = angle / 360.0;
  return static_cast<float>((turns - std::floor(turns)) * 360.0);
}

float MapRange(float value, float in_low, float in_high, float out_low, float out_high, int clamp) {
  float result = out_low + (value - in_low) / (in_high - in_low) * (out_high - out_low);
  if (clamp != 0) {
    const float lo = std::min(out_low, out_high), hi = std::max(out_low, out_high);
    result = std::clamp(result, lo, hi);
  }
  return result;
}
