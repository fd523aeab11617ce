// The level's props: animated flame sprites (candles, torches, fireplaces), the B3D models that
// "misc_gamemodel" entities place, and the placements by which the frame loop hides distant
// props. Every class keeps its records in its `list`, in creation order (made through Create).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "binding/api.h"
#include "framework/runtime.h"
#include "framework/tlist.h"
#include "game/listed.h"

// An animated flame sprite: its parent is the world or, for a "flame" node of a model, the
// model's mesh (the position is then local to it).
struct FlameSprite {
  api::SpriteP ent;
  api::EntityP parent, child;
  float x = 0, y = 0, z = 0, scalex = 0, scaley = 0, anim = 0;
};

// A candle flame: an "info_candle" entity or a model's "flame" node.
class TCandle : public Listed<TCandle>, public FlameSprite {};

// A torch flame, as TCandle.
class TTorch : public Listed<TTorch>, public FlameSprite {};

// A fireplace: a fire sprite at a world position, turned by angle, animated on a 4 x 4 sheet.
class TFireplace : public Listed<TFireplace> {
 public:
  api::SpriteP ent;
  api::EntityP parent, child;
  float x = 0, y = 0, z = 0, angle = 0, scalex = 0, scaley = 0, anim = 0;
  api::LightP light;
};

// One model key: the mesh loaded first, and per surface (numbered from 1; entry 0 stays empty)
// the texture path, colour map, normal map and shader. The per-surface lists hold as many
// entries as the model has surfaces.
class TGameModel : public Listed<TGameModel> {
 public:
  std::string path;   // model path without ".md3" and without ".b3d"
  std::string model;  // the key: path without folder and extension
  api::MeshP mesh;
  int children = 0;
  std::vector<std::string> texname;
  std::vector<api::TextureP> cm, nm;
  std::vector<api::ShaderP> shader;
  std::array<float, 3> shadercolor{0, 0, 0};
  std::vector<std::string> texlist;  // from the B3D file, entries from 1
};

// A placed prop the frame loop shows only near the camera.
class TGameModelPlacement : public Listed<TGameModelPlacement> {
 public:
  api::EntityP ent;
  float x = 0, y = 0, z = 0;
};

// Empties the class lists of the props (tests).
void ClearPropLists();
