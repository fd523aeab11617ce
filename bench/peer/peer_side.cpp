// The peer engine's side of the collision benchmark.
#include "peer_side.h"

#include <irrlicht.h>

#include <algorithm>

namespace peer {

using irr::core::vector3df;

// Device, mesh and selector each hold a reference that Destroy drops. The collision manager is
// borrowed from the device's scene manager and is never dropped.
struct Side {
  irr::IrrlichtDevice* device = nullptr;
  irr::scene::SMesh* mesh = nullptr;
  irr::scene::ITriangleSelector* selector = nullptr;
  irr::scene::ISceneCollisionManager* collisions = nullptr;
};

namespace {

// The null driver opens no window but still gives a file system and a scene manager, which is all
// this side needs.
irr::IrrlichtDevice* NullDevice() {
  irr::SIrrlichtCreationParameters params;
  params.DriverType = irr::video::EDT_NULL;
  params.LoggingLevel = irr::ELL_NONE;
  return irr::createDeviceEx(params);
}

}  // namespace

// A fresh device on each call means the archive stays registered only for this one read.
std::vector<uint8_t> ReadArchived(const std::string& archive, const std::string& name) {
  std::vector<uint8_t> bytes;
  irr::IrrlichtDevice* device = NullDevice();
  if (!device) return bytes;
  irr::io::IFileSystem* files = device->getFileSystem();
  if (files->addFileArchive(archive.c_str())) {
    if (irr::io::IReadFile* file = files->createAndOpenFile(name.c_str())) {
      bytes.resize(static_cast<size_t>(file->getSize()));
      // A short read clears the bytes, so a partial file looks the same as a missing one.
      if (file->read(bytes.data(), static_cast<irr::u32>(bytes.size())) != static_cast<irr::s32>(bytes.size()))
        bytes.clear();
      file->drop();
    }
  }
  device->drop();
  return bytes;
}

Side* Make(const std::vector<float>& tris) {
  auto* side = new Side;
  side->device = NullDevice();
  side->mesh = new irr::scene::SMesh;
  // Any trailing floats that do not make a whole triangle are ignored.
  const size_t n = tris.size() / 9;
  // 21,845 triangles give 65,535 vertices, so their indices 0..65,534 fit in u16. For example,
  // 50,000 triangles split into buffers of 21,845, 21,845 and 6,310.
  const size_t per_buffer = 65535 / 3;
  for (size_t first = 0; first < n; first += per_buffer) {
    auto* buffer = new irr::scene::SMeshBuffer;
    const size_t count = std::min(per_buffer, n - first);
    // Vertices are not shared: each triangle gets three of its own, so each index equals the
    // vertex position in the buffer.
    for (size_t v = 0; v < 3 * count; ++v) {
      const float* p = &tris[9 * first + 3 * v];
      buffer->Vertices.push_back(irr::video::S3DVertex(p[0], p[1], p[2], 0, 1, 0, 0xffffffff, 0, 0));
      buffer->Indices.push_back(static_cast<irr::u16>(v));
    }
    buffer->recalculateBoundingBox();
    side->mesh->addMeshBuffer(buffer);
    // The mesh holds its own reference to the buffer, so this drop leaves the buffer alive.
    buffer->drop();
  }
  side->mesh->recalculateBoundingBox();
  side->collisions = side->device->getSceneManager()->getSceneCollisionManager();
  return side;
}

void Destroy(Side* side) {
  if (!side) return;
  // The selector is null until Build has run.
  if (side->selector) side->selector->drop();
  side->mesh->drop();
  side->device->drop();
  delete side;
}

void Build(Side* side) {
  // Rebuilding releases the previous selector, so repeated Build calls do not accumulate
  // selectors.
  if (side->selector) side->selector->drop();
  side->selector = side->device->getSceneManager()->createOctreeTriangleSelector(side->mesh, nullptr, 128);
}

void BuildAndDrop(Side* side) {
  // The new selector's only reference is dropped at once, so the measure covers both the build and
  // the release.
  side->device->getSceneManager()->createOctreeTriangleSelector(side->mesh, nullptr, 128)->drop();
}

// Needs a prior Build, since the selector is passed as is. The returned triangle, hit point and
// falling flag are discarded.
void Sweep(Side* side, const float from[3], const float move[3], float out[3]) {
  irr::core::triangle3df tri;
  vector3df hit;
  bool falling = false;
  irr::scene::ISceneNode* node = nullptr;
  const vector3df end = side->collisions->getCollisionResultPosition(
      side->selector, vector3df(from[0], from[1], from[2]), vector3df(30, 50, 30),
      vector3df(move[0], move[1], move[2]), tri, hit, falling, node, 0.0005f, vector3df(0, 0, 0));
  out[0] = end.X;
  out[1] = end.Y;
  out[2] = end.Z;
}

float Pick(Side* side, const float origin[3], const float direction[3], float triangle[9]) {
  const vector3df o(origin[0], origin[1], origin[2]);
  const vector3df d(direction[0], direction[1], direction[2]);
  vector3df point;
  irr::core::triangle3df tri;
  irr::scene::ISceneNode* node = nullptr;
  // The segment runs only from o to o + d, so hits beyond one direction length are missed, and the
  // 2 returned then lies outside [0, 1].
  if (!side->collisions->getCollisionPoint(irr::core::line3df(o, o + d), side->selector, point, tri, node))
    return 2.0f;
  const vector3df* corners[3] = {&tri.pointA, &tri.pointB, &tri.pointC};
  for (int k = 0; k < 3; ++k) {
    triangle[3 * k] = corners[k]->X;
    triangle[3 * k + 1] = corners[k]->Y;
    triangle[3 * k + 2] = corners[k]->Z;
  }
  // Gives t as a ratio of lengths: a direction of length 10 with a hit 4 away from the origin
  // yields 0.4.
  return (point - o).getLength() / d.getLength();
}

}  // namespace peer
