// The frame loop; see frame_loop.h.
#include "game/frame_loop.h"

#include <cmath>
#include <cstdlib>

#include "binding/api.h"
#include "engine/scene/maths.h"
#include "framework/audio.h"
#include "framework/graphics.h"
#include "framework/input.h"
#include "framework/maths.h"
#include "framework/runtime.h"
#include "framework/timer.h"
#include "game/bsp.h"
#include "game/game_state.h"
#include "game/movement.h"
#include "game/props.h"

namespace {

// Only a camera closer than this sets a flame channel's volume; past it the channel keeps the last
// volume it was given.
constexpr float kSoundReach = 512;   // flame sounds are heard within this distance
constexpr float kCullDistance = 1500;

// Step 3: the switches the keys flip. Esc ends the program at once.
void ReadKeys(GameState& g) {
  // Each switch flips between 0 and 1 as 1 - value. Enter only raises forced_flash for this frame,
  // because RunFrame clears it first.
  if (KeyHitCount(KEY_ESCAPE) != 0) EndProgram(0);
  if (KeyHitCount(KEY_SPACE) != 0) g.wireframe = 1 - g.wireframe;
  if (KeyHitCount(KEY_ENTER) != 0) g.forced_flash = 1;
  if (KeyHitCount('V') != 0) g.vsync = 1 - g.vsync;
  if (KeyHitCount(KEY_TAB) != 0) {
    // The old value is saved before the flip so that ApplyMouseLook sees the change on this frame.
    g.previous_mouse_look = g.mouse_look;
    g.mouse_look = 1 - g.mouse_look;
  }
}

// Truncates the animation counter to a frame index, held to the int range.
int Frame(float anim) { return SaturatingCast<int>(anim); }

// Steps 4 to 6: flame animation, and the flame sounds by distance.
void AnimateFlames(GameState& g) {
  for (const auto& t : TTorch::list) {
    // Each frame adds a random 0.5 to 1 and wraps at 15, so a torch shows frames 0 to 14 at an
    // uneven pace.
    t->anim = static_cast<float>(FloatMod(t->anim + RandomReal(0.5, 1), 15));
    if (!t->ent) continue;
    api::EntityTexture(t->ent, g.torch_texture, Frame(t->anim), 0);
    const float d = api::EntityDistance(g.game_camera, t->ent);
    if (d < kSoundReach) SetChannelVolume(g.torch_proximity_channel, MapRange(d, 0, kSoundReach, 4, 0, 0));
  }
  for (const auto& c : TCandle::list) {
    c->anim = static_cast<float>(FloatMod(c->anim + RandomReal(0.25, 0.5), 63));
    if (c->ent) api::EntityTexture(c->ent, g.candle_texture, Frame(c->anim), 0);
  }
  for (const auto& f : TFireplace::list) {
    f->anim = static_cast<float>(FloatMod(f->anim + RandomReal(0.25, 0.5), 15));
    // Every fireplace writes this one field, so the last fireplace in the list sets the frame the
    // shader reads.
    g.fireplace_frame = Frame(f->anim);
    const float d = api::EntityDistance(g.game_camera, f->ent);
    if (d < kSoundReach) SetChannelVolume(g.fireplace_channel, MapRange(d, 0, kSoundReach, 4, 0, 0));
    // Fireplaces darken as the lightning brightens: an intensity of 0 gives 255 and 0.5 gives
    // trunc(127.5) = 127.
    const float c = std::trunc(255 - g.lightning_intensity * 255);
    api::EntityColor(f->ent, c, c, c);
  }
}

void RestartLoop(TChannelPtr& channel, const TSoundPtr& sound, float volume) {
  channel = CueSound(sound);
  SetChannelVolume(channel, volume);
  ResumeChannel(channel);
}

// Step 7: T switches the storm sounds.
void ReadStormKey(GameState& g) {
  // Turning the storm off stops all three channels. Turning it on restarts only storm and wind;
  // thunder comes back through UpdateLightning.
  if (KeyHitCount('T') == 0) return;
  g.storm_sounds = 1 - g.storm_sounds;
  if (g.storm_sounds == 0) {
    StopChannel(g.storm_channel);
    StopChannel(g.wind_channel);
    StopChannel(g.thunder_channel);
  } else {
    RestartLoop(g.storm_channel, g.storm_sound, 0.0625f);
    RestartLoop(g.wind_channel, g.wind_sound, 0.0625f);
  }
}

// Step 8.
void ApplyMouseLook(GameState& g) {
  // On the frame mouse look is turned on, the previous value is brought level, so this branch runs
  // only once for each switch.
  if (g.mouse_look == 1 && g.mouse_look != g.previous_mouse_look) {
    g.previous_mouse_look = g.mouse_look;
    UpdateMouseLook(g.game_camera, 16, 2);
  }
  if (g.mouse_look == 1) UpdateMouseLook(g.game_camera, 16, 2);
  if (g.mouse_look == 0 && g.mouse_look != g.previous_mouse_look) {
    g.previous_mouse_look = g.mouse_look;
    // Leaving mouse look clears the pitch and turns the camera back to the grid facing, in steps
    // of 90 degrees.
    g.mouse_pitch = 0;
    api::RotateEntity(g.game_camera, 0, static_cast<float>(-g.facing * 90), 0, 0);
  }
}

// Steps 9 and 10: the right button switches the torch; the light follows the switch.
void ApplyTorch(GameState& g) {
  // On the first frame this runs without a click. torch_state starts at 1, so the game opens with
  // the off sound and the torch off (0).
  if (MouseHitCount(MOUSE_RIGHT) != 0 || g.first_frame == 1) {
    if (g.torch_state == 0) {
      RestartLoop(g.torch_switch_channel, g.torch_on_sound, 0.25f);
      RestartLoop(g.torch_loop_channel, g.torch_sound, 0.25f);
    } else {
      RestartLoop(g.torch_switch_channel, g.torch_off_sound, 0.25f);
      StopChannel(g.torch_loop_channel);
    }
    g.torch_state = 1 - g.torch_state;
  }
  // This runs every frame, not only on a switch, because FlickerLight varies the lit torch from
  // frame to frame.
  if (g.torch_state == 0) {
    api::LightRange(g.torch_light, 0);
    api::LightColor(g.torch_light, 16, 24, 32);
    g.torch_intensity = 0.75f;
    api::LightConeAngles(g.torch_light, 0, 360);
  } else {
    api::LightRange(g.torch_light, 20000);
    FlickerLight(g.torch_light, 8, 8, 255, 224, 175);
    g.torch_intensity = 1.0f;
    api::LightConeAngles(g.torch_light, 0, 115);
  }
}

// Step 13: the thunderstorm.
void UpdateLightning(GameState& g) {
  const int now = Clock();
  // A new flash starts once the scheduled time has passed, on Enter, or on the first frame. The
  // next flash is set up to 30 seconds later.
  if (now > g.next_flash_time || g.forced_flash == 1 || g.first_frame == 1) {
    g.flash_active = 1;
    g.flash_intensity = RandomInt(5, 30);
    g.next_flash_time = now + RandomInt(0, 30000);
    g.flash_brightness = RandomInt(64, 256);
    g.previous_flash_type = g.flash_type;
    // Draws again until the type differs from the last flash, so the same thunder sound does not
    // play twice in a row.
    do {
      g.flash_type = RandomInt(1, 5);
    } while (g.flash_type == g.previous_flash_type);
    if (g.first_frame == 1) {
      // The opening flash is fixed. Intensity 25 is not above 25, so it is never a big flash.
      g.flash_intensity = 25;
      g.flash_type = 0;
      g.flash_brightness = 256;
    }
    g.big_flash = g.flash_intensity > 25 && g.flash_brightness > 192 ? 1 : 0;
    // Type 0 is shared by the opening flash and big flashes: both use thunder sound 0.
    if (g.big_flash == 1) g.flash_type = 0;
  }
  if (g.flash_active != 1) return;
  // This overrides the 0.75 or 1.0 that ApplyTorch set earlier in the same frame, for as long as
  // the flash lasts.
  g.torch_intensity = 2.0f;
  // Brightness changes by a random step between -2*intensity and +intensity, so it drifts down
  // until it hits 0 and the flash ends. The starting 512 is clamped to 255 on the first step.
  g.flash_brightness = std::clamp(g.flash_brightness + RandomInt(-2 * g.flash_intensity, g.flash_intensity), 0, 255);
  if (g.flash_brightness == 0) g.flash_active = 0;
  // Brightness 255 gives 15.9375 and brightness 16 gives 1.
  g.lightning_intensity = static_cast<float>(g.flash_brightness) / 16;
  // A new thunder clap waits until the previous one has finished.
  if (!ChannelPlaying(g.thunder_channel) && g.storm_sounds == 1) {
    g.thunder_channel = CueSound(g.thunder_sounds[static_cast<size_t>(g.flash_type)]);
    SetChannelVolume(g.thunder_channel, static_cast<float>(RandomReal(0.125, 0.25)));
    if (g.big_flash == 1) SetChannelVolume(g.thunder_channel, static_cast<float>(RandomReal(0.25, 0.5)));
    ResumeChannel(g.thunder_channel);
  }
}

// Step 14: props beyond 1500 units are hidden.
void CullProps(GameState& g) {
  for (const auto& p : TGameModelPlacement::list) {
    // Every prop is hidden first and shown again only when it is within kCullDistance.
    api::HideEntity(p->ent);
    if (api::EntityDistance(p->ent, g.game_camera) < kCullDistance) api::ShowEntity(p->ent);
    api::EntityOrder(p->ent, g.show_models == 1 ? -1000 : 0);
  }
}

// The column or row of the cell a coordinate lies in, trunc(|coordinate| / kCellSize): held to
// the int range, -1 for NaN.
int CellNumber(float coordinate) { return SaturatingCast<int>(std::fabs(coordinate / kCellSize), -1); }

void CountFrame(GameState& g) {
  ++g.frames_this_second;
  const int now = Clock();
  // The count is taken once at least 1000 ms have passed. The average is an integer division over
  // the seconds counted so far.
  if (now - g.second_start >= 1000) {
    g.second_start = now;
    g.frames_per_second = g.frames_this_second;
    g.frames_this_second = 0;
    g.fps_sum += g.frames_per_second;
    ++g.seconds_counted;
    g.average_fps = g.fps_sum / g.seconds_counted;
  }
}

// Step 18: six lines of white text over the picture.
void DrawStatus(GameState& g) {
  // Computed before the early return. CellNumber has no upper bound, so the displayed cell can lie
  // outside the grid.
  const int cell_x = CellNumber(api::EntityX(g.game_camera, 0));
  const int cell_z = CellNumber(api::EntityZ(g.game_camera, 0));
  if (g.status_display != 1) return;
  // Frames are counted only while the status display is on.
  CountFrame(g);
  const auto n = [](auto v) { return std::to_string(v); };
  DrawOverlayText(0, 0, "FPS [average FPS].: " + n(g.frames_per_second) + " [" + n(g.average_fps) + "]");
  DrawOverlayText(0, 15, "Position on map...: " + n(cell_x) + "x" + n(cell_z) + " (" +
                             n(SaturatingCast<int>(api::EntityX(g.game_camera, 1))) + "," +
                             n(SaturatingCast<int>(api::EntityZ(g.game_camera, 1))) + ")");
  DrawOverlayText(0, 30, "Player Orientation: " + CompassWord(g.grid_yaw));
  // The & 1 keeps the index at 0 or 1 for the two-entry tables.
  DrawOverlayText(0, 45, "Torchlight Status.: " + g.off_on[static_cast<size_t>(g.torch_state & 1)]);
  DrawOverlayText(0, 60, "Next Lighting in..: " + n((g.next_flash_time - Clock()) / 1000) +
                             " Seconds [Intensity: " + n(g.flash_intensity) + ", Type: " + n(g.flash_type) + "]");
  DrawOverlayText(0, 75, "Door Collision?...: " + g.no_yes[static_cast<size_t>(g.on_door_cell & 1)]);
}

// Step 19: the door cell under the camera; the door-open sound plays once a visit.
void CheckDoorCell(GameState& g) {
  g.on_door_cell = 0;
  const int cell_x = CellNumber(api::EntityX(g.game_camera, 0));
  const int cell_z = CellNumber(api::EntityZ(g.game_camera, 0));
  const auto door = GridEntity(cell_x, cell_z);
  // Also returns when the camera is outside the grid, because GridEntity returns null there. A
  // func_door counts only if its spawnflags has a bit set other than 32.
  if (!door || door->ClassName != "func_door" || (door->spawnflags & 32) == door->spawnflags) return;
  if (g.door_opened == 0) {
    g.door_channel = CueSound(g.door_open_sound);
    SetChannelVolume(g.door_channel, static_cast<float>(RandomReal(0.25, 0.5)));
    ResumeChannel(g.door_channel);
  }
  g.on_door_cell = 1;
  g.door_opened = 1;
}

}  // namespace

