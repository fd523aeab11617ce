// Loading 3DS and text .x models beside an independent importer (assimp, no post-processing),
// same files, same run, textures left out on both sides. Ours reads the file through File and
// builds the mesh, normals worked out included; each side frees what it loaded every iteration.
//
// Files: the sample models (skipped when absent; the .x ones as copies patched to version 0302)
// and two generated ones, a 3DS object of about 50,000 faces and a .x mesh of about 100,000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/loaders/three_ds_reader.h"
#include "engine/loaders/x_reader.h"
#include "engine/scene/file.h"
#include "tests/support/three_ds_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string kModels = std::string(PROJECT_DIR) + "/build-samples/assimp-testmodels/usr/share/assimp/models/";

// The folder of the generated files and patched copies, removed when the program ends.
struct WorkFolder {
  fs::path dir = fs::temp_directory_path() / ("three_ds_x_bench_" + std::to_string(getpid()));
  WorkFolder() { fs::create_directories(dir); }
  ~WorkFolder() { fs::remove_all(dir); }
};

fs::path WorkDir() {
  static const WorkFolder folder;
  return folder.dir;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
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
  const fs::path path = WorkDir() / "grid.3ds";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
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
  const fs::path path = WorkDir() / "grid.x";
  std::ofstream(path, std::ios::binary) << s;
  return path;
}

// A copy of a sample .x file with its version patched to 0302; empty when the sample is absent.
std::string Patched(const std::string& sample) {
  std::string text = ReadAll(kModels + "X/" + sample);
  if (text.size() < 16) return {};
  text.replace(4, 4, "0302");
  std::string name = sample;
  name.back() = 'x';
  const fs::path path = WorkDir() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Sample3ds(const std::string& name) {
  const std::string path = kModels + "3DS/" + name;
  return fs::exists(path) ? path : std::string();
}

// Ours: the file through File, then the reader without textures, then the mesh freed.
Mesh* LoadOurs(const std::string& path, bool x) {
  File* f = File::ReadResourceFile(path);
  std::string data(static_cast<size_t>(f->FileSize()), '\0');
  data.resize(static_cast<size_t>(f->ReadBytes(data.data(), 1, static_cast<int>(data.size()))));
  f->CloseFile();
  if (x) return ReadX(data, nullptr, false);
  return Read3DS(std::span(reinterpret_cast<const std::byte*>(data.data()), data.size()), nullptr, false);
}

void BM_Ours(benchmark::State& state, const std::string& path, bool x) {
  if (path.empty()) return state.SkipWithError("sample file absent");
  int faces = 0;
  for (auto _ : state) {
    Mesh* m = LoadOurs(path, x);
    faces = 0;
    for (int i = 1; i <= m->CountSurfaces(); ++i) faces += m->GetSurface(i)->CountTriangles();
    m->FreeEntity();
  }
  state.counters["faces"] = faces;
}

void BM_Assimp(benchmark::State& state, const std::string& path) {
  if (path.empty()) return state.SkipWithError("sample file absent");
  Assimp::Importer importer;
  int faces = 0;
  for (auto _ : state) {
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) return state.SkipWithError(std::string(importer.GetErrorString()).substr(0, 160).c_str());
    faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += static_cast<int>(scene->mMeshes[i]->mNumFaces);
    importer.FreeScene();
  }
  state.counters["faces"] = faces;
}

void Register(const std::string& label, const std::string& path, bool x) {
  benchmark::RegisterBenchmark(("Ours/" + label).c_str(), BM_Ours, path, x)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Assimp/" + label).c_str(), BM_Assimp, path)->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
  Register("fels.3ds", Sample3ds("fels.3ds"), false);
  Register("test1.3ds", Sample3ds("test1.3ds"), false);
  Register("generated_50k.3ds", Generated3ds(158), false);
  Register("Testwuson.x", Patched("Testwuson.X"), true);
  Register("anim_test.x", Patched("anim_test.x"), true);
  Register("BCN_Epileptic.x", Patched("BCN_Epileptic.X"), true);
  Register("generated_100k.x", GeneratedX(224), true);
  return true;
}();

}  // namespace
