// Sample models from Debian's packages that several test folders and benchmarks read.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The independent importer's test models ship one B3D file; it is found by its folder, not by name.
inline std::string AssimpB3DModel(const std::string& samples_dir) {
  const std::filesystem::path dir =
      std::filesystem::path(samples_dir) / "assimp-testmodels/usr/share/assimp/models/B3D";
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".b3d") found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.front();
}
