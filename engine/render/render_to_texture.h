// The framebuffer-object side of render to texture (the operations are Texture members): whether
// framebuffer objects may be used, and the per-texture framebuffer pairs.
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

// A pair {framebuffer, renderbuffer} that lives for the rest of the run, names not yet made.
unsigned int* NewFramebufferPair();
// Deletes the pair's GL names and zeroes them; the next camera form makes new ones. Null is
// ignored.
void DeleteFramebufferPair(unsigned int* pair);

}  // namespace engine
