// Terrain: creation, loading, copying and freeing, the samples and their normals, and the
// queries in the caller's frame. The rebuilds are in terrain_roam.cpp, the draw in
// terrain_draw.cpp.
#include "engine/terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/geometry/collision_tree.h"
#include "engine/render/camera.h"
#include "engine/render/decoded_image.h"
#include "engine/render/shader.h"
#include "engine/scene/entity_copy.h"
#include "engine/scene/file.h"
#include "engine/scene/global.h"
#include "engine/scene/log.h"
#include "engine/scene/maths.h"

constinit std::vector<Terrain*> Terrain::terrain_list{};
constinit int Terrain::tri_count = 0;
constinit CollisionMesh* Terrain::mesh_info = nullptr;
constinit std::vector<float> Terrain::roam_vertices{};
constinit float Terrain::col_line[6] = {};

namespace {

// The size of the flat terrain a failed load gives.
constexpr int kFallbackSize = 128;

// Terrains keep the camera of their last draw and their shader without owning either; freeing
// one must leave no terrain naming it.
void ForgetCamera(const Camera* camera) {
  for (Terrain* t : Terrain::terrain_list)
    if (t->eyepoint == camera) t->eyepoint = nullptr;
}

void ForgetShader(const Shader* shader) {
  for (Terrain* t : Terrain::terrain_list)
    if (t->ShaderMat == shader) t->ShaderMat = nullptr;
}

// A grid coordinate clamped to the grid, 0 to s; NaN gives 0.
float OnGrid(float a, int s) { return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, static_cast<float>(s)); }

void ListenForFrees() {
  Camera::free_listener = ForgetCamera;
  Shader::free_listener = ForgetShader;
}

// The level table: per depth, the square of size / 2048 halved in area at every step, filled to
// depth size / 100 + 10 (at most 20).
void FillLevels(float (&levels)[Terrain::kLevels], int size) {
  const int n = std::min(size / 100 + 10, Terrain::kLevels - 1);
  for (int i = 0; i <= n; ++i) {
    const double v = (size / 2048.0) / std::sqrt(std::pow(2.0, i));
    levels[i] = static_cast<float>(v * v);
  }
}

}  // namespace

// ---- Creation, copying, freeing ------------------------------------------------------------

void Terrain::AllocateGrid(int side) {
  grid_side_ = side;
  const size_t points = static_cast<size_t>(side + 1) * static_cast<size_t>(side + 1);
  height.assign(points, 0.0f);
  normals.assign(points * 3, 0.0f);
}

void Terrain::MakeEmptyTree() {
  mesh_info = NewCollisionMesh();
  col_tree = NewCollisionTree(mesh_info);
  DeleteCollisionMesh(mesh_info);
  mesh_info = nullptr;
}

void Terrain::Register(Entity* parent) {
  ListenForFrees();
  AddParent(parent);
  terrain_list.push_back(this);
}

Terrain* Terrain::CreateTerrain(int size, Entity* parent) {
  if (size > kMaxSize) {
    engine::EngineLog("Error: Terrain Size Too Large: " + std::to_string(size) + ", at most " +
                      std::to_string(kMaxSize));
    return nullptr;
  }
  engine::StartEngine();
  auto* t = new Terrain();
  FillLevels(t->level2dzsize, size);
  t->ShaderMat = Global::ambient_shader;
  t->MakeEmptyTree();
  t->Register(parent);
  t->vsize = 30;
  if (size > 0) {
    t->size = static_cast<float>(size);
    t->AllocateGrid(size);
  }
  return t;
}

Terrain* Terrain::LoadTerrain(const std::string& file, Entity* parent) {
  const std::string path = File::ResourceFilePath(file);
  const DecodedImage image = path.empty() ? DecodedImage{} : DecodedImage::DecodeFile(path, 1);
  if (image.Empty() || image.width <= 0) {
    Terrain* t = CreateTerrain(kFallbackSize, parent);
    t->UpdateNormals();
    return t;
  }
  if (image.width > kMaxSize) {
    engine::EngineLog("Error: Height Map Too Wide: " + file + " is " + std::to_string(image.width) +
                      " pixels wide, at most " + std::to_string(kMaxSize));
    return nullptr;
  }
  const int w = image.width;
  Terrain* t = CreateTerrain(w, parent);
  // Image row i becomes grid row x = i; rows beyond the image's height stay 0.
  const int rows = std::min(w, image.height);
  const unsigned char* pixels = image.Pixels();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < w; ++j)
      t->height[static_cast<size_t>(i) * w + j] =
          static_cast<float>(pixels[static_cast<size_t>(i) * w + j] * (1.0 / 255.0));
  t->UpdateNormals();
  return t;
}

Entity* Terrain::CopyEntity(Entity* parent) {
  auto* copy = engine::CopyShell(*this, new Terrain(), parent);
  copy->brush = brush;
  copy->size = size;
  copy->vsize = vsize;
  std::copy(std::begin(level2dzsize), std::end(level2dzsize), copy->level2dzsize);
  copy->ShaderMat = ShaderMat;
  copy->grid_side_ = grid_side_;
  copy->height = height;
  copy->normals = normals;
  copy->MakeEmptyTree();
  terrain_list.push_back(copy);
  return copy;
}

