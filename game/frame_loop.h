// The frame loop: keys, flames and fireplaces, sound volumes by distance, mouse look and the
// torch, grid movement, the thunderstorm's lightning, distance culling, the world update and
// render, six status lines, the door cell and the flip.
#pragma once

// Runs frames until a terminate request (window close, Alt-F4) or Esc; both end the program
// with exit code 0.
[[noreturn]] void RunFrameLoop();

// One frame, from the keys to the status lines and the door cell; the flip is left to the caller
// (RunFrameLoop presents each frame). Esc ends the program here.
void RunFrame();
// Presents the frame: after the frame timer's next tick with V-sync, at once without.
void PresentFrame();
