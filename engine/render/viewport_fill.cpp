#include "engine/render/viewport_fill.h"

#include <GL/glew.h>

namespace engine {

void SetFillMaterial(float red, float green, float blue, float ambient_alpha, float alpha) {
  const GLfloat ambient[4] = {red, green, blue, ambient_alpha};
  // Lit alpha is the diffuse alpha: it carries the fill's opacity.
  const GLfloat diffuse[4] = {0, 0, 0, alpha};
  const GLfloat specular[4] = {0, 0, 0, 0.5f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 0);
}

void DrawViewportQuad() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Normalised device coordinates: the quad is the whole viewport, wound front-facing.
  static const GLfloat kCorners[8] = {-1, 1, -1, -1, 1, -1, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexPointer(2, GL_FLOAT, 0, kCorners);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace engine
