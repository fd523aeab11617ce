// The level loader TBSP: reads a Quake-3 level file ("maps/<name>/<name>.bsp"), its textures,
// normal maps and lightmaps, parses its entities into TBSPentity records, and builds one mesh per
// level model with a GLSL shader per (colour texture, lightmap) pair. Progress goes to standard
// output; the fatal conditions ("Couldn't find BSP file!", "This is not a valid Q3BSP file!", the
// wrong version, "Maximum Vertices reached! Stopping Program!" for more than BSP_MAX_VERTS vertex
// records or models whose faces name more mesh vertices than that, and "Maximum Faces reached!
// Stopping Program!" for models visiting more than BSP_MAX_FACES faces) are runtime errors, which
// end the program with the message on standard error and exit code -1.
//
// The records TBSPTexture, TBSPentity, TBSPentityclass and TBSPshadercache join their class list
// (`list`) when made through Create, so the lists hold them in creation order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/api.h"
#include "framework/bank.h"
#include "framework/runtime.h"
#include "framework/stream.h"
#include "framework/tlist.h"
#include "framework/tmap.h"
#include "game/bsp_file.h"
#include "game/listed.h"

class TBSPentity;
class TBSPshadercache;

class TBSP : public Object {
 public:
  static constexpr int BSP_MAX_LUMPS = 16;
  static constexpr int BSP_MAX_TEXTURES = 255;
  static constexpr int BSP_MAX_VERTS = 262140;
  static constexpr int BSP_MAX_FACES = 262140;
  static constexpr int BSP_MAX_LMAPS = 1023;
  static constexpr int BSP_MAX_SURFS = 1023;
  static constexpr int BSP_MAX_MODELS = 1023;
  static constexpr const char* BSP_NOTEXTURE = "textures/common/notex";
  static constexpr int Blendmode = 5;

  int BSP_EntityCount = 0;
  int BSP_TextureCount = 0;
  int BSP_ModelCount = 0;
  int BSP_ModelAlphaCount = 0;
  int BSP_VertexCount = 0;
  int BSP_FaceCount = 0;
  int BSP_CalcTime = 0;
  std::string BSP_Header;
  int BSP_Version = 0;

  // What the caller provides before LoadBSP: the textures every level texture starts with, kept
  // when the level's own file is missing, and the colour of the level shaders' fog.
  api::TextureP DefaultColorMap, DefaultNormalMap;
  std::array<float, 3> FogColor{0.0125f, 0.025f, 0.05f};

  // Results of LoadBSP: the build times (milliseconds) and the level shader counts.
  int ParseTime = 0, AssembleTime = 0, TotalBuildTime = 0;
  int ShadersCreated = 0, ShadersReused = 0;
  std::vector<api::MeshP> ModelMesh;  // one per model record
  std::vector<int> ModelAlpha;
  // The 1 x 1 white page that stands in for lightmaps that did not load (none until needed).
  api::TextureP StandInLightmap;

  // Level reading (needs the engine's graphics).
  api::PivotP LoadBSP(const std::string& name);
  static api::TextureP LoadMapTexture(const std::string& name, int flags);
  api::PivotP AssembleMap();
  int Q3BSP_AssembleModel(int model);
  int LoadLightmaps(const std::string& name);
  static std::string BSP_ZERO(const std::string& text, int width);
  int LoadTextures();
  static std::string ReadChar(const TStreamPtr& stream, int n);

  // Entity parsing (bsp_entities.cpp).
  // Scans the entities lump for blocks and prints the per-class counts and the total.
  void ParseEntityLump(const std::string& lump);
  // Parses the block whose text starts at position and ends at its closing brace, or at `end`
  // (the lump's end when not given) when no brace comes first.
  int ParseEntity(const TBankPtr& bank, int64_t position, int64_t end = INT64_MAX);
  static std::string PatchUTF(const std::string& text);
  static std::string GetSingleValue(const std::string& key, const std::string& text);
  static std::string SearchBetween(const std::string& text, const std::string& start, const std::string& end,
                                   int from);
  static std::string GetSingleText(const std::string& key, const std::string& text);
  static float RoundValue(float f);
  int GetEntityValues(const std::shared_ptr<TBSPentity>& entity, const std::string& text);
  // Splits text at separator into SplitParts (three; parts past the third are dropped) and
  // returns the number of separators.
  int SplitString(const std::string& text, const std::string& separator);
  static std::string FormatText(const std::string& text, int width);
  std::array<std::string, 3> SplitParts;

 private:
  // A surface of the model being built: the pair it draws, its brush and its vertex count.
  struct ModelSurface {
    int texture, lightmap;
    api::SurfaceP surface;
    api::BrushP brush;
    int vertices = 0;
  };
  struct ModelBuild;
  void ReadTextureRecords();
  void ReadModelRecords();
  void ReadVertexRecords();
  void ReadFaceRecords();
  ModelSurface& SurfaceWithRoom(ModelBuild& build, int texture, int lightmap);
  void AddFace(ModelBuild& build, const bsp::DiskFace& face, int lightmap);
  std::shared_ptr<TBSPshadercache> FaceShader(const std::string& name, const api::TextureP& lightmap, int alpha);
  api::TextureP Lightmap(int index);

  BspFile file_;
  std::vector<std::string> texture_names_;
  struct Bounds {
    float min[3], size[3];
    int first_face, last_face;
  };
  std::vector<Bounds> model_bounds_;          // in the engine's frame
  std::vector<api::TextureP> lightmaps_;      // rows 0 to 1022, none where no file loaded
  std::string vertex_source_, fragment_source_;
  // Level shaders by (colour texture, lightmap): a face on another lightmap needs its own.
  std::map<std::pair<TTexture*, TTexture*>, std::shared_ptr<TBSPshadercache>> shader_cache_;
  std::shared_ptr<TBSPshadercache> current_cache_;
};

// A level texture: colour map, normal map and name.
class TBSPTexture : public Listed<TBSPTexture> {
 public:
  api::TextureP id, nm, lm;
  std::string Name;
};

// One entity block of the level, with the keys the game reads.
class TBSPentity : public Listed<TBSPentity> {
 public:
  std::string ClassName;
  std::string targetname;
  int pressed = 0;
  std::string target;
  std::string targetmap;
  int spawnflags = 0;
  float angle = 0, pitch = 0, yaw = 0, roll = 0;
  float x = 0, y = 0, z = 0;
  int r = 0, g = 0, b = 0;
  std::string category;
  int entity = 0;
  std::string model;
  float Scale = 0;
  int flare = 0;
  float flarescale = 0;
  int flaresize = 0;
  float Alpha = 0;
  float gold = 0;
  int opened = 0, looted = 0;
  std::string items;
  float health = 0;
  std::string textmessage, questiontext, questionyes, questionno;
  int modelswitch = 0;
  int light = 0, lightradius = 0;
  float lms = 0, l1 = 0, l2 = 0, l3 = 0;
  int moving = 0;
  int shadow = 0;
  int animframe = 0, animtimer = 0;
};

// The count of entities of one class name.
class TBSPentityclass : public Listed<TBSPentityclass> {
 public:
  inline static TMap<std::string, TBSPentityclass> map;  // by ClassName
  std::string ClassName;
  int cnt = 0;
};

// One level shader, shared by the faces of one (colour texture, lightmap) pair.
class TBSPshadercache : public Listed<TBSPshadercache> {
 public:
  api::ShaderP shader;
  api::TextureP lightmap;
};
