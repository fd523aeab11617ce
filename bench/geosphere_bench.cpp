// Geosphere costs in the headless context at 1280 x 720.
//
// Frames: a geosphere of creation size 256 or 1024 (base radius 128 or 512) with varied heights,
// the camera at 1.01 to 16 base radii from its centre looking at it, rebuilt and drawn through
// Global::RenderWorld; the counter "tris" is what the build emitted. Baseline: the same
// geosphere split everywhere to its deepest level, drawn as a static mesh through
// Global::RenderWorld.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "engine/terrain/geosphere.h"
#include "tools/sample/headless_gl.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Vertices per surface of the baseline mesh: whole triangles below the 16-bit index limit.
constexpr int kSurfaceVertices = 65535 / 3 * 3;

bool Context() {
  static const bool ok = [] {
    std::string why;
    return headless::CreateContext(kWidth, kHeight, &why);
  }();
  return ok;
}

Geosphere* Planet(int size) {
  Geosphere* g = Geosphere::CreateGeosphere(size);
  for (size_t i = 0; i < g->height.size(); ++i) g->height[i] = float((i * 7919) % 101) / 100;
  g->EntityFX(1);
  return g;
}

// A camera at radii times the base radius above the centre, looking straight down at it.
Camera* Eye(float radius, float radii) {
  Global::Graphics();
  Global::width = kWidth;
  Global::height = kHeight;
  Camera* cam = Camera::CreateCamera();
  cam->CameraRange(0.1f, 100000);
  cam->PositionEntity(0, radius * radii, 0);
  cam->RotateEntity(-90, 0, 0);  // straight down at the centre
  return cam;
}

void Frame() {
  Global::RenderWorld();
  glFinish();
}

// Args: creation size, eye distance in hundredths of the base radius.
void BM_GeosphereFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  Geosphere* g = Planet(static_cast<int>(state.range(0)));
  Camera* cam = Eye(g->size, state.range(1) / 100.0f);
  for (auto _ : state) Frame();
  state.counters["tris"] = Terrain::tri_count;
  cam->FreeEntity();
  g->FreeEntity();
}
BENCHMARK(BM_GeosphereFrame)
    ->ArgsProduct({{256, 1024}, {101, 110, 200, 400, 1600}})
    ->Unit(benchmark::kMillisecond);

// The geosphere split to its deepest level everywhere, as a static mesh.
Mesh* FullMesh(int size) {
  Geosphere* g = Planet(size);
  int depth = 0;
  while (depth < Terrain::kLevels && g->level2dzsize[depth] > 0) ++depth;
  std::fill(g->level2dzsize, g->level2dzsize + depth, 1e30f);
  Camera* open = Camera::CreateCamera();
  for (auto& plane : open->frustum) {
    plane[0] = plane[1] = plane[2] = 0;
    plane[3] = 1;
  }
  g->eyepoint = open;
  g->UpdateTerrain();
  const std::vector<float> v = Geosphere::geo_vertices;
  open->FreeEntity();
  g->FreeEntity();

  Mesh* mesh = Mesh::CreateMesh();
  const int vertices = static_cast<int>(v.size() / Terrain::kVertexFloats);
  Surface* s = nullptr;
  for (int i = 0; i < vertices; ++i) {
    if (i % kSurfaceVertices == 0) s = mesh->CreateSurface();
    const float* p = &v[static_cast<size_t>(i) * Terrain::kVertexFloats];
    const int n = s->AddVertex(p[0], p[1], -p[2], p[6], p[7]);
    s->VertexNormal(n, p[3], p[4], -p[5]);
    // AddTriangle stores its corners last first: this keeps the build's outward winding.
    if (n % 3 == 2) s->AddTriangle(n, n - 1, n - 2);
  }
  mesh->EntityFX(1);
  return mesh;
}

void BM_GeosphereStaticMeshFrame(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  const int size = static_cast<int>(state.range(0));
  Mesh* mesh = FullMesh(size);
  Camera* cam = Eye(static_cast<float>(size / 2), state.range(1) / 100.0f);
  for (auto _ : state) Frame();
  int tris = 0;
  for (Surface* s : mesh->surf_list) tris += s->no_tris;
  state.counters["tris"] = tris;
  cam->FreeEntity();
  mesh->FreeEntity();
}
BENCHMARK(BM_GeosphereStaticMeshFrame)
    ->ArgsProduct({{256, 1024}, {110, 1600}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
