// An off-screen OpenGL context for programs without a window (the sample renderer and the
// benchmarks): an EGL pbuffer on Mesa's surfaceless platform with RGBA8, depth 24 and stencil 8,
// a compatibility-profile context, and GLEW initialised.
#pragma once

#include <string>

namespace headless {

// Makes a width x height context current. False, with the reason in *why, when none can be made.
bool CreateContext(int width, int height, std::string* why);
// Writes the width x height framebuffer as a PNG (top row first). False when the file fails.
bool WritePng(const std::string& path, int width, int height);

}  // namespace headless
