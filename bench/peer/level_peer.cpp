// The peer engine's side of the level benchmark.
#include "level_peer.h"

#include <GL/gl.h>
#include <irrlicht.h>

namespace peer {

// Owns one reference to the device, which CloseLevelArchive drops; the other functions expect a
// loader from OpenLevelArchive and never check it for null.
struct LevelLoader {
  irr::IrrlichtDevice* device = nullptr;
};

LevelLoader* OpenLevelArchive(const std::string& archive) {
  irr::SIrrlichtCreationParameters params;
  params.DriverType = irr::video::EDT_OPENGL;
  params.WindowSize = irr::core::dimension2du(320, 240);
  params.LoggingLevel = irr::ELL_NONE;
  irr::IrrlichtDevice* device = irr::createDeviceEx(params);
  if (!device) return nullptr;
  // The driver check catches an OpenGL driver that could not start. The device is dropped on
  // either failure, so a null return leaks nothing. Adding the archive lets later mesh and texture
  // names resolve inside it.
  if (!device->getVideoDriver() || !device->getFileSystem()->addFileArchive(archive.c_str())) {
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

// The loader is unused: the name comes from whichever GL context is current, and an empty string
// is returned when there is none.
std::string Renderer(LevelLoader*) {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

int LoadLevel(LevelLoader* loader, const std::string& name, const std::vector<std::string>& extra_textures) {
  irr::video::IVideoDriver* driver = loader->device->getVideoDriver();
  if (!loader->device->getSceneManager()->getMesh(name.c_str())) return -1;
  for (const std::string& file : extra_textures)
    if (!driver->getTexture(file.c_str())) return -1;
  // The driver's texture cache keeps textures from every earlier LoadLevel on this loader, so the
  // count covers them too.
  return static_cast<int>(driver->getTextureCount());
}

}  // namespace peer
