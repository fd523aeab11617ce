// The level reader on written files, the generated castle1 and a real map: statistics, textures
// (skipped, alpha and plain) and lightmaps, shaders by (texture, lightmap) pair, long surfaces,
// damaged faces and the fatal errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "assets/data_files.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "framework/platform/audio_driver.h"
#include "bsp_writer.h"
#include "game/scene_setup.h"
#include "game_fixture.h"
#include "sample_maps.h"
#include "support/process_folder.h"

namespace fs = std::filesystem;

namespace {

const float kMins[3] = {0, 0, 0}, kMaxs[3] = {512, 512, 64};

class Level : public GameTest {
 protected:
  void TearDown() override {
    for (const auto& level : levels_) api::FreeTexture(level->StandInLightmap);
    levels_.clear();
    GameTest::TearDown();
  }
  // Lays the level out as the game reads it, beside the data tree's scripts and textures, with
  // copies of castle1's first lightmap at the given numbers, and enters that folder.
  void Prepare(const TinyBsp& bsp, const std::vector<int>& lightmaps = {}) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = testfiles::ProcessFolder("levels") / name;
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps" / "test");
    for (const char* dir : {"scripts", "textures"}) fs::create_directory_symlink(fs::path(GAME_DATA_DIR) / dir, root_ / dir);
    bsp.Write((root_ / "maps/test/test.bsp").string());
    for (int i : lightmaps) {
      char file[32];
      std::snprintf(file, sizeof file, "lm_%04d.jpg", i);
      fs::copy_file(fs::path(GAME_DATA_DIR) / "maps/castle1/lm_0000.jpg", root_ / "maps/test" / file);
    }
    fs::current_path(root_);
  }
  // Loads maps/<name>/<name>.bsp from the current folder; the printed lines go to output_.
  std::shared_ptr<TBSP> Load(const std::string& name = "test") {
    auto level = std::make_shared<TBSP>();
    levels_.push_back(level);
    level->DefaultColorMap = api::LoadTexture("textures/common/notex.jpg", 9);
    level->DefaultNormalMap = api::LoadTexture("textures/common/notex_NRM.jpg", 9);
    ::testing::internal::CaptureStdout();
    try {
      level->LoadBSP(name);
    } catch (...) {
      output_ = ::testing::internal::GetCapturedStdout();
      throw;
    }
    output_ = ::testing::internal::GetCapturedStdout();
    return level;
  }
  static int Triangles(const api::MeshP& mesh) {
    int n = 0;
    for (int s = 1; s <= api::CountSurfaces(mesh); ++s) n += api::CountTriangles(api::GetSurface(mesh, s));
    return n;
  }
  static api::TextureP SurfaceLightmap(const api::MeshP& mesh, int s) {
    api::BrushP brush = api::GetSurfaceBrush(api::GetSurface(mesh, s));  // a copy
    api::TextureP texture = api::GetBrushTexture(brush, 0);
    api::FreeBrush(brush);
    return texture;
  }
  // The engine texture in a surface's lightmap slot: freeing the brush copy forgets the slot's
  // wrappers, so two lookups of one texture give two wrappers of the same texture.
  static const Texture* LightmapOf(const api::MeshP& mesh, int s) {
    api::BrushP brush = api::GetSurfaceBrush(api::GetSurface(mesh, s));
    const Texture* texture = TTexture::GetInstance(api::GetBrushTexture(brush, 0));
    api::FreeBrush(brush);
    return texture;
  }
  fs::path root_;
  std::string output_;
  std::vector<std::shared_ptr<TBSP>> levels_;
};

