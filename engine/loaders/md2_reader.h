// The MD2 model reader: one key-frame animated model into one Mesh (format in md2_format.h).
//
// The mesh has one surface whose vertex arrays hold every frame one after another (frame 0
// first; no_verts counts one frame), and one animated twin whose key times (vert_weight4) are the
// frame numbers, so the engine's vertex animation plays the frames. With two or more frames the
// mesh is vertex-animated (anim 2, sequence 0 from frame 0 to the last). The mesh owns its
// surfaces (no_surfs 1). Skins are not loaded.
//
// Hostile files: a negative count, no frame, or a list that does not lie inside the file refuses
// the file like a wrong ident or version, before anything is made. A triangle naming a vertex past
// the model's is dropped; a texture-coordinate index past the list leaves that corner's pair as it
// was; a normal index past the table gives kFallbackNormal; a skin size of 0 gives 0 on that axis.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class Entity;
class Mesh;

// The normal a vertex gets when its index lies outside the table: straight up.
inline constexpr float kMD2FallbackNormal[3] = {0, 1, 0};

// Opens file with File::ReadFile (relative to the current directory) and reads it. Returns a new
// mesh under parent (none: listed under the root pivot), or none when the file does not open or
// is refused; the file is closed in every case. The caller owns the mesh.
Mesh* LoadMD2(const std::string& file, Entity* parent);
// The same from bytes in memory.
Mesh* ReadMD2(std::span<const uint8_t> bytes, Entity* parent);
