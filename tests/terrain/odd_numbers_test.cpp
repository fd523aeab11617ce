// Numbers that are not finite, or huge, given to the terrains and procedural meshes: every call
// of a family's table is tried with NaN, both infinities and +-3e38, then a frame is run (update,
// render, a pick), then the same objects are given their ordinary numbers back and must answer,
// draw and pick exactly as they did before. None of it may crash, read or write out of bounds,
// convert out of range, or hang: each step runs under a watchdog that names it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/commands.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/picker.h"
#include "engine/geometry/surface.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/terrain/blob.h"
#include "engine/terrain/fluid.h"
#include "engine/terrain/geosphere.h"
#include "engine/terrain/octree.h"
#include "engine/terrain/terrain.h"
#include "render/render_fixture.h"
#include "support/watchdog.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kOdd[] = {kNaN, kInf, -kInf, 3e38f, -3e38f};

// What a scene shows of itself: named numbers, compared whole.
using Looks = std::vector<std::pair<std::string, double>>;

double At(const Looks& looks, const std::string& name) {
  for (const auto& [n, v] : looks)
    if (n == name) return v;
  ADD_FAILURE() << "no look named " << name;
  return 0;
}

std::string Named(const char* what, float v) {
  std::ostringstream out;
  out << what << " (" << v << ")";
  return out.str();
}

// A table row: a call given the odd value.
template <class Scene>
struct Call {
  const char* what;
  void (*apply)(Scene& scene, float v);
  // The call leaves finite values in what the scene carries from draw to draw (a fluid's face
  // caches), as an ordinary number does: after a finite value the next calls are compared with
  // a new first look.
  bool carried = false;
};

// Each call with each odd value, then a frame, then the ordinary numbers back: what the scene
// shows must be what it showed before the first call.
template <class Scene, size_t N>
void RunTable(Watchdog& dog, Scene& scene, const Call<Scene> (&calls)[N]) {
  dog.Step("the first look");
  Looks before = scene.Look();
  for (const Call<Scene>& call : calls)
    for (float v : kOdd) {
      const std::string name = Named(call.what, v);
      SCOPED_TRACE(name);
      dog.Step(name);
      call.apply(scene, v);
      dog.Step(name + ", then a frame");
      scene.Frame();
      // A far range below 0 is refused by the projection set-up as it is for ordinary numbers.
      while (glGetError() != GL_NO_ERROR) {
      }
      dog.Step(name + ", then ordinary numbers");
      scene.Mend();
      if (call.carried && std::isfinite(v)) {
        scene.Look();  // the first draw after the call may still read what it left
        before = scene.Look();
        continue;
      }
      EXPECT_EQ(scene.Look(), before);
    }
}

// A pick straight down through (x, z) from y 200: what it hits, and where.
void LookDown(Looks& looks, const char* name, float x, float z, const Entity* want) {
  const Entity* hit = Picker::LinePick(x, 200, z, 0, -400, 0, 0);
  looks.emplace_back(std::string(name) + " hits", hit == want ? 1 : hit == nullptr ? 0 : -1);
  looks.emplace_back(std::string(name) + " y", hit != nullptr ? Picker::PickedY() : 0);
}

// A sphere of radius 1 that collides with entities of type 2 (sliding), dropped from (x, y, z)
// in each look and frame: where it comes to rest.
struct Mover {
  Pivot* p = Pivot::CreatePivot(nullptr);
  float x, y, z, drop;

  Mover(float at_x, float at_y, float at_z, float by) : x(at_x), y(at_y), z(at_z), drop(by) {
    p->EntityType(1);
    Global::Collisions(1, 2, 2, 2);
    Mend();
  }
  void Mend() {
    p->EntityRadius(1, 1);
    p->PositionEntity(x, y, z, 1);
    p->ResetEntity();
  }
  void Fall() const { p->TranslateEntity(0, -drop, 0, 1); }
  void Drop(Looks& looks) {
    Fall();
    Global::UpdateWorld();
    looks.emplace_back("mover x", p->EntityX(1));
    looks.emplace_back("mover y", p->EntityY(1));
    looks.emplace_back("mover z", p->EntityZ(1));
  }
};

