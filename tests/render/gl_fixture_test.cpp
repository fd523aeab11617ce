// The headless context draws real pictures: a lit, textured triangle through the fixed-function
// pipeline with client vertex arrays, checked against values worked out by hand. And the state one
// test leaves on the shared context does not reach the next.
#include <array>
#include <limits>

#include "support/gl_context.h"

namespace {

class GLFixtureTest : public GLTest {
 protected:
  static int GetInt(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  }
  static std::array<float, 16> Matrix(GLenum which) {
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
  }
};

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

TEST_F(GLFixtureTest, WhatATestLeavesIsGoneAtTheNextSetUp) {
  // A test that leaves lights on (one of a colour that is not a number), levels pushed, matrices
  // moved on a second texture unit too, and a framebuffer and a buffer bound.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float odd[4] = {nan, 1, nan, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, odd);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_LIGHT5);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glTranslatef(1, 2, 3);
  glActiveTexture(GL_TEXTURE1);
  glMatrixMode(GL_TEXTURE);
  glScalef(2, 2, 2);
  GLuint framebuffer = 0, renderbuffer = 0, buffer = 0;
  glGenFramebuffersEXT(1, &framebuffer);
  glGenRenderbuffersEXT(1, &renderbuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glClearColor(0, 1, 0, 1);

  TearDown();
  SetUp();

  for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 8; ++light) EXPECT_FALSE(glIsEnabled(light)) << light;
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  std::array<float, 4> diffuse{};
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse.data());
  EXPECT_EQ(diffuse, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), 1);  // the level set-up saves
  EXPECT_EQ(GetInt(GL_CLIENT_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(GetInt(GL_PROJECTION_STACK_DEPTH), 1);
  EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(Matrix(GL_PROJECTION_MATRIX), identity);
  glActiveTexture(GL_TEXTURE1);
  EXPECT_EQ(Matrix(GL_TEXTURE_MATRIX), identity);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(GetInt(GL_RENDERBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(GetInt(GL_ARRAY_BUFFER_BINDING), 0);
  ExpectPixel(10, 10, {0, 0, 0, 255}, 0);  // cleared to black, on the surface
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteFramebuffersEXT(1, &framebuffer);
  glDeleteRenderbuffersEXT(1, &renderbuffer);
  glDeleteBuffers(1, &buffer);
}

}  // namespace
