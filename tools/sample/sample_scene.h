// The reference scene of sample_render, built either through the engine's own calls or through
// the command functions alone; both must give the same picture.
#pragma once

class Texture;

struct SceneTextures {
  Texture* tiles;   // floor
  Texture* planks;  // crates
  Texture* glow;    // sprites
};

// Width and height of the picture.
inline constexpr int kSceneWidth = 1280;
inline constexpr int kSceneHeight = 720;

// Graphics set-up (display size, OpenGL state, default texture filter) and ambient light; done
// before the textures are made, as it installs the filter they take.
void SetUpThroughEngine();
void SetUpThroughCommands();
// Cameras, lights, meshes and sprites of the scene.
void BuildSceneThroughEngine(const SceneTextures& textures);
void BuildSceneThroughCommands(const SceneTextures& textures);
