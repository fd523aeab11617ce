// Posing costs per frame: a skinned character (a chain of bones keyed every fifth frame over
// 100 frames, each vertex weighted to two bones) sampled at advancing times, and a
// vertex-animated mesh with 20 key frames interpolated at advancing times.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/geometry/animation.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"

namespace {

constexpr int kFrames = 100;

Mesh* GridMesh(int vertices) {
  Mesh* m = Mesh::CreateMesh(nullptr);
  Surface* s = m->CreateSurface();
  for (int v = 0; v < vertices; ++v)
    s->AddVertex(static_cast<float>(v % 50), static_cast<float>(v / 50), 0);
  return m;
}

Mesh* SkinnedMesh(int bones, int vertices) {
  Mesh* m = GridMesh(vertices);
  Entity* parent = m;
  for (int b = 0; b < bones; ++b) {
    Bone* bone = m->CreateBone(parent);
    AnimationKeys& k = *bone->keys;
    k.frames = kFrames;
    k.Resize(kFrames + 1);
    for (int f = 0; f <= kFrames; f += 5) {
      const float h = 0.01f * static_cast<float>(f + b);
      k.flags[f] = 1 | 4;
      k.py[f] = 1;
      k.qw[f] = std::cos(h);
      k.qz[f] = std::sin(h);
    }
    parent = bone;
  }
  Surface* twin = m->anim_surf_list[0];
  for (int v = 0; v < vertices; ++v) {
    twin->vert_bone1_no[v] = 1 + v % bones;
    twin->vert_weight1[v] = 0.75f;
    twin->vert_bone2_no[v] = 1 + (v + 1) % bones;
    twin->vert_weight2[v] = 0.25f;
  }
  return m;
}

// Poses the mesh once per iteration, stepping through the frames, then frees it.
void PoseRepeatedly(benchmark::State& state, Mesh* m) {
  float t = 0;
  for (auto _ : state) {
    Animation::AnimateMesh(m, t, 0, kFrames);
    t = t + 0.7f > kFrames ? 0 : t + 0.7f;
    benchmark::ClobberMemory();
  }
  m->FreeEntity();
}

void BM_PoseSkinnedMesh(benchmark::State& state) {
  Mesh* m = SkinnedMesh(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PoseRepeatedly(state, m);
}
BENCHMARK(BM_PoseSkinnedMesh)->Args({20, 2000})->Args({60, 10000});

void BM_PoseVertexKeys(benchmark::State& state) {
  Mesh* m = GridMesh(static_cast<int>(state.range(0)));
  m->AddAnimSeq(5);
  for (int k = 2; k <= 20; ++k) m->SetAnimKey(static_cast<float>(5 * k), 1, 0, 0);
  PoseRepeatedly(state, m);
}
BENCHMARK(BM_PoseVertexKeys)->Arg(2000)->Arg(10000);

}  // namespace