TEST_F(Level, FacesBecomeSurfacesByTextureAndLightmap) {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone_wall");
  b.AddTexture("textures/sky/storm_night");
  b.AddQuad(stone, 0, 0, 0, 128);
  b.AddQuad(stone, 0, 128, 0, 128);  // same pair: same surface, shader reused
  b.AddQuad(stone, 1, 256, 0, 128);  // same texture on another lightmap: its own surface and shader
  b.AddQuad(1, 0, 0, 128, 128);      // sky: left out
  b.AddModel(0, 4, kMins, kMaxs);
  Prepare(b, {0, 1});
  auto level = Load();
  ASSERT_EQ(level->ModelMesh.size(), 1u);
  const api::MeshP& mesh = level->ModelMesh[0];
  ASSERT_EQ(api::CountSurfaces(mesh), 2);
  EXPECT_EQ(api::CountTriangles(api::GetSurface(mesh, 1)), 4);
  EXPECT_EQ(api::CountVertices(api::GetSurface(mesh, 1)), 12);  // three of its own for each triangle
  EXPECT_EQ(api::CountTriangles(api::GetSurface(mesh, 2)), 2);
  EXPECT_EQ(level->ShadersCreated, 2);
  EXPECT_EQ(level->ShadersReused, 1);
  EXPECT_EQ(TBSPshadercache::list.Count(), 2u);
  EXPECT_NE(LightmapOf(mesh, 1), LightmapOf(mesh, 2));
  EXPECT_NE(output_.find("Found textures/castle/stone_wall\r\nSkipping Sky\r\nFound 1 Textures.\r\n"),
            std::string::npos)
      << output_;
  // The mesh stands at the model's centre; its vertices around it, with the file's z as height.
  EXPECT_FLOAT_EQ(api::EntityX(mesh, 0), 256);
  EXPECT_FLOAT_EQ(api::EntityY(mesh, 0), 32);
  EXPECT_FLOAT_EQ(api::EntityZ(mesh, 0), 256);
  EXPECT_FLOAT_EQ(api::VertexX(api::GetSurface(mesh, 1), 0), -256);
  EXPECT_FLOAT_EQ(api::VertexY(api::GetSurface(mesh, 1), 0), -32);
}

// Caulk and "noshader" textures make no level texture (only caulk says so); the others load their
// maps by name: "/alpha/" ones the ".tga" files with the alpha flag, any other the ".jpg" files,
// with the alpha flag whenever the name contains "alpha". A face of a skipped texture keeps the
// shader of the face before it.
TEST_F(Level, TexturesLoadOrAreSkippedByName) {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone_wall");
  const int caulk = b.AddTexture("textures/common/caulk");
  b.AddTexture("textures/common/noshader");
  b.AddTexture("textures/castle/alpha/window_grate");
  b.AddTexture("own/alphabet");  // "alpha", but not an "/alpha/" folder
  b.AddQuad(stone, 0, 0, 0, 128);
  b.AddQuad(caulk, 0, 128, 0, 128);
  b.AddModel(0, 2, kMins, kMaxs);
  Prepare(b, {0});
  fs::create_directory(root_ / "own");
  for (const char* suffix : {".jpg", "_NRM.jpg"}) {
    fs::copy_file(fs::path(GAME_DATA_DIR) / (std::string("textures/castle/stone_wall") + suffix),
                  root_ / (std::string("own/alphabet") + suffix));
  }
  auto level = Load();

  const struct {
    const char* name;
    const char* color_file;
    const char* normal_file;
    int alpha_flag;
  } loaded[] = {
      {"textures/castle/stone_wall", "stone_wall.jpg", "stone_wall_NRM.jpg", 0},
      {"textures/castle/alpha/window_grate", "window_grate.tga", "window_grate_NRM.tga", kTextureAlpha},
      {"own/alphabet", "alphabet.jpg", "alphabet_NRM.jpg", kTextureAlpha},
  };
  ASSERT_EQ(TBSPTexture::list.Count(), std::size(loaded));
  auto texture = TBSPTexture::list.begin();
  for (const auto& want : loaded) {
    SCOPED_TRACE(want.name);
    const auto got = *texture;
    ++texture;
    EXPECT_EQ(got->Name, want.name);
    for (const auto& [map, file] : {std::pair{got->id, want.color_file}, std::pair{got->nm, want.normal_file}}) {
      ASSERT_NE(map, nullptr);
      EXPECT_TRUE(std::string(map->file()).ends_with(file)) << map->file();
      EXPECT_EQ(*map->flags & (kTextureAlpha | kTextureMipmap), want.alpha_flag | kTextureMipmap);
    }
  }
  EXPECT_EQ(level->BSP_TextureCount, 3);
  EXPECT_NE(output_.find("Found textures/castle/stone_wall\r\nSkipping Caulk\r\nFound textures/castle/alpha/"),
            std::string::npos)
      << output_;
  EXPECT_EQ(output_.find("noshader"), std::string::npos) << output_;
  EXPECT_NE(output_.find("Found 3 Textures.\r\n"), std::string::npos) << output_;

  const api::MeshP& mesh = level->ModelMesh[0];
  ASSERT_EQ(api::CountSurfaces(mesh), 2);
  ASSERT_EQ(TBSPshadercache::list.Count(), 1u);
  const auto* shader = TBSPshadercache::list.First()->shader->instance;
  EXPECT_EQ(api::GetSurface(mesh, 1)->instance->ShaderMat, shader);
  EXPECT_EQ(api::GetSurface(mesh, 2)->instance->ShaderMat, shader);  // the caulk face
}

