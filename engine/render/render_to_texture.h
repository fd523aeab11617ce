// The framebuffer-object side of render to texture (the operations are Texture members): whether
// framebuffer objects may be used, and the per-texture framebuffer pairs.
#pragma once

namespace engine {

// Framebuffer objects are used when the context offers OpenGL 3.0 or ARB_framebuffer_object and
// they are allowed (the default). Tests turn them off to take the road of a driver without them.
void AllowFramebufferObjects(bool allowed);
bool FramebufferObjectsAvailable();

// A pair {framebuffer, renderbuffer} that lives for the rest of the run, names not yet made.
unsigned int* NewFramebufferPair();
// Deletes the pair's GL names and zeroes them; the next camera form makes new ones. Null is
// ignored.
void DeleteFramebufferPair(unsigned int* pair);

}  // namespace engine
