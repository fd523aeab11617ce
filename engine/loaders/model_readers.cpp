// The install point of the model readers: puts each reader into Mesh::readers when the engine
// starts, so that Mesh::LoadAnimMesh, Mesh::LoadMesh and Entity::LoadAnimSeq read models in every
// program that links the engine, with no call of its own.
//
// Two things make that hold whatever the link order. The engine's link interface names
// quell_install_model_readers as undefined (engine/CMakeLists.txt), so the linker always takes
// this file out of the engine library, although nothing calls into it. And the installer runs at
// the static-initialisation priority of the engine's own start-up (101), before any static of a
// program's own, which may already load models.
#include "engine/geometry/mesh.h"
#include "engine/loaders/b3d_reader.h"
#include "engine/loaders/md2_reader.h"
#include "engine/loaders/three_ds_reader.h"
#include "engine/loaders/x_reader.h"

extern "C" void quell_install_model_readers() {
  Mesh::readers.b3d = &B3D::LoadAnimB3D;
  Mesh::readers.md2 = &LoadMD2;
  Mesh::readers.three_ds = &Load3DS;
  Mesh::readers.x = &LoadX;
}

namespace {

struct ModelReadersInstaller {
  ModelReadersInstaller() { quell_install_model_readers(); }
};
__attribute__((init_priority(101))) ModelReadersInstaller model_readers_installer;

}  // namespace
