// The binding's own 3DS and B3D readers, reached through LoadMesh with its flag set: real files
// against the independent importer's counts, the files' own vertex positions and the engine's
// readers of the same formats; hand-made files for the edge cases, the refusals and hostile data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>

#include "binding/api.h"
#include "binding/b3d.h"
#include "binding/brush.h"
#include "binding/mesh_loader.h"
#include "binding/pick_maths.h"
#include "binding/texture.h"
#include "binding/three_ds.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/loaders/three_ds_format.h"
#include "engine/loaders/three_ds_reader.h"
#include "engine/scene/brush.h"
#include "framework/text.h"
#include "loaders/model_writer.h"
#include "support/log_capture.h"
#include "support/process_folder.h"
#include "support/sample_models.h"

using namespace bindingtest;
namespace fs = std::filesystem;

namespace {

const std::string kAssimp3ds = "assimp-testmodels/usr/share/assimp/models/3DS/";
const std::string kMinetest = "minetest-data/usr/share/games/minetest/games/minetest_game/mods/";

std::string Sample(const std::string& path) {
  return path.empty() || path.front() == '/' ? path : std::string(SAMPLES_DIR) + "/" + path;
}

// Each test works in a folder of its own (left again at the end) with the readers installed.
class OwnReadersTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InitMeshLoaderModule();
    home_ = fs::current_path();
    dir_ = testfiles::ProcessFolder("own-readers") / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    TGlobal::ClearWorld(0, 0, 1);  // the textures the models loaded
    BindingTest::TearDown();
  }

  static void Put(const std::string& name, const std::string& bytes) {
    if (fs::path(name).has_parent_path()) fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    Put(name, std::string(bytes.begin(), bytes.end()));
  }

  fs::path home_, dir_;
};

// ---- 3DS files written by hand ----

std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string F32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Str(const std::string& s) { return s + std::string(1, '\0'); }

struct Chunk {
  uint16_t id;
  std::string data;
  std::vector<Chunk> sub;
  std::string Bytes() const {
    std::string body = data;
    for (const Chunk& c : sub) body += c.Bytes();
    return U16(id) + U32(static_cast<uint32_t>(6 + body.size())) + body;
  }
};

// A triangle mesh object: vertices, faces and optional extra chunks inside 0x4100.
Chunk Object(const std::string& name, const std::vector<std::array<float, 3>>& vertices,
             const std::vector<std::array<uint16_t, 3>>& faces, std::vector<Chunk> extra = {}) {
  std::string v = U16(static_cast<uint16_t>(vertices.size()));
  for (const auto& p : vertices) v += F32(p[0]) + F32(p[1]) + F32(p[2]);
  std::string f = U16(static_cast<uint16_t>(faces.size()));
  for (const auto& t : faces) f += U16(t[0]) + U16(t[1]) + U16(t[2]) + U16(0);
  Chunk mesh{three_ds::kTriangleMesh, "", {{three_ds::kVertexList, v, {}}, {three_ds::kFaceList, f, {}}}};
  for (Chunk& c : extra) mesh.sub.push_back(std::move(c));
  return {three_ds::kNamedObject, Str(name), {mesh}};
}

Chunk MeshInfo(const std::string& name, uint16_t parent, const std::string& instance = "") {
  Chunk info{three_ds::kMeshInfo, "", {{three_ds::kHierarchy, Str(name) + U16(0) + U16(0) + U16(parent), {}}}};
  if (!instance.empty()) info.sub.push_back({three_ds::kInstanceName, Str(instance), {}});
  return info;
}

std::string File3ds(std::vector<Chunk> scene, std::vector<Chunk> keyframer = {}) {
  Chunk main{three_ds::kMain, "", {{three_ds::kEditor, "", std::move(scene)}}};
  if (!keyframer.empty()) main.sub.push_back({three_ds::kKeyframer, "", std::move(keyframer)});
  return main.Bytes();
}

Chunk Matrix(const std::array<float, 12>& m) {
  std::string data;
  for (float f : m) data += F32(f);
  return {three_ds::kTransformMatrix, data, {}};
}

const std::vector<std::array<float, 3>> kTriangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};

