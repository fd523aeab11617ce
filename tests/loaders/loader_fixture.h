// Shared helpers for the model reader tests: a fixture that starts and ends with an empty scene,
// paths of the sample files, and the independent reader's summary of a model file.
#pragma once

#include "support/process_folder.h"
#include "support/sample_models.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/texture.h"
#include "engine/scene/entity.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::StartEngine();
    Global::root_ent->FreeEntity();
  }
  void TearDown() override {
    Global::root_ent->FreeEntity();  // frees the root's descendants; the root stays
    EXPECT_TRUE(Entity::entity_list.empty());
  }
};

inline std::filesystem::path TestDir(const std::string& name) {
  return testfiles::ProcessFolder("loaders") / name;
}

// Sample files from packages: the path, or empty when the file is absent.
inline std::string Sample(const std::string& relative) {
  const std::filesystem::path p = std::filesystem::path(SAMPLES_DIR) / relative;
  return std::filesystem::exists(p) ? p.string() : std::string();
}
inline const char* kMinetestModels = "minetest-data/usr/share/games/minetest/games/minetest_game/mods/";
inline std::string CharacterB3D() { return Sample(std::string(kMinetestModels) + "player_api/models/character.b3d"); }
inline std::string CartB3D() { return Sample(std::string(kMinetestModels) + "carts/models/carts_cart.b3d"); }
inline std::string DoorB3D() { return Sample(std::string(kMinetestModels) + "doors/models/door_a.b3d"); }
inline std::string AssimpB3D() { return AssimpB3DModel(SAMPLES_DIR); }
inline std::string FaerieMD2() { return Sample("assimp-testmodels/usr/share/assimp/models/MD2/faerie.md2"); }
inline std::string SydneyMD2() { return Sample("assimp-testmodels/usr/share/assimp/models/MD2/sydney.md2"); }

#define SKIP_WITHOUT(path)                                                        \
  if ((path).empty()) GTEST_SKIP() << "sample file absent: run tools/setup.sh"

// What the independent reader's command-line summary says of a file: counts by label ("Faces",
// "Nodes", "Bones") and the bounding box. Nothing when the tool is not installed.
struct OracleSummary {
  std::map<std::string, long> counts;
  float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};

inline std::optional<OracleSummary> OracleInfo(const std::string& file) {
  const std::string cmd = "assimp info '" + file + "' -r 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  OracleSummary s;
  char line[512];
  bool any = false;
  while (fgets(line, sizeof line, p)) {
    char label[64];
    long n;
    if (sscanf(line, "%63[A-Za-z ]: %ld", label, &n) == 2) {
      std::string l(label);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      s.counts[l] = n;
      any = true;
    }
    sscanf(line, "Minimum point (%f %f %f)", &s.min[0], &s.min[1], &s.min[2]);
    sscanf(line, "Maximum point (%f %f %f)", &s.max[0], &s.max[1], &s.max[2]);
  }
  pclose(p);
  if (!any) return std::nullopt;
  return s;
}

// Counting helpers over a loaded hierarchy.
inline int CountEntities(const Entity* e) {
  int n = 1;
  for (const Entity* c : e->child_list) n += CountEntities(c);
  return n;
}
inline int CountTriangles(const Entity* e) {
  int n = 0;
  if (const auto* m = dynamic_cast<const Mesh*>(e))
    for (const Surface* s : m->surf_list) n += s->no_tris;
  for (const Entity* c : e->child_list) n += CountTriangles(c);
  return n;
}
inline int CountBones(const Entity* e) {
  int n = dynamic_cast<const Bone*>(e) ? 1 : 0;
  for (const Entity* c : e->child_list) n += CountBones(c);
  return n;
}
inline int Depth(const Entity* e) {
  int d = 0;
  for (const Entity* c : e->child_list) d = std::max(d, Depth(c));
  return d + 1;
}

// Textures handed out by name and flags, without OpenGL; records live for the whole run, as the
// engine's do.
struct FakeTextures {
  static inline std::map<std::pair<std::string, int>, std::unique_ptr<Texture>> records;
  static inline std::map<std::pair<std::string, int>, Texture*> loaded;
  static inline std::vector<std::pair<std::string, int>> calls;
  static Texture* Load(std::string file, int flags) {
    calls.emplace_back(file, flags);
    if (file.find("missing") != std::string::npos) return nullptr;
    Texture*& t = loaded[{file, flags}];
    if (!t) {
      t = (records[{file, flags}] = std::make_unique<Texture>()).get();
      t->file = file;
      t->flags = flags;
      t->texture = static_cast<unsigned>(100 + loaded.size());
    }
    return t;
  }
};

