// Readers for the generated data tree: whole files, the builder's manifest, image headers, the
// BSP lumps (through the level file's records) and the B3D chunk tree. Small and strict: they exist to check the files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/bsp_format.h"

namespace datafiles {

inline std::string DataDir() { return GAME_DATA_DIR; }

inline bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

inline bool Exists(const std::string& rel) {
  std::ifstream f(DataDir() + "/" + rel, std::ios::binary);
  return static_cast<bool>(f);
}

struct Manifest {
  std::vector<std::string> files;
  std::map<std::string, long> values;           // "bsp_triangles" -> n
  std::map<std::string, long> b3d_triangles;    // "models/castle/x.b3d" -> n
};

inline Manifest ReadManifest() {
  Manifest m;
  std::ifstream f(ASSET_MANIFEST);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "file") {
      std::string name;
      s >> name;
      m.files.push_back(name);
    } else if (kind == "b3d") {
      std::string name, word;
      long n = 0;
      s >> name >> word >> n;
      m.b3d_triangles[name] = n;
    } else {
      long n = 0;
      s >> n;
      m.values[kind] = n;
    }
  }
  return m;
}

inline int32_t I32(const std::vector<uint8_t>& d, size_t at) {
  int32_t v = 0;
  if (at + 4 <= d.size()) std::memcpy(&v, &d[at], 4);
  return v;
}
inline float F32(const std::vector<uint8_t>& d, size_t at) {
  float v = 0;
  if (at + 4 <= d.size()) std::memcpy(&v, &d[at], 4);
  return v;
}

// Width, height and channel count of a PNG, baseline JPEG or uncompressed/RLE TGA; false when
// the header is not one of those.
struct ImageInfo {
  int width = 0, height = 0, channels = 0;
};
inline bool ReadImageInfo(const std::string& rel, ImageInfo* info) {
  std::vector<uint8_t> d;
  if (!ReadFile(DataDir() + "/" + rel, &d) || d.size() < 24) return false;
  if (d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') {
    info->width = (d[16] << 24) | (d[17] << 16) | (d[18] << 8) | d[19];
    info->height = (d[20] << 24) | (d[21] << 16) | (d[22] << 8) | d[23];
    int type = d[25];
    info->channels = type == 6 ? 4 : type == 2 ? 3 : type == 4 ? 2 : 1;
    return true;
  }
  if (d[0] == 0xFF && d[1] == 0xD8) {
    size_t p = 2;
    while (p + 9 < d.size()) {
      if (d[p] != 0xFF) return false;
      uint8_t marker = d[p + 1];
      int len = (d[p + 2] << 8) | d[p + 3];
      if (marker == 0xC0 || marker == 0xC1) {
        info->height = (d[p + 5] << 8) | d[p + 6];
        info->width = (d[p + 7] << 8) | d[p + 8];
        info->channels = d[p + 9];
        return true;
      }
      p += 2 + static_cast<size_t>(len);
    }
    return false;
  }
  if (rel.size() > 4 && rel.substr(rel.size() - 4) == ".tga") {
    int type = d[2];
    if (type != 2 && type != 10 && type != 3 && type != 11) return false;
    info->width = d[12] | (d[13] << 8);
    info->height = d[14] | (d[15] << 8);
    info->channels = d[16] / 8;
    return true;
  }
  return false;
}

// The BSP file split into its lumps, read through the level file's records.
struct Bsp {
  std::vector<uint8_t> data;
  bsp::DiskLump lumps[bsp::kLumpCount] = {};
  bool Load(const std::string& path) {
    if (!ReadFile(path, &data) || data.size() < bsp::kDirectoryOffset + sizeof lumps) return false;
    bsp::DiskHeader header;
    std::memcpy(&header, data.data(), sizeof header);
    if (std::memcmp(header.magic, bsp::kMagic, sizeof header.magic) != 0 || header.version != bsp::kVersion) return false;
    std::memcpy(lumps, data.data() + bsp::kDirectoryOffset, sizeof lumps);
    for (const bsp::DiskLump& l : lumps) {
      if (l.offset < 0 || l.length < 0 || static_cast<size_t>(l.offset) + l.length > data.size()) return false;
    }
    return true;
  }
  template <class Record>
  int Count(int lump) const {
    return lumps[lump].length / static_cast<int>(sizeof(Record));
  }
  // Record index of the lump; the caller keeps index below Count.
  template <class Record>
  Record Get(int lump, int index) const {
    Record r;
    std::memcpy(&r, &data[static_cast<size_t>(lumps[lump].offset) + sizeof(Record) * index], sizeof r);
    return r;
  }
  std::string TextureName(int i) const {
    const auto t = Get<bsp::DiskTexture>(bsp::kTextures, i);
    std::string s(t.name, sizeof t.name);
    return s.substr(0, s.find('\0'));
  }
  std::string Entities() const {
    return std::string(reinterpret_cast<const char*>(&data[lumps[bsp::kEntities].offset]), lumps[bsp::kEntities].length);
  }
};

inline std::vector<bsp::DiskFace> Faces(const Bsp& b) {
  std::vector<bsp::DiskFace> out;
  for (int i = 0; i < b.Count<bsp::DiskFace>(bsp::kFaces); ++i) out.push_back(b.Get<bsp::DiskFace>(bsp::kFaces, i));
  return out;
}

// Entities as the game splits them: blocks opened by "{", a line feed and a quote.
using Entity = std::vector<std::pair<std::string, std::string>>;
inline std::vector<Entity> ParseEntities(const std::string& text) {
  std::vector<Entity> out;
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '{' || text[i + 1] != '\n' || text[i + 2] != '"') continue;
    size_t end = text.find('}', i);
    std::istringstream block(text.substr(i + 2, end - i - 2));
    Entity e;
    std::string line;
    while (std::getline(block, line)) {
      if (line.size() < 2) continue;
      size_t sep = line.find("\" \"");
      if (sep == std::string::npos || line.front() != '"' || line.back() != '"') {
        e.emplace_back("?bad line", line);
        continue;
      }
      e.emplace_back(line.substr(1, sep - 1), line.substr(sep + 3, line.size() - sep - 4));
    }
    out.push_back(e);
  }
  return out;
}
inline std::string Value(const Entity& e, const std::string& key) {
  for (auto& kv : e)
    if (kv.first == key) return kv.second;
  return "";
}
inline bool Has(const Entity& e, const std::string& key) {
  for (auto& kv : e)
    if (kv.first == key) return true;
  return false;
}

// B3D chunk tree.
struct Chunk {
  std::string tag;
  size_t body = 0, end = 0;  // body starts after tag and length
  std::vector<Chunk> children;
};

// What a shell command prints on standard output and standard error, or nothing when it could
// not be started.
inline std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string output;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) output += buf;
  pclose(p);
  return output;
}

// The face count in the report of the independent asset library's `info -r`, or nothing when
// the report has none.
inline std::optional<long> ReportedFaces(const std::string& report) {
  const size_t at = report.find("\nFaces:");
  if (at == std::string::npos) return std::nullopt;
  return std::atol(report.c_str() + at + 7);
}

}  // namespace datafiles
