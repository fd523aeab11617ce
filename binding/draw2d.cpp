// TKorv2D and TUtility.
#include "binding/draw2d.h"

#include <GL/glew.h>

#include <cstring>

#include "binding/global.h"
#include "engine/scene/global.h"
#include "framework/graphics.h"

namespace {

constexpr GLbitfield kAllAttributeBits = 0xFFFFF;  // the twenty defined attribute bits

// Only the active texture unit is affected; BeginVell2D calls this once per unit.
void DisableTexturing() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_2D);
}

// The engine's 3D states and state caches after 2D drawing, and the current camera's fog.
void RestoreEngineStates() {
  // The cached values are set directly, not read back from GL, so the engine's next 3D drawing
  // compares against these values.
  Global::blend_enabled_cache = 0;
  Global::blend_mode_cache = 1;
  Global::fullbright_cache = 0;
  Global::vertex_colour_cache = 1;
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
  TGlobal::RestoreCameraFog();
}

void ForEachMatrixMode(bool push) {
  GLenum modes[4] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE, GL_COLOR};
  // Without the imaging subset only three stacks are touched, so a push here and a pop later stay
  // matched.
  int count = TKorv2D::ColourMatrixOffered() ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    glMatrixMode(modes[i]);
    // Each matrix mode has its own stack, so popping in the same order as pushing still restores
    // every one.
    push ? glPushMatrix() : glPopMatrix();
  }
}

}  // namespace

bool TKorv2D::ColourMatrixOffered() {
  // Any forced value of 0 or more overrides the driver's answer; only -1 and other negatives ask
  // it.
  if (force_colour_matrix >= 0) return force_colour_matrix != 0;
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // A null extension string, as with no current context, counts as not offered.
  return extensions && std::strstr(extensions, "GL_ARB_imaging") != nullptr;
}

void TKorv2D::BeginVell2D() {
  int vx = 0, vy = 0, vw = 0, vh = 0;
  // The 2D viewport is read before the matrix set-up and written back after it.
  Get2DViewport(vx, vy, vw, vh);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Top 0 and bottom the graphics height put y 0 at the top of the window, one unit per pixel.
  glOrtho(0, Global::width, Global::height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Set2DViewport(vx, vy, vw, vh);
  GLint units = 1;
  // Stays 1 if the query writes nothing, so at least unit 0 is cleared.
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    DisableTexturing();
  }
  // Unit 0 is made active again so that the framework's texturing below goes to the first unit.
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, Global::width, Global::height);
  glScissor(0, 0, Global::width, Global::height);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
}

void TKorv2D::EndVell2D() {
  DisableTexturing();
  glDisable(GL_BLEND);
  TGlobal::EnableStates();
  RestoreEngineStates();
}

void TKorv2D::SaveState() {
  // All attribute bits first, then every client attribute, then one level on each matrix stack.
  glPushAttrib(kAllAttributeBits);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  ForEachMatrixMode(true);
}

void TKorv2D::EndMini2D() {
  // The state is pushed before anything changes, so BeginMini2D's pops give back exactly what the
  // framework left.
  SaveState();
  TGlobal::EnableStates();
  glDisable(GL_TEXTURE_2D);
  RestoreEngineStates();
}

void TKorv2D::BeginMini2D() {
  // The pops undo SaveState's pushes in reverse order: client attributes, attributes, then the
  // matrix stacks.
  glPopClientAttrib();
  glPopAttrib();
  ForEachMatrixMode(false);
}

float TUtility::UpdateValue(float current, float target, float factor) {
  // 0 towards 10 with factor 0.25 gives 2.5; factor 1 gives the target, and 0 leaves the current
  // value.
  return current + factor * (target - current);
}
