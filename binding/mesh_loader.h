// The mesh-loader registry: a chain of loaders, newest first, for callers that choose a loader
// by file extension. The binding makes one TQuarvelMeshLoader (B3D through the engine) at start.
#pragma once

#include <memory>
#include <string>

#include "framework/runtime.h"

class TMesh;

class TMeshLoader : public Object {
 public:
  std::shared_ptr<TMeshLoader> _succ;  // the next loader of the chain
  static inline std::shared_ptr<TMeshLoader> mesh_loaders;  // the first loader

  // Links the new loader in front of the chain; the chain keeps it for the rest of the run.
  template <class L>
  static std::shared_ptr<L> New() {
    auto loader = std::make_shared<L>();
    loader->_succ = mesh_loaders;
    mesh_loaders = loader;
    return loader;
  }

  virtual int CanLoadMesh(const std::string& extension) = 0;
  // name: a TString with the file name (anything else loads the empty name); parent: an entity
  // wrapper (anything else means the root).
  virtual std::shared_ptr<TMesh> LoadMesh(const ObjectPtr& name, const ObjectPtr& parent) = 0;
  virtual std::shared_ptr<TMesh> LoadAnimMesh(const ObjectPtr& name, const ObjectPtr& parent) = 0;
};

class TQuarvelMeshLoader : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;  // "b3d" in any case
  std::shared_ptr<TMesh> LoadMesh(const ObjectPtr& name, const ObjectPtr& parent) override;
  std::shared_ptr<TMesh> LoadAnimMesh(const ObjectPtr& name, const ObjectPtr& parent) override;
};

// The first loader of the chain that takes the extension; no object when none does.
std::shared_ptr<TMeshLoader> FindMeshLoader(const std::string& extension);

// Once: makes the chain's one TQuarvelMeshLoader and installs the binding's own 3DS and B3D
// readers for LoadMesh with its flag set.
void InitMeshLoaderModule();