// A frame: the world updated and drawn, and a pick straight down through (x, z).
void RunFrame(float pick_x, float pick_z) {
  Global::UpdateWorld();
  Global::RenderWorld();
  Picker::LinePick(pick_x, 200, pick_z, 0, -400, 0, 0);
}

class OddNumbersTest : public RenderTest {
 protected:
  void TearDown() override {
    Global::ClearCollisions();
    RenderTest::TearDown();
    EXPECT_TRUE(Terrain::terrain_list.empty());
  }

  // A camera looking straight down from (x, y, z) under a pivot at the origin, so that scaling
  // the pivot moves it.
  static Camera* DownCamera(Pivot* holder, float x, float y, float z) {
    Camera* cam = WholeSurfaceCamera();
    cam->EntityParent(holder, 0);
    cam->PositionEntity(x, y, z);
    cam->RotateEntity(-90, 0, 0);
    return cam;
  }

  Watchdog dog_{std::chrono::seconds(60)};
};

}  // namespace

// ---- Height-map terrain ---------------------------------------------------------------------------

namespace {

// A 32-cell terrain holding the plane h = 0.32 x + 0.01 z + 0.5 (stored frame, exact on the
// shared entries), vertical scale 2, seen from above and pickable.
struct TerrainScene {
  static constexpr int kSize = 32;
  Pivot* holder;
  Camera* cam;
  Terrain* t = Terrain::CreateTerrain(kSize);
  Mover mover{10.5f, 12, -12.25f, 4};

  static float Plane(int x, int z) { return 0.32f * static_cast<float>(x) + 0.01f * static_cast<float>(z) + 0.5f; }

  TerrainScene(Pivot* h, Camera* c) : holder(h), cam(c) {
    for (int x = 0; x <= kSize; ++x)
      for (int z = 0; z <= kSize; ++z) t->ModifyTerrain(x, z, Plane(x, z));
    t->EntityPickMode(2);
    t->EntityType(2);
    Mend();
  }

  void Frame() {
    t->TerrainY(1, 0, -1);
    mover.Fall();
    RunFrame(10, -10);
  }

  void Mend() {
    holder->ScaleEntity(1, 1, 1);
    cam->PositionEntity(16, 60, -16);
    cam->CameraRange(1, 1000);
    t->PositionEntity(0, 0, 0);
    t->RotateEntity(0, 0, 0);
    t->ScaleEntity(1, 1, 1);
    t->size = kSize;
    t->vsize = 2;
    t->ModifyTerrain(3, 4, Plane(3, 4));
    t->UpdateNormals();
    mover.Mend();
  }

  Looks Look() {
    Looks looks;
    for (auto [x, z] : {std::pair{1.0f, -1.0f}, {3.25f, -4.5f}, {31.5f, -0.5f}, {-5.0f, 40.0f}})
      looks.emplace_back("TerrainY", t->TerrainY(x, 0, z));
    looks.emplace_back("TerrainX", t->TerrainX(3, 1, -4));
    looks.emplace_back("TerrainZ", t->TerrainZ(3, 1, -4));
    looks.emplace_back("TerrainHeight", t->TerrainHeight(3, 4));
    mover.Drop(looks);
    Global::RenderWorld();
    looks.emplace_back("triangles drawn", Terrain::tri_count);
    LookDown(looks, "pick", 10.5f, -12.25f, t);
    mover.Mend();
    return looks;
  }
};

}  // namespace

