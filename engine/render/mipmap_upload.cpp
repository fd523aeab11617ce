// Mipmap chains through gluBuild2DMipmaps, with the driver's storage made once for the chain.
#include "engine/render/mipmap_upload.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace engine {

// The software renderer sizes a texture's storage when level 0 arrives, guided by the texture's
// minification filter: under a filter without mipmaps, and under the initial one
// (GL_NEAREST_MIPMAP_LINEAR, set or not, which it takes for a texture never meant to be
// mipmapped), it makes room for level 0 alone and clears it, then makes and clears room for
// the whole chain when level 1 comes and copies level 0 across once more. A chosen mipmap filter
// while the chain is built makes room for the whole chain at once. The filter the texture had is
// put back, so it samples as before (drawing sets the filters its flags ask for).
void BuildMipmaps(unsigned int bound_target, unsigned int image_target, int width, int height,
                  const unsigned char* pixels) {
  GLint filter = GL_NEAREST_MIPMAP_LINEAR;
  glGetTexParameteriv(bound_target, GL_TEXTURE_MIN_FILTER, &filter);
  glTexParameteri(bound_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gluBuild2DMipmaps(image_target, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(bound_target, GL_TEXTURE_MIN_FILTER, filter);
}

}  // namespace engine