// The raw vertex lists of a 3DS file by object name, read from the bytes here.
std::map<std::string, std::vector<std::array<float, 3>>> RawVertices(const std::vector<uint8_t>& bytes) {
  std::map<std::string, std::vector<std::array<float, 3>>> out;
  std::function<void(three_ds::Cursor, const std::string&)> walk = [&](three_ds::Cursor c, const std::string& name) {
    while (!c.AtEnd()) {
      const size_t start = c.pos();
      three_ds::ChunkHeader h;
      if (!c.Read(h) || h.length < 6 || h.length > c.limit() - start) return;
      three_ds::Cursor body = c.Sub(c.pos(), start + h.length);
      if (h.id == three_ds::kEditor || h.id == three_ds::kTriangleMesh) walk(body, name);
      if (h.id == three_ds::kNamedObject) {
        const std::string object = body.ReadString();
        walk(body, object);
      }
      if (h.id == three_ds::kVertexList) {
        uint16_t n = 0;
        body.Read(n);
        three_ds::DiskVertex v;
        for (int i = 0; i < n && body.Read(v); ++i) out[name].push_back({v.x, v.y, v.z});
      }
      c.Seek(start + h.length);
    }
  };
  three_ds::Cursor file(std::as_bytes(std::span(bytes)));
  three_ds::ChunkHeader main;
  file.Read(main);
  walk(file.Sub(file.pos(), file.limit()), "");
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every mesh of the tree, root first.
void Meshes(const std::shared_ptr<TEntity>& e, std::vector<std::shared_ptr<TMesh>>& out) {
  if (auto m = std::dynamic_pointer_cast<TMesh>(e)) out.push_back(m);
  for (int i = 1; i <= e->CountChildren(); ++i) Meshes(e->GetChild(i), out);
}

// The largest distance between a vertex's world place and its file position turned into the
// command frame, (x, y, z) -> (x, z, -y), over every object of the file that has vertices.
float WorstPlacement(const std::shared_ptr<TMesh>& root, const std::vector<uint8_t>& bytes, int* checked) {
  float worst = 0;
  const auto raw = RawVertices(bytes);
  std::vector<std::shared_ptr<TMesh>> meshes;
  Meshes(root, meshes);
  for (const auto& mesh : meshes) {
    const auto found = raw.find(mesh->EntityName());
    if (found == raw.end() || mesh->CountSurfaces() == 0) continue;
    auto s = mesh->GetSurface(1);
    EXPECT_EQ(s->CountVertices(), static_cast<int>(found->second.size())) << mesh->EntityName();
    for (int v = 0; v < s->CountVertices() && v < static_cast<int>(found->second.size()); ++v) {
      const auto& p = found->second[static_cast<size_t>(v)];
      TEntity::TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), mesh, nullptr);
      const float scale = std::max({1.0f, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
      worst = std::max({worst, std::fabs(TEntity::TFormedX() - p[0]) / scale,
                        std::fabs(TEntity::TFormedY() - p[2]) / scale, std::fabs(TEntity::TFormedZ() + p[1]) / scale});
      ++*checked;
    }
  }
  return worst;
}

int TreeTriangles(const std::shared_ptr<TEntity>& e) {
  int total = 0;
  if (auto m = std::dynamic_pointer_cast<TMesh>(e)) total += m->CountTriangles();
  for (int i = 1; i <= e->CountChildren(); ++i) total += TreeTriangles(e->GetChild(i));
  return total;
}

int EngineTreeTriangles(const Entity* e) {
  int total = 0;
  if (auto* m = dynamic_cast<const Mesh*>(e))
    for (const Surface* s : m->surf_list) total += s->no_tris;
  for (const Entity* c : e->child_list) total += EngineTreeTriangles(c);
  return total;
}

TEST_F(OwnReadersTest, RealThreeDsFilesKeepTheirObjectsTrianglesAndPlaces) {
  const struct {
    const char* file;
    int objects;    // meshes with geometry, as the independent importer counts them
    int triangles;  // its face count
    bool child;     // an object hangs under another object
  } files[] = {
      {"test1.3ds", 9, 108, false},
      // Its second box names the camera's node as parent: no mesh, so the box hangs under the root.
      {"CameraRollAnimWithChildObject.3ds", 2, 24, false},
      {"cubes_with_alpha.3DS", 5, 60, false},
      {"cube_with_diffuse_texture.3DS", 1, 12, false},
      {"fels.3ds", 1, 768, false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string path = Sample(kAssimp3ds + f.file);
    if (!fs::is_regular_file(path)) GTEST_SKIP() << "sample file not installed: " << path << " (run tools/setup.sh)";
    LogCapture quiet;  // textures named inside may be missing
    auto root = api::LoadMesh(path, nullptr, 1);
    ASSERT_TRUE(root);
    EXPECT_EQ(fs::current_path(), dir_);
    EXPECT_EQ(root->EntityName(), "ROOT");
    std::vector<std::shared_ptr<TMesh>> meshes;
    Meshes(root, meshes);
    int objects = 0, placed = 0;
    bool child = false;
    for (const auto& m : meshes) {
      objects += m->CountTriangles() > 0;
      child |= m != root && m->GetParent() != root;
    }
    EXPECT_EQ(objects, f.objects);
    EXPECT_EQ(TreeTriangles(root), f.triangles);
    EXPECT_EQ(child, f.child);
    EXPECT_LT(WorstPlacement(root, ReadBytes(path), &placed), 1e-4f);
    EXPECT_GT(placed, 0);

    // The engine's reader of the same file keeps the same triangles.
    Mesh* engine = Load3DS(path, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(EngineTreeTriangles(engine), f.triangles);
    commands::FreeEntity(engine);
    api::FreeEntity(root);
    ExpectMirrorsHold(f.file);
  }
}

TEST_F(OwnReadersTest, ThreeDsRefusesFilesThatAreNotWhole) {
  const std::string good = File3ds({Object("tri", kTriangle, {{0, 1, 2}})});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"main chunk one byte short of the file", good.substr(0, 2) + U32(static_cast<uint32_t>(good.size() - 1)) + good.substr(6)},
      {"main chunk longer than the file", good.substr(0, good.size() - 1)},
      {"first chunk not the main chunk", U16(0x3D3D) + good.substr(2)},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("bad.3ds", c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api::LoadMesh("bad.3ds", nullptr, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No 3DS File\n");
    EXPECT_EQ(fs::current_path(), dir_);
  }
  const std::string empty = Sample(kAssimp3ds + "../invalid/empty.3ds");
  if (fs::is_regular_file(empty)) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api::LoadMesh(empty, nullptr, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No 3DS File\n");
  }
  EXPECT_FALSE(api::LoadMesh("missing.3ds", nullptr, 1));  // no stream: nothing printed
}

TEST_F(OwnReadersTest, ThreeDsMappingDummiesAndMatrices) {
  // Mapping (u, v) is stored as (u, -v) in both sets.
  std::string map = U16(3) + F32(0.25f) + F32(0.5f) + F32(1) + F32(0) + F32(0) + F32(1);
  // A second object with a matrix: turned 90 degrees about the file's z axis and moved; its
  // vertices are written in world place, as files hold them.
  const std::array<float, 12> turn = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
  Put("m.3ds", File3ds({Object("tri", kTriangle, {{0, 1, 2}}, {{three_ds::kMappingCoords, map, {}}}),
                        Object("moved", kTriangle, {{0, 1, 2}}, {Matrix(turn)})},
                       {MeshInfo("$$$DUMMY", 0xFFFF, "a"), MeshInfo("$$$DUMMY", 0xFFFF, "b"),
                        MeshInfo("moved", 0)}));
  auto root = api::LoadMesh("m.3ds", nullptr, 1);
  ASSERT_TRUE(root);
  auto tri = std::dynamic_pointer_cast<TMesh>(root->FindChild("tri"));
  ASSERT_TRUE(tri);
  auto s = tri->GetSurface(1);
  for (int set : {0, 1}) {
    EXPECT_FLOAT_EQ(s->VertexU(0, set), 0.25f);
    EXPECT_FLOAT_EQ(s->VertexV(0, set), -0.5f);
    EXPECT_FLOAT_EQ(s->VertexV(1, set), 0.0f);
  }
  // The dummies: one empty mesh each under the root.
  for (const char* name : {"a", "b"}) {
    auto dummy = std::dynamic_pointer_cast<TMesh>(root->FindChild(name));
    ASSERT_TRUE(dummy) << name;
    EXPECT_EQ(dummy->CountSurfaces(), 0);
  }
  // "moved" hangs under "tri" (object 0) and keeps its world place.
  auto moved = tri->FindChild("moved");
  ASSERT_TRUE(moved);
  int placed = 0;
  EXPECT_LT(WorstPlacement(root, ReadBytes("m.3ds"), &placed), 1e-5f);
  EXPECT_EQ(placed, 6);
  EXPECT_EQ(*moved->cull_radius, 0);

  // Under a parent the model keeps those places in the parent's frame.
  auto pivot = api::CreatePivot();
  pivot->PositionEntity(100, 0, 0, 0);
  auto under = api::LoadMesh("m.3ds", pivot, 1);
  ASSERT_TRUE(under);
  EXPECT_EQ(under->GetParent(), pivot);
  auto moved_under = std::dynamic_pointer_cast<TMesh>(under->FindChild("tri")->FindChild("moved"));
  ASSERT_TRUE(moved_under);
  auto s2 = moved_under->GetSurface(1);
  TEntity::TFormPoint(s2->VertexX(0), s2->VertexY(0), s2->VertexZ(0), moved_under, nullptr);
  EXPECT_NEAR(TEntity::TFormedX(), 101, 1e-4);
  EXPECT_NEAR(TEntity::TFormedY(), 3, 1e-4);
  EXPECT_NEAR(TEntity::TFormedZ(), -2, 1e-4);
}

// The reader's working matrices (one per placed object, one for the turned copy) leave the matrix
// map with the reader: loading and freeing a model many times leaves the map as it was.
TEST_F(OwnReadersTest, ThreeDsLoadsLeaveNoMatrixWrappersBehind) {
  const std::array<float, 12> turn = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
  Put("two.3ds", File3ds({Object("a", kTriangle, {{0, 1, 2}}, {Matrix(turn)}),
                          Object("b", kTriangle, {{0, 1, 2}}, {Matrix(turn), Matrix(turn)})}));
  const size_t before = TMatrix::instance_map.Count();
  for (int i = 0; i < 3; ++i) {
    auto root = api::LoadMesh("two.3ds", nullptr, 1);
    ASSERT_TRUE(root);
    root->FreeEntity();
  }
  EXPECT_EQ(TMatrix::instance_map.Count(), before);
}

// A keyframer node without geometry or matrix but with a parent switches the file's vertices to
// local coordinates for that load only: the next file's moved object is in world place again.
TEST_F(OwnReadersTest, ThreeDsLocalVertexSwitchLastsOneLoad) {
  const std::array<float, 12> offset = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0};
  const Chunk empty{three_ds::kNamedObject, Str("empty"), {{three_ds::kTriangleMesh, "", {}}}};
  Put("local.3ds", File3ds({empty, Object("moved", kTriangle, {{0, 1, 2}}, {Matrix(offset)})},
                           {MeshInfo("moved", 0xFFFF), MeshInfo("empty", 1)}));
  auto local = api::LoadMesh("local.3ds", nullptr, 1);
  ASSERT_TRUE(local);
  auto moved = std::dynamic_pointer_cast<TMesh>(local->FindChild("moved"));
  ASSERT_TRUE(moved);
  auto s = moved->GetSurface(1);
  TEntity::TFormPoint(s->VertexX(0), s->VertexY(0), s->VertexZ(0), moved, nullptr);  // (1, 2, 3) + (5, 0, 0), turned
  EXPECT_NEAR(TEntity::TFormedX(), 6, 1e-5);
  EXPECT_NEAR(TEntity::TFormedY(), 3, 1e-5);
  EXPECT_NEAR(TEntity::TFormedZ(), -2, 1e-5);

  Put("world.3ds", File3ds({Object("moved", kTriangle, {{0, 1, 2}}, {Matrix(offset)})}));
  auto world = api::LoadMesh("world.3ds", nullptr, 1);
  ASSERT_TRUE(world);
  int placed = 0;
  EXPECT_LT(WorstPlacement(world, ReadBytes("world.3ds"), &placed), 1e-5f);
  EXPECT_EQ(placed, 3);
}

TEST_F(OwnReadersTest, ThreeDsHostileChunksEndTheirLevel) {
  const std::string tri = Object("tri", kTriangle, {{0, 1, 2}}).Bytes();
  const std::string short_chunk = U16(0x1234) + U32(3);  // below its own header's size
  const std::string long_chunk = U16(0x1234) + U32(1000);
  const struct {
    const char* what;
    std::vector<Chunk> scene;
    int triangles;
  } cases[] = {
      {"an unknown chunk is skipped", {{0x1234, "", {}}, Object("tri", kTriangle, {{0, 1, 2}})}, 1},
      {"corners outside the vertices are dropped",
       {Object("tri", kTriangle, {{0, 1, 2}, {0, 1, 3}, {9, 9, 9}})}, 1},
      {"mapping entries past the vertices are ignored",
       {Object("tri", kTriangle, {{0, 1, 2}}, {{three_ds::kMappingCoords, U16(60000) + std::string(64, '\1'), {}}})},
       1},
      {"a track without keys makes none",
       {Object("tri", kTriangle, {{0, 1, 2}})}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("h.3ds", File3ds(c.scene, {{three_ds::kMeshInfo, "", {{three_ds::kPositionTrack, std::string(14, '\0'), {}}}}}));
    auto root = api::LoadMesh("h.3ds", nullptr, 1);
    ASSERT_TRUE(root);
    EXPECT_EQ(TreeTriangles(root), c.triangles);
    api::FreeEntity(root);
  }
  // Raw headers that cannot advance or that run past their parent, inside the editor chunk.
  for (const std::string& bad : {short_chunk + tri, long_chunk + tri}) {
    const std::string editor = U16(three_ds::kEditor) + U32(static_cast<uint32_t>(6 + bad.size())) + bad;
    const std::string file = U16(three_ds::kMain) + U32(static_cast<uint32_t>(6 + editor.size())) + editor;
    Put("raw.3ds", file);
    auto root = api::LoadMesh("raw.3ds", nullptr, 1);
    ASSERT_TRUE(root);
    EXPECT_EQ(TreeTriangles(root), 0);
    api::FreeEntity(root);
  }
}

// Texture names resolve once, in the model's folder: a model opened by a relative name finds the
// map beside it, in lower case when the file says upper case, with no engine error line.
TEST_F(OwnReadersTest, ThreeDsMaterialMapsResolveBesideTheModel) {
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18) + "\x10\x20\x30";
  Put("models/x/tex.tga", tga);
  const std::string material = Chunk{three_ds::kMaterial, "",
                                     {{three_ds::kMaterialName, Str("mat"), {}},
                                      {three_ds::kTextureMap1, "", {{three_ds::kMapFileName, Str("C:\\maps/TEX.TGA"), {}}}}}}
                                   .Bytes();
  Chunk object = Object("tri", kTriangle, {{0, 1, 2}});
  Chunk& faces = object.sub[0].sub[1];
  faces.sub.push_back({three_ds::kFaceMaterialList, Str("mat") + U16(1) + U16(0), {}});
  const std::string editor = Chunk{three_ds::kEditor, material + object.Bytes(), {}}.Bytes();
  Put("models/x/m.3ds", Chunk{three_ds::kMain, editor, {}}.Bytes());
  LogCapture log;
  auto root = api::LoadMesh("models/x/m.3ds", nullptr, 1);
  ASSERT_TRUE(root);
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  auto tri = std::dynamic_pointer_cast<TMesh>(root->FindChild("tri"));
  ASSERT_TRUE(tri);
  auto texture = tri->GetSurface(1)->brush->GetBrushTexture(0);
  ASSERT_TRUE(texture);
  EXPECT_EQ(StripDir(texture->TextureName()), "tex.tga");
  EXPECT_EQ(*texture->flags & 9, 9);
}

// ---- B3D ----

using model_writer::B3DWriter;
using model_writer::Vertex;

struct EngineTree {
  std::vector<const Entity*> entities;
};

void Flatten(const Entity* e, std::vector<const Entity*>& out) {
  out.push_back(e);
  for (const Entity* c : e->child_list) Flatten(c, out);
}

// Two arrays of a surface are equal; a difference names its first entry, not the whole arrays.
template <class T>
void ExpectSameArray(const std::vector<T>& a, const std::vector<T>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
  if (diff.first != a.end())
    ADD_FAILURE() << what << " differ at entry " << (diff.first - a.begin()) << ": " << *diff.first << " against "
                  << *diff.second;
}

// Vertices as drawn: positions, normals, colours and both coordinate sets.
void ExpectSameVertices(const Surface& a, const Surface& b) {
  ExpectSameArray(a.vert_coords, b.vert_coords, "positions");
  ExpectSameArray(a.vert_norm, b.vert_norm, "normals");
  ExpectSameArray(a.vert_col, b.vert_col, "colours");
  ExpectSameArray(a.vert_tex_coords0, b.vert_tex_coords0, "coordinate set 0");
  ExpectSameArray(a.vert_tex_coords1, b.vert_tex_coords1, "coordinate set 1");
}

// The same bone at each number (none where neither has one), and the same four (bone, weight)
// slots on every vertex of every animation surface.
void ExpectSameSkin(const Mesh& a, const Mesh& b) {
  ASSERT_EQ(a.bones.size(), b.bones.size());
  for (size_t i = 0; i < b.bones.size(); ++i) {
    ASSERT_EQ(!a.bones[i], !b.bones[i]) << "bone " << i + 1;
    if (b.bones[i]) {
      EXPECT_EQ(a.bones[i]->name, b.bones[i]->name) << "bone " << i + 1;
    }
  }
  ASSERT_EQ(a.anim_surf_list.size(), b.anim_surf_list.size());
  for (size_t s = 0; s < b.anim_surf_list.size(); ++s) {
    const Surface& x = *a.anim_surf_list[s];
    const Surface& y = *b.anim_surf_list[s];
    ExpectSameArray(x.vert_bone1_no, y.vert_bone1_no, "first bones");
    ExpectSameArray(x.vert_bone2_no, y.vert_bone2_no, "second bones");
    ExpectSameArray(x.vert_bone3_no, y.vert_bone3_no, "third bones");
    ExpectSameArray(x.vert_bone4_no, y.vert_bone4_no, "fourth bones");
    ExpectSameArray(x.vert_weight1, y.vert_weight1, "first weights");
    ExpectSameArray(x.vert_weight2, y.vert_weight2, "second weights");
    ExpectSameArray(x.vert_weight3, y.vert_weight3, "third weights");
    ExpectSameArray(x.vert_weight4, y.vert_weight4, "fourth weights");
  }
}

// The two trees hold the same entities, surfaces, vertices, triangles, bones, weights and world
// matrices, and pose their animated meshes alike at a few frames.
void ExpectSameModel(Mesh* ours, Mesh* engine) {
  std::vector<const Entity*> a, b;
  Flatten(ours, a);
  Flatten(engine, b);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(b[i]->name);
    EXPECT_EQ(a[i]->name, b[i]->name);
    EXPECT_EQ(a[i]->class_name, b[i]->class_name);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a[i]->mat.grid[k], b[i]->mat.grid[k], 1e-4) << k;
    auto* ma = dynamic_cast<const Mesh*>(a[i]);
    auto* mb = dynamic_cast<const Mesh*>(b[i]);
    ASSERT_EQ(!ma, !mb);
    if (!ma) continue;
    ASSERT_EQ(ma->surf_list.size(), mb->surf_list.size());
    for (size_t s = 0; s < ma->surf_list.size(); ++s) {
      EXPECT_EQ(ma->surf_list[s]->no_tris, mb->surf_list[s]->no_tris);
      EXPECT_EQ(ma->surf_list[s]->no_verts, mb->surf_list[s]->no_verts);
      EXPECT_EQ(ma->surf_list[s]->tris, mb->surf_list[s]->tris);
      ExpectSameVertices(*ma->surf_list[s], *mb->surf_list[s]);
    }
    ExpectSameSkin(*ma, *mb);
    EXPECT_EQ(ma->anim, mb->anim);
    if (!mb->anim || mb->anim_seqs_last.empty()) continue;
    const int last = mb->anim_seqs_last[0];
    for (int frame : {0, 1, last / 2, last}) {
      SCOPED_TRACE(frame);
      Animation::AnimateMesh(const_cast<Mesh*>(ma), static_cast<float>(frame), 0, last);
      Animation::AnimateMesh(const_cast<Mesh*>(mb), static_cast<float>(frame), 0, last);
      ASSERT_EQ(ma->anim_surf_list.size(), mb->anim_surf_list.size());
      float worst = 0;
      for (size_t s = 0; s < mb->anim_surf_list.size(); ++s) {
        const auto& pa = ma->anim_surf_list[s]->vert_coords;
        const auto& pb = mb->anim_surf_list[s]->vert_coords;
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t k = 0; k < pa.size(); ++k) worst = std::max(worst, std::fabs(pa[k] - pb[k]));
      }
      EXPECT_LT(worst, 1e-4f);
    }
  }
}

