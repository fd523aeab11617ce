// Collision and picking cost side by side with a peer engine's octree triangle selector (128
// triangles per node), on the same triangles with the same inputs.
//
//   bench_collision_peer [PK3 MAP] [--castle BSP] [--sweeps N] [--picks N] [--builds N]
//                        [--build-maps MAP,MAP,...] [--save FILE]
//
// Two levels are measured in turn: MAP from the .pk3 (by default oa_dm4 from the sample
// packages), then the demo's castle1 from a plain .bsp file: --castle, else the CASTLE1_BSP
// environment variable, else the level this build tree generates (when the game is built in it).
// Then the tree build alone on more maps of the same .pk3, of different sizes (--build-maps, by
// default oa_ctf2, oa_minia, oa_dm1, oa_dm2, czest1dm and ctf_inyard; "" for none).
//
// Besides instructions, the build is timed in wall time: five runs of each side, alternating
// (ours, peer, ours, ...), each run building the tree as often as fills about 40 ms of ours;
// the median run per build.
//
// --save writes the triangles to FILE (castle1's to FILE.castle1, when it loads) and stops; `bench_collision_peer --child MEASURE SIDE FILE`
// (MEASURE sweep, pick or build; SIDE ours or peer) then runs one measured loop, for profiling;
// MEASURE wall (SIDE both) times the build of both sides as below, outside callgrind.
//
// The peer's file system takes the map's .bsp out of the .pk3 and the game's level reader reads
// its polygon and mesh faces (curved patches are left out); y and z are swapped so y is up, and
// each triangle is wound so its normal agrees with the file's vertex normals. The triangles are
// written to a scratch file that both sides build from. The program first runs every sweep and pick on both sides and
// reports how often they agree, then runs itself once per measure and side under callgrind
// (collection off at start, switched on only around the measured loop through the client
// requests) and prints instructions per sweep, per pick and per build, and the ratio ours/peer.
//
// Inputs (seed 12345): resting points are random points of upward-facing triangles, 50.5 units
// up; a sweep moves an ellipsoid of radii (30, 50, 30) from a resting point by U(-40, 40)^3 and
// slides until nothing is hit; a pick is a ray of 4,096 units in a random direction from a
// resting point.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "game/bsp_file.h"
#include "peer_side.h"

namespace {

struct V3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(float s) const { return {x * s, y * s, z * s}; }
  float Dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
  V3 Cross(const V3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float Length() const { return std::sqrt(Dot(*this)); }
  float DistanceTo(const V3& o) const { return (*this - o).Length(); }
};

struct Options {
  std::string pk3 = BENCH_SAMPLES "/openarena-081-maps/usr/share/games/openarena/baseoa/pak1-maps.pk3";
  std::string map = "maps/oa_dm4.bsp";
  int sweeps = 1000, picks = 1000, builds = 3;
  std::string castle = CASTLE1_BSP_DEFAULT;
  std::string build_maps = "oa_ctf2,oa_minia,oa_dm1,oa_dm2,czest1dm,ctf_inyard";
  std::string only_measure, only_side, triangles_file;  // set in a measuring child
  std::string save;
};

// ---- Triangles (nine floats each, in the peer's y-up frame).

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<float> LoadMapTriangles(const std::vector<uint8_t>& bytes) {
  std::vector<float> out;
  const BspFile file = ParseBspFile(bytes);
  if (file.problem != BspFile::Problem::kNone) return out;
  auto at = [&](int32_t index) {
    const float* p = file.vertices[static_cast<size_t>(index)].position;
    return V3{p[0], p[2], p[1]};
  };
  auto normal_at = [&](int32_t index) {
    const float* n = file.vertices[static_cast<size_t>(index)].normal;
    return V3{n[0], n[2], n[1]};
  };
  for (const bsp::DiskFace& face : file.faces) {
    if ((face.type != bsp::kPolygon && face.type != bsp::kMesh) || !FaceInRange(file, face)) continue;
    for (int32_t k = 0; k + 2 < face.mesh_vertex_count; k += 3) {
      int32_t c[3];
      for (int j = 0; j < 3; ++j)
        c[j] = face.first_vertex + file.mesh_vertices[static_cast<size_t>(face.first_mesh_vertex + k + j)];
      const V3 a = at(c[0]);
      V3 b = at(c[1]), d = at(c[2]);
      const V3 n = normal_at(c[0]) + normal_at(c[1]) + normal_at(c[2]);
      if ((b - a).Cross(d - a).Dot(n) < 0.0f) std::swap(b, d);
      out.insert(out.end(), {a.x, a.y, a.z, b.x, b.y, b.z, d.x, d.y, d.z});
    }
  }
  return out;
}

// ---- Inputs.

struct Inputs {
  std::vector<V3> starts, moves;     // sweeps
  std::vector<V3> origins, rays;     // picks (rays already 4,096 long)
};

Inputs MakeInputs(const std::vector<float>& tris, const Options& opt) {
  std::vector<size_t> floors;
  for (size_t t = 0; t + 9 <= tris.size(); t += 9) {
    const V3 a(tris[t], tris[t + 1], tris[t + 2]), b(tris[t + 3], tris[t + 4], tris[t + 5]),
        c(tris[t + 6], tris[t + 7], tris[t + 8]);
    const V3 n = (b - a).Cross(c - a);
    const float length = n.Length();
    if (length > 1e-3f && n.y / length > 0.7f) floors.push_back(t);
  }
  Inputs in;
  if (floors.empty()) return in;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), move(-40.0f, 40.0f);
  std::uniform_int_distribution<size_t> pick_floor(0, floors.size() - 1);
  auto resting = [&] {
    const float* t = &tris[floors[pick_floor(rng)]];
    float u = unit(rng), v = unit(rng);
    if (u + v > 1.0f) {
      u = 1.0f - u;
      v = 1.0f - v;
    }
    const float w = 1.0f - u - v;
    return V3{w * t[0] + u * t[3] + v * t[6], w * t[1] + u * t[4] + v * t[7] + 50.5f,
              w * t[2] + u * t[5] + v * t[8]};
  };
  for (int i = 0; i < opt.sweeps; ++i) {
    in.starts.push_back(resting());
    const float x = move(rng), y = move(rng), z = move(rng);
    in.moves.push_back({x, y, z});
  }
  std::normal_distribution<float> gauss;
  for (int i = 0; i < opt.picks; ++i) {
    in.origins.push_back(resting());
    V3 d;
    do d = {gauss(rng), gauss(rng), gauss(rng)};
    while (d.Length() < 1e-3f);
    in.rays.push_back(d * (4096.0f / d.Length()));
  }
  return in;
}

// ---- Our side.

CollisionMesh* OurMesh(const std::vector<float>& tris) {
  CollisionMesh* mesh = NewCollisionMesh();
  const int32_t n = static_cast<int32_t>(tris.size() / 9);
  for (int32_t t = 0; t < n; ++t) {
    for (int k = 0; k < 3; ++k)
      CollisionMeshAddVertex(mesh, tris[9 * t + 3 * k], tris[9 * t + 3 * k + 1], tris[9 * t + 3 * k + 2]);
    CollisionMeshAddTriangle32(mesh, t, 3 * t, 3 * t + 1, 3 * t + 2, 1);
  }
  return mesh;
}

V3 OurSweep(const CollisionTree* tree, const V3& from, const V3& move) {
  static const CollTransform identity;
  const V3 to = from + move;
  CollisionInfo* info = NewCollisionInfo({to.x, to.y, to.z}, {from.x, from.y, from.z}, {30, 50, 30});
  for (;;) {
    CollisionResult result;
    const bool hit = CollisionCollide(info, &result, &identity, tree, 2);
    if (!hit || !CollisionRespond(info, &result, 2)) break;
  }
  V3 out = to;
  if (CollisionFinished(info)) out = {CollisionFinalX(), CollisionFinalY(), CollisionFinalZ()};
  DeleteCollisionInfo(info);
  return out;
}

// The hit time along the ray (2 when nothing is hit) and the triangle.
float OurPick(const CollisionTree* tree, const V3& o, const V3& d, int32_t& triangle) {
  static const CollTransform identity;
  static CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  CollisionResult result;
  if (!PickHitTest(info, {{o.x, o.y, o.z}, {d.x, d.y, d.z}}, 0.0f, &result, &identity, tree, 2))
    return 2.0f;
  triangle = result.triangle;
  return result.time;
}

// ---- The peer's side.

V3 PeerSweep(peer::Side* side, const V3& from, const V3& move) {
  const float f[3] = {from.x, from.y, from.z}, m[3] = {move.x, move.y, move.z};
  float out[3];
  peer::Sweep(side, f, m, out);
  return {out[0], out[1], out[2]};
}

float PeerPick(peer::Side* side, const V3& o, const V3& d, float triangle[9]) {
  const float origin[3] = {o.x, o.y, o.z}, direction[3] = {d.x, d.y, d.z};
  return peer::Pick(side, origin, direction, triangle);
}


// ---- Agreement.

// The distance from p to the nearest point of triangle abc (by the triangle's regions).
float PointTriangleDistance(const V3& p, const V3& a, const V3& b, const V3& c) {
  const V3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
  if (d1 <= 0 && d2 <= 0) return p.DistanceTo(a);
  const V3 bp = p - b;
  const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
  if (d3 >= 0 && d4 <= d3) return p.DistanceTo(b);
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return p.DistanceTo(a + ab * (d1 / (d1 - d3)));
  const V3 cp = p - c;
  const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
  if (d6 >= 0 && d5 <= d6) return p.DistanceTo(c);
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return p.DistanceTo(a + ac * (d2 / (d2 - d6)));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return p.DistanceTo(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  const float scale = 1.0f / (va + vb + vc);
  return p.DistanceTo(a + ab * (vb * scale) + ac * (vc * scale));
}

// True when the ellipsoid (30, 50, 30) at p overlaps no triangle: in the space where it is a
// sphere of radius 30, every triangle lies at least 30 away.
bool StartsClear(const std::vector<float>& tris, const V3& p) {
  constexpr float kSquash = 30.0f / 50.0f;
  const V3 q{p.x, p.y * kSquash, p.z};
  for (size_t t = 0; t + 9 <= tris.size(); t += 9) {
    const V3 a{tris[t], tris[t + 1] * kSquash, tris[t + 2]};
    const V3 b{tris[t + 3], tris[t + 4] * kSquash, tris[t + 5]};
    const V3 c{tris[t + 6], tris[t + 7] * kSquash, tris[t + 8]};
    if (PointTriangleDistance(q, a, b, c) < 30.0f) return false;
  }
  return true;
}

void CheckAgreement(const std::vector<float>& tris, const Inputs& in, const CollisionTree* tree,
                    peer::Side* side) {
  int same_deflection = 0, close_final = 0, deflected = 0, clear = 0, clear_close = 0;
  float worst = 0.0f;
  for (size_t i = 0; i < in.starts.size(); ++i) {
    const V3 ours = OurSweep(tree, in.starts[i], in.moves[i]);
    const V3 theirs = PeerSweep(side, in.starts[i], in.moves[i]);
    const V3 free_end = in.starts[i] + in.moves[i];
    const bool our_hit = ours.DistanceTo(free_end) > 0.01f;
    const bool their_hit = theirs.DistanceTo(free_end) > 0.01f;
    deflected += our_hit;
    same_deflection += our_hit == their_hit;
    const float gap = ours.DistanceTo(theirs);
    close_final += gap <= 0.03f;
    worst = std::max(worst, gap);
    // A start that already overlaps a triangle is answered by each side's own rule for it.
    if (StartsClear(tris, in.starts[i])) {
      ++clear;
      clear_close += gap <= 0.03f;
    }
  }
  int both_hit = 0, neither = 0, only_one = 0, same_triangle = 0, front = 0, front_same = 0;
  for (size_t i = 0; i < in.origins.size(); ++i) {
    int32_t our_tri = -1;
    float their_tri[9];
    const float ours = OurPick(tree, in.origins[i], in.rays[i], our_tri);
    const float theirs = PeerPick(side, in.origins[i], in.rays[i], their_tri);
    if (ours > 1.0f && theirs > 1.0f) {
      ++neither;
      continue;
    }
    if (ours > 1.0f || theirs > 1.0f) {
      ++only_one;
      continue;
    }
    ++both_hit;
    const float* t = &tris[9 * static_cast<size_t>(our_tri)];
    const bool same = std::equal(t, t + 9, their_tri) || std::fabs(ours - theirs) * 4096.0f <= 0.01f;
    same_triangle += same;
    const V3 a{t[0], t[1], t[2]}, b{t[3], t[4], t[5]}, c{t[6], t[7], t[8]};
    if ((b - a).Cross(c - a).Dot(in.rays[i]) <= 0.0f) {
      ++front;
      front_same += same;
    }
  }
  std::printf("agreement on %zu triangles:\n", tris.size() / 9);
  std::printf("  sweeps: %zu, deflected (ours) %d, same deflected-or-not %d, final within 0.03 %d, "
              "largest gap %.4f\n",
              in.starts.size(), deflected, same_deflection, close_final, worst);
  std::printf("  sweeps starting clear of every triangle: %d, final within 0.03 %d\n", clear,
              clear_close);
  std::printf("  picks: %zu, both hit %d (same first hit %d; on front faces %d of %d), "
              "neither %d, only one side %d\n",
              in.origins.size(), both_hit, same_triangle, front_same, front, neither, only_one);
}

// ---- Measuring (inside a callgrind child).

template <typename F>
void Measured(F&& loop) {
  CALLGRIND_START_INSTRUMENTATION;
  loop();
  CALLGRIND_STOP_INSTRUMENTATION;
}

void MeasureOnce(const Options& opt, const std::vector<float>& tris, const Inputs& in) {
  volatile float sink = 0.0f;
  if (opt.only_side == "ours") {
    CollisionMesh* mesh = OurMesh(tris);
    if (opt.only_measure == "build") {
      Measured([&] {
        for (int i = 0; i < opt.builds; ++i) DeleteCollisionTree(NewCollisionTree(mesh));
      });
      DeleteCollisionMesh(mesh);
      return;
    }
    CollisionTree* tree = NewCollisionTree(mesh);
    if (opt.only_measure == "sweep") {
      Measured([&] {
        for (size_t i = 0; i < in.starts.size(); ++i) sink = sink + OurSweep(tree, in.starts[i], in.moves[i]).x;
      });
    } else {
      Measured([&] {
        int32_t tri = 0;
        for (size_t i = 0; i < in.origins.size(); ++i) sink = sink + OurPick(tree, in.origins[i], in.rays[i], tri);
      });
    }
    DeleteCollisionTree(tree);
    DeleteCollisionMesh(mesh);
    return;
  }
  peer::Side* side = peer::Make(tris);
  if (opt.only_measure == "build") {
    Measured([&] {
      for (int i = 0; i < opt.builds; ++i) peer::BuildAndDrop(side);
    });
  } else {
    peer::Build(side);
    if (opt.only_measure == "sweep") {
      Measured([&] {
        for (size_t i = 0; i < in.starts.size(); ++i) sink = sink + PeerSweep(side, in.starts[i], in.moves[i]).x;
      });
    } else {
      Measured([&] {
        float tri[9];
        for (size_t i = 0; i < in.origins.size(); ++i) sink = sink + PeerPick(side, in.origins[i], in.rays[i], tri);
      });
    }
  }
  peer::Destroy(side);
}

// Runs this program under callgrind for one measure and side; the instructions collected, or -1.
double CallgrindChild(const char* self, const Options& opt, const std::string& measure,
                      const std::string& side) {
  const std::string out = opt.triangles_file + "." + measure + "." + side + ".cg";
  const std::string command =
      "valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=" + out + " '" + self +
      "' --child " + measure + " " + side + " " + opt.triangles_file + " --sweeps " +
      std::to_string(opt.sweeps) + " --picks " + std::to_string(opt.picks) + " --builds " +
      std::to_string(opt.builds) + " > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1.0;
  std::ifstream file(out);
  std::string line;
  double total = -1.0;
  while (std::getline(file, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  }
  std::remove(out.c_str());
  return total;
}

bool WriteTriangles(const std::string& path, const std::vector<float>& tris) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(tris.data()), static_cast<std::streamsize>(tris.size() * sizeof(float)));
  return static_cast<bool>(file);
}

std::vector<float> ReadTriangles(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<float> tris(static_cast<size_t>(file.tellg()) / sizeof(float));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(tris.data()), static_cast<std::streamsize>(tris.size() * sizeof(float)));
  return tris;
}

// Milliseconds per build of each side, the median of five runs taken in turn, each run building
// the tree as many times as fill about 40 ms of ours (at least ten).
void MeasureBuildWallTime(const std::vector<float>& tris) {
  constexpr int kRuns = 5;
  CollisionMesh* mesh = OurMesh(tris);
  peer::Side* side = peer::Make(tris);
  const auto time = [](int builds, auto&& build) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < builds; ++i) build();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count() / builds;
  };
  const auto ours_build = [&] { DeleteCollisionTree(NewCollisionTree(mesh)); };
  const auto peer_build = [&] { peer::BuildAndDrop(side); };
  // A few untimed builds each first, so neither side pays for first touches; they also size the
  // runs.
  const double guess = time(3, ours_build);
  time(3, peer_build);
  const int builds = std::max(10, static_cast<int>(40.0 / std::max(guess, 1e-3)));
  std::vector<double> ours, theirs;
  for (int r = 0; r < kRuns; ++r) {
    ours.push_back(time(builds, ours_build));
    theirs.push_back(time(builds, peer_build));
  }
  peer::Destroy(side);
  DeleteCollisionMesh(mesh);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  const double a = ours[kRuns / 2], b = theirs[kRuns / 2];
  std::printf("build wall time per build (ms, median of %d alternating runs of %d builds):\n", kRuns,
              builds);
  std::printf("  %-8s %14.4f %14.4f %8.2f\n", "wall", a, b, a / b);
  std::fflush(stdout);
}

// The build alone: instructions under callgrind and wall time, for one level.
int MeasureBuildOnly(const char* self, Options opt, const std::string& title,
                     const std::vector<float>& tris) {
  std::printf("%s: %zu triangles, %d builds\n", title.c_str(), tris.size() / 9, opt.builds);
  char scratch[] = "/tmp/collision_peer_XXXXXX";
  const int fd = mkstemp(scratch);
  if (fd < 0) return 1;
  close(fd);
  opt.triangles_file = scratch;
  opt.sweeps = opt.picks = 0;
  int status = 0;
  if (!WriteTriangles(opt.triangles_file, tris)) {
    status = 1;
  } else {
    std::printf("instructions per operation (callgrind, collection on only around the measured loop):\n");
    std::printf("  %-8s %14s %14s %8s\n", "measure", "ours", "peer", "ratio");
    const double ours = CallgrindChild(self, opt, "build", "ours");
    const double theirs = CallgrindChild(self, opt, "build", "peer");
    if (ours < 0 || theirs < 0 || opt.builds <= 0) {
      std::printf("  %-8s callgrind run failed\n", "build");
      status = 1;
    } else {
      std::printf("  %-8s %14.0f %14.0f %8.2f\n", "build", ours / opt.builds, theirs / opt.builds,
                  ours / theirs);
    }
  }
  std::remove(opt.triangles_file.c_str());
  MeasureBuildWallTime(tris);
  return status;
}

// Prints the agreement of both sides and the instruction table for one level.
int MeasureLevel(const char* self, Options opt, const std::string& title, const std::vector<float>& tris) {
  const Inputs in = MakeInputs(tris, opt);
  std::printf("%s: %zu triangles, %d sweeps, %d picks, %d builds (seed 12345)\n", title.c_str(),
              tris.size() / 9, opt.sweeps, opt.picks, opt.builds);
  {
    CollisionMesh* mesh = OurMesh(tris);
    CollisionTree* tree = NewCollisionTree(mesh);
    peer::Side* side = peer::Make(tris);
    peer::Build(side);
    CheckAgreement(tris, in, tree, side);
    peer::Destroy(side);
    DeleteCollisionTree(tree);
    DeleteCollisionMesh(mesh);
  }

  char scratch[] = "/tmp/collision_peer_XXXXXX";
  const int fd = mkstemp(scratch);
  if (fd < 0) return 1;
  close(fd);
  opt.triangles_file = scratch;
  if (!WriteTriangles(opt.triangles_file, tris)) return 1;
  std::printf("instructions per operation (callgrind, collection on only around the measured loop):\n");
  std::printf("  %-8s %14s %14s %8s\n", "measure", "ours", "peer", "ratio");
  const struct { const char* name; int count; } measures[] = {
      {"sweep", opt.sweeps}, {"pick", opt.picks}, {"build", opt.builds}};
  int status = 0;
  for (const auto& m : measures) {
    const double ours = CallgrindChild(self, opt, m.name, "ours");
    const double theirs = CallgrindChild(self, opt, m.name, "peer");
    if (ours < 0 || theirs < 0 || m.count <= 0) {
      std::printf("  %-8s callgrind run failed\n", m.name);
      status = 1;
      continue;
    }
    std::printf("  %-8s %14.0f %14.0f %8.2f\n", m.name, ours / m.count, theirs / m.count, ours / theirs);
    std::fflush(stdout);
  }
  std::remove(opt.triangles_file.c_str());
  MeasureBuildWallTime(tris);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (const char* castle = std::getenv("CASTLE1_BSP"); castle && *castle) opt.castle = castle;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--child" && i + 3 < argc) {
      opt.only_measure = argv[++i];
      opt.only_side = argv[++i];
      opt.triangles_file = argv[++i];
    } else if (arg == "--sweeps" && i + 1 < argc) {
      opt.sweeps = std::atoi(argv[++i]);
    } else if (arg == "--picks" && i + 1 < argc) {
      opt.picks = std::atoi(argv[++i]);
    } else if (arg == "--save" && i + 1 < argc) {
      opt.save = argv[++i];
    } else if (arg == "--builds" && i + 1 < argc) {
      opt.builds = std::atoi(argv[++i]);
    } else if (arg == "--castle" && i + 1 < argc) {
      opt.castle = argv[++i];
    } else if (arg == "--build-maps" && i + 1 < argc) {
      opt.build_maps = argv[++i];
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() == 2) {
    opt.pk3 = positional[0];
    opt.map = positional[1];
  }

  if (!opt.only_side.empty()) {
    const std::vector<float> tris = ReadTriangles(opt.triangles_file);
    if (opt.only_measure == "wall") MeasureBuildWallTime(tris);
    else MeasureOnce(opt, tris, MakeInputs(tris, opt));
    return 0;
  }

  const std::vector<float> tris = LoadMapTriangles(peer::ReadArchived(opt.pk3, opt.map));
  if (tris.empty()) {
    std::fprintf(stderr, "no triangles from %s (%s)\n", opt.map.c_str(), opt.pk3.c_str());
    return 1;
  }
  const std::vector<float> castle = LoadMapTriangles(ReadFile(opt.castle));
  if (!opt.save.empty()) {
    if (!WriteTriangles(opt.save, tris)) return 1;
    return castle.empty() || WriteTriangles(opt.save + ".castle1", castle) ? 0 : 1;
  }
  int status = MeasureLevel(argv[0], opt, opt.map, tris);

  if (castle.empty()) {
    std::printf("\ncastle1: no triangles from %s (build the game in this tree, or give --castle or "
                "CASTLE1_BSP)\n", opt.castle.c_str());
  } else {
    std::printf("\n");
    status |= MeasureLevel(argv[0], opt, opt.castle, castle);
  }

  for (size_t at = 0; at < opt.build_maps.size();) {
    size_t comma = opt.build_maps.find(',', at);
    if (comma == std::string::npos) comma = opt.build_maps.size();
    const std::string map = "maps/" + opt.build_maps.substr(at, comma - at) + ".bsp";
    at = comma + 1;
    const std::vector<float> tris = LoadMapTriangles(peer::ReadArchived(opt.pk3, map));
    std::printf("\n");
    if (tris.empty()) {
      std::printf("%s: no triangles (%s)\n", map.c_str(), opt.pk3.c_str());
      status = 1;
      continue;
    }
    status |= MeasureBuildOnly(argv[0], opt, map, tris);
  }
  return status;
}
