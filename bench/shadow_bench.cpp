// Stencil shadows. The volume build of one closed caster of about 10,000 triangles with the light
// moving every frame, next to a baseline that only transforms the same triangle corners to world
// space into a plain array (the least any build must do). And the whole frame at 1280 x 720 in
// the headless context: RenderWorld with the shadow pass of that caster over a floor, next to
// the same RenderWorld without shadow objects. And the caster table with its edge links, for a
// closed caster and for one whose edges all coincide.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/shadow_object.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "tools/sample/headless_gl.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSegments = 50;  // a sphere of 9,800 triangles

bool Context() {
  static const bool ok = [] {
    std::string why;
    return headless::CreateContext(kWidth, kHeight, &why);
  }();
  return ok;
}

Mesh* Caster() {
  Mesh* sphere = Mesh::CreateSphere(kSegments);
  sphere->PositionEntity(0, 1, 8);
  sphere->ScaleEntity(1.5f, 1.5f, 1.5f);
  sphere->TurnEntity(10, 20, 0);
  return sphere;
}

int Triangles(const Mesh& mesh) {
  int n = 0;
  for (const Surface* s : mesh.surf_list) n += s->CountTriangles();
  return n;
}

void MoveLight(int frame) {
  ShadowObject::light_x = -4.0f + 0.01f * static_cast<float>(frame % 800);
  ShadowObject::light_y = 6;
  ShadowObject::light_z = 2;
}

void BM_ShadowVolumeBuild(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  Global::Graphics();
  Mesh* caster = Caster();
  ShadowObject* shadow = ShadowObject::CreateShadow(caster, 0);
  ShadowObject::volume_length = 50;
  int frame = 0;
  for (auto _ : state) {
    MoveLight(frame++);
    shadow->UpdateCaster();
    benchmark::DoNotOptimize(shadow->ShadowVolume->no_verts);
  }
  state.counters["caster_triangles"] = Triangles(*caster);
  state.counters["volume_triangles"] = Triangles(*shadow->ShadowMesh);
  shadow->FreeShadow();
  caster->FreeEntity();
}
BENCHMARK(BM_ShadowVolumeBuild)->Unit(benchmark::kMicrosecond);

// The baseline: every triangle's three corners through the caster's world matrix into an array.
void BM_CornerTransformBaseline(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  Mesh* caster = Caster();
  std::vector<float> corners;
  for (const Surface* s : caster->surf_list)
    for (int t = 0; t < s->CountTriangles(); ++t)
      for (int c = 0; c < 3; ++c) {
        const int v = s->TriangleVertex(t, c);
        corners.insert(corners.end(), {s->VertexX(v), s->VertexY(v), -s->VertexZ(v)});
      }
  std::vector<float> world(corners.size());
  int frame = 0;
  for (auto _ : state) {
    MoveLight(frame++);
    const float* m = caster->mat.grid;
    for (size_t i = 0; i < corners.size(); i += 3) {
      const float x = corners[i], y = corners[i + 1], z = corners[i + 2];
      world[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
      world[i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
      world[i + 2] = -(m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
    benchmark::DoNotOptimize(world.data());
    benchmark::ClobberMemory();
  }
  state.counters["caster_triangles"] = static_cast<double>(corners.size() / 9);
  caster->FreeEntity();
}
BENCHMARK(BM_CornerTransformBaseline)->Unit(benchmark::kMicrosecond);

// Making the caster table and linking its edges, for a closed sphere and for a mesh of as many
// triangles collapsed to one point (every edge meets every other): both should grow with the
// triangles alone.
Mesh* Collapsed(int triangles) {
  Mesh* mesh = Mesh::CreateMesh();
  Surface* surf = mesh->CreateSurface();
  const int v = surf->AddVertex(1, 2, 3);
  for (int t = 0; t < triangles; ++t) surf->AddTriangle(v, v, v);
  return mesh;
}

void LinkCaster(benchmark::State& state, Mesh* caster) {
  Global::Graphics();
  for (auto _ : state) {
    ShadowObject* shadow = ShadowObject::CreateShadow(caster, 0);
    benchmark::DoNotOptimize(shadow->tris.data());
    shadow->FreeShadow();
  }
  state.SetComplexityN(Triangles(*caster));
  state.counters["caster_triangles"] = Triangles(*caster);
  caster->FreeEntity();
}

void BM_CreateShadowSphere(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  LinkCaster(state, Mesh::CreateSphere(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CreateShadowSphere)->Arg(12)->Arg(25)->Arg(50)->Arg(100)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_CreateShadowCollapsed(benchmark::State& state) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  LinkCaster(state, Collapsed(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CreateShadowCollapsed)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// The frame: a camera over a floor, a point light and the caster.
void Frame(benchmark::State& state, bool shadows) {
  if (!Context()) return state.SkipWithError("no headless OpenGL context");
  Global::Graphics();
  Global::AmbientLight(60, 60, 60);
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, kWidth, kHeight);
  cam->PositionEntity(0, 6, -4);
  cam->TurnEntity(30, 0, 0);
  Light* light = Light::CreateLight(2);
  light->PositionEntity(-4, 8, 4);
  Mesh* floor = Mesh::CreateCube();
  floor->ScaleEntity(20, 0.1f, 20);
  floor->PositionEntity(0, -1, 10);
  Mesh* caster = Caster();
  ShadowObject* shadow = shadows ? ShadowObject::CreateShadow(caster, 0) : nullptr;
  Global::RenderWorld();
  glFinish();
  int frame = 0;
  for (auto _ : state) {
    light->PositionEntity(-4.0f + 0.01f * static_cast<float>(frame++ % 800), 8, 4);
    Global::RenderWorld();
    glFinish();
  }
  if (shadow != nullptr) {
    state.counters["volume_triangles"] = Triangles(*shadow->ShadowMesh);
    shadow->FreeShadow();
  }
  for (Entity* e : std::vector<Entity*>{caster, floor, light, cam}) e->FreeEntity();
}

void BM_RenderWorldWithShadows(benchmark::State& state) { Frame(state, true); }
void BM_RenderWorldWithoutShadows(benchmark::State& state) { Frame(state, false); }
BENCHMARK(BM_RenderWorldWithShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderWorldWithoutShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