TEST_F(OddNumbersTest, HeightMapTerrain) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  TerrainScene scene(holder, DownCamera(holder, 16, 60, -16));
  // The plane's own numbers first, so that "as before" means right.
  const Looks first = scene.Look();
  EXPECT_FLOAT_EQ(scene.t->TerrainY(3.25f, 0, -4.5f), 2 * (0.32f * 3.25f + 0.01f * 4.5f + 0.5f));
  EXPECT_FLOAT_EQ(scene.t->TerrainY(-5, 0, 40), 2 * 0.5f);  // off the grid: its nearest edge
  EXPECT_EQ(At(first, "pick hits"), 1);
  EXPECT_NEAR(At(first, "pick y"), 2 * (0.32f * 10.5f + 0.01f * 12.25f + 0.5f), 1e-3);
  // The mover rests 1 from the plane, its slope 0.64 across x and 0.02 across z.
  const double plane = 2 * (0.32 * At(first, "mover x") - 0.01 * At(first, "mover z") + 0.5);
  EXPECT_NEAR(At(first, "mover y") - plane, std::sqrt(1 + 0.64 * 0.64 + 0.02 * 0.02), 0.01);

  using S = TerrainScene;
  const Call<S> calls[] = {
      {"TerrainY at x", [](S& s, float v) { s.t->TerrainY(v, 0, -1); }},
      {"TerrainY at y", [](S& s, float v) { s.t->TerrainY(1, v, -1); }},
      {"TerrainY at z", [](S& s, float v) { s.t->TerrainY(1, 0, v); }},
      {"TerrainX and TerrainZ", [](S& s, float v) {
         s.t->TerrainX(v, v, v);
         s.t->TerrainZ(v, v, v);
       }},
      {"terrain placed at x", [](S& s, float v) { s.t->PositionEntity(v, 0, 0); }},
      {"terrain placed at z", [](S& s, float v) { s.t->PositionEntity(0, 0, v); }},
      {"terrain turned", [](S& s, float v) { s.t->RotateEntity(v, 0, 0); }},
      {"terrain scaled", [](S& s, float v) { s.t->ScaleEntity(v, 1, 1); }},
      {"ModifyTerrain", [](S& s, float v) {
         s.t->ModifyTerrain(3, 4, v);
         s.t->UpdateNormals();
       }},
      {"vertical scale", [](S& s, float v) { s.t->vsize = v; }},
      {"size written", [](S& s, float v) { s.t->size = v; }},
      {"camera placed at x", [](S& s, float v) { s.cam->PositionEntity(v, 60, -16); }},
      {"camera's parent scaled", [](S& s, float v) { s.holder->ScaleEntity(v, v, v); }},
      {"drawsub with a corner at x", [](S& s, float v) {
         const float p1[3] = {v, 0, 32}, p2[3] = {32, 0, 32}, p3[3] = {32, 0, 0};
         s.t->eyepoint = s.cam;
         s.t->drawsub(0, p1, p2, p3);
       }},
      {"pick from x", [](S&, float v) { Picker::LinePick(v, 200, -10, 0, -400, 0, 0); }},
      {"pick along y", [](S&, float v) { Picker::LinePick(10, 200, -10, 0, v, 0, 0); }},
      {"mover placed at x", [](S& s, float v) { s.mover.p->PositionEntity(v, 20, -12, 1); }},
      {"mover of that radius", [](S& s, float v) { s.mover.p->EntityRadius(v, v); }},
  };
  RunTable(dog_, scene, calls);
}

// ---- Iso-surfaces --------------------------------------------------------------------------------

namespace {

float Slab(float, float y, float) { return 1 - std::fabs(y + 3); }

// Three fluids in front of a camera looking along +z: one blob, a given function (a slab below
// the eye) and a 5 x 5 x 5 array with a single 1 in its middle.
struct FluidScene {
  Pivot* holder;
  Camera* cam;
  Fluid* blobs = Fluid::CreateFluid();
  Blob* blob = Blob::CreateBlob(blobs, 2);
  Blob* extra = nullptr;
  Fluid* function = Fluid::CreateFluid();
  Fluid* array = Fluid::CreateFluid();
  std::vector<float> data = std::vector<float>(125, 0.0f);

  FluidScene(Pivot* h, Camera* c) : holder(h), cam(c) {
    function->FluidFunction(&Slab);
    data[2 + 5 * (2 + 5 * 2)] = 1;
    array->FluidArray(data.data(), 5, 5, 5);
    Mend();
  }

