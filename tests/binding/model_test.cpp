// Real models through the procedural loads (the engine's readers): every surface wrapped in its
// mesh's mirror, triangle counts against the independent reader, bones reached from the mesh,
// and a clean free. Also the mesh-loader chain and the binding's own readers by extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "binding/api.h"
#include "binding/mesh_loader.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "support/sample_models.h"

using namespace bindingtest;

namespace {

using ModelTest = BindingTest;

// Relative sample paths resolve under SAMPLES_DIR. An empty or absolute path is returned as it is.
std::string Sample(const std::string& path) {
  return path.empty() || path.front() == '/' ? path : std::string(SAMPLES_DIR) + "/" + path;
}

const std::string kAssimp = "assimp-testmodels/usr/share/assimp/models/";
const std::string kMinetest = "minetest-data/usr/share/games/minetest/games/minetest_game/mods/";

// Sums engine triangles over every mesh in the subtree, recursing through non-mesh children as
// well, whether or not anything is wrapped.
int TreeTriangles(Entity* e) {
  int total = 0;
  if (auto* m = dynamic_cast<Mesh*>(e))
    for (Surface* s : m->surf_list) total += s->CountTriangles();
  for (Entity* c : e->child_list) total += TreeTriangles(c);
  return total;
}

// Walks wrapper children depth-first by 1-based index and collects bone wrappers at any depth.
void CollectBones(const std::shared_ptr<TEntity>& e, std::vector<std::shared_ptr<TBone>>& out) {
  for (int i = 1; i <= api::CountChildren(e); ++i) {
    auto child = api::GetChild(e, i);
    if (auto bone = std::dynamic_pointer_cast<TBone>(child)) out.push_back(bone);
    if (child) CollectBones(child, out);
  }
}

struct Model {
  std::string path;
  bool animated;
  int triangles;  // the independent reader's face count
  int bones;      // -1: not checked
};

TEST_F(ModelTest, RealModelsAreWrappedWholeAndFreedClean) {
  // The triangle counts are those of the independent reader. Only the character model has its bone
  // count checked.
  const Model models[] = {
      {AssimpB3DModel(SAMPLES_DIR), true, 3732, -1},
      {kAssimp + "3DS/fels.3ds", false, 768, -1},
      {kAssimp + "3DS/test1.3ds", false, 108, -1},
      {kMinetest + "player_api/models/character.b3d", true, 84, 6},
      {kMinetest + "carts/models/carts_cart.b3d", true, 28, -1},
      {kMinetest + "doors/models/door_a.b3d", true, 12, -1},
  };
  for (const Model& model : models) {
    SCOPED_TRACE(model.path);
    const std::string file = Sample(model.path);
    // GTEST_SKIP returns from the whole test, so the models after the first missing file go
    // unchecked.
    if (!std::filesystem::is_regular_file(file)) {
      GTEST_SKIP() << "sample file not installed: " << model.path << " (run tools/setup.sh)";
    }
    // Animated files go through LoadAnimMesh. Static ones go through LoadMesh with no parent.
    auto mesh = model.animated ? api::LoadAnimMesh(file) : api::LoadMesh(file, nullptr, 0);
    ASSERT_TRUE(mesh);
    Mesh* m = EngineOf<Mesh>(mesh);
    EXPECT_EQ(api::CountSurfaces(mesh), static_cast<int>(mesh->surf_list->Count()));
    size_t index = 0;
    // The mirror must match the engine's surface list entry for entry, in order and in length.
    for (const auto& s : *mesh->surf_list) {
      ASSERT_LT(index, m->surf_list.size());
      EXPECT_EQ(s->instance, m->surf_list[index++]);
      EXPECT_EQ(TSurface::GetObject(s->instance), s);
    }
    EXPECT_EQ(index, m->surf_list.size());
    EXPECT_EQ(TreeTriangles(m), model.triangles);
    // Only without children does the root's own count equal the subtree total.
    if (m->child_list.empty()) {
      EXPECT_EQ(mesh->CountTriangles(), model.triangles);
    }
    if (model.bones >= 0) {
      std::vector<std::shared_ptr<TBone>> bones;
      CollectBones(mesh, bones);
      EXPECT_EQ(static_cast<int>(bones.size()), model.bones);
      // The bone mirror must hold as many bones as the child walk found.
      EXPECT_EQ(mesh->bones->Count(), static_cast<size_t>(model.bones));
    }
    ExpectMirrorsHold("loaded");
    api::FreeEntity(mesh);
    ExpectGone(mesh);
    EXPECT_EQ(TSurface::surface_map.Count(), 0u);
    ExpectMirrorsHold("freed");
    TGlobal::ClearWorld(0, 0, 1);  // the textures the model loaded
  }
}

TEST_F(ModelTest, SurfaceOfAnUnwrappedMeshRetiresWithTheMesh) {
  Mesh* m = commands::CreateCube(nullptr);
  // A surface wrapper on a mesh that has no wrapper must still retire when the engine frees the
  // mesh.
  auto s = TSurface::CreateObject(commands::GetSurface(m, 1));
  ASSERT_TRUE(s);
  commands::FreeEntity(m);
  EXPECT_EQ(s->instance, nullptr);
  EXPECT_EQ(api::CountVertices(s), 0);
}

TEST(MeshLoaders, ChainFindsByExtensionNewestFirst) {
  InitMeshLoaderModule();
  // The lookup takes the extension without its dot and ignores case. Nothing in the chain reads
  // 3ds, and an empty extension finds nothing.
  auto quarvel = std::dynamic_pointer_cast<TQuarvelMeshLoader>(FindMeshLoader("b3d"));
  ASSERT_TRUE(quarvel);
  EXPECT_EQ(FindMeshLoader("B3D"), quarvel);
  EXPECT_FALSE(FindMeshLoader("3ds"));
  EXPECT_FALSE(FindMeshLoader(".b3d"));
  EXPECT_FALSE(FindMeshLoader(""));

  struct Later : TQuarvelMeshLoader {};
  // Creating a loader puts it at the head of the chain, ahead of the previous head, which becomes
  // its _succ.
  auto later = TMeshLoader::New<Later>();
  EXPECT_EQ(FindMeshLoader("b3d"), later);
  EXPECT_EQ(later->_succ, quarvel);
  // Leave the chain as the binding starts it.
  TMeshLoader::mesh_loaders = quarvel;
}

TEST_F(ModelTest, LoaderTakesOnlyAStringNameAndAnEntityParent) {
  InitMeshLoaderModule();
  auto loader = FindMeshLoader("b3d");
  ASSERT_TRUE(loader);
  // A name that is not a TString yields no mesh.
  EXPECT_FALSE(loader->LoadMesh(std::make_shared<Object>(), nullptr));
  const std::string file = Sample(kMinetest + "doors/models/door_a.b3d");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "sample file not installed: " << file;
  auto parent = api::CreatePivot();
  auto mesh = loader->LoadAnimMesh(std::make_shared<TString>(file), parent);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(api::GetParent(mesh), parent);
  // A parent that is not an entity is ignored, so the mesh is loaded at the root.
  auto rooted = loader->LoadMesh(std::make_shared<TString>(file), std::make_shared<TString>("not an entity"));
  ASSERT_TRUE(rooted);
  EXPECT_FALSE(api::GetParent(rooted));
}

TEST_F(ModelTest, OwnReadersAreChosenByExtensionInAnyCase) {
  // Static so that the capture-free reader lambdas can record which reader ran and with what name.
  static std::string seen;
  seen.clear();
  auto previous_3ds = TMesh::three_ds_reader;
  auto previous_b3d = TMesh::b3d_reader;
  TMesh::three_ds_reader = [](const std::string& file, const std::shared_ptr<TEntity>&) -> std::shared_ptr<TMesh> {
    seen = "3ds " + file;
    return nullptr;
  };
  TMesh::b3d_reader = [](const std::string& file, const std::shared_ptr<TEntity>&) -> std::shared_ptr<TMesh> {
    seen = "b3d " + file;
    return nullptr;
  };
  struct Case {
    const char* file;
    const char* reader;
  } cases[] = {{"a/Model.B3D", "b3d a/Model.B3D"},
               {"m.b3d", "b3d m.b3d"},
               {"x.3DS", "3ds x.3DS"},
               {"dir.b3d/file.obj", ""},
               {"noext", ""},
               {".b3d", "b3d .b3d"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    seen.clear();
    EXPECT_FALSE(api::LoadMesh(c.file, nullptr, 1));
    EXPECT_EQ(seen, c.reader);
  }
  // The previous readers are restored so that later tests see the chain as it was.
  TMesh::three_ds_reader = previous_3ds;
  TMesh::b3d_reader = previous_b3d;
  EXPECT_FALSE(api::LoadMesh("model.b3d", nullptr, 1));  // no reader installed: no object
}

}  // namespace
