// SpriteBatch: for one camera pass, the sprites of render mode 2 that share a texture, a blend
// mode and a render order, merged into one surface and drawn as one temporary mesh.
#pragma once

#include <vector>

class Mesh;
class Surface;
class Texture;

struct SpriteBatch {
  Surface* surf = nullptr;  // collects the quads; owned by the batch
  Mesh* mesh = nullptr;     // the temporary mesh that draws surf; null until the batches are drawn
  Texture* tex = nullptr;   // key texture: the sprite brush's slot 0 (none: drawn untextured)
  int blend = 0;            // key blend mode
  int order = 0;            // key render order
};

// The batches of the pass being drawn, in the order they were made; empty between passes.
inline constinit std::vector<SpriteBatch*> sprite_batch_list{};
