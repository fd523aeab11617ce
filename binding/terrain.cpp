// TTerrain and TOcTree: creation, the terrain mirror, the terrain fields and forwarding to the
// command layer.
#include "binding/terrain.h"

#include <vector>

#include "binding/camera_light.h"
#include "binding/global.h"
#include "binding/mesh.h"
#include "binding/shader.h"
#include "engine/commands/commands.h"
#include "engine/commands/field_access.h"
#include "engine/commands/glue.h"
#include "engine/geometry/mesh.h"
#include "engine/terrain/geosphere.h"
#include "engine/terrain/octree.h"
#include "engine/terrain/terrain.h"

// Made once and never replaced, so AddList_ and CopyList_ can recognize the terrain mirror by
// comparing pointers.
const TerrainMirrorPtr TTerrain::terrain_list = std::make_shared<TerrainMirror>();

namespace {

constexpr int kTerrainList = 1;  // the terrain class's list code of every terrain
constexpr int kTriCount = 2;     // the terrain class's static member code of tri_count
// Member codes of the engine terrain.
constexpr int kSize = 4, kVSize = 5, kLevels = 6, kHeight = 7, kEyepoint = 9, kShaderMat = 10;

// The length of the engine's static terrain list. It is used both for rebuilding and for the
// in-step test in AddList_.
int EngineTerrainCount() { return commands::StaticListSize(commands::kTerrainClass, kTerrainList); }

// Reads the whole engine list through one cursor, passed by address so each call can move it. The
// mirror is then rebuilt from the wrappers GetObject finds, and GetObject makes none. The cursor's
// final value becomes terrain_list_id, the mark AddList_ compares with the list length.
void RebuildTerrainMirror() {
  std::vector<Terrain*> terrains;
  int index = 0;
  for (int i = EngineTerrainCount(); i > 0; --i)
    terrains.push_back(commands::StaticTerrainListAt(commands::kTerrainClass, kTerrainList, &index));
  RebuildMirror(*TTerrain::terrain_list, terrains, [](Terrain* t) { return TTerrain::GetObject(t); });
  TTerrain::terrain_list_id = index;
}

}  // namespace

// ---- Registry, mirror and fields ---------------------------------------------------------------------

Terrain* TTerrain::Engine() const { return static_cast<Terrain*>(instance); }

// Dispatches on the engine object's dynamic type, so an octree or a geosphere gets its own wrapper
// class. Only a terrain that is neither is wrapped as a plain TTerrain.
std::shared_ptr<TTerrain> TTerrain::CreateObject(Terrain* terrain) {
  if (auto* octree = dynamic_cast<OcTree*>(terrain)) return TOcTree::CreateObject(octree);
  if (auto* geosphere = dynamic_cast<Geosphere*>(terrain)) return TGeosphere::CreateObject(geosphere);
  return Wrap<TTerrain>(terrain);
}

// Answers no object when the address has no wrapper or its wrapper is not a terrain, since
// dynamic_pointer_cast gives null then.
std::shared_ptr<TTerrain> TTerrain::GetObject(const Entity* address) {
  return std::dynamic_pointer_cast<TTerrain>(TEntity::GetObject(address));
}

// tri_count points at the engine class's static member and so reads its live value. Until this has
// run, tri_count does not point there.
void TTerrain::InitGlobals() { tri_count = commands::StaticIntField(commands::kTerrainClass, kTriCount); }

// The entity fields are bound first. Then size, vsize and level2dzsize are cached as pointers, and
// the wrapper joins the terrain mirror.
void TTerrain::InitFields() {
  TEntity::InitFields();
  Terrain* t = Engine();
  size = commands::TerrainFloatField(t, kSize);
  vsize = commands::TerrainFloatField(t, kVSize);
  level2dzsize = commands::TerrainFloatField(t, kLevels);
  AddList_(terrain_list);
}

// Unlike size, the height field is looked up at each call, and a retired wrapper answers null.
float* TTerrain::height() const { return Engine() ? commands::TerrainFloatField(Engine(), kHeight) : nullptr; }

std::shared_ptr<TCamera> TTerrain::eyepoint() const {
  return Engine() ? TCamera::GetObject(commands::TerrainCameraField(Engine(), kEyepoint)) : nullptr;
}

std::shared_ptr<TShader> TTerrain::ShaderMat() const {
  return Engine() ? TShader::GetObject(commands::TerrainShaderField(Engine(), kShaderMat)) : nullptr;
}

void TTerrain::AddList_(const TerrainMirrorPtr& list) {
  // Only the terrain mirror is kept here; any other list is ignored.
  if (list != terrain_list) return;
  // In step, only the engine list's newest terrain is new; otherwise the mirror is rebuilt.
  if (terrain_list_id != EngineTerrainCount() - 1) {
    RebuildTerrainMirror();
    return;
  }
  auto w = GetObject(commands::StaticTerrainListAt(commands::kTerrainClass, kTerrainList, &terrain_list_id));
  // The Contains test keeps a wrapper that is already mirrored from being added twice.
  if (w && !terrain_list->Contains(w)) terrain_list->AddLast(w);
}

// Any list is emptied, but only the terrain mirror is filled again from the engine.
void TTerrain::CopyList_(const TerrainMirrorPtr& list) {
  if (!list) return;
  list->Clear();
  if (list == terrain_list) RebuildTerrainMirror();
}

void CopyList(const TerrainMirrorPtr& list) { TTerrain::CopyList_(list); }

// shared_from_this answers the base wrapper type, hence the cast. Remove reports whether the
// wrapper was mirrored, so the cursor steps down only for a mirrored terrain and never below 0.
void TTerrain::UnbindFields() {
  auto self = std::dynamic_pointer_cast<TTerrain>(shared_from_this());
  // The engine may still list the terrain (it is being freed), so the index steps down by one.
  if (terrain_list->Remove(self) && terrain_list_id > 0) --terrain_list_id;
  size = vsize = level2dzsize = nullptr;
  TEntity::UnbindFields();
}