TEST_F(Level, MissingTexturesKeepTheDefaultMaps) {
  TinyBsp b;
  b.AddTexture("textures/castle/no_such_texture");
  b.AddTexture("textures/castle/stone_wall");
  b.AddQuad(0, 0, 0, 0, 128);
  b.AddModel(0, 1, kMins, kMaxs);
  Prepare(b, {0});
  auto level = Load();
  ASSERT_EQ(TBSPTexture::list.Count(), 2u);
  const auto missing = TBSPTexture::list.First();
  const auto present = TBSPTexture::list.Last();
  EXPECT_EQ(missing->id, level->DefaultColorMap);
  EXPECT_EQ(missing->nm, level->DefaultNormalMap);
  ASSERT_NE(present->id, nullptr);
  EXPECT_NE(present->id, level->DefaultColorMap);
  EXPECT_NE(present->nm, level->DefaultNormalMap);
}

TEST_F(Level, LightmapsLoadUpToTheFirstMissingNumber) {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone_wall");
  b.AddQuad(stone, 1, 0, 0, 128);
  b.AddQuad(stone, 2, 128, 0, 128);  // lm_0002 is missing: a white page stands in
  b.AddModel(0, 2, kMins, kMaxs);
  Prepare(b, {0, 1, 3});
  fs::permissions(root_ / "maps/test/lm_0001.jpg", fs::perms::owner_read | fs::perms::group_read);
  auto level = Load();
  EXPECT_NE(output_.find("Found maps/test/lm_0000\r\nFound maps/test/lm_0001\r\n\r\nAssembling"), std::string::npos)
      << output_;
  const api::MeshP& mesh = level->ModelMesh[0];
  ASSERT_EQ(api::CountSurfaces(mesh), 2);
  EXPECT_EQ(api::TextureWidth(SurfaceLightmap(mesh, 1)), 128);
  const api::TextureP stand_in = SurfaceLightmap(mesh, 2);
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(api::TextureWidth(stand_in), 1);
  EXPECT_EQ(api::TextureHeight(stand_in), 1);
}

TEST_F(Level, APairPastTheVertexReachOfOneSurfaceContinuesInAnother) {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone_wall");
  b.AddQuad(stone, 0, 0, 0, 128);
  b.mesh_vertices.clear();
  const int triangles = 21846;  // 65,538 vertices
  for (int t = 0; t < triangles; ++t) b.mesh_vertices.insert(b.mesh_vertices.end(), {0, 1, 2});
  b.faces[0].mesh_vertex_count = triangles * 3;
  b.AddModel(0, 1, kMins, kMaxs);
  Prepare(b, {0});
  auto level = Load();
  const api::MeshP& mesh = level->ModelMesh[0];
  ASSERT_EQ(api::CountSurfaces(mesh), 2);
  EXPECT_EQ(api::CountVertices(api::GetSurface(mesh, 1)), 65535);
  EXPECT_EQ(api::CountVertices(api::GetSurface(mesh, 2)), 3);
  EXPECT_EQ(Triangles(mesh), triangles);
  EXPECT_EQ(LightmapOf(mesh, 1), LightmapOf(mesh, 2));
  EXPECT_EQ(level->ShadersCreated, 1);
}

