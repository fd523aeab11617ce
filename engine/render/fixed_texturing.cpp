/*
 * Sets up one texture unit for fixed-function drawing, acting on whichever unit the caller has
 * made active. A caller typically sets sampling, coordinate generation, environment and matrix for
 * a texture, draws, then calls ResetTextureUnit. The texture's flags decide each setting.
 * SetTextureGeneration's return tells the caller whether to pass texgen to the reset, so
 * DisableTextureGeneration then undoes the generation.
 */
#include "engine/render/fixed_texturing.h"

#include "engine/render/texture.h"

namespace engine {

void SetSampling(GLenum target, const Texture& tex, GLint plain) {
  // The mipmap flag outranks plain for both filters: plain GL_NEAREST with flag 8 still samples
  // linearly.
  const bool mipmapped = (tex.flags & kTextureMipmap) != 0;
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : plain);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : plain);
  // Works with the alpha function Global::Graphics sets (GL_GEQUAL 0.5): masked texels with alpha
  // below 0.5 are not drawn.
  if (tex.flags & kTextureMasked)
    glEnable(GL_ALPHA_TEST);
  else
    glDisable(GL_ALPHA_TEST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (tex.flags & kTextureClampU) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (tex.flags & kTextureClampV) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

bool SetTextureGeneration(const Texture& tex, GLuint cube_image) {
  if (tex.flags & kTextureSphereMap) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // A sphere map alone switches off a cube target and R coordinate left on by an earlier texture
    // on this unit.
    if (!(tex.flags & kTextureCubeMap)) {
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_R);
    }
  }
  if (tex.flags & kTextureCubeMap) {
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube_image);
    for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
      glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    // A cube mode other than 1 or 2 keeps whatever generation mode the unit already had.
    const GLint mode = tex.cube_mode == 1 ? GL_REFLECTION_MAP : tex.cube_mode == 2 ? GL_NORMAL_MAP : 0;
    if (mode != 0)
      for (const GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
  }
  return (tex.flags & (kTextureSphereMap | kTextureCubeMap)) != 0;
}

void DisableTextureGeneration() {
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

void ResetTextureUnit(int unit, GLenum target, bool texgen) {
  // Both selectors are set so the coordinate array switched off below belongs to this unit.
  glActiveTexture(GL_TEXTURE0 + unit);
  glClientActiveTexture(GL_TEXTURE0 + unit);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glDisable(target);
  if (texgen) DisableTextureGeneration();
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void SetTextureEnvironment(int blend) {
  switch (blend) {
    case 0: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); break;
    case 1: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); break;
    case 3: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); break;
    case 4:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
      break;
    case 5:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      // Doubles the modulated colour, so a texel of 0.5 leaves the vertex colour unchanged.
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
      break;
    default: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
  }
}

void LoadTextureMatrix(const Texture& tex) {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // Coordinates are scaled first, then rotated, then translated: the matrix applies these calls in
  // reverse.
  if (tex.u_pos != 0 || tex.v_pos != 0) glTranslatef(tex.u_pos, tex.v_pos, 0);
  if (tex.angle != 0) glRotatef(tex.angle, 0, 0, 1);
  if (tex.u_scale != 1 || tex.v_scale != 1) glScalef(tex.u_scale, tex.v_scale, 1);
  if (tex.flags & kTextureSphereMap) glScalef(1, -1, -1);
  if (tex.flags & kTextureCubeMap) {
    glScalef(1, -1, -1);
    // Reflections are taken in world space: undo the view's rotation.
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    // The transpose of the modelview's upper-left 3x3 inverts its rotation when that part holds no
    // scale.
    const GLfloat inverse[16] = {view[0], view[4], view[8], 0, view[1], view[5], view[9], 0,
                                 view[2], view[6], view[10], 0, 0, 0, 0, 1};
    glMultMatrixf(inverse);
  }
}

}  // namespace engine