TEST_F(OwnReadersTest, RealB3DFilesMatchTheEngineReader) {
  const struct {
    std::string file;
    int triangles;  // the independent importer's face count
    int bones;
  } files[] = {
      {AssimpB3DModel(SAMPLES_DIR), 3732, 0},
      {Sample(kMinetest + "player_api/models/character.b3d"), 84, 6},
      {Sample(kMinetest + "carts/models/carts_cart.b3d"), 28, -1},
      {Sample(kMinetest + "doors/models/door_a.b3d"), 12, -1},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    if (!fs::is_regular_file(f.file)) GTEST_SKIP() << "sample file not installed: " << f.file << " (run tools/setup.sh)";
    LogCapture quiet;  // textures named inside may be missing
    auto ours = api::LoadMesh(f.file, nullptr, 1);
    ASSERT_TRUE(ours);
    EXPECT_EQ(fs::current_path(), dir_);
    EXPECT_EQ(TreeTriangles(ours), f.triangles);
    if (f.bones >= 0) {
      EXPECT_EQ(ours->bones->Count(), static_cast<size_t>(f.bones));
    }
    Mesh* engine = B3D::LoadAnimB3D(f.file, nullptr);
    ASSERT_NE(engine, nullptr);
    ExpectSameModel(EngineOf<Mesh>(ours), engine);
    commands::FreeEntity(engine);
    api::FreeEntity(ours);
    ExpectMirrorsHold(f.file);
  }
}

