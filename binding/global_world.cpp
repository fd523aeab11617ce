// TGlobal's graphics set-up and world commands.
#include <GL/glew.h>

#include "binding/camera_light.h"
#include "binding/draw2d.h"
#include "binding/global.h"
#include "binding/hardware_info.h"
#include "binding/mesh.h"
#include "binding/shader.h"
#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/scene/global.h"

// GraphicsInit calls this after SaveState, so the saved level holds the state from before these
// were turned on.
void TGlobal::EnableStates() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
}

void TGlobal::GraphicsInit() {
  TTexture::TextureFilter("", 9);
  glewInit();  // under a headless context this reports a missing display after loading everything
  THardwareInfo::GetInfo();
  // The engine's VBO flag follows the hardware report read just above, which needs glewInit to
  // have run first.
  Global::vbo_enabled = THardwareInfo::VBOSupport ? 1 : 0;
  // Saved before EnableStates and the settings below, so the level BeginMini2D pops holds the
  // state from before them.
  TKorv2D::SaveState();  // BeginMini2D takes this level back
  EnableStates();
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glClearDepth(1.0);
  // With a clear depth of 1 and LEQUAL, a fragment at the far plane still passes, as does one
  // redrawn at equal depth.
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Passes fragments whose alpha is at least 0.5; the test has effect only where GL_ALPHA_TEST is
  // enabled, which EnableStates leaves alone.
  glAlphaFunc(GL_GEQUAL, 0.5f);
}

void TGlobal::Wireframe(int on) { commands::Wireframe(on); }

void TGlobal::AmbientLight(float red, float green, float blue) { commands::AmbientLight(red, green, blue); }

void TGlobal::ClearCollisions() { commands::ClearCollisions(); }

void TGlobal::Collisions(int src_type, int dest_type, int method, int response) {
  commands::Collisions(src_type, dest_type, method, response);
}

void TGlobal::ClearWorld(int entities, int brushes, int textures) {
  // Wrappers are retired first, while the engine objects they point at still exist; retiring them
  // after the clear would leave wrappers aimed at freed entities.
  ForgetWorld(entities, brushes, textures);
  commands::ClearWorld(entities, brushes, textures);
}

void TGlobal::UpdateWorld(float anim_speed) {
  commands::UpdateWorld(anim_speed);
  // The update may pose meshes, so posed mirrors are refreshed right after it.
  TMesh::RefreshPosedMirrors();
}

void TGlobal::RenderWorld() {
  commands::RenderWorld();
  TShadowObject::RefreshVolumeMirrors();
}

void TGlobal::RenderCamera(const std::shared_ptr<TCamera>& camera) {
  // A null camera renders nothing.
  if (camera) camera->Render();
}

void TGlobal::UpdateEntityAnim(const std::shared_ptr<TMesh>& mesh) {
  if (auto* m = EngineOf<Mesh>(mesh)) {
    Global::UpdateEntityAnim(m);
    // The pose just computed may have changed anim_surf_list, so its mirror is rebuilt at once.
    mesh->CopyList(mesh->anim_surf_list);
  }
}

std::string TGlobal::FramebufferStatusText(unsigned int status) {
  switch (status) {
    case 0x8CD5: return "FBO created";
    case 0x8CD6: return "Incomplete attachment";
    case 0x8CD7: return "Missing attachment";
    case 0x8CD9: return "Incomplete dimensions";
    case 0x8CDA: return "Incomplete formats";
    case 0x8CDB: return "Incomplete draw buffer";
    case 0x8CDC: return "Incomplete read buffer";
    case 0x8CDD: return "Type is not Supported";
    // Any other status is reported with its number in decimal.
    default: return "FBO unsuccessful: " + std::to_string(status);
  }
}

int TGlobal::CheckFramebufferStatus(unsigned int target) {
  DebugLog(FramebufferStatusText(glCheckFramebufferStatusEXT(target)));
  // Always 0 whatever the status; the result reaches only the debug log.
  return 0;
}

void TGlobal::RestoreCameraFog() {
  if (!current_camera) return;
  // current_camera may be a camera no longer on camera_list; its fog is re-applied only if it is
  // found there, and the scan stops at the first match.
  for (const auto& camera : *TCamera::camera_list) {
    if (camera == current_camera) {
      current_camera->UpdateFog();
      return;
    }
  }
}