TEST_F(Level, FacesNamingNumbersOutsideTheirLumpsAreSkipped) {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone_wall");
  b.AddQuad(stone, 0, 0, 0, 128);
  b.AddQuad(7, 0, 0, 0, 128);  // no texture 7
  b.AddQuad(stone, 5000, 0, 0, 128);
  b.AddQuad(stone, 0, 0, 0, 128);
  b.faces.back().first_vertex = 1 << 20;
  b.AddQuad(stone, 0, 0, 0, 128);
  b.faces.back().first_mesh_vertex = 1 << 20;
  b.AddModel(-3, 100, kMins, kMaxs);  // the face range runs outside the lump at both ends
  Prepare(b, {0});
  auto level = Load();
  EXPECT_EQ(Triangles(level->ModelMesh[0]), 2);
}

TEST_F(Level, EmptyVertexAndMeshVertexLumpsGiveNoTriangles) {
  TinyBsp b;
  const int stone = b.AddTexture("textures/castle/stone_wall");
  b.AddQuad(stone, 0, 0, 0, 128);
  b.faces[0].mesh_vertex_count = 0;
  b.vertices.clear();
  b.mesh_vertices.clear();
  b.AddModel(0, 1, kMins, kMaxs);
  Prepare(b);
  auto level = Load();
  EXPECT_EQ(level->BSP_VertexCount, 0);
  EXPECT_EQ(Triangles(level->ModelMesh[0]), 0);
}

TEST_F(Level, TranslucentModelsButNeverTheWorld) {
  TinyBsp b;
  const int glass = b.AddTexture("textures/castle/alpha/stained_glass");
  b.AddQuad(glass, 0, 0, 0, 128);
  b.AddQuad(glass, 0, 0, 0, 128);
  b.AddModel(0, 1, kMins, kMaxs);
  b.AddModel(1, 1, kMins, kMaxs);
  Prepare(b, {0});
  auto level = Load();
  EXPECT_EQ(level->BSP_ModelCount, 2);
  EXPECT_EQ(level->BSP_ModelAlphaCount, 1);
}

TEST_F(Level, FatalErrors) {
  TinyBsp wrong_magic, wrong_version, too_many, amplified;
  wrong_magic.magic = "RBSP";
  wrong_version.version = 47;
  too_many.vertices.resize(262141);
  // Five faces naming one run of 30,000 mesh vertices, each face in two models: 300,000 vertices
  // to build from four vertex records.
  amplified.AddQuad(amplified.AddTexture("textures/castle/stone_wall"), 0, 0, 0, 128);
  amplified.mesh_vertices.assign(30000, 0);
  amplified.faces[0].mesh_vertex_count = 30000;
  amplified.faces.resize(5, amplified.faces[0]);
  amplified.AddModel(0, 5, kMins, kMaxs);
  amplified.AddModel(0, 5, kMins, kMaxs);
  // 65,536 models over the same four faces: 262,144 faces to visit.
  TinyBsp revisited;
  for (int i = 0; i < 4; ++i) revisited.AddQuad(revisited.AddTexture("textures/castle/stone_wall"), 0, 0, 0, 128);
  for (auto& face : revisited.faces) face.mesh_vertex_count = 0;
  for (int i = 0; i < 65536; ++i) revisited.AddModel(0, 4, kMins, kMaxs);
  const struct {
    const char* what;
    const TinyBsp* bsp;
    const char* message;
  } cases[] = {
      {"missing file", nullptr, "Couldn't find BSP file!"},
      {"wrong magic", &wrong_magic, "This is not a valid Q3BSP file!"},
      {"wrong version", &wrong_version, "BSP has wrong version number (should be 46, but is 47)"},
      {"too many vertices", &too_many, "Maximum Vertices reached! Stopping Program!"},
      {"faces naming more vertices than a level holds", &amplified, "Maximum Vertices reached! Stopping Program!"},
      {"models visiting more faces than a level holds", &revisited, "Maximum Faces reached! Stopping Program!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.bsp ? *c.bsp : TinyBsp{});
    if (!c.bsp) fs::remove(root_ / "maps/test/test.bsp");
    try {
      Load();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.what(), c.message);
      // Raised before any level mesh is built.
      EXPECT_EQ(output_.find("Assembling"), std::string::npos);
    }
  }
  TinyBsp most;
  most.vertices.resize(262140);
  Prepare(most);
  EXPECT_EQ(Load()->BSP_VertexCount, 262140);
}