void RunFrame() {
  GameState& g = Game();
  g.forced_flash = 0;
  // Rises and falls between 0 and 1. The sine advances half a degree per millisecond, so one cycle
  // takes 720 ms.
  g.time = static_cast<float>((1 + SinDegrees(Clock() / 2.0)) / 2);
  ReadKeys(g);
  AnimateFlames(g);
  ReadStormKey(g);
  ApplyMouseLook(g);
  // The torch runs after mouse look and before lightning, because UpdateLightning may override
  // torch_intensity during a flash.
  ApplyTorch(g);
  UpdateGridMovement();
  api::Wireframe(g.wireframe);
  UpdateLightning(g);
  CullProps(g);
  api::CameraRange(g.game_camera, 1, 2000);
  // Cleared after the torch and lightning have used it, so their first-frame setup happens once.
  g.first_frame = 0;
  api::UpdateWorld(1);
  api::RenderWorld();
  // Drawn after RenderWorld, so the text lies over the rendered picture.
  DrawStatus(g);
  CheckDoorCell(g);
}

void PresentFrame() {
  GameState& g = Game();
  if (g.vsync == 1) {
    WaitTimer(g.frame_timer);
    // With V-sync the flip waits for the frame timer's tick; without it, the frame is flipped at
    // once.
    FlipGraphics(-1);
  } else {
    FlipGraphics(0);
  }
}

void RunFrameLoop() {
  while (!AppTerminateRequested()) {
    RunFrame();
    PresentFrame();
  }
  // Reached only on a terminate request. Esc ends the program inside RunFrame instead.
  EndProgram(0);
}
