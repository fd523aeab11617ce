#include "engine/render/global.h"

#include <GL/glew.h>

#include <cstdlib>
#include <vector>

#include "engine/geometry/picker.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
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

// ---- World functions ----

void Global::Graphics() {
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // The fixed start-up ambient, not the ambient statics (mesh drawing loads those).
  const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const GLfloat two_side = 0;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, &two_side);
  // Every texture loaded from now on gets flags 1 and 8 (mipmapped sampling).
  Texture::TextureFilter("", 9);
  CheckGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

void Global::CheckGLVersion(const char* version) {
  if (std::atof(version ? version : "") < 1.5) vbo_enabled = 0;
}

void Global::AmbientLight(float red, float green, float blue) {
  ambient_red = static_cast<float>(red * kColourScale);
  ambient_green = static_cast<float>(green * kColourScale);
  ambient_blue = static_cast<float>(blue * kColourScale);
}

void Global::ClearWorld(int entities, int /*brushes*/, int textures) {
  if (entities) {
    // The root itself stays: later creations and render walks need it.
    engine::StartEngine();
    std::vector<Entity*>& children = root_ent->child_list;
    while (!children.empty()) {
      Entity* child = children.front();
      child->FreeEntity();
      if (!children.empty() && children.front() == child) children.erase(children.begin());
    }
    Entity::entity_list.clear();
    Entity::animate_list.clear();
    Camera::cam_list.clear();
    // The last pass's entries name meshes that are gone now.
    Camera::render_list.clear();
    ClearCollisions();
    Picker::pick_list.clear();
  }
  if (textures) {
    // FreeTexture always takes its texture off tex_list, so this loop ends.
    while (!Texture::tex_list.empty()) Texture::tex_list.front()->FreeTexture();
    Texture::tex_list.clear();
    Texture::tex_list_all.clear();
  }
}
