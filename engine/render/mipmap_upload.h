// Uploading an RGBA image with its whole mipmap chain: the one place the engine's loaders, the
// render-to-texture upload and the binding's pixmap loads build mipmaps.
#pragma once

namespace engine {

// Builds the mipmap chain of width x height RGBA bytes (rows bottom first, as GL reads them) on
// image_target (GL_TEXTURE_2D or a cube face) of the texture bound to bound_target
// (GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP), with gluBuild2DMipmaps. The texture's filters are the
// same afterwards as before.
void BuildMipmaps(unsigned int bound_target, unsigned int image_target, int width, int height,
                  const unsigned char* pixels);

}  // namespace engine
