// The peer engine's side of the level benchmark.
#include "level_peer.h"

#include <irrlicht.h>

namespace peer {

struct LevelLoader {
  irr::IrrlichtDevice* device = nullptr;
};

LevelLoader* OpenLevelArchive(const std::string& archive) {
  irr::SIrrlichtCreationParameters params;
  params.DriverType = irr::video::EDT_NULL;  // images are still decoded into textures
  params.LoggingLevel = irr::ELL_NONE;
  irr::IrrlichtDevice* device = irr::createDeviceEx(params);
  if (!device) return nullptr;
  if (!device->getFileSystem()->addFileArchive(archive.c_str())) {
    device->drop();
    return nullptr;
  }
  return new LevelLoader{device};
}

void CloseLevelArchive(LevelLoader* loader) {
  if (!loader) return;
  loader->device->drop();
  delete loader;
}

int LoadAndDropLevel(LevelLoader* loader, const std::string& name) {
  irr::scene::ISceneManager* scene = loader->device->getSceneManager();
  irr::video::IVideoDriver* driver = loader->device->getVideoDriver();
  irr::scene::IAnimatedMesh* mesh = scene->getMesh(name.c_str());
  const int textures = mesh ? static_cast<int>(driver->getTextureCount()) : -1;
  if (mesh) scene->getMeshCache()->removeMesh(mesh);
  driver->removeAllTextures();
  return textures;
}

}  // namespace peer
