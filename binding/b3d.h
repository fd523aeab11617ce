// TB3D: the binding's own reader of B3D model files, built on the wrapper classes beside the
// engine's reader (engine/loaders/b3d_reader.h, whose records in b3d_format.h it reads through).
// It gives the same hierarchy, surfaces, bones, weights and keys as the engine's reader, with its
// own checks and messages ("Invalid b3d file", "Invalid b3d file version" on standard output), a
// name limit of 127 characters, and texture names taken from their last component in the model's
// folder, where it stands for the length of a load.
//
// Hostile input: every record list stops where the file does; NODE chunks nested past 100 levels
// are skipped by their length; brushes keep at most 8 texture slots; texture-coordinate components
// past the third are read and dropped; triangles with a corner outside the vertices read, weights
// for unknown vertices and keys outside the animation's frames 0 to frames are dropped. The
// engine reader's caps on key entries, frames and vertices per file byte hold here too.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/runtime.h"
#include "framework/stream.h"

class ByteCursor;
class TBone;
class TBrush;
class TEntity;
class TMatrix;
class TMesh;
class TSurface;
class TTexture;

class TB3D : public Object {
 public:
  // Largest file read: 256 MiB.
  static constexpr int64_t kMaxFileBytes = int64_t{1} << 28;
  // A string read from the file ends at this many bytes without its terminating zero.
  static constexpr int kMaxStringBytes = 128;

  // The reader LoadMesh uses for "b3d" files when its flag asks for the binding's own: reads url
  // whole and then as LoadAnimB3DFromStream does; no object when it does not open as a regular
  // file or holds more than kMaxFileBytes.
  static std::shared_ptr<TMesh> LoadAnimB3D(const std::string& url, const std::shared_ptr<TEntity>& parent);
  // Reads the rest of the stream (no object past kMaxFileBytes) standing in url's folder, and
  // closes the stream.
  static std::shared_ptr<TMesh> LoadAnimB3DFromStream(const TStreamPtr& stream, const std::string& url,
                                                      const std::shared_ptr<TEntity>& parent);
  // The same from bytes in memory, loading textures from the working directory only when
  // load_textures is set.
  static std::shared_ptr<TMesh> Read(std::span<const uint8_t> bytes, const std::shared_ptr<TEntity>& parent,
                                     bool load_textures = true);

  // The next four bytes as text (fewer at the end); the position does not move.
  static std::string ReadTag(const ByteCursor& in);
  // 1 for the nine chunk tags the reader acts on, else 0.
  static int NewTag(const std::string& tag);
  // Bytes up to a zero byte, at most kMaxStringBytes of them: a string that has no zero within
  // them reads as "" and leaves the position after them.
  static std::string b3dReadString(ByteCursor& in);
  // Trims the surface to the vertices vmin to vmax its triangles use (engine glue), then brings
  // the wrapper's fields up to date.
  static void TrimVerts(const std::shared_ptr<TSurface>& surface);
};
