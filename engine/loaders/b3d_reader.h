// The B3D model reader: one file into a hierarchy of Mesh and Bone entities with their surfaces,
// brushes, textures, bone weights and key frames (the format is in b3d_format.h).
//
// The reader treats the file as hostile. Out-of-range indices, counts and frame numbers drop the
// record that holds them; nesting past the format's 100 levels drops the deeper nodes; every
// record list stops at the end of the file. Caps: key arrays of one load hold at most
// KeyBudget(file size) entries per array in all (bones past it are dropped), an animation at most
// kMaxAnimFrames frames, and the surfaces of one load at most kVerticesPerFileByte vertices per
// byte of the file (triangle runs past it are dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class Entity;
class File;
class Mesh;
class Surface;
class Texture;

class B3D {
 public:
  using TextureLoader = Texture* (*)(std::string file, int flags);

  static constexpr int kMaxAnimFrames = 100000;
  // Key entries (per key array, over all bones of one load) that a file may ask for: one bone of
  // the longest animation, and kKeyEntriesPerFileByte more for each byte of the file. A bone's
  // arrays hold a slot per frame however few keys its file gives, so a short file naming a long
  // animation for many bones would otherwise ask for far more memory than it holds.
  static constexpr int64_t kKeyEntriesPerFileByte = 64;
  static constexpr int64_t KeyBudget(size_t file_bytes) {
    return kMaxAnimFrames + 1 + static_cast<int64_t>(file_bytes) * kKeyEntriesPerFileByte;
  }
  static constexpr int64_t kVerticesPerFileByte = 4;

  // Opens file with File::ReadResourceFile (its folder becomes the resource directory, where the
  // textures named inside are looked for) and reads it. Returns the root mesh under parent (none:
  // listed under the root pivot), or none when the file does not open or yields no mesh. Every
  // entity's world matrix is up to date. The caller owns the result and frees it with FreeEntity.
  static Mesh* LoadAnimB3D(const std::string& file, Entity* parent);
  // The same from bytes in memory; textures come from load_texture (none: no texture is loaded,
  // brushes keep the slots empty).
  static Mesh* ReadB3D(std::span<const uint8_t> bytes, Entity* parent, TextureLoader load_texture);

  // Trims a surface fresh from the reader to the vertices vmin to vmax its triangles use, when it
  // has a triangle; returns the surface. A surface whose range is not inside its vertices, or
  // whose triangles leave the range, is left alone.
  static Surface* TrimVerts(Surface* surface);
  // Keeps only the vertices vmin to vmax and rebases the triangles; vmin and vmax stay as they
  // are. Does nothing under the same conditions as TrimVerts.
  static void TrimSurfaceVerts(Surface* surface);
};

// Bytes up to the next zero byte (consumed, not returned) or the end of the file.
std::string ReadB3DString(File* file);
// The next four bytes as text; the position is left where it was. Fewer at the end of the file.
std::string ReadB3DTag(File* file);
