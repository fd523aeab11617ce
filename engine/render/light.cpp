#include "engine/render/light.h"

#include <GL/glew.h>

#include <algorithm>

#include "engine/scene/brush.h"
#include "engine/scene/entity_copy.h"

int Light::light_no = 0;
int Light::no_lights = 0;
int Light::max_lights = kGLLights;
int Light::gl_light[kGLLights + 1] = {0,          GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                      GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};

namespace {

// The number of OpenGL light slots in rotation. The count may drift from the lights that exist
// (copies are not counted but are freed like the others), and max_lights can be written from
// outside: the slots never leave 1 to 8.
int SlotsInUse() { return std::clamp(Light::no_lights, 0, kGLLights); }

// The slots a light has switched on since the last free, bit n - 1 for slot n. The count alone
// cannot tell them: copies take slot 1 when no counted light is left, and the count can be written
// from outside.
unsigned slots_lit = 0;

unsigned SlotBit(int n) { return 1u << (n - 1); }

void SwitchOn(int n) {
  glEnable(static_cast<GLenum>(Light::gl_light[n]));
  slots_lit |= SlotBit(n);
}

void SwitchOff(int n) {
  glDisable(static_cast<GLenum>(Light::gl_light[n]));
  slots_lit &= ~SlotBit(n);
}

}  // namespace

Light* Light::CreateLight(int type, Entity* parent) {
  if (no_lights >= std::min(max_lights, kGLLights)) return nullptr;
  no_lights = std::max(no_lights, 0);

  Light* light = new Light();
  if (type <= 0) {
    light->cast_shadow = 0;
    type = -type;
  }
  light->light_type = static_cast<int8_t>(type);
  light->class_name = "Light";
  light->counted_ = true;

  const int n = ++no_lights;
  const GLenum g = gl_light[n];
  SwitchOn(n);
  const float white[4] = {1, 1, 1, 1};
  glLightfv(g, GL_SPECULAR, white);
  const float zero = 0;
  if (light->light_type > 1) glLightfv(g, GL_CONSTANT_ATTENUATION, &zero);
  const float exponent = 10;
  if (light->light_type == 3) glLightfv(g, GL_SPOT_EXPONENT, &exponent);

  light_list.push_back(light);
  light->AddParent(parent);
  entity_list.push_back(light);
  light->UpdateMat();
  return light;
}

Light* Light::CopyEntity(Entity* parent) {
  Light* copy = engine::CopyShell(*this, new Light(), parent, &light_list);
  copy->cast_shadow = cast_shadow;
  copy->light_type = light_type;
  copy->Range = Range;
  copy->red = red;
  copy->green = green;
  copy->blue = blue;
  copy->inner_ang = inner_ang;
  copy->outer_ang = outer_ang;
  return copy;
}

void Light::FreeEntity() {
  Entity::FreeEntity();
  const int in_use = SlotsInUse();
  for (int n = 1; n <= kGLLights; ++n)
    if (n <= in_use || (slots_lit & SlotBit(n)) != 0) SwitchOff(n);
  if (auto it = std::find(light_list.begin(), light_list.end(), this); it != light_list.end())
    light_list.erase(it);
  if (counted_) no_lights = std::max(no_lights - 1, 0);
  delete this;
}

void Light::Update() {
  ++light_no;
  if (light_no > SlotsInUse() || light_no < 1) light_no = 1;
  const GLenum g = gl_light[light_no];

  if (hide == 1) {
    SwitchOff(light_no);
    return;
  }
  SwitchOn(light_no);
  glPushMatrix();
  glMultMatrixf(mat.grid);

  const float directional[4] = {0, 0, 1, 0};
  const float positional[4] = {0, 0, 0, 1};
  glLightfv(g, GL_POSITION, light_type <= 1 ? directional : positional);
  const float diffuse[4] = {red, green, blue, 1};
  glLightfv(g, GL_DIFFUSE, diffuse);
  if (light_type > 1) glLightfv(g, GL_LINEAR_ATTENUATION, &Range);
  if (light_type == 3) {
    const float down_z[3] = {0, 0, -1};
    glLightfv(g, GL_SPOT_DIRECTION, down_z);
    glLightfv(g, GL_SPOT_CUTOFF, &outer_ang);
  }
  glPopMatrix();
}

void Light::SwitchOffEverySlot() {
  for (int n = 1; n <= kGLLights; ++n) SwitchOff(n);
}

void Light::LightRange(float range) { Range = 1 / range; }

void Light::LightColor(float r, float g, float b) {
  red = static_cast<float>(r * kColourScale);
  green = static_cast<float>(g * kColourScale);
  blue = static_cast<float>(b * kColourScale);
}

void Light::LightConeAngles(float inner, float outer) {
  inner_ang = inner * 0.5f;
  outer_ang = outer * 0.5f;
}