TEST_F(Level, Castle1) {
  EnterDataTree();
  auto level = Load("castle1");
  EXPECT_EQ(level->BSP_FaceCount, 732);
  EXPECT_EQ(level->BSP_ModelCount, 3);
  EXPECT_EQ(level->BSP_EntityCount, 145);
  int triangles = 0;
  for (const auto& mesh : level->ModelMesh) triangles += Triangles(mesh);
  EXPECT_EQ(triangles, 1394);  // 1,464 less the sky's
  EXPECT_NE(output_.find("Found maps/castle1/lm_0012\r\n\r\n"), std::string::npos);
  EXPECT_EQ(output_.find("lm_0013"), std::string::npos);
}

// Triangles of a model's mesh and every mesh below it, as the engine holds them (the loader's
// child meshes have no wrappers).
int TreeTriangles(const Entity* entity) {
  int n = 0;
  if (dynamic_cast<const Sprite*>(entity)) return 0;  // the game's flame sprites hang under models
  if (const auto* mesh = dynamic_cast<const Mesh*>(entity)) {
    for (const Surface* s : mesh->surf_list) n += s->no_tris;
  }
  for (const Entity* child : entity->child_list) n += TreeTriangles(child);
  return n;
}

long PrintedStatistic(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + label.size());
}

TEST_F(Level, Castle1SceneAsTheGameBuildsIt) {
  EnterDataTree();
  ::testing::internal::CaptureStdout();
  auto level = SetUpScene();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const auto manifest = datafiles::ReadManifest();
  EXPECT_EQ(PrintedStatistic(out, "Total BSP Models:       "), manifest.values.at("bsp_models"));
  EXPECT_EQ(PrintedStatistic(out, "Total BSP Triangles:    "), 1394);
  EXPECT_EQ(PrintedStatistic(out, "Total BSP Vertices:     "), 3 * 1394);
  EXPECT_EQ(PrintedStatistic(out, "Solid BSP Level Meshes: "), 2);
  EXPECT_EQ(PrintedStatistic(out, "Alpha BSP Level Meshes: "), 1);
  EXPECT_EQ(PrintedStatistic(out, "Ingame Models (unique): "), static_cast<long>(TGameModel::list.Count()));
  EXPECT_EQ(PrintedStatistic(out, "Torch Sprites:          "), static_cast<long>(TTorch::list.Count()));
  EXPECT_EQ(PrintedStatistic(out, "Candle Sprites:         "), static_cast<long>(TCandle::list.Count()));
  EXPECT_EQ(PrintedStatistic(out, "Fireplace Sprites:      "), 2);
  EXPECT_GT(TTorch::list.Count(), 0u);
  EXPECT_GT(TCandle::list.Count(), 0u);
  EXPECT_EQ(out.find("ERROR with"), std::string::npos) << out;
  for (const auto& model : TGameModel::list) {
    SCOPED_TRACE(model->path);
    const auto expected = manifest.b3d_triangles.find(model->path + ".b3d");
    ASSERT_NE(expected, manifest.b3d_triangles.end());
    ASSERT_NE(model->mesh, nullptr);
    EXPECT_EQ(TreeTriangles(model->mesh->instance), expected->second);
    ASSERT_GE(model->texlist.size(), 2u);
    EXPECT_EQ(model->texlist[1].rfind("models/castle/", 0), 0u);
  }
  // The nine channels: the storm, the wind and the two silent proximity loops run; the others
  // wait stopped at their volumes.
  const GameState& g = Game();
  const struct {
    const char* what;
    const TChannelPtr& channel;
    float volume;
    bool playing;
  } channels[] = {
      {"storm", g.storm_channel, 0.0625f, true},          {"wind", g.wind_channel, 0.0625f, true},
      {"thunder", g.thunder_channel, 1, false},           {"walk", g.walk_channel, 0.4f, false},
      {"door", g.door_channel, 0.6f, false},              {"torch loop", g.torch_loop_channel, 0.4f, false},
      {"torch switch", g.torch_switch_channel, 0.5f, false}, {"fireplace", g.fireplace_channel, 0, true},
      {"torch proximity", g.torch_proximity_channel, 0, true},
  };
  for (const auto& c : channels) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.channel, nullptr);
    EXPECT_FLOAT_EQ(c.channel->voice->Volume(), c.volume);
    EXPECT_EQ(ChannelPlaying(c.channel), c.playing);
  }
  // The player stands at the start, facing east down the corridor; the entity grid holds doors.
  EXPECT_EQ(Game().facing, 1);
  int doors = 0;
  for (int c = 0; c < kGridCells; ++c) {
    for (int r = 0; r < kGridCells; ++r) doors += GridEntity(c, r) && GridEntity(c, r)->ClassName == "func_door";
  }
  EXPECT_GT(doors, 0);
  EXPECT_EQ(GridEntity(-1, 0), nullptr);
  EXPECT_EQ(GridEntity(36, 0), nullptr);
  SetGridEntity(99, -4, TBSPentity::list.First());  // cells outside the grid hold nothing
  EXPECT_EQ(GridEntity(99, -4), nullptr);
}