// Small files with what the real ones vary in: coordinate sets, several skinned meshes, empty
// nodes among the bones.
std::vector<std::pair<std::string, model_writer::Bytes>> GeneratedB3DFiles();

TEST_F(OwnReadersTest, GeneratedB3DFilesMatchTheEngineReader) {
  for (const auto& [what, bytes] : GeneratedB3DFiles()) {
    SCOPED_TRACE(what);
    Put("g.b3d", bytes);
    auto ours = api::LoadMesh("g.b3d", nullptr, 1);
    ASSERT_TRUE(ours);
    Mesh* engine = B3D::ReadB3D(bytes, nullptr, nullptr);
    ASSERT_NE(engine, nullptr);
    ExpectSameModel(EngineOf<Mesh>(ours), engine);
    commands::FreeEntity(engine);
    api::FreeEntity(ours);
    ExpectMirrorsHold(what);
  }
}

// The demo's props, as the asset builder writes them.
TEST_F(OwnReadersTest, GameModelsMatchTheEngineReader) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(GAME_DATA_DIR) / "models", ec))
    if (e.path().extension() == ".b3d") files.push_back(e.path().string());
  ASSERT_FALSE(files.empty()) << "no models under " << GAME_DATA_DIR;
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    auto ours = api::LoadMesh(file, nullptr, 1);
    ASSERT_TRUE(ours);
    Mesh* engine = B3D::LoadAnimB3D(file, nullptr);
    ASSERT_NE(engine, nullptr);
    ExpectSameModel(EngineOf<Mesh>(ours), engine);
    commands::FreeEntity(engine);
    api::FreeEntity(ours);
  }
  ExpectMirrorsHold();
}

