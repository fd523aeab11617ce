/*
 * Writes raw RGBA bytes as a PNG into the process's test folder, with stb_image_write built into
 * this file alone as static functions, and returns the path.
 */
#include "command_fixture.h"
#include "support/process_folder.h"

#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

std::string CommandTest::WriteRgbaPng(const std::string& name, int width, int height,
                                      const std::vector<unsigned char>& rgba) {
  const std::string path = (testfiles::ProcessFolder() / name).string();
  stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
  return path;
}