// Model entities of one key load its file once: the later ones are copies whose surfaces take
// the shaders made for the first, and the statistics count them as reused models, and each of
// their surfaces as a reused model shader.
TEST_F(Level, RepeatedModelsAreCopiesWithTheFirstOnesShaders) {
  TinyBsp b;
  b.AddQuad(b.AddTexture("textures/castle/stone_wall"), 0, 0, 0, 128);
  b.AddModel(0, 1, kMins, kMaxs);
  const auto model = [](const char* path, int x) {
    return "{\n\"classname\" \"misc_gamemodel\"\n\"model\" \"" + std::string(path) + "\"\n\"origin\" \"" +
           std::to_string(x) + " 200 0\"\n}\n";
  };
  b.entities += model("models/castle/knight.md3", 100) + model("models/castle/chair.md3", 200) +
                model("models/castle/knight.md3", 300) + model("models/castle/knight.md3", 400);
  Prepare(b, {0});
  for (const char* dir : {"models", "sounds"}) fs::create_directory_symlink(fs::path(GAME_DATA_DIR) / dir, root_ / dir);
  ::testing::internal::CaptureStdout();
  auto level = SetUpScene("test");
  const std::string out = ::testing::internal::GetCapturedStdout();
  levels_.push_back(level);

  ASSERT_EQ(TGameModel::list.Count(), 2u);
  const auto knight = TGameModel::list.First(), chair = TGameModel::list.Last();
  EXPECT_EQ(knight->model, "knight");  // the key: no folder, no ".md3"
  EXPECT_EQ(knight->path, "models/castle/knight");
  EXPECT_EQ(chair->model, "chair");
  EXPECT_EQ(knight->shadercolor, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(chair->shadercolor, (std::array<float, 3>{0.1f, 0.05f, 0}));
  const int knight_surfaces = api::CountSurfaces(knight->mesh), chair_surfaces = api::CountSurfaces(chair->mesh);
  ASSERT_GT(knight_surfaces, 0);
  ASSERT_GT(chair_surfaces, 0);
  EXPECT_EQ(PrintedStatistic(out, "Ingame Models (unique): "), 2);
  EXPECT_EQ(PrintedStatistic(out, "Ingame Models (reused): "), 2);
  EXPECT_EQ(PrintedStatistic(out, "Model Shaders (unique): "), knight_surfaces + chair_surfaces);
  EXPECT_EQ(PrintedStatistic(out, "Model Shaders (reused): "), 2 * knight_surfaces);
  const size_t first_load = out.find("New Model: knight\r\n");
  EXPECT_NE(first_load, std::string::npos) << out;
  EXPECT_EQ(out.find("New Model: knight", first_load + 1), std::string::npos) << out;

  // The placements in entity order: knight, chair, and two copies of the knight.
  std::vector<api::MeshP> placed;
  for (const auto& p : TGameModelPlacement::list) placed.push_back(std::dynamic_pointer_cast<TMesh>(p->ent));
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0], knight->mesh);
  EXPECT_EQ(placed[1], chair->mesh);
  for (size_t copy : {2u, 3u}) {
    SCOPED_TRACE(copy);
    ASSERT_NE(placed[copy], nullptr);
    EXPECT_NE(placed[copy], knight->mesh);
    EXPECT_FLOAT_EQ(api::EntityX(placed[copy], 1), copy == 2 ? 300 : 400);
    ASSERT_EQ(api::CountSurfaces(placed[copy]), knight_surfaces);
    for (int i = 1; i <= knight_surfaces; ++i) {
      const api::ShaderP& made = knight->shader[static_cast<size_t>(i)];
      ASSERT_NE(made, nullptr) << i;
      EXPECT_EQ(api::GetSurface(placed[copy], i)->instance->ShaderMat, made->instance) << i;
    }
  }
}

