// Height-map terrain costs in the headless context at 1280 x 720.
//
// Frames: a flat terrain of 256, 512 or 1024 cells a side (and a real 500 x 500 course when the
// sample package is unpacked), the eye over its centre at heights 10 to 1000, rebuilt and drawn
// through Global::RenderWorld; the counter "tris" is what the rebuild emitted for the camera's
// view, "tris_all" what it emits with no plane culling (the eye alone deciding). Baseline: the same
// grid as a static mesh of 2 x size^2 triangles drawn through Global::RenderWorld.
//
// Collision: one TreeCheck (rebuild around the query's line plus the tree build) for vertical,
// 45 degree and horizontal lines with radius 1 and 30; baseline: a tree of the whole grid at full
// resolution built once.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "engine/terrain/terrain.h"
#include "tools/sample/headless_gl.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

bool Context() {
  static const bool ok = [] {
    std::string why;
    return headless::CreateContext(kWidth, kHeight, &why);
  }();
  return ok;
}

const std::string kPenguins = std::string(PROJECT_DIR) +
                              "/build-samples/extremetuxracer-data/usr/share/games/etr/courses/extras/penguins_day/elev.png";

Camera* DownCamera(float size, float eye) {
  Global::Graphics();
  Global::width = kWidth;
  Global::height = kHeight;
  Camera* cam = Camera::CreateCamera();
  cam->CameraRange(1, 100000);
  cam->PositionEntity(size / 2, eye, -size / 2);
  cam->RotateEntity(-90, 0, 0);  // straight down
  return cam;
}

// The triangles a rebuild emits for the camera's eye when none of its planes culls.
int UncutTriangles(Terrain* t, Camera* cam) {
  float kept[6][4];
  std::copy(&cam->frustum[0][0], &cam->frustum[0][0] + 24, &kept[0][0]);
  for (auto& plane : cam->frustum) {
    plane[0] = plane[1] = plane[2] = 0;
    plane[3] = 1;
  }
  t->eyepoint = cam;
  t->RecreateROAM();
  std::copy(&kept[0][0], &kept[0][0] + 24, &cam->frustum[0][0]);
  return Terrain::tri_count;
}

void Frame() {
  Global::RenderWorld();
  glFinish();
}

// Args: size (0: the real course), eye height.
void BM_TerrainFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  const int size = static_cast<int>(state.range(0));
  Terrain* t = nullptr;
  if (size == 0) {
    if (!std::filesystem::exists(kPenguins)) return state.SkipWithError("course sample not unpacked");
    t = Terrain::LoadTerrain(kPenguins);
  } else {
    t = Terrain::CreateTerrain(size);
  }
  t->EntityFX(1);
  Camera* cam = DownCamera(t->size, static_cast<float>(state.range(1)));
  for (auto _ : state) Frame();
  state.counters["tris"] = Terrain::tri_count;
  state.counters["tris_all"] = UncutTriangles(t, cam);
  cam->FreeEntity();
  t->FreeEntity();
}
BENCHMARK(BM_TerrainFrame)
    ->ArgsProduct({{256, 512, 1024, 0}, {10, 50, 200, 1000}})
    ->Unit(benchmark::kMillisecond);

// The grid as one static mesh: rows of cells in surfaces of fewer than 65,536 vertices.
Mesh* GridMesh(int size) {
  Mesh* mesh = Mesh::CreateMesh();
  const int rows_per_surface = 65535 / (size + 1) - 1;
  for (int x0 = 0; x0 < size; x0 += rows_per_surface) {
    Surface* s = mesh->CreateSurface();
    const int rows = std::min(rows_per_surface, size - x0);
    for (int x = 0; x <= rows; ++x)
      for (int z = 0; z <= size; ++z) {
        const int v = s->AddVertex(static_cast<float>(x0 + x), 0, static_cast<float>(-z), float(x0 + x), float(z));
        s->VertexNormal(v, 0, 1, 0);
      }
    for (int x = 0; x < rows; ++x)
      for (int z = 0; z < size; ++z) {
        const int a = x * (size + 1) + z, b = a + 1, c = a + size + 1, d = c + 1;
        s->AddTriangle(a, b, d);
        s->AddTriangle(a, d, c);
      }
  }
  mesh->EntityFX(1 | 16);
  return mesh;
}

void BM_GridMeshFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  const int size = static_cast<int>(state.range(0));
  Mesh* mesh = GridMesh(size);
  Camera* cam = DownCamera(static_cast<float>(size), static_cast<float>(state.range(1)));
  for (auto _ : state) Frame();
  state.counters["tris"] = 2.0 * size * size;
  cam->FreeEntity();
  mesh->FreeEntity();
}
BENCHMARK(BM_GridMeshFrame)->ArgsProduct({{256, 512, 1024}, {10, 1000}})->Unit(benchmark::kMillisecond);

// Args: size, direction (0 vertical, 1 at 45 degrees, 2 horizontal), radius.
void BM_TreeCheck(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Terrain* t = Terrain::CreateTerrain(size);
  for (int x = 0; x <= size; ++x)
    for (int z = 0; z <= size; ++z) t->ModifyTerrain(x, z, 0.5f + 0.2f * ((x * 7 + z * 13) % 17) / 17.0f);
  const float c = size / 2.0f;
  const CollVector directions[3] = {{0, -1, 0}, {0.7f, -0.7f, 0}, {1, 0, 0}};
  const CollVector d = directions[state.range(1)];
  const float r = static_cast<float>(state.range(2));
  CollisionInfo* info = NewCollisionInfo({c + d.x, 20 + d.y, -c + d.z}, {c, 20, -c}, {r, r, r});
  for (auto _ : state) {
    t->TreeCheck(info);
    benchmark::DoNotOptimize(t->col_tree);
  }
  state.counters["tris"] = Terrain::tri_count;
  DeleteCollisionInfo(info);
  t->FreeEntity();
}
BENCHMARK(BM_TreeCheck)
    ->ArgsProduct({{256, 512, 1024}, {0, 1, 2}, {1, 30}})
    ->Unit(benchmark::kMicrosecond);

void BM_FullTreeBuild(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  CollisionMesh* mesh = NewCollisionMesh();
  for (int x = 0; x <= size; ++x)
    for (int z = 0; z <= size; ++z) CollisionMeshAddVertex(mesh, float(x), 0.5f, float(-z));
  int n = 0;
  for (int x = 0; x < size; ++x)
    for (int z = 0; z < size; ++z) {
      const int a = x * (size + 1) + z, b = a + 1, cc = a + size + 1, dd = cc + 1;
      CollisionMeshAddTriangle32(mesh, n++, a, b, dd, 0);
      CollisionMeshAddTriangle32(mesh, n++, a, dd, cc, 0);
    }
  for (auto _ : state) {
    CollisionTree* tree = NewCollisionTree(mesh);
    benchmark::DoNotOptimize(tree);
    DeleteCollisionTree(tree);
  }
  state.counters["tris"] = n;
  DeleteCollisionMesh(mesh);
}
BENCHMARK(BM_FullTreeBuild)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
