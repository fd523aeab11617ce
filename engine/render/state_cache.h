// The OpenGL switches that every drawing routine shares, changed only through the four state
// caches of Global: each function compares the wanted state with its cache, makes the OpenGL call
// only on a difference and then records the new state. The caches start at -1 (unknown), so the
// first request always reaches OpenGL.
#pragma once

namespace engine {

void CacheBlendEnabled(bool on);  // GL_BLEND
// glBlendFunc for a brush blend mode: 0 and 1 alpha, 2 multiply, 3 add, 6 the custom factors
// src and dst; any other mode makes no call (the function in force stays) but is recorded.
// Blend 6 is called again when its factors differ from those of the last custom call.
void CacheBlendMode(int blend, int src = 1, int dst = 0);
void CacheFullbright(bool on);  // on: normal array off (lighting from the ambient colour only)
void CacheVertexColour(bool on);  // colour array and GL_COLOR_MATERIAL together

}  // namespace engine
