// An independent reader as oracle for model tests: runs the command-line tool "assimp info FILE
// -r" (from assimp-utils) and takes the total face count and the face count of each mesh it
// made (one mesh per object and material) from its report.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

struct OracleCounts {
  int faces = 0;
  std::vector<int> mesh_faces;  // in the tool's mesh order
};

// The counts, or nothing when the tool is not installed or reports no import.
inline std::optional<OracleCounts> AssimpCounts(const std::string& file) {
  if (std::system("command -v assimp >/dev/null 2>&1") != 0) return std::nullopt;
  std::string quoted = "'";
  for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::FILE* p = popen(("assimp info " + quoted + " -r 2>/dev/null").c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  // "Faces:  N" gives the total; mesh lines read "  i (name): [vertices / bones / faces | types]".
  OracleCounts counts;
  bool found = false, in_meshes = false;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Faces:", 0) == 0) {
      counts.faces = std::atoi(line.c_str() + 6);
      found = true;
    }
    if (line.rfind("Meshes:  (name)", 0) == 0) in_meshes = true;
    if (line.empty()) in_meshes = false;
    if (!in_meshes) continue;
    const size_t open = line.find("): [");
    const size_t bar = line.find(" | ", open);
    if (open == std::string::npos || bar == std::string::npos) continue;
    const size_t slash = line.rfind(" / ", bar);
    if (slash != std::string::npos && slash > open) counts.mesh_faces.push_back(std::atoi(line.c_str() + slash + 3));
  }
  if (!found) return std::nullopt;
  return counts;
}
