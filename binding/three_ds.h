// T3DS: the binding's own reader of 3DS model files, built on the wrapper classes. One mesh per
// named object under a root mesh "ROOT", one surface per object painted from its material, the
// objects placed by their transformation matrices and linked by the keyframer's hierarchy.
// TChunk is its chunk header record, TAnimKey its key record. The on-disk layout is the engine's
// (engine/loaders/three_ds_format.h).
//
// Coordinates: a file vertex (x, y, z), z up, ends at world (x, z, -y) in the command frame; an
// object's matrix turns with its vertices, so a moved or rotated object keeps its file place.
//
// Hostile input: every read stays inside its chunk, a chunk shorter than its header or longer than
// its parent ends the walk of that level, triangle corners and mapping entries outside the
// vertices read are dropped, and one object never passes the 65,535 vertices of a surface.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/runtime.h"

class TEntity;
class TMatrix;
class TMesh;
class TSurface;
class TTexture;

namespace three_ds {
class Cursor;
}

class TChunk : public Object {
 public:
  int id = 0, size = 0, endchunk = 0;
  static std::shared_ptr<TChunk> Create(int id, int size, int end);
};

class TAnimKey : public Object {
 public:
  std::vector<float> pos, rot, size;
  static std::shared_ptr<TAnimKey> Create(const std::vector<float>& pos, const std::vector<float>& rot,
                                          const std::vector<float>& size);
  // pos (0, 0, 0), rot (1, 0, 0, 0), size (1, 1, 1); returns this key.
  TAnimKey& Empty();
  // A new key with empty arrays.
  std::shared_ptr<TAnimKey> Interpolate(const TAnimKey& other, float t) const;
};

class T3DS : public Object {
 public:
  using Keys = std::vector<std::shared_ptr<TAnimKey>>;

  std::vector<std::shared_ptr<TMesh>> objlist;
  std::map<std::string, std::shared_ptr<TTexture>> materialmap;
  std::map<std::string, std::array<uint8_t, 3>> materialcolormap;
  std::map<std::string, std::vector<float>> materialshinemap;
  std::map<std::string, std::vector<float>> materiallayermap;
  std::map<std::string, std::shared_ptr<TMatrix>> matrixmap;
  std::string filepath;
  // 1: the file's vertices are in world place and move by the inverse of their object's matrix.
  // A load starts at 1; a keyframer node without geometry or matrix turns it to 0 for that load.
  int Transform_Verts = 1;

  // The matrices of matrixmap leave the matrix map with the reader.
  ~T3DS() override;

  static inline int texture_flags = 9;
  // Largest file read: 256 MiB.
  static constexpr int64_t kMaxFileBytes = int64_t{1} << 28;

  // The reader LoadMesh uses for "3ds" files when its flag asks for the binding's own.
  static std::shared_ptr<TMesh> LoadMesh(const std::string& file, const std::shared_ptr<TEntity>& parent);

  // Reads the file named by url under parent; no object when it does not open or is no 3DS file
  // ("No 3DS File" on standard output). Maps named inside are looked for in the file's folder,
  // entered for the load when a map is looked for and left after.
  std::shared_ptr<TMesh> Load(const std::string& url, const std::shared_ptr<TEntity>& parent);
  // The same from bytes in memory; textures are loaded (from the working directory) only when
  // load_textures is set.
  std::shared_ptr<TMesh> Read(std::span<const uint8_t> bytes, const std::shared_ptr<TEntity>& parent,
                              bool load_textures = true);

  // The index-th mesh of objlist, from 0; no object outside it.
  std::shared_ptr<TEntity> GetObject(int index) const;

 private:
  struct Link {
    std::shared_ptr<TMesh> child;
    int parent_index;
  };

  std::shared_ptr<TMesh> ParseFile(three_ds::Cursor& file);
  void ParseScene(three_ds::Cursor& body);
  void ParseObject(three_ds::Cursor& body);
  void ParseTriMesh(const std::shared_ptr<TMesh>& mesh, three_ds::Cursor& body);
  void ParseVertexList(TSurface& surface, three_ds::Cursor& body);
  void ParseFaceList(TSurface& surface, three_ds::Cursor& body);
  void ParseFaceMatList(TSurface& surface, three_ds::Cursor& body);
  void ParseMapList(TSurface& surface, three_ds::Cursor& body);
  void ParseMaterial(three_ds::Cursor& body);
  std::string ParseMap(three_ds::Cursor& body);
  std::array<uint8_t, 3> ParseColor(three_ds::Cursor& body);
  float ParsePercent(three_ds::Cursor& body);
  void ParseKeyFrames(three_ds::Cursor& body);
  void ParseMeshInfo(three_ds::Cursor& body);
  std::shared_ptr<TTexture> LoadMaterialTexture(const std::string& map_name);
  void PlaceObjects();
  void LinkHierarchy();

  std::shared_ptr<TMesh> root_;
  std::vector<Link> links_;
  bool load_textures_ = true;
};
