// TGlobal's static mirrors, the class-wide mirror refresh and the module-level list functions.
#include "binding/global.h"

#include "binding/camera_light.h"
#include "binding/pick_maths.h"
#include "engine/render/global.h"
#include "engine/scene/pivot.h"

int* TGlobal::width = nullptr;
int* TGlobal::height = nullptr;
int* TGlobal::depth = nullptr;
int* TGlobal::mode = nullptr;
int* TGlobal::rate = nullptr;
float* TGlobal::ambient_red = nullptr;
float* TGlobal::ambient_green = nullptr;
float* TGlobal::ambient_blue = nullptr;
int* TGlobal::vbo_enabled = nullptr;
int* TGlobal::vbo_min_tris = nullptr;
int* TGlobal::shadows_enabled = nullptr;
float* TGlobal::anim_speed = nullptr;
int* TGlobal::fog_enabled = nullptr;
std::shared_ptr<TPivot> TGlobal::root_pivot;
int* TGlobal::blend_state = nullptr;
int* TGlobal::blend_mode_state = nullptr;
int* TGlobal::normal_array_state = nullptr;
int* TGlobal::color_array_state = nullptr;
std::shared_ptr<TShader> TGlobal::ambient_shader;
std::shared_ptr<TCamera> TGlobal::current_camera;

void TGlobal::InitGlobals() {
  engine::StartEngine();
  width = &Global::width;
  height = &Global::height;
  depth = &Global::depth;
  mode = &Global::mode;
  rate = &Global::rate;
  ambient_red = &Global::ambient_red;
  ambient_green = &Global::ambient_green;
  ambient_blue = &Global::ambient_blue;
  vbo_enabled = &Global::vbo_enabled;
  vbo_min_tris = &Global::vbo_min_tris;
  shadows_enabled = &Global::shadows_enabled;
  anim_speed = &Global::anim_speed_factor;
  fog_enabled = &Global::fog_enabled;
  blend_state = &Global::blend_enabled_cache;
  blend_mode_state = &Global::blend_mode_cache;
  normal_array_state = &Global::fullbright_cache;
  color_array_state = &Global::vertex_colour_cache;
  // The root is wrapped once; a later set-up keeps that wrapper and the mirrors that hang on it.
  root_pivot = TPivot::GetObject(Global::root_ent);
  if (!root_pivot) root_pivot = TPivot::CreateObject(Global::root_ent);
  TCamera::InitGlobals();
  TEntity::InitGlobals();
  TLight::InitGlobals();
  TPick::InitGlobals();
}

void TGlobal::CopyList(const EntityMirrorPtr& list) {
  TEntity::CopyList_(list);  // every entity mirror: entities, animated, cameras, lights, pickable
}

void TGlobal::CopyList(const TextureMirrorPtr& list) { TTexture::CopyList_(list); }

void TGlobal::ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                           const std::shared_ptr<TEntity>& entity) {
  if (entity) entity->ListPushBack(list, object);
}

void CopyList(const EntityMirrorPtr& list) { TGlobal::CopyList(list); }
void CopyList(const TextureMirrorPtr& list) { TGlobal::CopyList(list); }
void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                  const std::shared_ptr<TEntity>& entity) {
  TGlobal::ListPushBack(list, object, entity);
}