// ---- Commands ------------------------------------------------------------------------------------------

std::shared_ptr<TTerrain> TTerrain::CreateTerrain(int grid_size, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateTerrain(grid_size, GetInstance(parent)));
}

std::shared_ptr<TTerrain> TTerrain::LoadTerrain(const std::string& file, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::LoadTerrain(file.c_str(), GetInstance(parent)));
}

void TTerrain::ModifyTerrain(int x, int z, float new_height) {
  if (Terrain* t = Engine()) commands::ModifyTerrain(t, x, z, new_height);
}
float TTerrain::TerrainHeight(int x, int z) { return Engine() ? commands::TerrainHeight(Engine(), x, z) : 0; }
float TTerrain::TerrainX(float x, float y, float z) { return Engine() ? commands::TerrainX(Engine(), x, y, z) : 0; }
float TTerrain::TerrainY(float x, float y, float z) { return Engine() ? commands::TerrainY(Engine(), x, y, z) : 0; }
float TTerrain::TerrainZ(float x, float y, float z) { return Engine() ? commands::TerrainZ(Engine(), x, y, z) : 0; }

// The engine copy of a terrain is treated as a terrain. CreateObject then picks the octree,
// geosphere or plain wrapper from its dynamic type.
std::shared_ptr<TEntity> TTerrain::CopyEntity(const std::shared_ptr<TEntity>& parent) {
  Terrain* t = Engine();
  if (!t) return nullptr;
  // The copy's wrapper joins every mirror its entity is on: entities, terrains, the pickable.
  return CreateObject(static_cast<Terrain*>(commands::CopyEntity(t, GetInstance(parent))));
}

void TTerrain::UpdateTerrain() {
  if (Terrain* t = Engine()) commands::UpdateTerrain(t);
}
void TTerrain::RecreateROAM() {
  if (Terrain* t = Engine()) commands::RecreateROAM(t);
}
void TTerrain::drawsub(int level, float* v0, float* v1, float* v2) {
  if (Terrain* t = Engine()) commands::drawsub(t, level, v0, v1, v2);
}
void TTerrain::UpdateNormals() {
  if (Terrain* t = Engine()) commands::TerrainUpdateNormals(t);
}
void TTerrain::col_tree_sub(int level, float* v0, float* v1, float* v2) {
  if (Terrain* t = Engine()) commands::col_tree_sub(t, level, v0, v1, v2);
}

// ---- TGeosphere ------------------------------------------------------------------------------------------

Geosphere* TGeosphere::Geo() const { return static_cast<Geosphere*>(instance); }

// Wrapped directly, without the type dispatch of TTerrain::CreateObject.
std::shared_ptr<TGeosphere> TGeosphere::CreateObject(Geosphere* geosphere) { return Wrap<TGeosphere>(geosphere); }

std::shared_ptr<TGeosphere> TGeosphere::CreateGeosphere(int size, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateGeosphere(size, GetInstance(parent)));
}

std::shared_ptr<TGeosphere> TGeosphere::LoadGeosphere(const std::string& file, const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::LoadGeosphere(file.c_str(), GetInstance(parent)));
}

void TGeosphere::ModifyGeosphere(int x, int z, float height) {
  if (Geosphere* g = Geo()) commands::ModifyGeosphere(g, x, z, height);
}

void TGeosphere::GeosphereHeight(float height) {
  if (Geosphere* g = Geo()) commands::GeosphereHeight(g, height);
}

// ---- TOcTree ---------------------------------------------------------------------------------------------

OcTree* TOcTree::Octree() const { return static_cast<OcTree*>(instance); }

std::shared_ptr<TOcTree> TOcTree::CreateObject(OcTree* octree) { return Wrap<TOcTree>(octree); }

std::shared_ptr<TOcTree> TOcTree::CreateOcTree(float width, float height, float depth,
                                               const std::shared_ptr<TEntity>& parent) {
  return CreateObject(commands::CreateOcTree(width, height, depth, GetInstance(parent)));
}

// The mesh's host is recorded before the command, which may move the mesh under the octree, so
// that FollowMovedMesh can carry the wrappers from the old host to the new one.
void TOcTree::OctreeBlock(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near,
                          float far) {
  OcTree* o = Octree();
  if (!o) return;
  auto* m = static_cast<Mesh*>(GetInstance(mesh));
  const Entity* old_host = HostOf(m);
  commands::OctreeBlock(o, m, level, x, y, z, near, far);
  FollowMovedMesh(mesh, old_host);
}

void TOcTree::OctreeMesh(const std::shared_ptr<TMesh>& mesh, int level, float x, float y, float z, float near,
                         float far) {
  OcTree* o = Octree();
  if (!o) return;
  auto* m = static_cast<Mesh*>(GetInstance(mesh));
  const Entity* old_host = HostOf(m);
  commands::OctreeMesh(o, m, level, x, y, z, near, far);
  FollowMovedMesh(mesh, old_host);
}

// Does nothing for no mesh or a retired one. The wrapper's parent is read back from the engine and
// becomes no object when the new parent has no wrapper.
void TOcTree::FollowMovedMesh(const std::shared_ptr<TMesh>& mesh, const Entity* old_host) {
  if (!mesh || !mesh->instance) return;
  mesh->parent = TEntity::GetObject(mesh->instance->parent);
  // Through the wrapper the mirrors hold for each entity (a second wrapper of the mesh or of its
  // old host has no child mirror of its own).
  FollowHost(mesh->instance, old_host);
}
