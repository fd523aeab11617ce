// Parsing of the level file from memory; see bsp_file.h.
#include "game/bsp_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// True when the lump lies inside the file (its offset and length read as signed numbers).
bool LumpInFile(const bsp::DiskLump& lump, size_t file_size) {
  // A negative offset or length is refused before the cast, since it would otherwise turn into a
  // huge size_t.
  if (lump.offset < 0 || lump.length < 0) return false;
  const auto offset = static_cast<size_t>(lump.offset), length = static_cast<size_t>(lump.length);
  // Comparing the length with the room left after the offset never adds the two, so it cannot
  // overflow. For example, in a 100-byte file, offset 96 with length 8 fails because 8 > 4.
  return offset <= file_size && length <= file_size - offset;
}

// Every whole record of the lump, copied out of the file.
template <class Record>
std::vector<Record> ReadRecords(std::span<const uint8_t> bytes, const bsp::DiskLump& lump) {
  // Needs a lump that passed LumpInFile, so the copy stays inside the bytes. A partial trailing
  // record is dropped: a 25-byte lump of 12-byte records gives 2.
  const size_t count = static_cast<size_t>(lump.length) / sizeof(Record);
  std::vector<Record> records(count);
  if (count != 0) std::memcpy(records.data(), bytes.data() + lump.offset, count * sizeof(Record));
  return records;
}

}  // namespace

std::string BspChars(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (uint8_t b : bytes) {
    // Zero bytes become '*', bytes 1 to 31 vanish and bytes 128 and up pass through, so "ab\0\n"
    // gives "ab*".
    if (b == 0) {
      text += '*';
    } else if (b >= 32) {
      text += static_cast<char>(b);
    }
  }
  return text;
}

std::string BspTextureName(const bsp::DiskTexture& texture) {
  std::string name = BspChars({reinterpret_cast<const uint8_t*>(texture.name), sizeof texture.name});
  // Zero padding becomes '*', so the cut ends the name at its padding; a '*' stored in the name
  // cuts it there too.
  const size_t star = name.find('*');
  return star == std::string::npos ? name : name.substr(0, star);
}

int BspFaceLightmap(const bsp::DiskFace& face) { return face.lightmap < 0 ? 0 : face.lightmap; }

bool FaceInRange(const BspFile& file, const bsp::DiskFace& face) {
  if (face.texture < 0 || static_cast<size_t>(face.texture) >= file.textures.size()) return false;
  if (BspFaceLightmap(face) >= kBspLightmapRows) return false;
  if (face.mesh_vertex_count < 0) return false;
  // An empty run is accepted without looking at first_mesh_vertex.
  if (face.mesh_vertex_count == 0) return true;
  // Widened to 64 bits so that first + count cannot overflow int32.
  const int64_t first = face.first_mesh_vertex, end = first + face.mesh_vertex_count;
  if (first < 0 || end > static_cast<int64_t>(file.mesh_vertices.size())) return false;
  for (int64_t k = first; k < end; ++k) {
    // The base vertex plus the signed entry is summed in 64 bits, so a large base with a negative
    // entry is still compared exactly.
    const int64_t v = int64_t{face.first_vertex} + file.mesh_vertices[static_cast<size_t>(k)];
    if (v < 0 || v >= static_cast<int64_t>(file.vertices.size())) return false;
  }
  return true;
}

namespace {

// The faces of a model's range that lie in the lump: [first, end), empty when none do.
std::pair<int64_t, int64_t> ModelFaces(const bsp::DiskModel& m, size_t faces) {
  const auto count = static_cast<int64_t>(faces);
  // Clamps the range into the lump. With 10 faces, first_face 8 and count 5 give [8, 10);
  // first_face -3 and count 5 give [0, 2); a negative count gives an empty range.
  const int64_t first = std::clamp<int64_t>(m.first_face, 0, count);
  return {first, std::clamp<int64_t>(int64_t{m.first_face} + m.face_count, first, count)};
}

}  // namespace

int64_t BspBuildFaces(const BspFile& file, int64_t limit) {
  int64_t total = 0;
  for (const auto& m : file.models) {
    const auto [first, end] = ModelFaces(m, file.faces.size());
    total += end - first;
    // Stopping here keeps the running sum small over any number of models and marks the overflow
    // as limit + 1.
    if (total > limit) return limit + 1;
  }
  return total;
}

int64_t BspBuildVertices(const BspFile& file, int64_t limit) {
  // Runs of faces by prefix sums, so that many models over many faces cost no more than one pass.
  const size_t faces = file.faces.size();
  // before[f] sums the counts of the faces ahead of f, with negatives taken as 0. Counts 3, -1 and
  // 4 give 0, 3, 3, 7, so faces [1, 3) cost 7 - 3 = 4.
  std::vector<int64_t> before(faces + 1, 0);
  for (size_t f = 0; f < faces; ++f) before[f + 1] = before[f] + std::max(file.faces[f].mesh_vertex_count, 0);
  int64_t total = 0;
  for (const auto& m : file.models) {
    const auto [first, end] = ModelFaces(m, faces);
    total += before[static_cast<size_t>(end)] - before[static_cast<size_t>(first)];
    if (total > limit) return limit + 1;
  }
  return total;
}

BspFile ParseBspFile(std::span<const uint8_t> bytes) {
  BspFile file;
  bsp::DiskHeader header{};
  if (bytes.size() < sizeof header) {
    file.problem = BspFile::Problem::kNotBsp;
    return file;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  // Header text and version are filled in before the checks, so they stay set when the file is
  // refused.
  file.header = BspChars({bytes.data(), sizeof header.magic});
  file.version = header.version;
  if (std::memcmp(header.magic, bsp::kMagic, sizeof header.magic) != 0) {
    file.problem = BspFile::Problem::kNotBsp;
    return file;
  }
  if (header.version != bsp::kVersion) {
    file.problem = BspFile::Problem::kWrongVersion;
    return file;
  }
  if (bytes.size() < bsp::kDirectoryOffset + sizeof file.lumps) {
    file.problem = BspFile::Problem::kNotBsp;
    return file;
  }
  std::memcpy(file.lumps, bytes.data() + bsp::kDirectoryOffset, sizeof file.lumps);
  // Only these six lumps are checked, and only they are read below.
  for (int lump : {bsp::kEntities, bsp::kTextures, bsp::kModels, bsp::kVertices, bsp::kMeshVertices, bsp::kFaces}) {
    if (!LumpInFile(file.lumps[lump], bytes.size())) {
      file.problem = BspFile::Problem::kNotBsp;
      return file;
    }
  }
  const bsp::DiskLump& text = file.lumps[bsp::kEntities];
  file.entities.assign(reinterpret_cast<const char*>(bytes.data()) + text.offset, static_cast<size_t>(text.length));
  file.textures = ReadRecords<bsp::DiskTexture>(bytes, file.lumps[bsp::kTextures]);
  file.models = ReadRecords<bsp::DiskModel>(bytes, file.lumps[bsp::kModels]);
  file.vertices = ReadRecords<bsp::DiskVertex>(bytes, file.lumps[bsp::kVertices]);
  const auto mesh_vertices = ReadRecords<bsp::DiskMeshVertex>(bytes, file.lumps[bsp::kMeshVertices]);
  file.mesh_vertices.reserve(mesh_vertices.size());
  // Each mesh-vertex record keeps only its offset field.
  for (const auto& m : mesh_vertices) file.mesh_vertices.push_back(m.offset);
  file.faces = ReadRecords<bsp::DiskFace>(bytes, file.lumps[bsp::kFaces]);
  return file;
}
