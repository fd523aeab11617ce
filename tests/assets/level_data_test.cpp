// The generated level: BSP layout, entities the demo acts on, textures and lightmaps the faces
// name, and agreement with an independent BSP reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "data_files.h"
#include "support/process_folder.h"

namespace {

using namespace datafiles;

const char* kBspPath = "maps/castle1/castle1.bsp";

class LevelData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bsp_.Load(DataDir() + "/" + kBspPath)) << "no valid IBSP 46 file at " << kBspPath;
    entities_ = ParseEntities(bsp_.Entities());
  }
  std::vector<Entity> OfClass(const std::string& cls) const {
    std::vector<Entity> out;
    for (const Entity& e : entities_)
      if (Value(e, "classname") == cls) out.push_back(e);
    return out;
  }
  Bsp bsp_;
  std::vector<Entity> entities_;
};

TEST_F(LevelData, EntityBlocksSurviveTheGamesTextRewriting) {
  // The reader finds blocks by "{", line feed, quote, copies all but the lump's last two bytes and
  // rewrites quote-space-quote, spaces, quotes and semicolons; values must not contain any of that.
  std::string text = bsp_.Entities();
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\0');
  EXPECT_NE(text.rfind('}', text.size() - 3), std::string::npos);
  size_t blocks = 0;
  for (size_t i = 0; i + 2 < text.size(); ++i) blocks += text.compare(i, 3, "{\n\"") == 0;
  EXPECT_EQ(blocks, entities_.size());
  EXPECT_EQ(static_cast<long>(entities_.size()), ReadManifest().values["bsp_entities"]);
  for (const Entity& e : entities_) {
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front().first, "classname");
    for (auto& kv : e) {
      EXPECT_NE(kv.first, "?bad line") << kv.second;
      for (const char* bad : {"\" \"", ";", "{", "}", "\""}) {
        EXPECT_EQ(kv.second.find(bad), std::string::npos) << kv.first << " = " << kv.second;
      }
    }
  }
}