// Entity numbers past the grid of cells: a start there is refused (the player keeps the start
// before it), a special cell there is not stored, and angles of any size give a compass word.
TEST_F(Level, EntitiesOutsideTheGridAreRefused) {
  TinyBsp b;
  b.entities =
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"448 704 72\"\n\"angle\" \"90\"\n}\n"
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1e30 704 72\"\n\"angle\" \"1e999\"\n}\n"
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"448 -1e999 72\"\n\"angle\" \"1e30\"\n}\n"
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"4608 0 72\"\n}\n"
      "{\n\"classname\" \"func_door\"\n\"origin\" \"1e30 -1e30 0\"\n}\n"
      "{\n\"classname\" \"func_door\"\n\"origin\" \"4480 4480 0\"\n}\n";
  b.AddQuad(b.AddTexture("textures/castle/stone_wall"), 0, 0, 0, 128);
  b.AddModel(0, 1, kMins, kMaxs);
  Prepare(b, {0});
  for (const char* dir : {"sounds", "models"}) fs::create_directory_symlink(fs::path(GAME_DATA_DIR) / dir, root_ / dir);
  ::testing::internal::CaptureStdout();
  auto level = SetUpScene("test");
  ::testing::internal::GetCapturedStdout();
  levels_.push_back(level);
  // The first start: column 3, row 5, angle 90 ("E").
  EXPECT_FLOAT_EQ(api::EntityX(Game().game_camera, 1), 3 * 128 + 64);
  EXPECT_FLOAT_EQ(api::EntityZ(Game().game_camera, 1), -(5 * 128 + 64));
  EXPECT_EQ(Game().facing, 1);
  int doors = 0;
  for (int c = 0; c < kGridCells; ++c) {
    for (int r = 0; r < kGridCells; ++r) doors += GridEntity(c, r) != nullptr;
  }
  EXPECT_EQ(doors, 1);
  EXPECT_NE(GridEntity(35, 35), nullptr);
}

TEST_F(Level, RealMapWithoutLightmapFiles) {
  const std::string root = samplemaps::OaDm4Root();
  if (root.empty()) GTEST_SKIP() << "openarena-081-maps is not unpacked under " << SAMPLES_DIR;
  for (const char* dir : {"scripts", "textures"}) {
    std::error_code already_there;  // another test process may have made it
    fs::create_directory_symlink(fs::path(GAME_DATA_DIR) / dir, fs::path(root) / dir, already_there);
  }
  fs::current_path(root);
  auto level = Load("oa_dm4");
  EXPECT_EQ(level->BSP_ModelCount, 6);
  EXPECT_EQ(level->BSP_VertexCount, 6048);
  EXPECT_EQ(level->BSP_FaceCount, 1045);
  int triangles = 0;
  for (const auto& mesh : level->ModelMesh) triangles += Triangles(mesh);
  EXPECT_EQ(triangles, 4089);
  for (int s = 1; s <= api::CountSurfaces(level->ModelMesh[0]); ++s) {
    EXPECT_EQ(api::TextureWidth(SurfaceLightmap(level->ModelMesh[0], s)), 1) << s;
  }
}

}  // namespace