TEST_F(OwnReadersTest, B3DHeaderChecksPrintTheirLines) {
  const struct {
    const char* what;
    model_writer::Bytes bytes;
    const char* printed;
  } cases[] = {
      {"version 1", B3DWriter().Header(1).Node("n").Mesh().Finish(), ""},
      {"version 100", B3DWriter().Header(100).Node("n").Mesh().Finish(), "Invalid b3d file version\n"},
      {"another tag", [] {
         auto b = model_writer::QuadB3D();
         b[0] = 'X';
         return b;
       }(), "Invalid b3d file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("h.b3d", c.bytes);
    testing::internal::CaptureStdout();
    auto mesh = api::LoadMesh("h.b3d", nullptr, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(static_cast<bool>(mesh), std::string(c.printed).empty());
    EXPECT_EQ(fs::current_path(), dir_);
    if (mesh) api::FreeEntity(mesh);
  }
}

TEST_F(OwnReadersTest, B3DNamesEndAt127Characters) {
  const std::string n127(127, 'a'), n128(128, 'b');
  for (const auto& [name, read] : {std::pair{n127, n127}, std::pair{n128, std::string()}}) {
    // The name is followed by what the record's floats would be; a 128-character name leaves the
    // reader after its 128th byte, where the zero and the record begin.
    Put("n.b3d", B3DWriter().Header().Node(name).Mesh().Finish());
    auto mesh = api::LoadMesh("n.b3d", nullptr, 1);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->EntityName(), read);
    api::FreeEntity(mesh);
  }
}

TEST_F(OwnReadersTest, B3DTexturesLoadByTheirLastComponentBesideTheModel) {
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18) + "\x10\x20\x30";
  Put("models/x/tex.tga", tga);
  B3DWriter w;
  b3d::TextureRecord t;
  t.file = "some/where/tex.tga";
  t.flags = 0x10009;
  b3d::BrushRecord brush;
  brush.name = "b";
  w.Header().Texs({t}).Brus(1, {{brush, {0}}}).Node("n").Mesh(0).Vrts(0, 0, 0, model_writer::QuadVertices()).Tris(-1, model_writer::kQuadCorners);
  Put("models/x/m.b3d", w.Finish());
  LogCapture log;
  auto mesh = api::LoadMesh("models/x/m.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  auto texture = TTexture::GetObject(EngineOf<Mesh>(mesh)->brush.tex[0]);
  ASSERT_TRUE(texture);
  EXPECT_EQ(StripDir(texture->TextureName()), "tex.tga");
  EXPECT_EQ(*texture->flags, 9);
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST_F(OwnReadersTest, B3DTriangleRunsFillSurfacesByBrush) {
  b3d::BrushRecord a, b;
  a.name = "a", b.name = "b";
  const auto quad = model_writer::QuadVertices();
  for (const auto& [second_brush, surfaces] : {std::pair{0, 1}, std::pair{1, 2}}) {
    B3DWriter w;
    w.Header().Brus(0, {{a, {}}, {b, {}}}).Node("n").Mesh().Vrts(0, 0, 0, quad);
    w.Tris(0, {0, 1, 2}).Tris(second_brush, {0, 2, 3});
    Put("t.b3d", w.Finish());
    auto mesh = api::LoadMesh("t.b3d", nullptr, 1);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->CountSurfaces(), surfaces);
    EXPECT_EQ(mesh->CountTriangles(), 2);
    api::FreeEntity(mesh);
  }
}

// A bone per weight on one vertex: five weights keep the four largest, largest first; KEYS with
// flags 1 then 4 for one frame leave flags 5; ANIM makes the mesh animated.
TEST_F(OwnReadersTest, B3DWeightsKeysAndAnimation) {
  B3DWriter w;
  w.Header().Node("n").Mesh().Vrts(0, 0, 0, model_writer::QuadVertices()).Tris(-1, model_writer::kQuadCorners).End().Anim(4);
  const float weights[] = {0.1f, 0.5f, 0.3f, 0.7f, 0.2f};
  for (float weight : weights) {
    w.Node("bone").Bone({{2, weight}});
    w.Keys(b3d::kKeyPosition, {{1}}).Keys(b3d::kKeyRotation, {{1}});
    w.End();
  }
  Put("w.b3d", w.Finish());
  auto mesh = api::LoadMesh("w.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  Mesh* m = EngineOf<Mesh>(mesh);
  EXPECT_EQ(m->anim, 1);
  ASSERT_EQ(m->bones.size(), 5u);
  const Surface* twin = m->anim_surf_list.at(0);
  EXPECT_EQ(twin->vert_weight1[2], 0.7f);
  EXPECT_EQ(twin->vert_weight2[2], 0.5f);
  EXPECT_EQ(twin->vert_weight3[2], 0.3f);
  EXPECT_EQ(twin->vert_weight4[2], 0.2f);
  EXPECT_EQ(twin->vert_bone1_no[2], 4);
  EXPECT_EQ(twin->vert_bone4_no[2], 5);
  EXPECT_EQ(m->bones[0]->keys->flags.at(1), 5);
}

// Quads of two, none and one coordinate sets, in that order: each vertex has only the sets its
// own chunk gives, the others 0.
model_writer::Bytes CoordinateSetsB3D() {
  std::vector<Vertex> two = model_writer::QuadVertices(), none = two, one = two;
  for (Vertex& v : two) v.tc = {v.x + 0.5f, v.y + 0.25f, 7, 8};
  B3DWriter w;
  w.Header().Node("two").Mesh().Vrts(0, 2, 2, two).Tris(-1, model_writer::kQuadCorners).End();
  w.Node("none").Mesh().Vrts(0, 0, 0, none).Tris(-1, model_writer::kQuadCorners).End().End();
  w.Node("one").Mesh().Vrts(0, 1, 2, one).Tris(-1, model_writer::kQuadCorners);
  return w.Finish();
}

// Two skinned quads, the second a child of the first, each with one bone of its own.
model_writer::Bytes TwoSkinnedMeshesB3D() {
  B3DWriter w;
  const auto quad = model_writer::QuadVertices();
  w.Header().Node("first").Mesh().Vrts(0, 0, 0, quad).Tris(-1, model_writer::kQuadCorners).End().Anim(2);
  w.Node("first bone").Bone({{0, 1.0f}, {1, 1.0f}}).End();
  w.Node("second").Mesh().Vrts(0, 0, 0, quad).Tris(-1, model_writer::kQuadCorners).End().Anim(2);
  w.Node("second bone").Bone({{2, 1.0f}, {3, 1.0f}});
  return w.Finish();
}

// A quad with a bone (an attachment point) and no ANIM chunk: it stays a static mesh.
model_writer::Bytes StillMeshWithABoneB3D() {
  B3DWriter w;
  w.Header().Node("still").Mesh().Vrts(0, 0, 0, model_writer::QuadVertices()).Tris(-1, model_writer::kQuadCorners).End();
  w.Node("bone").Bone({{0, 1.0f}});
  return w.Finish();
}

std::vector<std::pair<std::string, model_writer::Bytes>> GeneratedB3DFiles() {
  std::vector<std::pair<std::string, model_writer::Bytes>> files = {
      {"quad", model_writer::QuadB3D()},
      {"coordinate sets", CoordinateSetsB3D()},
      {"two skinned meshes", TwoSkinnedMeshesB3D()},
      {"a bone without an animation", StillMeshWithABoneB3D()},
      {"arm", model_writer::TwoBoneArm()},
      {"arm with a tag node", model_writer::TwoBoneArm(true)},
      {"skeleton beside its mesh", model_writer::SkeletonBesideItsMesh()},
  };
  for (auto& c : model_writer::SkeletonsWithEmptyNodes()) files.emplace_back(c.what, std::move(c.bytes));
  return files;
}

TEST_F(OwnReadersTest, B3DVerticesHaveOnlyTheCoordinateSetsOfTheirChunk) {
  Put("sets.b3d", CoordinateSetsB3D());
  auto mesh = api::LoadMesh("sets.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  Mesh* two = EngineOf<Mesh>(mesh);
  auto* none = dynamic_cast<Mesh*>(two->GetChild(1));
  auto* one = dynamic_cast<Mesh*>(two->GetChild(2));
  ASSERT_TRUE(none && one);
  const Surface& s2 = *two->GetSurface(1);
  const Surface& s0 = *none->GetSurface(1);
  const Surface& s1 = *one->GetSurface(1);
  EXPECT_FLOAT_EQ(s2.VertexU(2, 0), 1.5f);
  EXPECT_FLOAT_EQ(s2.VertexV(2, 0), 1.25f);
  EXPECT_FLOAT_EQ(s2.VertexU(2, 1), 7);
  EXPECT_FLOAT_EQ(s2.VertexV(2, 1), 8);
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(s0.VertexU(v, 0), 0);  // not the last coordinates of the first mesh
    EXPECT_EQ(s0.VertexV(v, 0), 0);
    EXPECT_EQ(s0.VertexU(v, 1), 0);
    EXPECT_EQ(s0.VertexV(v, 1), 0);
    EXPECT_EQ(s1.VertexU(v, 0), one->GetSurface(1)->VertexX(v));
    EXPECT_EQ(s1.VertexU(v, 1), 0);  // not a copy of set 0
    EXPECT_EQ(s1.VertexV(v, 1), 0);
  }
}

TEST_F(OwnReadersTest, B3DBonesAreNumberedAcrossTheFile) {
  Put("two.b3d", TwoSkinnedMeshesB3D());
  auto mesh = api::LoadMesh("two.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  Mesh* first = EngineOf<Mesh>(mesh);
  auto* second = dynamic_cast<Mesh*>(first->GetChild(2));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->bones.size(), 1u);
  EXPECT_EQ(first->bones[0]->name, "first bone");
  ASSERT_EQ(second->bones.size(), 2u);
  EXPECT_EQ(second->bones[0], nullptr);
  EXPECT_EQ(second->bones[1]->name, "second bone");
  EXPECT_EQ(second->anim_surf_list.at(0)->vert_bone1_no[3], 2);
  EXPECT_EQ(first->anim_surf_list.at(0)->vert_bone1_no[0], 1);
  api::FreeEntity(mesh);
  ExpectMirrorsHold();
}

// Empty nodes among the bones stay in the hierarchy, and the bones after them still belong to
// the mesh that carries their weights.
TEST_F(OwnReadersTest, B3DEmptyNodesAmongTheBonesLeaveTheSkinOnItsMesh) {
  for (const auto& c : model_writer::SkeletonsWithEmptyNodes()) {
    SCOPED_TRACE(c.what);
    Put("e.b3d", c.bytes);
    auto mesh = api::LoadMesh("e.b3d", nullptr, 1);
    ASSERT_TRUE(mesh);
    Mesh* m = EngineOf<Mesh>(mesh);
    EXPECT_EQ(m->name, "body");
    ASSERT_EQ(m->bones.size(), 2u);
    EXPECT_EQ(m->bones[0]->name, "b1");
    EXPECT_EQ(m->bones[1]->name, "b2");
    EXPECT_EQ(mesh->bones->Count(), 2u);
    const Surface* twin = m->anim_surf_list.at(0);
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(twin->vert_bone1_no[v], 1) << v;
      EXPECT_EQ(twin->vert_bone2_no[v], 2) << v;
      EXPECT_FLOAT_EQ(twin->vert_weight2[v], 0.25f) << v;
    }
    api::FreeEntity(mesh);
    ExpectMirrorsHold(c.what);
  }
}

// The bone mirror of a mesh wrapper holds the wrappers of the bones its engine list names, in order.
void ExpectBoneMirror(const std::shared_ptr<TMesh>& mesh) {
  const Mesh* m = EngineOf<Mesh>(mesh);
  ASSERT_NE(m, nullptr);
  std::vector<Entity*> mirrored, listed;
  for (const auto& b : *mesh->bones) mirrored.push_back(b->instance);
  for (Bone* b : m->bones)
    if (b) listed.push_back(b);
  EXPECT_EQ(mirrored, listed);
}

// The far end of the arm (vertex 16, at x = 4) as posed has turned a quarter about x = 2.
bool FarEndTurned(const std::shared_ptr<TMesh>& mesh) {
  const float* p = &EngineOf<Mesh>(mesh)->anim_surf_list.at(0)->vert_coords.at(48);
  return std::fabs(p[0] - 2) < 1e-4f && std::fabs(std::fabs(p[1]) - 2) < 1e-4f && std::fabs(p[2]) < 1e-4f;
}

// An armature beside the skinned mesh under one scene node: the bones go to that mesh, numbered
// in file order, and hang under the scene node.
TEST_F(OwnReadersTest, B3DSkeletonBesideItsMeshSkinsIt) {
  Put("s.b3d", model_writer::SkeletonBesideItsMesh());
  auto scene = api::LoadMesh("s.b3d", nullptr, 1);
  ASSERT_TRUE(scene);
  EXPECT_EQ(api::CountChildren(scene), 3);
  auto body = std::dynamic_pointer_cast<TMesh>(api::GetChild(scene, 1));
  ASSERT_TRUE(body);
  EXPECT_EQ(api::EntityName(body), "body");
  EXPECT_TRUE(scene->bones->IsEmpty());
  ASSERT_EQ(body->bones->Count(), 2u);
  const auto b1 = body->bones->First(), b2 = body->bones->Last();
  EXPECT_EQ(api::EntityName(b1), "b1");
  EXPECT_EQ(api::EntityName(b2), "b2");
  EXPECT_EQ(api::GetParent(b1).get(), scene.get());
  EXPECT_EQ(api::GetParent(b2).get(), scene.get());
  EXPECT_EQ(EngineOf<Mesh>(body)->bones, (std::vector<Bone*>{EngineOf<Bone>(b1), EngineOf<Bone>(b2)}));
  const Surface* twin = EngineOf<Mesh>(body)->anim_surf_list.at(0);
  EXPECT_EQ(twin->vert_bone1_no[0], 1);
  EXPECT_FLOAT_EQ(twin->vert_weight1[0], 1);
  EXPECT_EQ(twin->vert_bone2_no[0], 0);
  EXPECT_EQ(twin->vert_bone1_no[8], 1);
  EXPECT_EQ(twin->vert_bone2_no[8], 2);
  EXPECT_FLOAT_EQ(twin->vert_weight2[8], 0.5f);
  EXPECT_EQ(twin->vert_bone1_no[16], 2);
  api::SetAnimTime(body, 10);
  EXPECT_TRUE(FarEndTurned(body));
  api::FreeEntity(scene);
  ExpectMirrorsHold();
}

// A posed bone carries what hangs on it, beside its mesh as under it: at frame 5 of keys rising
// from y 0 to y 3 the bone, a pivot hung on it and the skin stand at y 1.5, at frame 10 at y 3,
// whether the time is set or the world's update plays it.
TEST_F(OwnReadersTest, B3DPosedBonesCarryWhatHangsOnThemBesideAndUnderTheirMesh) {
  for (bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "beside the mesh" : "under the mesh");
    Put("rising.b3d", model_writer::RisingBone(beside));
    auto top = api::LoadMesh("rising.b3d", nullptr, 1);
    ASSERT_TRUE(top);
    auto body = beside ? std::dynamic_pointer_cast<TMesh>(api::GetChild(top, 1)) : top;
    ASSERT_TRUE(body);
    ASSERT_EQ(body->bones->Count(), 1u);
    const auto b1 = body->bones->First();
    EXPECT_EQ(api::GetParent(b1).get(), beside ? top.get() : body.get());
    auto tag = api::CreatePivot(b1);
    api::PositionEntity(tag, 1, 0, 0);
    const auto expect_at = [&](float y) {
      EXPECT_NEAR(api::EntityY(b1, 1), y, 1e-5);
      EXPECT_NEAR(api::EntityY(tag, 1), y, 1e-5);
      EXPECT_NEAR(api::EntityX(tag, 1), 1, 1e-5);
      EXPECT_NEAR(EngineOf<Mesh>(body)->anim_surf_list.at(0)->vert_coords.at(1), y, 1e-5);  // vertex 0 starts at y 0
    };
    for (float frame : {5.0f, 10.0f}) {
      SCOPED_TRACE(testing::Message() << "time set to " << frame);
      api::SetAnimTime(body, frame);
      api::UpdateWorld();
      expect_at(0.3f * frame);
    }
    // Played at 5 frames a step: the first update poses frame 0, the next ones 5 and 10.
    api::Animate(body, 1, 5);
    api::UpdateWorld();
    expect_at(0);
    api::UpdateWorld();
    expect_at(1.5f);
    api::UpdateWorld();
    expect_at(3);
    api::FreeEntity(top);
    ExpectMirrorsHold();
  }
}

