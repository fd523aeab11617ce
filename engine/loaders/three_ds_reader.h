// The 3DS model reader: every triangle mesh object of a 3DS file becomes surfaces of one static
// mesh, each face-material list a surface of its own painted with the material's brush, and the
// materials' first two texture maps textures (loaded with flag 4). No hierarchy, no transform,
// no animation.
//
// Materials belong to their file: a face-material list takes the first material of its name
// read before it in the same file, and nothing of a load reaches into the next.
//
// Files are hostile input: counts, face numbers and corner indices are checked against their
// chunk and their lists, a chunk shorter than its header ends the walk, and a material surface
// that would pass 65,535 vertices continues in a new surface with the same brush.
#pragma once

#include <cstddef>
#include <span>
#include <string>

class Entity;
class Mesh;

// Opens file with File::ReadResourceFile (so the maps named inside are looked for beside it) and
// reads it as Read3DS does. None when the file does not open (after File's line) or is not a 3DS
// file whose main chunk spans the whole file. The caller owns the mesh.
Mesh* Load3DS(const std::string& file, Entity* parent);

// Reads a 3DS file held in memory into a new mesh under parent (listed under the root with
// none), or none when the main chunk is missing or its length is not the data's size. Maps are
// loaded only when load_textures is set.
Mesh* Read3DS(std::span<const std::byte> data, Entity* parent, bool load_textures = true);
