// The peer engine's level load for the level benchmark, behind plain types: its headers build
// only as C++17, so they stay in level_peer.cpp.
#pragma once

#include <string>

namespace peer {

struct LevelLoader;

// A peer with the archive (a .pk3) open, or null when it cannot open it.
LevelLoader* OpenLevelArchive(const std::string& archive);
void CloseLevelArchive(LevelLoader* loader);

// Loads the level's mesh from the archive with its textures and lightmaps, then drops them all
// so the next load starts afresh; the number of textures it made, or -1 when the load failed.
int LoadAndDropLevel(LevelLoader* loader, const std::string& name);

}  // namespace peer
