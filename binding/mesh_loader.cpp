// The mesh-loader chain and the engine's B3D loader in it.
#include "binding/mesh_loader.h"

#include "binding/b3d.h"
#include "binding/mesh.h"
#include "binding/three_ds.h"
#include "engine/commands/commands.h"

namespace {

// A name that is not a TString gives the empty string, so the engine is asked for an empty file
// name rather than the call stopping here.
std::string NameOf(const ObjectPtr& name) {
  auto text = std::dynamic_pointer_cast<TString>(name);
  return text ? text->value : std::string();
}

// A parent that is not an entity wrapper reaches GetInstance as an empty pointer.
Entity* ParentOf(const ObjectPtr& parent) {
  return TEntity::GetInstance(std::dynamic_pointer_cast<TEntity>(parent));
}

}  // namespace

int TQuarvelMeshLoader::CanLoadMesh(const std::string& extension) {
  // Only three-character extensions can match, and only ASCII capitals are lowered, so "B3D" and
  // "b3D" give 1 while "b3dx" or "" give 0 at once.
  if (extension.size() != 3) return 0;
  std::string lowered = extension;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered == "b3d" ? 1 : 0;
}

std::shared_ptr<TMesh> TQuarvelMeshLoader::LoadMesh(const ObjectPtr& name, const ObjectPtr& parent) {
  return TMesh::CreateObject(commands::LoadMesh(NameOf(name).c_str(), ParentOf(parent)));
}

std::shared_ptr<TMesh> TQuarvelMeshLoader::LoadAnimMesh(const ObjectPtr& name, const ObjectPtr& parent) {
  return TMesh::CreateObject(commands::LoadAnimMesh(NameOf(name).c_str(), ParentOf(parent)));
}

std::shared_ptr<TMeshLoader> FindMeshLoader(const std::string& extension) {
  // The walk runs newest to oldest, so a loader linked later for "b3d" is found before the
  // TQuarvelMeshLoader.
  for (auto loader = TMeshLoader::mesh_loaders; loader; loader = loader->_succ)
    if (loader->CanLoadMesh(extension)) return loader;
  return nullptr;
}

void InitMeshLoaderModule() {
  // Later calls return at once, so the chain gets one TQuarvelMeshLoader and the readers are set
  // once.
  static bool done = false;
  if (done) return;
  done = true;
  InitRuntimeModule();
  TMeshLoader::New<TQuarvelMeshLoader>();
  // LoadMesh's own readers, for a flag that asks for them.
  TMesh::three_ds_reader = &T3DS::LoadMesh;
  TMesh::b3d_reader = &TB3D::LoadAnimB3D;
}
