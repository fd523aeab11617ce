// Real level files for the tests: the generated castle1 and a map from the sample packages.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace samplemaps {

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::string Castle1Path() { return std::string(GAME_DATA_DIR) + "/maps/castle1/castle1.bsp"; }

// A folder laid out as the game reads levels, holding maps/oa_dm4/oa_dm4.bsp unpacked from the
// sample package; empty when the package is absent.
inline std::string OaDm4Root() {
  const std::string pk3 = std::string(SAMPLES_DIR) +
                          "/openarena-081-maps/usr/share/games/openarena/baseoa/pak1-maps.pk3";
  if (!std::filesystem::exists(pk3)) return "";
  const std::string root = std::string(TEST_OUTPUT_DIR) + "/oa_dm4";
  const std::string bsp = root + "/maps/oa_dm4/oa_dm4.bsp";
  if (!std::filesystem::exists(bsp)) {
    std::filesystem::create_directories(root + "/maps/oa_dm4");
    // Tests run side by side: each unpacks to its own file and moves it into place.
    const std::string cmd = "unzip -p -qq '" + pk3 + "' maps/oa_dm4.bsp > '" + bsp + ".$$' && mv '" + bsp +
                            ".$$' '" + bsp + "'";
    if (std::system(cmd.c_str()) != 0) return "";
  }
  return root;
}

}  // namespace samplemaps
