// The scene set-up; see scene_setup.h.
#include "game/scene_setup.h"

#include <cmath>

#include "framework/audio.h"
#include "framework/event.h"
#include "framework/input.h"
#include "framework/graphics.h"
#include "framework/maths.h"
#include "framework/runtime.h"
#include "framework/text.h"
#include "framework/tmap.h"
#include "game/b3d_texture_list.h"
#include "game/game_state.h"
#include "game/movement.h"
#include "game/props.h"

namespace {

// What the set-up counts for its statistics.
struct SceneCounts {
  // models_made and models_reused count misc_gamemodel entities by whether their key was new.
  // shaders_made counts the surface shaders created and shaders_assigned every surface shaded, so
  // PrintStatistics reports reused shaders as the difference.
  int models_made = 0, models_reused = 0, shaders_made = 0, shaders_assigned = 0;
  int torch_sprites = 0, candle_sprites = 0, fireplace_sprites = 0, model_entities = 0;
  // CountLevel sums surfaces, vertices and triangles over the level meshes; cleared counts the
  // surfaces that had no vertices.
  int surfaces = 0, vertices = 0, triangles = 0, cleared = 0;
};

// The GLSL source text, read once per PlaceEntities call and shared by every model shader it
// creates.
struct ModelSources {
  std::string vertex, fragment;
};

// Returns a colour by exact key match, and black for any key not in the table; LoadModel stores it
// as shadercolor, which ModelShader passes as the "basecolor" uniform.
std::array<float, 3> BaseColor(const std::string& key) {
  static const struct {
    const char* key;
    std::array<float, 3> color;
  } kColors[] = {
      {"knight", {0.1f, 0.1f, 0.1f}},      {"knightstone", {0.1f, 0.1f, 0.1f}}, {"chair", {0.1f, 0.05f, 0}},
      {"man", {0, 1, 0}},                  {"chandelier1", {0.5f, 0.4f, 0.3f}}, {"candle", {0.6f, 0.5f, 0.4f}},
      {"candlesingle", {0.5f, 0.4f, 0.3f}}, {"candlewall", {0.1f, 0.1f, 0.1f}},
  };
  for (const auto& c : kColors) {
    if (key == c.key) return c.color;
  }
  return {0, 0, 0};
}

// The shader of one model surface, with its maps and the game's uniforms.
api::ShaderP ModelShader(const TGameModel& model, int i, const ModelSources& sources) {
  GameState& g = Game();
  api::ShaderP shader = api::CreateShader("", sources.vertex, sources.fragment);
  // i is a surface number counted from 1; cm and nm must already hold that slot, which LoadModel
  // sizes to surfaces + 1.
  api::ShaderTexture(shader, model.cm[static_cast<size_t>(i)], "colorMap", 0);
  api::ShaderTexture(shader, model.nm[static_cast<size_t>(i)], "normalMap", 1);
  api::SetFloat4(shader, "tangent", 0.1f, 0.1f, 0.1f, 0.1f);
  api::SetFloat3(shader, "emission", 0.015f, 0.015f, 0.015f);
  api::SetFloat(shader, "attspec", 0.025f);
  api::SetFloat3(shader, "basecolor", model.shadercolor[0], model.shadercolor[1], model.shadercolor[2]);
  // The Use calls pass the addresses of GameState fields, not their current values.
  api::UseFloat(shader, "lightningshaderintensity", &g.lightning_intensity);
  api::UseFloat(shader, "torchintensity", &g.torch_intensity);
  api::UseInteger(shader, "active", &g.active);
  api::UseInteger(shader, "showmodels", &g.show_models);
  api::UseFloat(shader, "time", &g.time);
  return shader;
}

// Loads a model key for the first time: its mesh, texture list, maps and shaders.
std::shared_ptr<TGameModel> LoadModel(const std::string& path, const std::string& key, const ModelSources& sources,
                                      SceneCounts& counts) {
  // Made through Create, so the record is also appended to TGameModel::list, which SetUpScene
  // walks to print the texture names.
  auto model = TGameModel::Create();
  model->path = path;
  model->model = key;
  model->shadercolor = BaseColor(key);
  PrintLine("New Model: " + key);
  model->mesh = api::LoadAnimMesh(path + ".b3d");
  // The texture list comes from the same B3D file as the mesh, and its entries are numbered from 1
  // like the surfaces.
  model->texlist = ReadB3DTextureList(path + ".b3d");
  const int surfaces = api::CountSurfaces(model->mesh);
  // One slot more than the surface count, with slot 0 unused: 3 surfaces give 4 slots, and slots 1
  // to 3 are filled.
  const auto slots = static_cast<size_t>(surfaces) + 1;
  model->texname.resize(slots);
  model->cm.resize(slots);
  model->nm.resize(slots);
  model->shader.resize(slots);
  for (int i = 1; i <= surfaces; ++i) {
    const auto at = static_cast<size_t>(i);
    const std::string entry = at < model->texlist.size() ? model->texlist[at] : "";
    // A surface without a texture-list entry keeps an empty name, no maps and no shader, and
    // PlaceModel later passes that empty shader slot to ShadeSurface.
    if (entry.empty()) {
      PrintLine("ERROR with " + entry);
      continue;
    }
    model->texname[at] = entry;
    model->cm[at] = TBSP::LoadMapTexture(entry, 1);
    // The normal map's name is the texture name with "_NRM" appended.
    model->nm[at] = TBSP::LoadMapTexture(entry + "_NRM", 1);
    // The shader is built only after cm and nm are set, because ModelShader reads both slots.
    model->shader[at] = ModelShader(*model, i, sources);
    ++counts.shaders_made;
  }
  return model;
}

// Flame records for the "flame" nodes under the children of a placed model.
void AddFlames(const TGameModel& model, const api::EntityP& mesh) {
  // Walks children 1 to model.children of the placed mesh, skips any child that has no children of
  // its own, and looks for grandchildren whose names begin with "flame"; names shorter than five
  // characters never match.
  for (int c = 1; c <= model.children; ++c) {
    api::EntityP child = api::GetChild(mesh, c);
    if (!child || !api::GetChild(child, 1)) continue;
    for (int k = 1; k <= api::CountChildren(child); ++k) {
      api::EntityP node = api::GetChild(child, k);
      if (api::EntityName(node).substr(0, 5) != "flame") continue;
      const float x = api::EntityX(node, 0), y = api::EntityY(node, 0), z = -api::EntityZ(node, 0);
      // A key that begins with "torch" gives torch records (8 by 12, with a start frame from 0 to
      // 31); every other key gives candle records (3 by 5, from 0 to 63).
      if (model.model.substr(0, 5) == "torch") {
        auto torch = TTorch::Create();
        torch->parent = mesh, torch->child = node, torch->x = x, torch->y = y, torch->z = z;
        torch->scalex = 8, torch->scaley = 12, torch->anim = static_cast<float>(RandomInt(0, 31));
      } else {
        auto candle = TCandle::Create();
        candle->parent = mesh, candle->child = node, candle->x = x, candle->y = y, candle->z = z;
        candle->scalex = 3, candle->scaley = 5, candle->anim = static_cast<float>(RandomInt(0, 63));
      }
    }
  }
}

// A "misc_gamemodel" entity: the model's mesh (loaded once per key, copied after), placed, shaded
// and registered for culling, with flame records for its flame nodes when spawnflags bit 0 is set.
void PlaceModel(TBSPentity& e, TMap<std::string, TGameModel>& models, const ModelSources& sources,
                SceneCounts& counts) {
  // For example, e.model "models/props/chest.md3" gives path "models/props/chest", key "chest",
  // and a mesh loaded from "models/props/chest.b3d".
  const std::string path = ReplaceAll(e.model, ".md3", "");
  const std::string key = StripDirAndExt(path);
  std::shared_ptr<TGameModel> model = models.ValueForKey(key);
  api::EntityP mesh;
  // For a key already seen, the first mesh is copied; the first placement of a key uses the loaded
  // mesh itself.
  if (model) {
    ++counts.models_reused;
    mesh = api::CopyEntity(model->mesh, nullptr);
  } else {
    ++counts.models_made;
    model = LoadModel(path, key, sources, counts);
    mesh = model->mesh;
    models.Insert(key, model);
  }
  // The child count comes from the placed mesh, and a count of zero leaves the stored value as it
  // is.
  if (const int children = api::CountChildren(mesh); children != 0) model->children = children;
  // Each chest gets a random yaw, which replaces the entity's own yaw.
  if (key == "chest") e.yaw = static_cast<float>(RandomReal(360, 0));
  api::PositionEntity(mesh, e.x, e.y, e.z, 0);
  api::RotateEntity(mesh, e.pitch, e.yaw, e.roll, 0);
  api::ScaleEntity(mesh, e.Scale, e.Scale, e.Scale, 0);
  const api::MeshP as_mesh = std::dynamic_pointer_cast<TMesh>(mesh);
  for (int i = 1; i <= api::CountSurfaces(as_mesh); ++i) {
    const auto at = static_cast<size_t>(i);
    // A surface number beyond the model's shader slots is shaded with no shader.
    api::ShadeSurface(api::GetSurface(as_mesh, i), at < model->shader.size() ? model->shader[at] : nullptr);
    ++counts.shaders_assigned;
  }
  // Registered so that the frame loop can hide the mesh when it is far from the camera.
  auto placement = TGameModelPlacement::Create();
  placement->ent = mesh, placement->x = e.x, placement->y = e.y, placement->z = e.z;
  // Flame records are made only when spawnflags bit 0 is set and the model has children.
  if ((e.spawnflags & 1) != 0 && model->children != 0) AddFlames(*model, mesh);
}

// Step 9: the entities of the level, in file order.
void PlaceEntities(SceneCounts& counts) {
  // The key map lives for one call, so meshes are shared only among the entities of this level.
  TMap<std::string, TGameModel> models;
  const ModelSources sources{ReadWholeFile("scripts/model.vert.glsl"), ReadWholeFile("scripts/model.frag.glsl")};
  for (const auto& e : TBSPentity::list) {
    const std::string& cls = e->ClassName;
    // A start or a special cell outside the grid is refused: it would stand outside the level.
    const int column = GridCell(e->x), row = GridCell(e->z);
    // When the level holds more than one player start, the last one wins. The facing comes from
    // CompassWord: an angle of 90 reads Game().compass[1].
    if (cls == "info_player_start" && column >= 0 && row >= 0) PlacePlayer(column, row, CompassWord(e->angle));
    if (cls == "info_event" || cls == "info_stair" || cls == "func_door" || cls == "info_trap") {
      SetGridEntity(column, row, e);
    }
    if (cls == "fireplace") {
      auto f = TFireplace::Create();
      // The angle is turned by 90 and wrapped, so an entity angle of 300 gives 30.
      f->x = e->x, f->y = e->y, f->z = e->z, f->angle = WrapAngle360(e->angle + 90);
      // The start frame is one of the 16 frames of the 4 x 4 sheet.
      f->scalex = 48, f->scaley = 32, f->anim = static_cast<float>(RandomInt(0, 15));
    }
    if (cls == "info_candle") {
      auto c = TCandle::Create();
      c->x = e->x, c->y = e->y, c->z = e->z, c->scalex = 3, c->scaley = 5;
      c->anim = static_cast<float>(RandomInt(0, 63));
    }
    if (cls == "misc_gamemodel") {
      PlaceModel(*e, models, sources, counts);
      ++counts.model_entities;
    }
  }
}

// Gives each record a sprite under its parent, raised by scaley above the record's point, and
// registers a placement at the record's stored coordinates.
template <class Flame>
void AddFlameSprites(const TList<Flame>& flames, const api::TextureP& texture, int& count) {
  for (const auto& f : flames) {
    f->ent = api::CreateSprite(f->parent);
    api::PositionEntity(f->ent, f->x, f->y + f->scaley, f->z, 0);
    api::ScaleSprite(f->ent, f->scalex, f->scaley);
    api::SpriteViewMode(f->ent, 4);
    api::EntityTexture(f->ent, texture, 0, 0);
    api::EntityBlend(f->ent, 3);
    auto placement = TGameModelPlacement::Create();
    placement->ent = f->ent, placement->x = f->x, placement->y = f->y, placement->z = f->z;
    ++count;
  }
}

// Every fireplace sprite shares one shader, whose "animation" uniform is the address of
// g.fireplace_frame.
void AddFireplaces(SceneCounts& counts) {
  GameState& g = Game();
  g.fireplace_shader = api::CreateShader("", ReadWholeFile("scripts/fireplace.vert.glsl"),
                                         ReadWholeFile("scripts/fireplace.frag.glsl"));
  const api::ShaderP& shader = g.fireplace_shader;
  api::ShaderTexture(shader, g.fire_texture, "tex", 0);
  api::SetInteger(shader, "rows", 4);
  api::SetInteger(shader, "columns", 4);
  api::UseInteger(shader, "animation", &g.fireplace_frame);
  api::UseFloat(shader, "lightningshaderintensity", &g.lightning_intensity);
  for (const auto& f : TFireplace::list) {
    f->ent = api::CreateSprite();
    api::PositionEntity(f->ent, f->x, f->y, f->z, 0);
    api::ScaleSprite(f->ent, f->scalex, f->scaley);
    api::SpriteViewMode(f->ent, 2);
    api::EntityTexture(f->ent, g.fire_texture, 0, 0);
    api::RotateEntity(f->ent, 0, f->angle, 0, 0);
    auto placement = TGameModelPlacement::Create();
    placement->ent = f->ent, placement->x = f->x, placement->y = f->y, placement->z = f->z;
    api::ShadeEntity(f->ent, shader);
    ++counts.fireplace_sprites;
  }
}

// For example "walk_stone" loads "sounds/walk_stone.ogg".
TSoundPtr Sound(const std::string& name, int flags) { return LoadSound("sounds/" + name + ".ogg", flags); }

void LoadSounds() {
  GameState& g = Game();
  // Fills the six slots with thunder0 to thunder5.
  for (int n = 0; n < 6; ++n) g.thunder_sounds[static_cast<size_t>(n)] = Sound("thunder" + std::to_string(n), 0);
  g.storm_sound = Sound("thunderstorm", SOUND_LOOP);
  g.wind_sound = Sound("wind", SOUND_LOOP);
  g.walk_sound = Sound("walk_stone", 0);
  g.door_close_sound = Sound("door_close", 0);
  g.door_open_sound = Sound("door_open", 0);
  g.torch_sound = Sound("torchlight", SOUND_LOOP);
  g.torch_on_sound = Sound("torchlight_on", 0);
  g.torch_off_sound = Sound("torchlight_off", 0);
  g.fireplace_sound = Sound("fireplace", SOUND_LOOP);

  // Every sound is cued on its own channel first, then the volumes are set, and each channel is
  // then either resumed or stopped.
  g.storm_channel = CueSound(g.storm_sound);
  g.wind_channel = CueSound(g.wind_sound);
  g.thunder_channel = CueSound(g.thunder_sounds[1]);
  g.walk_channel = CueSound(g.walk_sound);
  g.door_channel = CueSound(g.door_close_sound);
  g.torch_loop_channel = CueSound(g.torch_sound);
  g.torch_switch_channel = CueSound(g.torch_on_sound);
  g.fireplace_channel = CueSound(g.fireplace_sound);
  g.torch_proximity_channel = CueSound(g.torch_sound);
  SetChannelVolume(g.door_channel, 0.6f);
  SetChannelVolume(g.walk_channel, 0.4f);
  SetChannelVolume(g.torch_loop_channel, 0.4f);
  SetChannelVolume(g.torch_switch_channel, 0.5f);
  // The fireplace and torch-proximity channels are resumed below at volume 0, so they run silently
  // until something raises their volume.
  SetChannelVolume(g.fireplace_channel, 0);
  SetChannelVolume(g.torch_proximity_channel, 0);
  // Storm and wind play only when storm_sounds is 1, each at 1/16 volume.
  if (g.storm_sounds == 1) {
    SetChannelVolume(g.storm_channel, 0.0625f);
    SetChannelVolume(g.wind_channel, 0.0625f);
    ResumeChannel(g.storm_channel);
    ResumeChannel(g.wind_channel);
  }
  ResumeChannel(g.fireplace_channel);
  ResumeChannel(g.torch_proximity_channel);
  // These five cued channels are stopped, so of the nine channels only the fireplace and
  // torch-proximity loops, and storm and wind when enabled, keep running.
  for (const auto& c : {g.thunder_channel, g.walk_channel, g.door_channel, g.torch_loop_channel,
                        g.torch_switch_channel}) {
    StopChannel(c);
  }
}

// Step 16: totals over the level's surfaces; surfaces that ended without vertices are cleared.
void CountLevel(const TBSP& level, SceneCounts& counts) {
  PrintLine("");
  PrintLine("Finishing Map");
  for (const api::MeshP& mesh : level.ModelMesh) {
    const int surfaces = api::CountSurfaces(mesh);
    for (int s = 1; s <= surfaces; ++s) {
      api::SurfaceP surface = api::GetSurface(mesh, s);
      const int vertices = api::CountVertices(surface);
      counts.vertices += vertices;
      counts.triangles += api::CountTriangles(surface);
      // A surface with no vertices is cleared and counted, but it still counts towards
      // counts.surfaces.
      if (vertices == 0) {
        api::ClearSurface(surface, 1, 1);
        ++counts.cleared;
      }
    }
    counts.surfaces += surfaces;
  }
  PrintLine("Cleared " + std::to_string(counts.cleared) + " empty surfaces");
}

void PrintStatistics(const TBSP& level, const SceneCounts& c) {
  auto line = [](const char* label, int value, const char* unit = "") {
    PrintLine(std::string(label) + std::to_string(value) + unit);
  };
  PrintLine("");
  PrintLine("Final Map statistics:");
  PrintLine("");
  line("Total BSP Surfaces:     ", c.surfaces);
  line("Total BSP Vertices:     ", c.vertices);
  line("Total BSP Triangles:    ", c.triangles);
  PrintLine("");
  line("Total BSP Models:       ", level.BSP_ModelCount);
  // Solid meshes are the total minus the alpha meshes: 40 models with 6 alpha give 34.
  line("Solid BSP Level Meshes: ", level.BSP_ModelCount - level.BSP_ModelAlphaCount);
  line("Alpha BSP Level Meshes: ", level.BSP_ModelAlphaCount);
  line("Level Shaders (unique): ", level.ShadersCreated);
  line("Level Shaders (reused): ", level.ShadersReused);
  PrintLine("");
  line("Ingame Models (unique): ", c.models_made);
  line("Ingame Models (reused): ", c.models_reused);
  line("Model Shaders (unique): ", c.shaders_made);
  // For example, three chests with 2 surfaces each give 6 assigned and 2 made, so 4 are reported
  // as reused.
  line("Model Shaders (reused): ", c.shaders_assigned - c.shaders_made);
  line("Torch Sprites:          ", c.torch_sprites);
  line("Candle Sprites:         ", c.candle_sprites);
  line("Fireplace Sprites:      ", c.fireplace_sprites);
  PrintLine("");
  line("Parse Time:             ", level.ParseTime, "ms");
  line("Assemble Time:          ", level.AssembleTime, "ms");
  line("Total Build Time:       ", level.TotalBuildTime, "ms");
}

}  // namespace

