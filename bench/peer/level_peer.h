// The peer engine's level load for the level benchmark, behind plain types: its headers build
// only as C++17, so they stay in level_peer.cpp.
#pragma once

#include <string>
#include <vector>

namespace peer {

struct LevelLoader;

// A peer drawing through its OpenGL driver in a small window (an X display is needed), so that
// its textures are uploaded as ours are, with the archive (a .pk3) open; null when either fails.
LevelLoader* OpenLevelArchive(const std::string& archive);
void CloseLevelArchive(LevelLoader* loader);
// The renderer its OpenGL context draws with.
std::string Renderer(LevelLoader* loader);

// Loads the level's mesh from the archive with its textures and lightmaps, then each of the
// extra image files of the archive as a texture of its own; the number of textures the driver
// then holds, or -1 when the level or an extra file did not load.
int LoadLevel(LevelLoader* loader, const std::string& name, const std::vector<std::string>& extra_textures);

}  // namespace peer
