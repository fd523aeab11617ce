// The game's program-wide state: display size, camera and torch, switches, the lightning model,
// door flags, the variables the GLSL shaders read at every draw, sounds and channels, the entity
// grid, the movement and mouse-look state and the frame-rate counter. One object, Game(), lives
// from start-up to exit; the launcher, the scene set-up, the frame loop and the movement code
// read and write it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "binding/api.h"
#include "framework/audio.h"
#include "framework/timer.h"

class TBSPentity;

// The entity grid: one cell per 128 x 128 units of the level floor.
constexpr int kGridCells = 36;
constexpr float kCellSize = 128;
constexpr float kEyeHeight = 72;

struct GameState {
  int screen_width = 800, screen_height = 75;
  api::CameraP game_camera;
  api::LightP torch_light;
  api::TextureP default_color_map, default_normal_map;
  std::array<float, 3> fog_color{0.0125f, 0.025f, 0.05f};
  std::array<std::string, 4> compass{"N", "E", "S", "W"};
  std::array<std::string, 2> no_yes{"NO", "YES"};
  std::array<std::string, 2> off_on{"OFF", "ON"};
  std::array<std::array<std::shared_ptr<TBSPentity>, kGridCells>, kGridCells> entity_grid{};

  // Prop textures the frame loop animates, and the one shader of the fireplaces.
  api::TextureP candle_texture, fire_texture, torch_texture;
  api::ShaderP fireplace_shader;

  // Sounds and channels.
  std::array<TSoundPtr, 6> thunder_sounds{};
  TSoundPtr storm_sound, wind_sound, walk_sound, door_close_sound, door_open_sound, torch_sound, torch_on_sound,
      torch_off_sound, fireplace_sound;
  TChannelPtr storm_channel, wind_channel, thunder_channel, walk_channel, door_channel, torch_loop_channel,
      torch_switch_channel, fireplace_channel, torch_proximity_channel;

  // Switches.
  int torch_state = 1;
  int wireframe = 0;
  int vsync = 1;
  int mouse_look = 1, previous_mouse_look = 0;
  int storm_sounds = 1;
  int forced_flash = 0;
  int first_frame = 1;
  int status_display = 1;

  // Lightning model.
  int flash_active = 1, flash_intensity = 50, flash_brightness = 512, flash_type = 0, previous_flash_type = 0;
  int next_flash_time = 0, big_flash = 0;

  // Door cell.
  int on_door_cell = 0, door_opened = 0;

  // Read by the shaders at every draw ("torchintensity", "lightningshaderintensity", "time",
  // "animation", "active", "showmodels").
  float torch_intensity = 0, lightning_intensity = 0, time = 0;
  int fireplace_frame = 0;
  int active = 1, show_models = 0;

  // Movement and mouse look.
  float start_x = 0, start_y = 0, start_z = 0, start_yaw = 0;
  int move_direction = 0, turn_direction = 0;
  float move_progress = 0;
  int facing = 0;
  float grid_yaw = 0, grid_x = 0, grid_y = 0, grid_z = 0;
  float mouse_yaw = 0, mouse_pitch = 0;
  int mouse_x = 0, mouse_y = 0, previous_mouse_x = 0, previous_mouse_y = 0, mouse_dx = 0, mouse_dy = 0;
  // 0 until the mouse-move hook has seen its first event, which gives a position but no movement.
  int mouse_position_known = 0;
  float flicker_phase1 = 0, flicker_phase2 = 0, flicker_value = 0, range_phase = 0;
  int last_flicker_time = 0;

  // Frame pacing and the frame-rate counter.
  TTimerPtr frame_timer;
  int frames_this_second = 0, frames_per_second = 60, fps_sum = 0, seconds_counted = 0, average_fps = 0;
  int second_start = 0;
};

GameState& Game();

// The millisecond clock as the game reads it (signed, as the game compares times).
int Clock();

// The entity stored at grid cell (column, row); none outside the grid.
// The column or row of the cell a level coordinate lies in, trunc(|coordinate| / kCellSize), or
// -1 when that is no cell of the grid (past its last cell, infinite or not a number).
int GridCell(float coordinate);

std::shared_ptr<TBSPentity> GridEntity(int column, int row);
// Stores the entity at (column, row); cells outside the grid hold nothing, so nothing is stored.
void SetGridEntity(int column, int row, const std::shared_ptr<TBSPentity>& entity);

// The whole file as text (GLSL sources); "" when it does not open.
std::string ReadWholeFile(const std::string& path);
