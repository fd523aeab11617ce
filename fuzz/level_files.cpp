// Drives the game's readers of level and model files over hostile bytes: the level file's parser
// with the bounds of the build's work and the cross-reference check of every face a model visits,
// the entity parser over the entities text, and the B3D texture-list walk over the same bytes.
// fuzz/level_files.options lets inputs grow to where amplified levels and long entity texts
// show, and gives each input a time budget that a parse slower than linear would overrun.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "game/b3d_texture_list.h"
#include "game/bsp.h"
#include "game/bsp_file.h"

// The entity parser reports its census on standard output, a line per input that would bury
// the fuzzer's own report (on standard error) and slow it down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const BspFile file = ParseBspFile(bytes);
  size_t in_range = 0;
  // The faces as the level reader visits them, by model, once the work that asks stays within
  // what a level holds (the reader stops with its error otherwise).
  if (BspBuildFaces(file, TBSP::BSP_MAX_FACES) <= TBSP::BSP_MAX_FACES &&
      BspBuildVertices(file, TBSP::BSP_MAX_VERTS) <= TBSP::BSP_MAX_VERTS) {
    for (const auto& m : file.models) {
      const int64_t first = std::max<int64_t>(m.first_face, 0);
      const int64_t end = std::min<int64_t>(int64_t{m.first_face} + m.face_count, static_cast<int64_t>(file.faces.size()));
      for (int64_t f = first; f < end; ++f) in_range += FaceInRange(file, file.faces[static_cast<size_t>(f)]) ? 1 : 0;
    }
  }
  for (const auto& texture : file.textures) in_range += BspTextureName(texture).size();
  // The entity parser reads the entities lump, or the whole input when it is no level file.
  TBSP level;
  level.ParseEntityLump(file.problem == BspFile::Problem::kNone
                            ? file.entities
                            : std::string(reinterpret_cast<const char*>(data), size));
  TBSPentity::list.Clear();
  TBSPentityclass::list.Clear();
  TBSPentityclass::map.Clear();
  in_range += B3DTextureNames(bytes).size();
  return in_range == SIZE_MAX ? 1 : 0;
}
