// Fixed-function settings of one texture unit that every drawing path shares: sampling,
// coordinate generation for sphere and cube maps, the texture environment of a blend mode, and
// the texture matrix. Each works on the active unit; binding the image and the coordinate arrays
// stay with the caller, whose needs differ.
#pragma once

#include <GL/glew.h>

class Texture;

namespace engine {

// Sampling of the unit's image: on target, flag 8 (mipmapped) gives linear filters with
// mipmaps, otherwise plain filters; flag 4 (masked) switches the alpha test; flags 16 and 32
// clamp u and v of the 2D target, which otherwise repeat.
void SetSampling(GLenum target, const Texture& tex, GLint plain);

// Flags 64 (sphere map) and 128 (cube map) switch coordinate generation on; a cube map binds
// cube_image to GL_TEXTURE_CUBE_MAP with clamped, unfiltered sampling and generates coordinates
// as the texture's cube mode says. Returns true when this unit generates coordinates; with
// neither flag it makes no call and returns false.
bool SetTextureGeneration(const Texture& tex, GLuint cube_image);

// Switches off the cube map target and all three generated coordinates of the active unit.
void DisableTextureGeneration();

// The texture environment of a blend mode: 0 replace, 1 decal, 3 add, 4 dot3, 5 modulate x 2,
// anything else modulate.
void SetTextureEnvironment(int blend);

// Loads the unit's texture matrix from the texture's position, angle and scale. Sphere and cube
// maps are flipped; a cube map also undoes the rotation of the current modelview matrix, so
// reflections are taken in world space.
void LoadTextureMatrix(const Texture& tex);

// Puts a unit back to untextured after a draw: selects it (server and client side), loads the
// identity texture matrix, switches off target and the unit's coordinate array, and with texgen
// also the generated coordinates. The unit stays selected, the matrix mode GL_TEXTURE.
void ResetTextureUnit(int unit, GLenum target, bool texgen);

}  // namespace engine
