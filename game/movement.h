// Grid movement, mouse look and the torch flicker. The player steps one 128-unit cell at a time
// (16 frames of 8 units) and turns a quarter at a time (15 frames of 6 degrees); the camera
// stands at eye height 72 in the middle of its cell. North is the engine's +z, east +x; cell
// (column, row) has its centre at x = column * 128 + 64, z = -(row * 128 + 64).
#pragma once

#include "binding/api.h"
#include "framework/runtime.h"

// Puts the camera in the middle of the cell facing the compass word ("N", "E", "S", "W"; any
// other word keeps the facing), and starts mouse look at the grid yaw - 90.
void PlacePlayer(int column, int row, const std::string& word);
// The per-frame step and turn logic with its walk and door-closing sounds.
void UpdateGridMovement();
// Turns the camera by twice the accumulated mouse angles; the game passes 16 and 2.
void UpdateMouseLook(const api::CameraP& camera, float divisor, float factor);
// Mouse look from the framework's mouse speeds, clamped in pitch (nothing in the game calls it).
void UpdateMouseLookClamped(const api::CameraP& camera, float divisor);
// The emit-event hook that feeds mouse look: keeps the pointer position and its last movement.
// The first mouse-move event only gives the position (its movement is 0). Returns no object for
// every event.
ObjectPtr MouseMoveHook(int id, const ObjectPtr& data);
// Changes the light's colour by a flicker every 5 to 10 ms.
void FlickerLight(const api::LightP& light, int base, float amount, int red, int green, int blue);
// FlickerLight that also swings the light's range (nothing in the game calls it).
void FlickerLightRange(const api::LightP& light, int base, float amount, int red, int green, int blue);
// Moves the pointer to the middle of the graphics and drops the mouse speeds so far.
void RecenterMouse();

// The compass word ("N", "E", "S", "W") of an angle: index trunc(|angle / 90|), modulo 4 so that
// angles of 360 or more come round.
const std::string& CompassWord(float angle);

float FovToZoom(float fov);
float WrapAngle360(float angle);
float MapRange(float value, float in_low, float in_high, float out_low, float out_high, int clamp);
