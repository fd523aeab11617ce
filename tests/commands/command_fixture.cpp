#include "command_fixture.h"

#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

std::string CommandTest::WriteRgbaPng(const std::string& name, int width, int height,
                                      const std::vector<unsigned char>& rgba) {
  std::filesystem::create_directories(TEST_OUTPUT_DIR);
  const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name;
  stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
  return path;
}
