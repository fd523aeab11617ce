// Global's graphics start-up: the OpenGL state every frame starts from, and the buffer switch
// that follows the driver's version.
#include <GL/glew.h>

#include <cstdlib>

#include "engine/render/texture.h"
#include "engine/scene/global.h"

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