TEST_F(LevelData, EveryClassAndKeyTheDemoActsOnIsPresent) {
  std::set<std::string> classes;
  std::set<std::string> keys;
  for (const Entity& e : entities_) {
    classes.insert(Value(e, "classname"));
    for (auto& kv : e) keys.insert(kv.first);
  }
  for (const char* c : {"worldspawn", "info_player_start", "info_candle", "fireplace", "misc_gamemodel", "func_door",
                        "info_event", "info_stair", "info_trap", "light"}) {
    EXPECT_TRUE(classes.count(c)) << c;
  }
  // Keys the demo uses and keys it reads without using.
  for (const char* k : {"angle", "angles", "origin", "model", "modelscale", "spawnflags", "_color", "light", "_cs",
                        "targetname", "target", "targetmap", "pressed", "gold", "items", "health", "text",
                        "questiontext", "questionyes", "questionno"}) {
    EXPECT_TRUE(keys.count(k)) << k;
  }
  auto starts = OfClass("info_player_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(Has(starts[0], "angle"));
  // The game names its first view by angle / 90 (N, E, S, W); the start looks east down the long
  // south corridor, which runs along row 12 from column 1 to 26.
  EXPECT_EQ(Value(starts[0], "angle"), "90");

  std::set<int> door_flags;
  for (const Entity& e : OfClass("func_door")) door_flags.insert(std::atoi(Value(e, "spawnflags").c_str()));
  EXPECT_EQ(door_flags, (std::set<int>{1, 32, 33}));
}

TEST_F(LevelData, EntitiesLieInsideTheCellGrid) {
  // The game keeps a 36 x 36 grid of 128-unit cells: x from 0 and file y from 0 downward.
  for (const Entity& e : entities_) {
    if (!Has(e, "origin")) continue;
    double x, y, z;
    ASSERT_EQ(std::sscanf(Value(e, "origin").c_str(), "%lf %lf %lf", &x, &y, &z), 3) << Value(e, "origin");
    EXPECT_TRUE(x >= 0 && x < 36 * 128 && y <= 0 && y > -36 * 128) << Value(e, "classname") << " at " << x << "," << y;
  }
}

TEST_F(LevelData, ModelEntitiesResolveToGeneratedProps) {
  std::map<std::string, std::set<int>> flags_by_key;
  for (const Entity& e : OfClass("misc_gamemodel")) {
    std::string model = Value(e, "model");
    ASSERT_GT(model.size(), 4u);
    EXPECT_EQ(model.substr(model.size() - 4), ".md3") << model;
    ASSERT_NE(model.find('/'), std::string::npos) << model;
    std::string path = model.substr(0, model.size() - 4);
    EXPECT_TRUE(Exists(path + ".b3d")) << path << ".b3d";
    std::string key = path.substr(path.rfind('/') + 1);
    flags_by_key[key].insert(std::atoi(Value(e, "spawnflags").c_str()) & 1);
    // The game reads the yaw from "angle" and the pitch and roll from "angles".
    EXPECT_TRUE(Has(e, "angle")) << model;
    EXPECT_TRUE(Has(e, "angles")) << model;
  }
  for (const char* key : {"knight", "knightstone", "chair", "man", "chandelier1", "candle", "candlesingle",
                          "candlewall", "chest", "torch"}) {
    EXPECT_TRUE(flags_by_key.count(key)) << key;
  }
  // Flame-carrying props appear both with flames lit (bit 0) and without.
  std::set<int> flame_flags;
  for (const char* key : {"torch", "candlesingle", "candle", "candlewall", "chandelier1"}) {
    for (int f : flags_by_key[key]) flame_flags.insert(f);
  }
  EXPECT_EQ(flame_flags, (std::set<int>{0, 1}));
  bool scaled = false;
  for (const Entity& e : OfClass("misc_gamemodel")) scaled = scaled || Has(e, "modelscale");
  EXPECT_TRUE(scaled);
}

TEST_F(LevelData, TextureLumpNamesResolveToImagesAndNormalMaps) {
  int n = bsp_.Count<bsp::DiskTexture>(bsp::kTextures);
  ASSERT_GT(n, 0);
  bool caulk = false, sky = false, noshader = false, alpha = false;
  for (int i = 0; i < n; ++i) {
    std::string name = bsp_.TextureName(i);
    caulk = caulk || name.find("caulk") != std::string::npos;
    sky = sky || name.find("sky") != std::string::npos;
    if (name.find("noshader") != std::string::npos) {
      noshader = true;
      continue;
    }
    bool translucent = name.find("/alpha/") != std::string::npos;
    alpha = alpha || translucent;
    std::string ext = translucent ? ".tga" : ".jpg";
    ImageInfo colour, normal;
    EXPECT_TRUE(ReadImageInfo(name + ext, &colour)) << name + ext;
    EXPECT_TRUE(ReadImageInfo(name + "_NRM" + ext, &normal)) << name + "_NRM" + ext;
    EXPECT_EQ(colour.width, normal.width) << name;
    if (translucent) {
      EXPECT_EQ(colour.channels, 4) << name;
    }
  }
  EXPECT_TRUE(caulk && sky && noshader && alpha);
  ImageInfo notex;
  EXPECT_TRUE(ReadImageInfo("textures/common/notex.jpg", &notex));
  EXPECT_TRUE(ReadImageInfo("textures/common/notex_NRM.jpg", &notex));
}

TEST_F(LevelData, FacesModelsAndLightmapsAgree) {
  auto faces = Faces(bsp_);
  const int textures = bsp_.Count<bsp::DiskTexture>(bsp::kTextures);
  const int vertices = bsp_.Count<bsp::DiskVertex>(bsp::kVertices);
  const int meshverts = bsp_.Count<bsp::DiskMeshVertex>(bsp::kMeshVertices);
  const int pages = bsp_.lumps[bsp::kLightmaps].length / bsp::kLightmapBytes;
  EXPECT_EQ(bsp_.lumps[bsp::kLightmaps].length % bsp::kLightmapBytes, 0);
  ASSERT_GT(pages, 0);
  // The lightmap pictures run from lm_0000 without a gap and match the lump's pages.
  for (int i = 0; i <= pages; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "maps/castle1/lm_%04d.jpg", i);
    ImageInfo info;
    if (i < pages) {
      ASSERT_TRUE(ReadImageInfo(name, &info)) << name;
      EXPECT_EQ(info.width, bsp::kLightmapSide);
      EXPECT_EQ(info.height, bsp::kLightmapSide);
    } else {
      EXPECT_FALSE(Exists(name)) << name;
    }
  }
  long triangles = 0;
  for (const bsp::DiskFace& f : faces) {
    ASSERT_TRUE(f.texture >= 0 && f.texture < textures);
    std::string tex = bsp_.TextureName(f.texture);
    bool unlit = tex.find("sky") != std::string::npos || tex.find("caulk") != std::string::npos;
    if (unlit) {
      EXPECT_EQ(f.lightmap, -1);
    } else {
      EXPECT_TRUE(f.lightmap >= 0 && f.lightmap < pages) << tex;
    }
    ASSERT_EQ(f.mesh_vertex_count % 3, 0);
    ASSERT_TRUE(f.first_vertex >= 0 && f.first_vertex + f.vertex_count <= vertices);
    ASSERT_TRUE(f.first_mesh_vertex >= 0 && f.first_mesh_vertex + f.mesh_vertex_count <= meshverts);
    for (int k = 0; k < f.mesh_vertex_count; ++k) {
      const int m = bsp_.Get<bsp::DiskMeshVertex>(bsp::kMeshVertices, f.first_mesh_vertex + k).offset;
      ASSERT_TRUE(m >= 0 && m < f.vertex_count);
    }
    for (int v = f.first_vertex; v < f.first_vertex + f.vertex_count; ++v) {
      const auto vertex = bsp_.Get<bsp::DiskVertex>(bsp::kVertices, v);
      const float x = vertex.position[0], y = vertex.position[1], z = vertex.position[2];
      EXPECT_TRUE(x >= 0 && x <= 36 * 128 && y <= 0 && y >= -36 * 128 && z >= -128 && z <= 512);
      if (!unlit) {
        const float s = vertex.lightmap[0], t = vertex.lightmap[1];
        EXPECT_TRUE(s > 0 && s < 1 && t > 0 && t < 1) << s << "," << t;
      }
    }
    triangles += f.mesh_vertex_count / 3;
  }
  EXPECT_EQ(triangles, ReadManifest().values["bsp_triangles"]);

  // The game makes one shader per colour texture and binds to it the lightmap page of the first
  // face that uses the texture; a face without a shader of its own borrows the one before it. So
  // every face drawn with a shader must lie on that shader's page.
  std::map<int, int> page_of_texture;
  int current = -1;
  for (const bsp::DiskFace& f : faces) {
    std::string tex = bsp_.TextureName(f.texture);
    if (tex.find("sky") != std::string::npos) continue;
    bool own = tex.find("caulk") == std::string::npos && tex.find("noshader") == std::string::npos;
    if (own) {
      current = f.texture;
      page_of_texture.emplace(f.texture, f.lightmap);
    }
    if (current < 0 || f.lightmap < 0) continue;
    EXPECT_EQ(f.lightmap, page_of_texture[current]) << tex << " drawn with " << bsp_.TextureName(current);
  }

  // Model 0 is the world; a later model holds the translucent panes, and only those.
  int models = bsp_.Count<bsp::DiskModel>(bsp::kModels);
  ASSERT_GE(models, 2);
  int covered = 0;
  bool alpha_model = false;
  for (int m = 0; m < models; ++m) {
    const auto model = bsp_.Get<bsp::DiskModel>(bsp::kModels, m);
    const int first = model.first_face, count = model.face_count;
    ASSERT_EQ(first, covered);
    covered += count;
    int translucent = 0;
    for (int f = first; f < first + count; ++f) {
      translucent += bsp_.TextureName(faces[f].texture).find("alpha") != std::string::npos;
    }
    if (m == 0) {
      EXPECT_EQ(translucent, 0);
    }
    if (translucent > 0) {
      EXPECT_EQ(translucent, count);
      alpha_model = true;
    }
  }
  EXPECT_EQ(covered, static_cast<int>(faces.size()));
  EXPECT_TRUE(alpha_model);
}

// The independent asset library reads BSP maps from a zip archive.
TEST_F(LevelData, IndependentReaderCountsTheSameTriangles) {
  if (std::system("command -v assimp >/dev/null 2>&1 && command -v zip >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "assimp or zip not installed";
  }
  std::string dir = (testfiles::ProcessFolder() / "assets-pk3").string();
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "/maps' && cp '" + DataDir() + "/" + kBspPath +
                    "' '" + dir + "/maps/' && cd '" + dir + "' && zip -q -r castle1.pk3 maps";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::optional<std::string> output = CommandOutput("assimp info '" + dir + "/castle1.pk3' -r");
  ASSERT_TRUE(output.has_value());
  const std::optional<long> faces = ReportedFaces(*output);
  ASSERT_TRUE(faces.has_value()) << *output;
  EXPECT_EQ(*faces, ReadManifest().values["bsp_triangles"]) << *output;
}

}  // namespace
