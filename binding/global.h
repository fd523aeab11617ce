// TGlobal: the binding's world-wide state. Its static mirrors point at the engine's world statics
// once InitGlobals has run (from the graphics set-up), root_pivot wraps the engine's root pivot,
// and current_camera is the camera wrapper last made, shown or rendered into a texture (no object
// once that camera is freed). The graphics and world commands are declared further down by the
// files that define them.
#pragma once

#include <memory>

#include "binding/entity.h"
#include "binding/texture.h"

class TCamera;
class TPivot;
class TShader;

class TGlobal : public Object {
 public:
  static int *width, *height, *depth, *mode, *rate;
  static float *ambient_red, *ambient_green, *ambient_blue;
  static int *vbo_enabled, *vbo_min_tris, *shadows_enabled;
  static float* anim_speed;
  static int* fog_enabled;
  static std::shared_ptr<TPivot> root_pivot;
  static int *blend_state, *blend_mode_state, *normal_array_state, *color_array_state;
  static std::shared_ptr<TShader> ambient_shader;
  static std::shared_ptr<TCamera> current_camera;

  // Binds the static mirrors of TGlobal, then of TCamera, TEntity, TLight and TPick, and wraps
  // the root pivot. Running it again rebinds them (the wrappers made meanwhile stay).
  static void InitGlobals();
  // Refreshes whichever class-wide mirror list is; any other list is left alone.
  static void CopyList(const EntityMirrorPtr& list);
  static void CopyList(const TextureMirrorPtr& list);
  // entity.ListPushBack(list, object).
  static void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                           const std::shared_ptr<TEntity>& entity);
};

// Module-level forms of the two above.
void CopyList(const EntityMirrorPtr& list);
void CopyList(const TextureMirrorPtr& list);
void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                  const std::shared_ptr<TEntity>& entity);
