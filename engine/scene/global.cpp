// Global's statics, the engine start-up that makes the root pivot, and the ambient light. The
// other bodies live with what they do: the collision pairs in engine/geometry/global_collisions.cpp,
// the animation step in engine/geometry/global_animation.cpp, the graphics start-up, the world
// clear, the frame's drawing and the world step in engine/render/global_*.cpp.
#include "engine/scene/global.h"

#include "engine/scene/brush.h"
#include "engine/scene/pivot.h"

constinit int Global::width = 640;
constinit int Global::height = 480;
constinit int Global::depth = 0;
constinit int Global::mode = 0;
constinit int Global::rate = 0;
constinit float Global::ambient_red = 0.5f;
constinit float Global::ambient_green = 0.5f;
constinit float Global::ambient_blue = 0.5f;
constinit int Global::vbo_enabled = 1;
constinit int Global::vbo_min_tris = 0;
constinit int Global::shadows_enabled = 0;
constinit float Global::anim_speed_factor = 1.0f;
constinit int Global::fog_enabled = 0;
constinit Pivot* Global::root_ent = nullptr;
constinit Camera* Global::camera_in_use = nullptr;
constinit int Global::blend_enabled_cache = -1;
constinit int Global::blend_mode_cache = -1;
constinit int Global::fullbright_cache = -1;
constinit int Global::vertex_colour_cache = -1;
constinit Shader* Global::ambient_shader = nullptr;
constinit int Global::fog_state_cache = -1;

namespace engine {

void StartEngine() {
  // The root gets the entity defaults and nothing more: no class name, no parent, no registry.
  if (Global::root_ent == nullptr) Global::root_ent = new Pivot();
}

Entity* ParentOrRoot(Entity* parent) {
  if (parent != nullptr) return parent;
  StartEngine();
  return Global::root_ent;
}

}  // namespace engine

namespace {

// Runs before every static initialiser of default priority in any translation unit, so a
// program's own statics may already create entities. The registries need no start-up: they are
// constant-initialised.
struct EngineStartUp {
  EngineStartUp() { engine::StartEngine(); }
};
__attribute__((init_priority(101))) EngineStartUp engine_start_up;

}  // namespace

// ---- Lighting ----

void Global::AmbientLight(float red, float green, float blue) {
  ambient_red = static_cast<float>(red * kColourScale);
  ambient_green = static_cast<float>(green * kColourScale);
  ambient_blue = static_cast<float>(blue * kColourScale);
}
