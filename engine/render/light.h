// Light: an entity that drives one of OpenGL's eight fixed-function lights, directional, point or
// spot. It takes its position and direction from its world matrix. Counted lights (those made by
// CreateLight) are limited to max_lights; each camera pass calls Update on every light of
// light_list, and Update hands out the OpenGL light slots in rotation. Copies are listed but not
// counted: they share the counted lights' slots. A freed light, counted or a copy, lights no later
// frame: its free switches off every slot a light switched on, and the lights that remain switch
// theirs on again at their next Update.
//
// Member order is part of the interface: the command layer reaches members by their 1-based
// position in this declaration, statics counted (light_no 1 ... outer_ang 13).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/entity.h"

// OpenGL's fixed-function pipeline has eight lights.
inline constexpr int kGLLights = 8;

class Light : public Entity {
 public:
  static int light_no;    // rotating slot counter, 1 to no_lights once in use
  static int no_lights;   // lights CreateLight made that still exist (copies are not counted)
  static int max_lights;  // the most lights CreateLight makes (never more than kGLLights)
  // Slot n (1 to 8) names the OpenGL light GL_LIGHT0 + n - 1; entry 0 is unused.
  static int gl_light[kGLLights + 1];
  static inline constinit std::vector<Light*> light_list{};  // every light, in creation order
  uint8_t cast_shadow = 1;
  int8_t light_type = 0;  // 1 directional, 2 point, 3 spot (0 behaves as directional)
  float Range = 0.001f;   // reciprocal of the range
  float red = 1, green = 1, blue = 1;
  float inner_ang = 0;   // half the inner cone angle, degrees (stored only)
  float outer_ang = 45;  // half the outer cone angle, degrees: the spot cut-off

  // A new light under parent (none: listed under the root pivot), or none when max_lights lights
  // are counted already. A type of 0 or below makes a light that casts no shadow, of the negated
  // type. Switches its OpenGL light on with its fixed settings (needs the context).
  static Light* CreateLight(int type, Entity* parent = nullptr);
  // A copy with its children under parent; the copy is on light_list but not counted, and makes
  // no OpenGL call.
  Light* CopyEntity(Entity* parent = nullptr) override;
  // Switches off every OpenGL light in use (slots 1 to no_lights, and any other slot a light
  // switched on since the last free), leaves light_list, and deletes the light. Only a light CreateLight made lowers
  // no_lights: freeing a copy leaves the count, so the counted lights keep their slots.
  void FreeEntity() override;
  // Takes the next OpenGL light slot and sets it from this light for the current view.
  void Update() override;
  // Switches off all eight OpenGL lights of the current context (the world clear does).
  static void SwitchOffEverySlot();

  void LightRange(float range);
  void LightColor(float red, float green, float blue);  // 0 to 255
  void LightConeAngles(float inner, float outer);       // full angles, degrees

 private:
  Light() = default;
  bool counted_ = false;  // made by CreateLight, so in no_lights; not a field callers reach
};
