// The texture list of a B3D model file, read straight from the file: the game gives every surface
// of a loaded model its own colour map, normal map and shader, by the texture names of the file's
// TEXS chunk (surface i takes entry i).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The texture paths of the file's TEXS chunk: entry n (from 1) is the model's folder, "/" and the
// n-th texture name without its extension (the name keeps any folder of its own; a model without
// a folder gives the bare name). Entry 0 is empty. A missing file, a file that is no B3D file, or
// one without a TEXS chunk gives just the empty entry 0.
std::vector<std::string> ReadB3DTextureList(const std::string& path);

// The texture names of a B3D file in memory, in file order. The top-level chunks inside "BB3D"
// are walked by their lengths and the TEXS chunk is read wherever it stands; a length that runs
// past its parent or a name or record cut short ends the walk with the names read so far.
std::vector<std::string> B3DTextureNames(std::span<const uint8_t> bytes);