  // The render walk culls what a camera that is not finite would see, so each fluid is also
  // polygonised for the camera directly.
  void Frame() const {
    RunFrame(0, 10);
    for (Fluid* f : {blobs, function, array}) f->Polygonise(*cam);
  }

  void Mend() {
    holder->ScaleEntity(1, 1, 1);
    cam->PositionEntity(0, 0, 0);
    cam->CameraRange(1, 40);
    blob->PositionEntity(0, 0, 8);
    if (extra != nullptr) extra->FreeEntity();
    extra = nullptr;
    for (Fluid* f : {blobs, function, array}) {
      f->threshold = 0.5f;
      f->ScaleEntity(1, 1, 1);
    }
    array->PositionEntity(-2, -2, 10);
    data[2 + 5 * (2 + 5 * 2)] = 1;
  }

  Looks Look() const {
    Global::UpdateWorld();
    Global::RenderWorld();
    Looks looks;
    for (auto [name, f] : {std::pair{"blob", blobs}, {"function", function}, {"array", array}})
      looks.emplace_back(std::string(name) + " triangles", f->surf_list[0]->no_verts / 3);
    return looks;
  }
};

}  // namespace

TEST_F(OddNumbersTest, Fluids) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Camera* cam = WholeSurfaceCamera();
  cam->EntityParent(holder, 0);
  FluidScene scene(holder, cam);
  for (const auto& [name, triangles] : scene.Look()) EXPECT_GT(triangles, 0) << name;

  using S = FluidScene;
  const Call<S> calls[] = {
      {"camera placed at x", [](S& s, float v) { s.cam->PositionEntity(v, 0, 0); }},
      {"camera placed at z", [](S& s, float v) { s.cam->PositionEntity(0, 0, v); }},
      {"camera's parent scaled", [](S& s, float v) { s.holder->ScaleEntity(v, v, v); }, true},
      {"camera's far range", [](S& s, float v) { s.cam->CameraRange(1, v); }, true},
      {"threshold", [](S& s, float v) { s.blobs->threshold = s.function->threshold = s.array->threshold = v; }},
      {"blob placed at x", [](S& s, float v) { s.blob->PositionEntity(v, 0, 8); }},
      {"blob of that charge", [](S& s, float v) { (s.extra = Blob::CreateBlob(s.blobs, v))->PositionEntity(1, 0, 8); },
       true},
      {"fluids scaled", [](S& s, float v) {
         for (Fluid* f : {s.blobs, s.function, s.array}) f->ScaleEntity(v, v, v);
       }},
      {"array placed at x", [](S& s, float v) { s.array->PositionEntity(v, -2, 10); }},
      {"array value", [](S& s, float v) { s.data[2 + 5 * (2 + 5 * 2)] = v; }},
  };
  RunTable(dog_, scene, calls);
}

// ---- Octree --------------------------------------------------------------------------------------

namespace {

// An octree of half extents 100 seen from above, with a cube block filling the level-2 cell from
// 0 to 50 on every axis and a cube instance at (-50, 0, -50); a call may attach one more block.
struct OctreeScene {
  Pivot* holder;
  Camera* cam;
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* block = Mesh::CreateCube();
  Mesh* instance = Mesh::CreateCube();
  Mesh* extra = nullptr;
  Mover mover{20, 80, 20, 40};

  OctreeScene(Pivot* h, Camera* c) : holder(h), cam(c) {
    tree->EntityPickMode(2);
    tree->EntityType(2);
    tree->OctreeBlock(block, 2, 10, 10, 10, 0, 1000);
    instance->PositionEntity(-50, 0, -50);
    instance->ScaleEntity(10, 10, 10);
    tree->OctreeMesh(instance, 1, -50, 0, -50, 0, 1000);
    Mend();
  }
  ~OctreeScene() { block->FreeEntity(); }

