// The scene set-up between the switch to full screen and the first frame: camera and torch, the
// level with its entities and grid cells, the props with their sprites and shaders, the sounds,
// the lights, the build statistics on standard output, the level shaders' uniform bindings and
// the mouse hook.
#pragma once

#include <memory>
#include <string>

#include "game/bsp.h"

// The name of the demo's level.
constexpr const char* kMapName = "castle1";

// Builds the scene for the level of that name; returns its loader, which holds the level meshes.
std::shared_ptr<TBSP> SetUpScene(const std::string& map_name = kMapName);

// The camera and the torch light that the scene set-up makes first (steps shared with the
// benchmarks and tests that build a level without the rest).
void CreateCameraAndTorch();