void CreateCameraAndTorch() {
  GameState& g = Game();
  g.game_camera = api::CreateCamera();
  // The fog colour components run from 0 to 1 and are scaled to 0 to 255 for the clear colour, so
  // the background matches the fog.
  api::CameraClsColor(g.game_camera, g.fog_color[0] * 255, g.fog_color[1] * 255, g.fog_color[2] * 255);
  // FovToZoom(115) = 1 / tan(57.5 degrees), which is about 0.64.
  api::CameraZoom(g.game_camera, FovToZoom(115));
  g.torch_light = api::CreateLight(3);
  // The torch light is parented to the camera at its origin, so it moves and turns with the
  // player.
  api::EntityParent(g.torch_light, g.game_camera, 1);
  api::PositionEntity(g.torch_light, 0, 0, 0, 0);
}

std::shared_ptr<TBSP> SetUpScene(const std::string& map_name) {
  GameState& g = Game();
  CreateCameraAndTorch();
  auto level = std::make_shared<TBSP>();
  // The default maps are handed to the level before LoadBSP runs.
  g.default_color_map = api::LoadTexture("textures/common/notex.jpg", 9);
  g.default_normal_map = api::LoadTexture("textures/common/notex_NRM.jpg", 9);
  level->DefaultColorMap = g.default_color_map;
  level->DefaultNormalMap = g.default_normal_map;
  level->FogColor = g.fog_color;
  level->LoadBSP(map_name);

  // The entity grid is emptied before PlaceEntities fills it with events, stairs, doors and traps.
  for (auto& column : g.entity_grid) column.fill(nullptr);
  PrintLine("Adding additional Entities to map...");
  const int added_start = Clock();
  g.candle_texture = api::LoadAnimTexture("textures/animation/candle.png", 2, 32, 64, 1, 64);
  g.fire_texture = api::LoadTexture("textures/animation/fire.png", 1);
  api::ScaleTexture(g.fire_texture, 4, 4);
  g.torch_texture = api::LoadAnimTexture("textures/animation/torch.png", 3, 128, 128, 1, 16);
  SceneCounts counts;
  // PlaceEntities has to run first, because it creates the torch, candle and fireplace records
  // that the calls below give sprites.
  PlaceEntities(counts);
  PrintLine("");
  PrintLine("Loaded Model Textures:");
  // Prints each model's first texture name, or an empty line when there is none.
  for (const auto& m : TGameModel::list) PrintLine(m->texlist.size() > 1 ? m->texlist[1] : "");
  AddFlameSprites(TTorch::list, g.torch_texture, counts.torch_sprites);
  AddFlameSprites(TCandle::list, g.candle_texture, counts.candle_sprites);
  AddFireplaces(counts);
  // The reported count covers misc_gamemodel entities only, not candles or fireplaces.
  PrintLine("Added " + std::to_string(counts.model_entities) + " Entities in " + std::to_string(Clock() - added_start) +
            "ms");

  LoadSounds();
  api::AmbientLight(32, 32, 32);
  api::LightP fill = api::CreateLight(2, g.game_camera);
  api::LightRange(fill, 20000);
  api::LightColor(fill, 16, 24, 32);

  // CountLevel fills the level totals that PrintStatistics reports, so it runs first.
  CountLevel(*level, counts);
  PrintStatistics(*level, counts);

  RecenterMouse();
  MoveMouseTo(g.screen_width / 2, g.screen_height / 2);
  // Every level shader gets the same GameState addresses as the model shaders, except showmodels
  // and time.
  for (const auto& cache : TBSPshadercache::list) {
    api::UseFloat(cache->shader, "lightningshaderintensity", &g.lightning_intensity);
    api::UseFloat(cache->shader, "torchintensity", &g.torch_intensity);
    api::UseInteger(cache->shader, "active", &g.active);
  }
  // The mouse-move hook is installed last, after the pointer has been centred, so only later moves
  // feed mouse look.
  AddHook(EmitEventHook(), MouseMoveHook, nullptr, 0);
  return level;
}
