// TGlobal: the binding's world-wide state. Its static mirrors point at the engine's world statics
// once InitGlobals has run (from the graphics set-up), root_pivot wraps the engine's root pivot,
// and current_camera is the camera wrapper last made, shown or rendered into a texture (no object
// once that camera is freed). The graphics and world commands are declared further down by the
// files that define them.
#pragma once

#include <memory>
#include <string>

#include "binding/entity.h"
#include "binding/texture.h"
#include "framework/graphics.h"

class TAction;
class TCamera;
class TMesh;
class TPivot;
class TShader;
class TTerrain;
using TerrainMirrorPtr = std::shared_ptr<TList<TTerrain>>;
using ActionMirrorPtr = std::shared_ptr<TList<TAction>>;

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
  static void CopyList(const TerrainMirrorPtr& list);
  static void CopyList(const ActionMirrorPtr& list);
  // entity.ListPushBack(list, object).
  static void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                           const std::shared_ptr<TEntity>& entity);

  // ---- Graphics and world (binding/global_world.cpp) ----
  // The framework graphics the last set-up opened (kept as they were by a set-up on a canvas).
  static inline TGraphicsPtr graphics_context;
  // Texture filter, extension loader, hardware report and the engine's GL start state; saves the
  // GL state once more (one level on the attribute and matrix stacks, which BeginMini2D pops).
  static void GraphicsInit();
  // Lighting, depth test, fog, culling, scissor, normalisation and the vertex, colour and normal
  // client arrays on.
  static void EnableStates();
  static void Wireframe(int on);
  static void AmbientLight(float red, float green, float blue);
  static void ClearCollisions();
  static void Collisions(int src_type, int dest_type, int method, int response);
  // Retires the wrappers of everything the world clear frees, then clears the world.
  static void ClearWorld(int entities, int brushes, int textures);
  static void UpdateWorld(float anim_speed);
  // The shadow volumes' surface mirrors follow what the pass built.
  static void RenderWorld();
  static void RenderCamera(const std::shared_ptr<TCamera>& camera);
  static void UpdateEntityAnim(const std::shared_ptr<TMesh>& mesh);
  // Sends the text for target's framebuffer status to the debug log. Returns 0.
  static int CheckFramebufferStatus(unsigned int target);
  static std::string FramebufferStatusText(unsigned int status);
  // Re-applies the fog of current_camera when it is on camera_list.
  static void RestoreCameraFog();
};

// Module-level forms of the two above.
void CopyList(const EntityMirrorPtr& list);
void CopyList(const TextureMirrorPtr& list);
void ListPushBack(const EntityMirrorPtr& list, const std::shared_ptr<TEntity>& object,
                  const std::shared_ptr<TEntity>& entity);
