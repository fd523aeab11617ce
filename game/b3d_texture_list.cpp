// Reads the TEXS chunk of a B3D file; see b3d_texture_list.h.
#include "game/b3d_texture_list.h"

#include <cstring>

#include "framework/stream.h"
#include "framework/text.h"

namespace {

// A chunk: a four-character tag and the length of the body that follows.
struct ChunkHeader {
  char tag[4];
  int32_t length;
};
static_assert(sizeof(ChunkHeader) == 8);

// One TEXS entry after its name: flags, blend, position x and y, scale x and y, rotation.
constexpr size_t kTextureRecordTail = 2 * 4 + 5 * 4;

// Reads a bounded run of bytes front to back.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Remaining() const { return bytes_.size() - at_; }
  bool ReadChunk(ChunkHeader& header, std::span<const uint8_t>& body) {
    if (Remaining() < sizeof header) return false;
    std::memcpy(&header, bytes_.data() + at_, sizeof header);
    at_ += sizeof header;
    if (header.length < 0 || static_cast<size_t>(header.length) > Remaining()) return false;
    body = bytes_.subspan(at_, static_cast<size_t>(header.length));
    at_ += static_cast<size_t>(header.length);
    return true;
  }
  bool Skip(size_t n) {
    if (Remaining() < n) return false;
    at_ += n;
    return true;
  }
  // Bytes up to a zero byte, which is consumed; false when no zero byte comes.
  bool ReadCString(std::string& text) {
    const uint8_t* start = bytes_.data() + at_;
    const void* zero = std::memchr(start, 0, Remaining());
    if (zero == nullptr) return false;
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - start);
    text.assign(reinterpret_cast<const char*>(start), n);
    at_ += n + 1;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

bool IsTag(const ChunkHeader& h, const char* tag) { return std::memcmp(h.tag, tag, 4) == 0; }

std::vector<std::string> ReadTexs(std::span<const uint8_t> body) {
  std::vector<std::string> names;
  Reader texs(body);
  std::string name;
  while (texs.Remaining() > 0 && texs.ReadCString(name) && texs.Skip(kTextureRecordTail)) names.push_back(name);
  return names;
}

}  // namespace

std::vector<std::string> B3DTextureNames(std::span<const uint8_t> bytes) {
  Reader file(bytes);
  ChunkHeader header{};
  std::span<const uint8_t> body;
  if (!file.ReadChunk(header, body) || !IsTag(header, "BB3D")) return {};
  Reader top(body);
  if (!top.Skip(4)) return {};  // the version
  while (top.ReadChunk(header, body)) {
    if (IsTag(header, "TEXS")) return ReadTexs(body);
  }
  return {};
}

std::vector<std::string> ReadB3DTextureList(const std::string& path) {
  std::vector<std::string> list(1);
  TStreamPtr stream = OpenFileForReading(path);
  if (!stream) return list;
  std::vector<uint8_t> bytes(static_cast<size_t>(GetFileSize(stream)));
  if (!bytes.empty()) stream->Read(bytes.data(), bytes.size());
  CloseStream(stream);
  const std::string folder = ExtractDirectory(path);
  for (const std::string& name : B3DTextureNames(bytes)) {
    list.push_back(folder.empty() ? StripExtension(name) : folder + "/" + StripExtension(name));
  }
  return list;
}
