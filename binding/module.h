// The binding's start and graphics set-up, the overlay text and the 2D bracket, as the
// application calls them (module-level functions).
#pragma once

#include <string>

// Starts the binding once (later calls return at once): the runtime, the wrapper registry, the
// pixmap loaders (BMP, PNG, JPEG), the desktop mode and the mesh-loader chain. Returns 0.
int InitEngineModule();

// Sets the engine up on OpenGL graphics. flags -1 stand for 62 (double buffer, alpha, depth,
// stencil, accumulation), -2 for 30 (all but accumulation). Modes 0 and 1 open with the given
// colour depth (the desktop's for 0); every other mode with depth 0 (a window). on_canvas 0
// opens framework graphics of the given size; any other value uses the current GL context (the
// launcher's canvas). Returns 0.
// The flags and the colour depth that InitGraphics3D opens with for the ones it is given.
int GraphicsFlagsFor(int flags);
int GraphicsDepthFor(int depth, int mode);

int InitGraphics3D(int width, int height, int depth, int mode, int rate, int flags, int on_canvas);

// White bitmap-font text at (x, y) pixels from the top left, over the 3D picture. Leaves lighting
// on and blending and 2D texturing off.
void DrawOverlayText(int x, int y, const std::string& text);

// The 2D bracket (TKorv2D).
void BeginVell2D();
void EndVell2D();
void BeginMini2D();
void EndMini2D();