  void Frame() {
    mover.Fall();
    RunFrame(20, 20);
  }

  // A block attached by the call, at level 3 around (60, 60, 60) unless the call says otherwise.
  Mesh* Extra() { return extra = Mesh::CreateCube(); }

  void Mend() {
    holder->ScaleEntity(1, 1, 1);
    cam->PositionEntity(0, 400, 0);
    cam->CameraRange(1, 1000);
    tree->PositionEntity(0, 0, 0);
    tree->ScaleEntity(1, 1, 1);
    if (extra != nullptr) extra->FreeEntity();
    extra = nullptr;
    mover.Mend();
  }

  Looks Look() {
    Looks looks;
    Global::RenderWorld();
    looks.emplace_back("render list", static_cast<double>(Camera::render_list.size()));
    LookDown(looks, "pick on the block", 20, 20, tree);
    LookDown(looks, "pick beside it", 70, 70, nullptr);
    mover.Drop(looks);
    mover.Mend();
    return looks;
  }
};

}  // namespace

TEST_F(OddNumbersTest, Octree) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  OctreeScene scene(holder, DownCamera(holder, 0, 400, 0));
  const Looks first = scene.Look();
  EXPECT_EQ(At(first, "render list"), 1);  // the instance; the opaque block is drawn at once
  EXPECT_EQ(At(first, "pick on the block hits"), 1);
  EXPECT_EQ(At(first, "pick on the block y"), 50);  // on its top
  EXPECT_NEAR(At(first, "mover y"), 51, 0.01);

  using S = OctreeScene;
  const Call<S> calls[] = {
      {"OctreeBlock at x", [](S& s, float v) { s.tree->OctreeBlock(s.Extra(), 3, v, 60, 60, 0, 1000); }},
      {"OctreeBlock at y", [](S& s, float v) { s.tree->OctreeBlock(s.Extra(), 3, 60, v, 60, 0, 1000); }},
      {"OctreeBlock at z", [](S& s, float v) { s.tree->OctreeBlock(s.Extra(), 3, 60, 60, v, 0, 1000); }},
      {"OctreeBlock near", [](S& s, float v) { s.tree->OctreeBlock(s.Extra(), 3, 60, 60, 60, v, 1000); }},
      {"OctreeBlock far", [](S& s, float v) { s.tree->OctreeBlock(s.Extra(), 3, 60, 60, 60, 0, v); }},
      {"OctreeBlock at x, deepest level", [](S& s, float v) {
         s.tree->OctreeBlock(s.Extra(), std::numeric_limits<int>::max(), v, 60, 60, 0, 1000);
       }},
      {"OctreeMesh at x", [](S& s, float v) { s.tree->OctreeMesh(s.Extra(), 3, v, 60, 60, 0, 1000); }},
      {"OctreeMesh near", [](S& s, float v) { s.tree->OctreeMesh(s.Extra(), 3, 60, 60, 60, v, 1000); }},
      {"OctreeMesh far", [](S& s, float v) { s.tree->OctreeMesh(s.Extra(), 3, 60, 60, 60, 0, v); }},
      {"octree placed at x", [](S& s, float v) { s.tree->PositionEntity(v, 0, 0); }},
      {"octree scaled", [](S& s, float v) { s.tree->ScaleEntity(v, v, v); }},
      {"camera placed at x", [](S& s, float v) { s.cam->PositionEntity(v, 400, 0); }},
      {"camera's parent scaled", [](S& s, float v) { s.holder->ScaleEntity(v, v, v); }},
      {"pick from x", [](S&, float v) { Picker::LinePick(v, 200, 20, 0, -400, 0, 0); }},
      {"mover placed at x", [](S& s, float v) { s.mover.p->PositionEntity(v, 80, 20, 1); }},
      {"mover of that radius", [](S& s, float v) { s.mover.p->EntityRadius(v, v); }},
      {"another octree of that width", [](S& s, float v) {
         OcTree* other = OcTree::CreateOcTree(v, 100, 100);
         other->EntityPickMode(2);
         other->OctreeBlock(s.Extra(), 2, 10, 10, 10, 0, 1000);
         RunFrame(20, 20);
         other->FreeEntity();
       }},
      {"another octree of that depth, deepest level", [](S& s, float v) {
         OcTree* other = OcTree::CreateOcTree(100, 100, v);
         other->EntityPickMode(2);
         other->OctreeBlock(s.Extra(), std::numeric_limits<int>::max(), 10, 10, 10, 0, 1000);
         RunFrame(20, 20);
         other->FreeEntity();
       }},
  };
  RunTable(dog_, scene, calls);
}

