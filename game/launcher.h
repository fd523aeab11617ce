// The game's entry and everything before the scene: module start, timers, the launcher window in
// which the user picks a screen resolution, the switch to full-screen graphics and the window
// icon. The launcher lists the display modes at 60 Hz with at least 720 lines, each size once.
#pragma once

#include <string>
#include <vector>

// Runs the game once (a second call returns 0 at once); it ends through EndProgram.
int GameEntry();
// The main program: launcher, scene set-up, frame loop. It ends the program through EndProgram;
// only a second call returns (0, at once).
int GameMain();
// Starts the framework modules the game uses (sound, timers, events, image loaders, GUI) and the
// engine.
void StartModules();
// Closes the graphics and ends the program with exit code 0.
[[noreturn]] void QuitGame();

// One display mode as the driver reports it.
struct DisplayMode {
  int width, height, depth, rate;
};
// The launcher's choices from the display modes, in the driver's order: each item's text and its
// size text ("1280x720"), and the item to select (the desktop's size; -1 when not listed).
struct ResolutionList {
  std::vector<std::string> items, sizes;
  int selected = -1;
};
ResolutionList ListResolutions(const std::vector<DisplayMode>& modes, int desktop_width, int desktop_height);
// Width and height from a size text such as "1280x720".
void ParseSizeText(const std::string& text, int& width, int& height);
