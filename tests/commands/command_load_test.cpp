// The loading commands on real model files: they give what the engine's own loads give, hung
// under the parent passed last, and a file that is not there gives no object and the engine's
// own line.
#include <filesystem>
#include <string>

#include "command_fixture.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/texture.h"
#include "engine/scene/pivot.h"
#include "support/log_capture.h"
#include "support/process_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace commands;
using CommandLoadTest = CommandTest;

// The sample model sits under SAMPLES_DIR; the test skips when the file is absent.
std::string Character() {
  return std::string(SAMPLES_DIR) +
         "/minetest-data/usr/share/games/minetest/games/minetest_game/mods/player_api/models/"
         "character.b3d";
}

// Adds up the vertex counts of all surfaces, so two loads of the same file can be compared.
int TotalVertices(const Mesh* mesh) {
  int total = 0;
  for (const Surface* s : mesh->surf_list) total += s->no_verts;
  return total;
}

TEST_F(CommandLoadTest, ModelCommandsGiveTheEnginesModels) {
  const std::string file = Character();
  if (!fs::exists(file)) GTEST_SKIP() << file << " is absent (tools/setup.sh fetches it)";
  Pivot* parent = CreatePivot(nullptr);

  Mesh* animated = LoadAnimMesh(file.c_str(), parent);
  // The engine's own load of the same file is the reference; equal surface, vertex and bone counts
  // show the command adds or drops nothing.
  Mesh* reference = Mesh::LoadAnimMesh(file);
  ASSERT_NE(animated, nullptr);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(GetParent(animated), parent);
  EXPECT_EQ(CountSurfaces(animated), CountSurfaces(reference));
  EXPECT_EQ(TotalVertices(animated), TotalVertices(reference));
  EXPECT_EQ(animated->bones.size(), reference->bones.size());
  // The first sequence added to the loaded mesh is numbered 1, and in this model it ends at frame
  // 440.
  EXPECT_EQ(LoadAnimSeq(animated, file.c_str()), 1);
  EXPECT_EQ(animated->anim_seqs_last[1], 440);

  Mesh* collapsed = LoadMesh(file.c_str(), parent);
  Mesh* collapsed_reference = Mesh::LoadMesh(file);
  ASSERT_NE(collapsed, nullptr);
  EXPECT_EQ(GetParent(collapsed), parent);
  EXPECT_STREQ(EntityClass(collapsed), "Mesh");
  EXPECT_EQ(CountSurfaces(collapsed), CountSurfaces(collapsed_reference));
  EXPECT_EQ(TotalVertices(collapsed), TotalVertices(collapsed_reference));
  // Both commands hang their mesh under parent, so it has exactly two children.
  EXPECT_EQ(CountChildren(parent), 2);
}

TEST_F(CommandLoadTest, MissingFilesGiveNothingAndTheEnginesLine) {
  const std::string missing = (testfiles::ProcessFolder() / "no_such_file.png").string();
  // The engine's own load runs first to capture its log lines; the command must then print exactly
  // those lines.
  LogCapture engine_lines;
  EXPECT_EQ(Texture::LoadTexture(missing, 0), nullptr);
  const auto engine_said = engine_lines.lines();
  EXPECT_FALSE(engine_said.empty());
  LogCapture command_lines;
  EXPECT_EQ(LoadTexture(missing.c_str(), 0), nullptr);
  EXPECT_EQ(command_lines.lines(), engine_said);

  EXPECT_EQ(LoadMesh("no_such_model.b3d", nullptr), nullptr);
  EXPECT_EQ(LoadAnimMesh("no_such_model.md2", nullptr), nullptr);
  // A missing sprite or brush image still yields an object, only with an empty texture slot 0, so
  // the brush is freed afterwards.
  EXPECT_EQ(LoadSprite("no_such_sprite.png", 1, nullptr)->brush.tex[0], nullptr);
  Brush* brush = LoadBrush("no_such_brush.png", 0, 1, 1);
  EXPECT_EQ(brush->tex[0], nullptr);
  FreeBrush(brush);
  // Adding a sequence to a pivot returns 0.
  EXPECT_EQ(AddAnimSeq(CreatePivot(nullptr), 4), 0);
}

}  // namespace
