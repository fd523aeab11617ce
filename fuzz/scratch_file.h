// A scratch file for targets whose reader opens files by name: each input is written to it, and
// it is removed again when the process exits. It lives in memory (/dev/shm) where that exists:
// on a disk file system, truncating and rewriting a file for every input costs a write-back that
// outweighs the reading under test several times over.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// The name is never destroyed, so the exit handler can still read it.
inline const std::string& ScratchPath(const char* stem) {
  static const std::string* path = [stem] {
    std::error_code error;
    const std::string dir = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp";
    const auto* p = new std::string(dir + "/" + stem + std::to_string(getpid()));
    std::atexit([] { std::remove(path->c_str()); });
    return p;
  }();
  return *path;
}

inline bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz
