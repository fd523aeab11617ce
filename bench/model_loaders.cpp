// Model loads as a user pays for them, beside an independent importer, side by side in one run.
//
// Each file is copied alone into a folder of its own, so that neither side finds a texture to
// decode. Ours is the public entry point a program calls: Mesh::LoadAnimMesh for B3D and MD2,
// Mesh::LoadMesh for 3DS and .x, from the path to the freed result (file read, every reader step,
// normals, world matrices, FreeEntity). The other side is one importer kept for the whole run,
// ReadFile without post-processing, then FreeScene. The two loads alternate, one of each per
// round after a warm-up round, and each side's figure is the median of its rounds, so that a
// busy machine slows both sides alike and a stray slow round moves neither figure. The time a
// benchmark reports is our median.
//
// Files: every B3D, 3DS and text .x model of the importer's test-model package, the minetest
// models the tests read, the largest of the game's generated props, two generated grids (3DS of
// about 50,000 faces, .x of about 100,000) and generated closed 3DS objects of 3,500 to 15,000
// faces in one material or ten. The copies get lower-case endings (the entry points choose the
// reader by the ending) and the .x copies the version 0302 in their header (the one version our
// reader takes; the other side reads either). MD2 loads every frame on both sides: ours in one
// load, the other side one import per frame through the one importer.
//
// Our side looks for the textures a file names and prints a line for each one it does not find,
// as a program's load does; the lines go to /dev/null here, one write each as to a console. The
// folders searched are settled ones, as a program's are (see Settle and LoadFolder).
//
// Counters of each benchmark: ours_us and peer_us (the medians), ratio (ours / peer), rounds, and
// lines (engine lines printed per load).
#include <assimp/config.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/scene/log.h"
#include "tests/support/three_ds_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string kSamples = MODEL_BENCH_SAMPLES;
const std::string kModels = kSamples + "/assimp-testmodels/usr/share/assimp/models/";
const std::string kMinetest = kSamples + "/minetest-data/usr/share/games/minetest/games/minetest_game/mods/";

// The folder of the copies and generated files, removed when the program ends.
struct WorkFolder {
  fs::path dir = fs::temp_directory_path() / ("model_loaders_bench_" + std::to_string(getpid()));
  WorkFolder() { fs::create_directories(dir); }
  ~WorkFolder() { fs::remove_all(dir); }
};

fs::path WorkDir() {
  static const WorkFolder folder;
  return folder.dir;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string LowerEnding(std::string name) {
  for (size_t i = name.rfind('.'); i != std::string::npos && i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

// Gives a folder the times of one made long ago, as the folders of a program's models have: the
// texture search keeps the listing of such a folder from one load to the next, while it lists a
// folder changed in the last seconds again at every load. Without this the first files' figures
// would depend on how soon after the copies were made their turn came.
void Settle(const fs::path& dir) {
  const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, dir.c_str(), long_ago, 0);
}

// Writes bytes as `name` into a folder of its own; returns the path.
std::string Place(const std::string& name, const std::string& bytes) {
  static int folders = 0;
  const fs::path dir = WorkDir() / std::to_string(folders++);
  fs::create_directories(dir);
  const fs::path path = dir / LowerEnding(name);
  std::ofstream(path, std::ios::binary) << bytes;
  Settle(dir);
  return path;
}

// The loads run in an empty settled folder of the bench's own, so that the first try of each
// texture name (the name as given, from the current folder) costs the same wherever the bench is
// started, whatever else is written there meanwhile.
struct LoadFolder {
  fs::path before = fs::current_path();
  LoadFolder() {
    const fs::path dir = WorkDir() / "current";
    fs::create_directories(dir);
    Settle(dir);
    fs::current_path(dir);
  }
  ~LoadFolder() { fs::current_path(before); }
};

// A copy of a sample file alone in a folder (a text .x one patched to version 0302); empty when
// the sample is absent.
std::string Copy(const std::string& sample) {
  std::string bytes = ReadAll(sample);
  if (bytes.empty()) return {};
  if (LowerEnding(fs::path(sample).extension().string()) == ".x" && bytes.size() >= 16) bytes.replace(4, 4, "0302");
  return Place(fs::path(sample).filename().string(), bytes);
}

std::string LargestProp() {
  std::string best;
  uintmax_t size = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(MODEL_BENCH_PROPS, ec))
    if (e.path().extension() == ".b3d" && e.file_size() > size) size = e.file_size(), best = e.path().string();
  return best;
}

// A 3DS grid object of 2 n^2 faces, every face claimed by one material.
std::string Generated3ds(int n) {
  using namespace three_ds_writer;
  std::vector<Vec3> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) v.push_back({float(x), float(y), float((x * y) % 7)});
  std::vector<Face> f;
  std::vector<uint16_t> all;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
      f.push_back({a, b, d});
      f.push_back({d, c, a});
    }
  for (size_t i = 0; i < f.size(); ++i) all.push_back(uint16_t(i));
  const Bytes bytes = Main({Editor({Material("bench_grid", {Diffuse({ColourBytes(200, 180, 160)})}),
                                    Object("grid", {TriMesh({Vertices(v), Faces(f, {FaceMaterials("bench_grid", all)})})})})})
                          .ToBytes();
  return Place("generated_50k.3ds", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A generated closed 3DS object (three_ds_writer::TorusFile) of one list per material.
std::string GeneratedTorus3ds(const std::string& name, int columns, int rows, int materials, int vertices = 0, int faces = 0) {
  const auto bytes = three_ds_writer::TorusFile(columns, rows, materials, materials, vertices, faces).ToBytes();
  return Place(name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A .x grid mesh of 2 n^2 triangles with normals, coordinates and two materials.
std::string GeneratedX(int n) {
  std::string s = "xof 0302txt 0032\nMaterial A {\n 1.000000;0.500000;0.500000;1.000000;;\n 10.000000;\n 0.000000;0.000000;0.000000;;\n"
                  " 0.000000;0.000000;0.000000;;\n}\nMaterial B {\n 0.500000;0.500000;1.000000;1.000000;;\n 10.000000;\n"
                  " 0.000000;0.000000;0.000000;;\n 0.000000;0.000000;0.000000;;\n}\nFrame Grid {\n"
                  " FrameTransformMatrix {\n  1.000000,0.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,"
                  "0.000000,-1.000000,0.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n }\n Mesh grid {\n";
  const int verts = (n + 1) * (n + 1), faces = 2 * n * n;
  s += std::to_string(verts) + ";\n";
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      s += std::to_string(x) + ".000000;" + std::to_string(y) + ".000000;" + std::to_string((x * y) % 7) + ".500000;" +
           (y == n && x == n ? ";\n" : ",\n");
  std::string face_list = std::to_string(faces) + ";\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      const bool last = y == n - 1 && x == n - 1;
      face_list += "3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(d) + ";,\n";
      face_list += "3;" + std::to_string(d) + "," + std::to_string(c) + "," + std::to_string(a) + (last ? ";;\n" : ";,\n");
    }
  s += face_list;
  s += "MeshNormals {\n" + std::to_string(verts) + ";\n";
  for (int i = 0; i < verts; ++i) s += std::string("0.000000;0.000000;1.000000;") + (i + 1 == verts ? ";\n" : ",\n");
  s += face_list + "}\nMeshTextureCoords {\n" + std::to_string(verts) + ";\n";
  for (int i = 0; i < verts; ++i)
    s += std::to_string((i % (n + 1)) / float(n)) + ";" + std::to_string((i / (n + 1)) / float(n)) + (i + 1 == verts ? ";;\n" : ";,\n");
  s += "}\nMeshMaterialList {\n2;\n" + std::to_string(faces) + ";\n";
  for (int i = 0; i < faces; ++i) s += std::string((i / 2) % 2 ? "1" : "0") + (i + 1 == faces ? ";;\n" : ",\n");
  s += "{A}\n{B}\n}\n }\n}\n";
  return Place("generated_100k.x", s);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The allocator merges small freed blocks at the next large request; one made here makes each side
// pay for its own frees, not for those the other side made just before it.
void SettleFreedMemory() {
  void* p = std::malloc(4096);
  benchmark::DoNotOptimize(p);
  std::free(p);
}

// Ours as a program calls it: the mesh from the path, then freed. Faces counted before freeing.
int LoadOurs(const std::string& path) {
  const bool static_mesh = EndsWith(path, ".3ds") || EndsWith(path, ".x");
  Mesh* m = static_mesh ? Mesh::LoadMesh(path) : Mesh::LoadAnimMesh(path);
  if (!m) return -1;
  int faces = 0;
  for (int i = 1; i <= m->CountSurfaces(); ++i) faces += m->GetSurface(i)->CountTriangles();
  m->FreeEntity();
  SettleFreedMemory();
  return faces;
}

// The other side: one import per file (per frame for MD2), each scene freed.
int LoadPeer(Assimp::Importer& importer, const std::string& path, int md2_frames) {
  int faces = 0;
  for (int f = 0; f < std::max(md2_frames, 1); ++f) {
    if (md2_frames > 0) importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, f);
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) return -1;
    faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += static_cast<int>(scene->mMeshes[i]->mNumFaces);
    importer.FreeScene();
  }
  SettleFreedMemory();
  return faces;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Micros(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Engine lines go to /dev/null, each with its line end in one write and flushed, as the default
// sink writes them to standard output.
struct QuietLog {
  std::FILE* sink = std::fopen("/dev/null", "w");
  int lines = 0;
  std::string text;
  engine::LogSink previous;
  QuietLog() {
    previous = engine::SetLogSink([this](std::string_view line) {
      ++lines;
      text.assign(line).push_back('\n');
      std::fwrite(text.data(), 1, text.size(), sink);
      std::fflush(sink);
    });
  }
  ~QuietLog() {
    engine::SetLogSink(previous);
    std::fclose(sink);
  }
};

void BM_Load(benchmark::State& state, const std::string& path, int md2_frames) {
  if (path.empty()) return state.SkipWithError("sample file absent: run tools/setup.sh and build the game's data");
  const LoadFolder folder;
  QuietLog log;
  Assimp::Importer importer;
  // The warm-up round, which also checks that both sides read the file.
  const int our_faces = LoadOurs(path), peer_faces = LoadPeer(importer, path, md2_frames);
  const int lines = log.lines;
  if (our_faces < 0) return state.SkipWithError("our load gave no mesh");
  if (peer_faces < 0) return state.SkipWithError(std::string(importer.GetErrorString()).substr(0, 160).c_str());
  // Rounds until both a second has passed and 15 rounds are done (at most 4,000 rounds).
  std::vector<double> ours, peer;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    while (ours.size() < 4000 && (ours.size() < 15 || std::chrono::steady_clock::now() - start < std::chrono::seconds(1))) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(LoadOurs(path));
      const auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(LoadPeer(importer, path, md2_frames));
      const auto t2 = std::chrono::steady_clock::now();
      ours.push_back(Micros(t1 - t0));
      peer.push_back(Micros(t2 - t1));
    }
    state.SetIterationTime(Median(ours) * 1e-6);
  }
  const double o = Median(ours), p = Median(peer);
  state.counters["ours_us"] = o;
  state.counters["peer_us"] = p;
  state.counters["ratio"] = p > 0 ? o / p : 0;
  state.counters["rounds"] = static_cast<double>(ours.size());
  state.counters["lines"] = lines;
  state.counters["faces"] = our_faces;
  state.counters["peer_faces"] = peer_faces;
  if (md2_frames > 0) state.counters["frames"] = md2_frames;
}

int Md2Frames(const std::string& path) {
  const std::string bytes = ReadAll(path);
  int frames = 0;
  if (bytes.size() >= 44) std::memcpy(&frames, bytes.data() + 40, 4);
  return frames;
}

void Register(const std::string& label, const std::string& path, int md2_frames = 0) {
  benchmark::RegisterBenchmark(("ModelLoad/" + label).c_str(), BM_Load, path, md2_frames)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMicrosecond);
}

void RegisterSample(const std::string& sample) { Register(LowerEnding(fs::path(sample).filename().string()), Copy(sample)); }

const bool registered = [] {
  RegisterSample(kModels + "B3D/WusonBlitz.b3d");
  for (const char* m : {"player_api/models/character.b3d", "carts/models/carts_cart.b3d", "doors/models/door_a.b3d"})
    RegisterSample(kMinetest + m);
  const std::string prop = LargestProp();
  Register("prop:" + fs::path(prop).filename().string(), prop.empty() ? prop : Copy(prop));
  for (const char* m : {"CameraRollAnim.3ds", "CameraRollAnimWithChildObject.3ds", "RotatingCube.3DS", "TargetCameraAnim.3ds",
                        "cube_with_diffuse_texture.3DS", "cube_with_specular_texture.3DS", "cubes_with_alpha.3DS", "fels.3ds",
                        "test1.3ds"})
    RegisterSample(kModels + "3DS/" + m);
  Register("generated_50k.3ds", Generated3ds(158));
  // Objects of 3,500 and 15,000 faces in one material and in ten, and the sizes of two objects
  // met in practice (3,582 vertices and 7,172 faces; 7,340 and 14,348), in one material.
  for (const int materials : {1, 10}) {
    const std::string tail = "f_" + std::to_string(materials) + "m.3ds";
    Register("generated_3500" + tail, GeneratedTorus3ds("generated_3500" + tail, 50, 35, materials));
    Register("generated_15000" + tail, GeneratedTorus3ds("generated_15000" + tail, 100, 75, materials));
  }
  Register("generated_7172f.3ds", GeneratedTorus3ds("generated_7172f.3ds", 199, 18, 1, 3582, 7172));
  Register("generated_14348f.3ds", GeneratedTorus3ds("generated_14348f.3ds", 211, 34, 1, 7340, 14348));
  for (const char* m : {"Testwuson.X", "anim_test.x", "BCN_Epileptic.X", "kwxport_test_cubewithvcolors.x", "test.x", "test_cube_text.x"})
    RegisterSample(kModels + "X/" + m);
  Register("generated_100k.x", GeneratedX(224));
  const std::string md2 = Copy(kModels + "MD2/faerie.md2");
  Register("faerie.md2, every frame", md2, md2.empty() ? 0 : Md2Frames(md2));
  return true;
}();

}  // namespace