// ---- Geosphere -----------------------------------------------------------------------------------

namespace {

// A geosphere of size 32 (radius 16) seen from 60 above, pickable.
struct GeosphereScene {
  Pivot* holder;
  Camera* cam;
  Geosphere* g = Geosphere::CreateGeosphere(32);
  Mover mover{1, 30, 2, 40};

  GeosphereScene(Pivot* h, Camera* c) : holder(h), cam(c) {
    g->EntityPickMode(2);
    g->EntityType(2);
    Mend();
  }

  void Frame() {
    mover.Fall();
    RunFrame(1, 2);
  }

  void Mend() {
    holder->ScaleEntity(1, 1, 1);
    cam->PositionEntity(0, 60, 0);
    g->PositionEntity(0, 0, 0);
    g->RotateEntity(0, 0, 0);
    g->ScaleEntity(1, 1, 1);
    g->size = 16;
    commands::GeosphereHeight(g, 0.05f);
    std::fill(g->height.begin(), g->height.end(), 0.0f);
    mover.Mend();
  }

  Looks Look() {
    Looks looks;
    Global::RenderWorld();
    looks.emplace_back("triangles drawn", Terrain::tri_count);
    LookDown(looks, "pick", 1, 2, g);
    mover.Drop(looks);
    mover.Mend();
    return looks;
  }
};

}  // namespace

TEST_F(OddNumbersTest, Geosphere) {
  Pivot* holder = Pivot::CreatePivot(nullptr);
  GeosphereScene scene(holder, DownCamera(holder, 0, 60, 0));
  const Looks first = scene.Look();
  EXPECT_GT(At(first, "triangles drawn"), 8);
  EXPECT_EQ(At(first, "pick hits"), 1);
  EXPECT_NEAR(At(first, "pick y"), std::sqrt(16.0 * 16 - 5), 0.5);
  EXPECT_GT(At(first, "mover y"), 16);

  using S = GeosphereScene;
  const Call<S> calls[] = {
      {"ModifyGeosphere", [](S& s, float v) {
         s.g->ModifyGeosphere(8, 8, v);
         s.g->ModifyGeosphere(3, 5, v);
       }},
      {"GeosphereHeight", [](S& s, float v) { commands::GeosphereHeight(s.g, v); }},
      {"size written", [](S& s, float v) { s.g->size = v; }},
      {"geosphere placed at x", [](S& s, float v) { s.g->PositionEntity(v, 0, 0); }},
      {"geosphere turned", [](S& s, float v) { s.g->RotateEntity(v, 0, 0); }},
      {"geosphere scaled", [](S& s, float v) { s.g->ScaleEntity(v, v, v); }},
      {"camera placed at x", [](S& s, float v) { s.cam->PositionEntity(v, 60, 0); }},
      {"camera's parent scaled", [](S& s, float v) { s.holder->ScaleEntity(v, v, v); }},
      {"pick from x", [](S&, float v) { Picker::LinePick(v, 200, 2, 0, -400, 0, 0); }},
      {"pick along y", [](S&, float v) { Picker::LinePick(1, 200, 2, 0, v, 0, 0); }},
      {"mover placed at x", [](S& s, float v) { s.mover.p->PositionEntity(v, 30, 2, 1); }},
      {"mover of that radius", [](S& s, float v) { s.mover.p->EntityRadius(v, v); }},
  };
  RunTable(dog_, scene, calls);
}
