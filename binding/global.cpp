// TGlobal's static mirrors, the class-wide mirror refresh and the module-level list functions.
#include "binding/global.h"

#include "binding/action.h"
#include "binding/camera_light.h"
#include "binding/pick_maths.h"
#include "binding/shader.h"
#include "binding/terrain.h"
#include "engine/commands/field_access.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

// Each of these stays null until InitGlobals binds it, so reading one before the graphics set-up
// dereferences null.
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
  // The engine starts before any static field is looked up and before the other classes bind their
  // globals.
  engine::StartEngine();
  using commands::kGlobalClass;
  // Each pointer aims at a static member of the engine's global class, chosen by field index, so a
  // write through it changes the engine's value directly.
  width = commands::StaticIntField(kGlobalClass, 1);
  height = commands::StaticIntField(kGlobalClass, 2);
  depth = commands::StaticIntField(kGlobalClass, 3);
  mode = commands::StaticIntField(kGlobalClass, 4);
  rate = commands::StaticIntField(kGlobalClass, 5);
  ambient_red = commands::StaticFloatField(kGlobalClass, 6);
  ambient_green = commands::StaticFloatField(kGlobalClass, 7);
  ambient_blue = commands::StaticFloatField(kGlobalClass, 8);
  vbo_enabled = commands::StaticIntField(kGlobalClass, 10);
  vbo_min_tris = commands::StaticIntField(kGlobalClass, 11);
  shadows_enabled = commands::StaticIntField(kGlobalClass, 12);
  anim_speed = commands::StaticFloatField(kGlobalClass, 13);
  fog_enabled = commands::StaticIntField(kGlobalClass, 14);
  blend_state = commands::StaticIntField(kGlobalClass, 17);
  blend_mode_state = commands::StaticIntField(kGlobalClass, 18);
  normal_array_state = commands::StaticIntField(kGlobalClass, 19);
  color_array_state = commands::StaticIntField(kGlobalClass, 20);
  // The root is wrapped once; a later set-up keeps that wrapper and the mirrors that hang on it.
  Pivot* root = commands::StaticPivotField(kGlobalClass, 15);
  // Looking the root up first stops a second set-up from putting a replacement wrapper for the
  // same pivot into entity_map.
  root_pivot = TPivot::GetObject(root);
  if (!root_pivot) root_pivot = TPivot::CreateObject(root);
  // The camera, entity, light, pick, terrain and shadow globals are bound in turn, after
  // root_pivot holds a wrapper.
  TCamera::InitGlobals();
  TEntity::InitGlobals();
  TLight::InitGlobals();
  TPick::InitGlobals();
  TTerrain::InitGlobals();
  TShadowObject::InitGlobals();
}

void TGlobal::CopyList(const EntityMirrorPtr& list) {
  // One overload per mirror element type; the list's pointer type picks which class's CopyList_
  // does the rebuild.
  TEntity::CopyList_(list);  // every entity mirror: entities, animated, cameras, lights, pickable
}

void TGlobal::CopyList(const TextureMirrorPtr& list) { TTexture::CopyList_(list); }
void TGlobal::CopyList(const TerrainMirrorPtr& list) { TTerrain::CopyList_(list); }
void TGlobal::CopyList(const ActionMirrorPtr& list) { TAction::CopyList_(list); }

void TGlobal::ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                           const std::shared_ptr<TEntity>& entity) {
  // With no entity there is no engine child list to append to, so nothing happens; otherwise list
  // must be that entity's child_list.
  if (entity) entity->ListPushBack(list, object);
}

// Free-function forms that forward to the TGlobal statics, so callers can refresh or append
// without naming the class.
void CopyList(const EntityMirrorPtr& list) { TGlobal::CopyList(list); }
void CopyList(const TextureMirrorPtr& list) { TGlobal::CopyList(list); }
void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                  const std::shared_ptr<TEntity>& entity) {
  TGlobal::ListPushBack(list, object, entity);
}
