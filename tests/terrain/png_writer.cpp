/*
 * Writes a one-byte-per-pixel grey image as a PNG into the process's "terrain" test folder and
 * returns its path; a failed write is only recorded as a test failure.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_folder.h"
#include "terrain/terrain_fixture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace terrain_test {

std::string WriteGreyPng(const std::string& name, int w, int h, const std::vector<unsigned char>& grey) {
  const std::filesystem::path dir = testfiles::ProcessFolder("terrain");
  const std::string path = (dir / name).string();
  // Rows are w bytes apart, so grey must hold at least w * h bytes; a return of 0 means the write
  // failed.
  if (stbi_write_png(path.c_str(), w, h, 1, grey.data(), w) == 0) ADD_FAILURE() << "could not write " << path;
  return path;
}

}  // namespace terrain_test
