// The level file parsed from memory. Every offset, length and count of the directory is checked
// against the bytes before anything is copied, so a damaged or hostile file gives a problem code
// and no records, never a read outside the buffer. Cross-references between records (a face's
// texture, vertices, mesh vertices and lightmap) are checked where they are used: FaceInRange.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/bsp_format.h"

struct BspFile {
  enum class Problem { kNone, kNotBsp, kWrongVersion };
  Problem problem = Problem::kNone;

  std::string header;  // the four magic characters as the game shows text (BspChars)
  int32_t version = 0;
  bsp::DiskLump lumps[bsp::kReadLumps] = {};

  std::string entities;  // the entities lump, byte for byte
  std::vector<bsp::DiskTexture> textures;
  std::vector<bsp::DiskModel> models;
  std::vector<bsp::DiskVertex> vertices;
  std::vector<int32_t> mesh_vertices;
  std::vector<bsp::DiskFace> faces;
};

// Reads the header, the directory and the lumps the game uses. Each lump holds as many whole
// records as fit its length (an empty lump none, a trailing partial record is left out). A file
// too short for its header or directory, with another magic, or with a lump outside the file is
// kNotBsp; a version other than 46 is kWrongVersion (the version is still filled in).
BspFile ParseBspFile(std::span<const uint8_t> bytes);

// Bytes as the game reads text from the file: a zero byte becomes "*", bytes 1 to 31 are dropped,
// every other byte is the character of that code.
std::string BspChars(std::span<const uint8_t> bytes);

// A texture record's name: its 64 bytes through BspChars, cut at the first "*".
std::string BspTextureName(const bsp::DiskTexture& texture);

// The lightmap rows the game keeps: page numbers 0 to 1022.
constexpr int kBspLightmapRows = 1023;

// The face's lightmap page as the game uses it: a negative number (no lightmap) becomes page 0.
int BspFaceLightmap(const bsp::DiskFace& face);

// True when every number the face names lies inside its table: the texture, its mesh-vertex run,
// the vertex each of those names, and a lightmap page below kBspLightmapRows. Its cost is the
// length of the face's mesh-vertex run.
bool FaceInRange(const BspFile& file, const bsp::DiskFace& face);

// The work of building the level's meshes, bounded before anything is built. An honest file
// gives each face to one model and each mesh-vertex entry to one face; a hostile one whose models
// name the same faces, or whose faces name the same long runs, again and again would make far
// more than its bytes hold. Counting stops past `limit`, so each answer is at most limit + 1.
//
// BspBuildFaces: the faces the models visit, summed over the models (a face named by two models
// counts twice), their ranges cut to the faces lump.
// BspBuildVertices: the mesh-vertex entries those faces name, summed the same way; each becomes a
// vertex of its own.
int64_t BspBuildFaces(const BspFile& file, int64_t limit);
int64_t BspBuildVertices(const BspFile& file, int64_t limit);