// Either side of the skeleton beside its mesh may go first through the wrappers, and copies of
// either side stay apart from the originals: after every step the world animates and updates and
// every mirror follows the engine.
TEST_F(OwnReadersTest, B3DSkeletonBesideItsMeshSurvivesEveryFreeOrder) {
  struct Model {
    std::shared_ptr<TMesh> scene, body;
    std::shared_ptr<TBone> b1, b2;
  };
  // Updates the world, then checks the mirrors and the bone mirrors of the meshes still there.
  static const auto settle = [](std::initializer_list<std::shared_ptr<TMesh>> meshes) {
    api::UpdateWorld();
    ExpectMirrorsHold();
    for (const auto& m : meshes)
      if (m->exists) ExpectBoneMirror(m);
  };
  const struct {
    const char* what;
    void (*act)(Model& m);
  } cases[] = {
      {"a bone first",
       [](Model& m) {
         api::FreeEntity(m.b1);
         ExpectGone(m.b1);
         EXPECT_EQ(EngineOf<Mesh>(m.body)->bones, (std::vector<Bone*>{nullptr, EngineOf<Bone>(m.b2)}));
         settle({m.body});
         // The vertices of the freed bone alone stay put; the other bone still turns its half.
         api::SetAnimTime(m.body, 10);
         EXPECT_TRUE(FarEndTurned(m.body));
         api::FreeEntity(m.b2);
         EXPECT_TRUE(m.body->bones->IsEmpty());
         settle({m.body});
         api::FreeEntity(m.body);
         settle({});
       }},
      {"the mesh first",
       [](Model& m) {
         api::FreeEntity(m.body);
         ExpectGone(m.body);
         settle({});
         EXPECT_EQ(api::GetParent(m.b1).get(), m.scene.get());
         api::Animate(m.b1);
         settle({});
         api::FreeEntity(m.b1);
         settle({});
       }},
      {"the scene",
       [](Model& m) {
         api::FreeEntity(m.scene);
         for (const std::shared_ptr<TEntity>& e : {std::static_pointer_cast<TEntity>(m.body), std::static_pointer_cast<TEntity>(m.b1)})
           ExpectGone(e);
         settle({});
       }},
      {"the world cleared",
       [](Model& m) {
         api::ClearWorld(1, 0, 0);
         ExpectGone(m.body);
         ExpectGone(m.b2);
         settle({});
       }},
      {"the mesh copied",
       [](Model& m) {
         auto copy = std::dynamic_pointer_cast<TMesh>(api::CopyEntity(m.body, m.scene));
         ASSERT_TRUE(copy);
         EXPECT_TRUE(copy->bones->IsEmpty());  // none hangs below it
         api::Animate(copy);
         settle({copy, m.body});
         api::FreeEntity(m.body);
         settle({copy});
         api::FreeEntity(m.b1);
         settle({copy});
         api::FreeEntity(copy);
         settle({});
       }},
      {"a bone copied",
       [](Model& m) {
         auto copy = api::CopyEntity(m.b2, m.scene);
         ASSERT_TRUE(copy);
         EXPECT_EQ(m.body->bones->Count(), 2u);
         api::FreeEntity(m.b2);
         EXPECT_EQ(m.body->bones->Count(), 1u);
         settle({m.body});
         api::FreeEntity(m.body);
         settle({});
         api::FreeEntity(copy);
         settle({});
       }},
      {"the scene copied",
       [](Model& m) {
         auto copy = std::dynamic_pointer_cast<TMesh>(api::CopyEntity(m.scene));
         ASSERT_TRUE(copy);
         // A copy's children come without wrappers: the application wraps the ones it uses.
         Entity* copied = EngineOf<Mesh>(copy);
         ASSERT_EQ(copied->CountChildren(), 3);
         auto body = TMesh::CreateObject(dynamic_cast<Mesh*>(copied->GetChild(1)));
         auto b1 = TBone::CreateObject(dynamic_cast<Bone*>(copied->GetChild(2)));
         ASSERT_TRUE(body && b1);
         api::Animate(body);
         api::FreeEntity(m.scene);
         settle({copy, body});
         api::FreeEntity(b1);
         ExpectGone(b1);
         settle({copy, body});
         api::FreeEntity(body);
         settle({copy});
         api::FreeEntity(copy);
         settle({});
       }},
  };
  Put("s.b3d", model_writer::SkeletonBesideItsMesh());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    m.scene = api::LoadMesh("s.b3d", nullptr, 1);
    ASSERT_TRUE(m.scene);
    m.body = std::dynamic_pointer_cast<TMesh>(api::GetChild(m.scene, 1));
    ASSERT_TRUE(m.body);
    ASSERT_EQ(m.body->bones->Count(), 2u);
    m.b1 = m.body->bones->First(), m.b2 = m.body->bones->Last();
    api::Animate(m.body);
    settle({m.body});
    c.act(m);
    api::ClearWorld(1, 0, 0);  // whatever the case left
    ExpectMirrorsHold();
  }
}

