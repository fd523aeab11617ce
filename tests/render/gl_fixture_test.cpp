// The headless context draws real pictures: a lit, textured triangle through the fixed-function
// pipeline with client vertex arrays, checked against values worked out by hand.
#include "support/gl_context.h"

namespace {

class GLFixtureTest : public GLTest {};

TEST_F(GLFixtureTest, LitTexturedTriangleMatchesHandWorkedColours) {
  // A 2x1 texture: left texel (200, 100, 60), right texel (40, 220, 120), nearest filtering.
  const unsigned char texels[] = {200, 100, 60, 255, 40, 220, 120, 255};
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);

  // One directional light at 60 degrees from the surface normal: N.L = cos 60 = 0.5.
  // No ambient anywhere, white diffuse material: colour = texel * 0.5.
  const GLfloat no_ambient[] = {0, 0, 0, 1};
  const GLfloat white[] = {1, 1, 1, 1};
  const GLfloat direction[] = {0, 0.8660254f, 0.5f, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, no_ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, no_ambient);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);

  const GLfloat positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
  const GLfloat normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const GLfloat uvs[] = {0, 0, 1, 0, 0, 1};
  const GLushort corners[] = {0, 1, 2};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glNormalPointer(GL_FLOAT, 0, normals);
  glTexCoordPointer(2, GL_FLOAT, 0, uvs);
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, corners);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &tex);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const int w = testgl::kSurfaceWidth, h = testgl::kSurfaceHeight;
  ExpectPixel(w / 4, h / 4, {100, 50, 30, 255});                   // u = 0.25: left texel
  ExpectPixel(w * 6 / 10, h / 10, {20, 110, 60, 255});             // u = 0.6: right texel
  ExpectPixel(w * 9 / 10, h * 9 / 10, {0, 0, 0, 255}, 0);          // outside the triangle
}

}  // namespace
