// Collision costs on level-sized triangle trees: building the tree, one ellipsoid sweep with
// slide responses (radii 30, 50, 30; moves of up to 40 units) and one pick ray.
//
// The geometry is a rolling height field with 32-unit cells, as a walk-through level's floors
// and slopes would give, in sizes of 5k, 40k and 200k triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"

namespace {

constexpr float kCell = 32.0f;

float Height(float x, float z) {
  return 40.0f * std::sin(x * 0.004f) * std::cos(z * 0.0053f) + 12.0f * std::sin(x * 0.031f + z * 0.017f);
}

struct Level {
  int cells_x = 0, cells_z = 0;
  CollisionMesh* mesh = nullptr;
  CollisionTree* tree = nullptr;
  float size_x() const { return cells_x * kCell; }
  float size_z() const { return cells_z * kCell; }
};

// cells_x * cells_z quads, two triangles each, facing up.
Level MakeLevel(int triangles) {
  Level level;
  // Only 5000 and 40000 get their own widths; any other count falls to 250. cells_z then fills the
  // count: 5000 gives 50 x 50 cells, 40000 gives 100 x 200, and 200000 gives 250 x 400.
  level.cells_x = triangles == 5000 ? 50 : triangles == 40000 ? 100 : 250;
  level.cells_z = triangles / (2 * level.cells_x);
  level.mesh = NewCollisionMesh();
  // Fixed seeds make every run build the same level and the same moves and rays.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
  const int vx = level.cells_x + 1, vz = level.cells_z + 1;
  for (int z = 0; z < vz; ++z) {
    for (int x = 0; x < vx; ++x) {
      const float px = x * kCell, pz = z * kCell;
      CollisionMeshAddVertex(level.mesh, px, Height(px, pz) + jitter(rng), pz);
    }
  }
  int32_t n = 0;
  for (int z = 0; z < level.cells_z; ++z) {
    for (int x = 0; x < level.cells_x; ++x) {
      // a is the cell's corner, b the next vertex along x, and c and d the pair one row further
      // along z. With 51 vertices a row, cell (0, 0) uses a=0, b=1, c=51, d=52, and both triangles
      // share the b–c diagonal.
      const int32_t a = z * vx + x, b = a + 1, c = a + vx, d = c + 1;
      CollisionMeshAddTriangle32(level.mesh, n++, a, c, b, 1);
      CollisionMeshAddTriangle32(level.mesh, n++, b, c, d, 1);
    }
  }
  level.tree = NewCollisionTree(level.mesh);
  return level;
}

// Each size is built on first use and kept for the whole process, so all three benchmarks share
// one mesh and tree per size. The slot choice must match the width choice in MakeLevel.
const Level& GetLevel(int triangles) {
  static Level levels[3];
  const int slot = triangles == 5000 ? 0 : triangles == 40000 ? 1 : 2;
  // A slot is filled once its tree is set.
  if (!levels[slot].tree) levels[slot] = MakeLevel(triangles);
  return levels[slot];
}

void BM_TreeBuild(benchmark::State& state) {
  const Level& level = GetLevel(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Only building and deleting the tree is timed; the mesh stays cached.
    CollisionTree* tree = NewCollisionTree(level.mesh);
    benchmark::DoNotOptimize(tree);
    DeleteCollisionTree(tree);
  }
  state.counters["triangles"] = static_cast<double>(level.mesh->triangles.size());
}

struct Move {
  CollVector from, to;
};

// Movers standing just clear of the ground, each moving up to 40 units in any direction.
std::vector<Move> MakeMoves(const Level& level, int count) {
  std::mt19937 rng(11);
  // Keeping 100 units from the edges leaves room for the 30-unit horizontal radius plus a 40-unit
  // move.
  std::uniform_real_distribution<float> ux(100.0f, level.size_x() - 100.0f);
  std::uniform_real_distribution<float> uz(100.0f, level.size_z() - 100.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> lift(1.0f, 10.0f);
  std::vector<Move> moves;
  while (static_cast<int>(moves.size()) < count) {
    CollVector d{unit(rng), unit(rng), unit(rng)};
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // Rejection sampling keeps d inside the unit ball. The move is 40 * |d| long, and lengths
    // under 0.01 are dropped.
    if (len2 > 1.0f || len2 < 1e-4f) continue;
    const float x = ux(rng), z = uz(rng);
    // The 3 covers the vertex jitter and the 50 the vertical radius, then 1 to 10 more units of
    // lift.
    const CollVector from{x, Height(x, z) + 3.0f + 50.0f + lift(rng), z};
    moves.push_back({from, {from.x + 40 * d.x, from.y + 40 * d.y, from.z + 40 * d.z}});
  }
  return moves;
}

void BM_EllipsoidSweep(benchmark::State& state) {
  const Level& level = GetLevel(static_cast<int>(state.range(0)));
  const std::vector<Move> moves = MakeMoves(level, 4096);
  const CollVector radii{30, 50, 30};
  const CollTransform identity;
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    // The mask cycles through the 4096 precomputed moves, which is a power of two.
    const Move& m = moves[i++ & 4095];
    CollisionInfo* info = NewCollisionInfo(m.to, m.from, radii);
    // Collide and respond alternate until a pass finds no hit or the response stops the slide. A
    // fresh result is used for each pass.
    for (;;) {
      CollisionResult* result = NewCollisionResult();
      const bool hit = CollisionCollide(info, result, &identity, level.tree, 2);
      const bool go_on = hit && CollisionRespond(info, result, 2);
      DeleteCollisionResult(result);
      if (!go_on) break;
    }
    hits += info->hits;
    benchmark::DoNotOptimize(CollisionFinished(info));
    DeleteCollisionInfo(info);
  }
  // Gives the mean number of hits per sweep.
  state.counters["hits_per_sweep"] =
      static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Ray(benchmark::State& state) {
  const Level& level = GetLevel(static_cast<int>(state.range(0)));
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> ux(0.0f, level.size_x());
  std::uniform_real_distribution<float> uz(0.0f, level.size_z());
  std::uniform_real_distribution<float> slant(-500.0f, 500.0f);
  std::vector<CollLine> rays;
  for (int k = 0; k < 4096; ++k) {
    const float x = ux(rng), z = uz(rng);
    // Every ray starts at height 300, above the highest ground of about 55.
    rays.push_back({{x, 300.0f, z}, {slant(rng), -400.0f, slant(rng)}});
  }
  // One info with zero vectors serves every pick.
  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  const CollTransform identity;
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    CollisionResult result;
    // The boolean hit adds 0 or 1, so hits over iterations gives the hit ratio.
    hits += PickHitTest(info, rays[i++ & 4095], 0.0f, &result, &identity, level.tree, 2);
  }
  DeleteCollisionInfo(info);
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_TreeBuild)->Arg(5000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EllipsoidSweep)->Arg(5000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ray)->Arg(5000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMicrosecond);