// Faults of hostile files: each is read without harm, and what follows the bad record still reads.
TEST_F(OwnReadersTest, B3DHostileRecordsAreDroppedNotWrittenOutside) {
  // More than 100 nested nodes: the deeper ones are skipped by their length.
  B3DWriter deep;
  deep.Header();
  for (int i = 0; i < 150; ++i) deep.Node("d").Mesh().End();
  Put("deep.b3d", deep.Finish());
  auto mesh = api::LoadMesh("deep.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  int depth = 0;
  for (std::shared_ptr<TEntity> e = mesh; e->CountChildren() > 0; e = e->GetChild(1)) ++depth;
  EXPECT_EQ(depth, 99);
  api::FreeEntity(mesh);

  // Ten texture indices per brush: slots past 7 are read and dropped, no_texs stays 8, and the
  // next brush record reads whole.
  b3d::BrushRecord a, b;
  a.name = "a", b.name = "b";
  b.red = 0.5f;
  B3DWriter brushes;
  brushes.Header().Brus(10, {{a, std::vector<int32_t>(10, -1)}, {b, std::vector<int32_t>(10, -1)}});
  brushes.Node("n").Mesh(1).Vrts(0, 0, 0, model_writer::QuadVertices()).Tris(-1, model_writer::kQuadCorners);
  Put("brushes.b3d", brushes.Finish());
  mesh = api::LoadMesh("brushes.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(EngineOf<Mesh>(mesh)->brush.no_texs, 8);
  EXPECT_EQ(EngineOf<Mesh>(mesh)->brush.red, 0.5f);
  api::FreeEntity(mesh);

  // Four components per coordinate set: the fourth is read and dropped, later vertices read right;
  // a triangle with a corner outside the vertices is dropped; keys at frames -1 and past the
  // animation are dropped, the last frame kept; a weight for an unknown vertex is ignored.
  std::vector<Vertex> v = model_writer::QuadVertices();
  for (Vertex& p : v) p.tc = {p.x, p.y, 0, 99};
  B3DWriter w;
  w.Header().Node("n").Mesh().Vrts(0, 1, 4, v).Tris(-1, {0, 1, 2, 0, 2, 3, 0, 1, 4}).End().Anim(3);
  w.Node("bone").Bone({{1, 1.0f}, {4000, 1.0f}, {-1, 1.0f}}).Keys(b3d::kKeyPosition, {{-1}, {3}, {4}, {1 << 30}});
  Put("hostile.b3d", w.Finish());
  mesh = api::LoadMesh("hostile.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->CountTriangles(), 2);
  auto s = mesh->GetSurface(1);
  EXPECT_EQ(s->VertexX(3), 1.0f);
  EXPECT_EQ(s->VertexU(3, 0), 1.0f);
  Mesh* m = EngineOf<Mesh>(mesh);
  ASSERT_EQ(m->bones.size(), 1u);
  EXPECT_EQ(m->bones[0]->keys->flags, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(m->anim_surf_list.at(0)->vert_weight1[1], 1.0f);
  api::FreeEntity(mesh);

  // Billions of empty coordinate sets per vertex cost nothing: the vertices read at once.
  B3DWriter empty_sets;
  empty_sets.Header().Node("n").Mesh().Vrts(0, 0x7fffffff, 0, model_writer::QuadVertices());
  empty_sets.Tris(-1, model_writer::kQuadCorners);
  Put("empty-sets.b3d", empty_sets.Finish());
  mesh = api::LoadMesh("empty-sets.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->CountTriangles(), 2);
  EXPECT_EQ(mesh->GetSurface(1)->VertexX(3), 1.0f);
  api::FreeEntity(mesh);

  // A short file naming the longest animation for many bones: the key arrays stay within what its
  // size allows, one full bone and kKeyEntriesPerFileByte entries per byte, the rest dropped.
  B3DWriter long_bones;
  long_bones.Header().Node("m").Mesh().Vrts(0, 0, 0, model_writer::QuadVertices()).Tris(-1, model_writer::kQuadCorners);
  long_bones.End().Anim(B3D::kMaxAnimFrames);
  for (int i = 0; i < 25; ++i) long_bones.Node("b").Bone({{0, 1}}).End();
  const std::vector<uint8_t> bytes = long_bones.Finish();
  Put("long-bones.b3d", bytes);
  mesh = api::LoadMesh("long-bones.b3d", nullptr, 1);
  ASSERT_TRUE(mesh);
  const int64_t per_bone = B3D::kMaxAnimFrames + 1;
  EXPECT_EQ(static_cast<int64_t>(EngineOf<Mesh>(mesh)->bones.size()), B3D::KeyBudget(bytes.size()) / per_bone);
  EXPECT_LT(EngineOf<Mesh>(mesh)->bones.size(), 25u);
}

}  // namespace