void Terrain::FreeEntity() {
  std::erase(terrain_list, this);
  DeleteCollisionTree(col_tree);
  col_tree = nullptr;
  Entity::FreeEntity();
  delete this;
}

// ---- Samples -------------------------------------------------------------------------------

int Terrain::Side() const {
  // A size written below 1, or NaN, has no samples; one past the arrays reads as their side.
  return std::clamp(SaturatingCast<int>(size, 0), 0, grid_side_);
}

void Terrain::ModifyTerrain(int x, int z, float value) {
  const int s = Side();
  if (s == 0 || x < 0 || x > s || z < 0 || z > s) return;
  height[static_cast<size_t>(x) * s + z] = value;
}

float Terrain::TerrainHeight(int x, int z) const {
  const int s = Side();
  if (s == 0 || x < 0 || x > s || z < 0 || z > s) return 0;
  return height[static_cast<size_t>(x) * s + z];
}

float Terrain::SampleAt(float x, float z) const {
  const int s = Side();
  if (s == 0) return 0;
  x = OnGrid(x, s);
  z = OnGrid(z, s);
  const int x0 = ClampedIndex(x, 0, s - 1);
  const int z0 = ClampedIndex(z, 0, s - 1);
  const float fx = x - x0, fz = z - z0;
  const size_t k = static_cast<size_t>(x0) * s + z0;
  if (fx == 0 && fz == 0) return height[k];
  const float near_row = height[k] + (height[k + 1] - height[k]) * fz;
  const float far_row = height[k + s] + (height[k + s + 1] - height[k + s]) * fz;
  return near_row + (far_row - near_row) * fx;
}

void Terrain::NormalAt(float x, float z, float out[3]) const {
  const int s = Side();
  out[0] = out[1] = out[2] = 0;
  if (s == 0) return;
  x = OnGrid(x, s);
  z = OnGrid(z, s);
  const int x0 = ClampedIndex(x, 0, s - 1);
  const int z0 = ClampedIndex(z, 0, s - 1);
  const float fx = x - x0, fz = z - z0;
  const size_t k = static_cast<size_t>(x0) * s + z0;
  const float w[4] = {(1 - fx) * (1 - fz), (1 - fx) * fz, fx * (1 - fz), fx * fz};
  const size_t at[4] = {k, k + 1, k + s, k + s + 1};
  for (int c = 0; c < 4; ++c) {
    if (w[c] == 0) continue;
    for (int i = 0; i < 3; ++i) out[i] += w[c] * normals[at[c] * 3 + i];
  }
}

void Terrain::UpdateNormals() {
  const int s = Side();
  if (s < 2) return;  // neither pass has anything to do (the border pass would reach index -1)
  const float ny = 2 * vsize / static_cast<float>(s);
  const float* h = height.data();
  float* n = normals.data();
  for (int x = 1; x <= s - 1; ++x)
    for (int z = 1; z <= s - 1; ++z) {
      const size_t k = static_cast<size_t>(x) * s + z;
      n[3 * k] = h[k - s] - h[k + s];
      n[3 * k + 1] = ny;
      n[3 * k + 2] = h[k - 1] - h[k + 1];
    }
  for (int j = 1; j <= s + 1; ++j) {
    const size_t border[4] = {static_cast<size_t>(j - 1), static_cast<size_t>(j - 1) * s,
                              static_cast<size_t>(j) * s - 1,
                              static_cast<size_t>(s) * (s - 1) + j - 2};
    for (size_t k : border) n[3 * k + 1] = ny;
  }
}

// ---- Queries in the caller's frame -----------------------------------------------------------

float Terrain::TerrainX(float x, float y, float z) const {
  TFormPoint(x, y, z, nullptr, this);
  return tformed_x;
}

float Terrain::TerrainZ(float x, float y, float z) const {
  TFormPoint(x, y, z, nullptr, this);
  return tformed_z;
}

float Terrain::TerrainY(float x, float y, float z) const {
  const int s = Side();
  if (s == 0) return 0;
  TFormPoint(x, y, z, nullptr, this);
  const float gx = OnGrid(tformed_x, s);
  const float gz = OnGrid(-tformed_z, s);
  const int x0 = ClampedIndex(gx, 0, s - 1);
  const int z0 = ClampedIndex(gz, 0, s - 1);
  const float fx = gx - x0, fz = gz - z0;
  const size_t k = static_cast<size_t>(x0) * s + z0;
  const float h00 = height[k], h01 = height[k + 1], h10 = height[k + s], h11 = height[k + s + 1];
  // The diagonal from (x0, z0 + 1) to (x0 + 1, z0), as the root triangles are cut.
  const float h = fx + fz <= 1 ? h00 + (h10 - h00) * fx + (h01 - h00) * fz
                               : h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
  return h * vsize;
}
