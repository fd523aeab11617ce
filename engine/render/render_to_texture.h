// The framebuffer-object side of render to texture (the operations are Texture members): whether
// framebuffer objects may be used, the per-texture framebuffer pairs, and cube-face storage for
// callers that render into a cube map themselves.
#pragma once

class Texture;

namespace engine {

// Framebuffer objects are used when the context offers OpenGL 3.0 or ARB_framebuffer_object and
// they are allowed (the default). Tests turn them off to take the road of a driver without them.
void AllowFramebufferObjects(bool allowed);
bool FramebufferObjectsAvailable();

// Binds the texture to be rendered into as a cube map (cube) or a 2D texture, for a caller that
// renders into it itself. False, with the engine's line and nothing bound, where it cannot be: a
// cube map whose faces are not square, or a GL texture of another kind than the one asked for.
bool BindForRender(const Texture& texture, bool cube);

// Gives each face of the cube map bound on GL_TEXTURE_CUBE_MAP that has no level-0 storage yet
// blank storage as an upload of the texture's size makes it (the mipmap builder's power of two,
// with its levels), so the driver never meets the cube with faces missing or of two sizes. Faces
// with storage of any size keep it and their pixels.
void AllocateCubeFaces(const Texture& texture);

// A pair {framebuffer, renderbuffer} that lives for the rest of the run, names not yet made.
unsigned int* NewFramebufferPair();
// Deletes the pair's GL names and zeroes them; the next camera form makes new ones. Null is
// ignored.
void DeleteFramebufferPair(unsigned int* pair);

}  // namespace engine
