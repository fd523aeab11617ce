// File handles over stdio streams, and the resource-path search.
#include "engine/scene/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "engine/scene/log.h"

namespace {

std::string ForwardSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Only regular files are opened for reading. fopen succeeds on a directory, whose reads then
// fail; a pipe blocks the open itself until a writer comes, and a device such as /dev/zero never
// ends, so a line reader over it never returns. File names come from model files, so such a name
// is hostile input: it is looked at before the open and the opened stream is checked again.
bool IsRegularFile(const struct stat& st) { return S_ISREG(st.st_mode); }

std::FILE* OpenForReading(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !IsRegularFile(st)) return nullptr;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return nullptr;
  if (fstat(fileno(f), &st) != 0 || !IsRegularFile(st)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The file-system name of a folder part ("" is the current folder).
const char* FolderPath(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

// The names of the entries of a folder ("" for the current one), "." and ".." left out, and the
// folder's own status when stat is given; false, with errno telling why, when it does not list.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, struct stat* status = nullptr) {
  const int fd = open(FolderPath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const auto fail = [fd] {
    const int why = errno;
    close(fd);
    errno = why;
    return false;
  };
  if (status && fstat(fd, status) != 0) return fail();
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      at += entry->d_reclen;
    }
  }
  close(fd);
  return true;
}

// The names in a folder, read or checked once per File::ListingScope; none when it could not be
// read (the search then goes to the file system as without a scope, unless the folder was not
// there at all). A listing of a folder that was settled when read (unchanged for kSettledSeconds)
// outlives the scope and is used again in a later one while the folder keeps its device, inode and
// change times.
struct FolderListing {
  bool read = false;
  // Not read because the folder does not exist or a part of its path is no folder: then no name
  // in it opens either, and the search needs no more look at it in this scope. (A folder that
  // exists but may not be listed can still have files that open, so that case is not absent.)
  bool absent = false;
  bool settled = false;
  unsigned scope = 0;  // the number of the outermost scope that last read or checked it
  std::vector<std::string> names;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
};

// Folder names looked up as they stand in a file name, without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct ListingCache {
  int scopes = 0;
  unsigned scope = 0;  // the number of the current outermost scope
  std::unordered_map<std::string, FolderListing, NameHash, std::equal_to<>> folders;
};

ListingCache& Listings() {
  static ListingCache cache;
  return cache;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// True when st is the folder the listing was read from, with no entry made, removed or renamed
// in it since.
bool Unchanged(const FolderListing& l, const struct stat& st) {
  return st.st_dev == l.device && st.st_ino == l.inode && SameTime(st.st_mtim, l.modified) &&
         SameTime(st.st_ctim, l.changed);
}

void ReadListing(const std::string& folder, FolderListing& l) {
  struct stat st;
  l.names.clear();
  l.read = ListFolder(folder, l.names, &st);
  l.absent = !l.read && (errno == ENOENT || errno == ENOTDIR);
  l.settled = false;
  if (!l.read) return;
  l.device = st.st_dev, l.inode = st.st_ino;
  l.modified = st.st_mtim, l.changed = st.st_ctim;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // A change in the same tick of a coarse clock would leave the times as they are: only a folder
  // whose last change lies well before the listing is trusted by its times later.
  l.settled = now.tv_sec - l.modified.tv_sec >= File::ListingScope::kSettledSeconds;
}

// What the current scope knows of the folder (its names when read), or none when no scope is open.
const FolderListing* SeenFolder(std::string_view folder) {
  ListingCache& cache = Listings();
  if (cache.scopes == 0) return nullptr;
  auto it = cache.folders.find(folder);
  const bool fresh = it == cache.folders.end();
  if (fresh) it = cache.folders.try_emplace(std::string(folder)).first;
  const std::string& path = it->first;
  FolderListing& l = it->second;
  if (fresh || l.scope != cache.scope) {
    struct stat st;
    const bool still = !fresh && l.read && l.settled && stat(FolderPath(path), &st) == 0 && Unchanged(l, st);
    if (!still) ReadListing(path, l);
    l.scope = cache.scope;
  }
  return &l;
}

// A file name split into its folder part (with its "/") and leaf, and what the open listing
// scope knows of the folder: none without a scope, for a name without a leaf, or for one with a
// NUL byte (which means less to the file system than to a listing).
struct ScopedName {
  explicit ScopedName(const std::string& name)
      : folder(name.data(), FolderLength(name)),
        leaf(std::string_view(name).substr(folder.size())),
        seen(leaf.empty() || name.find('\0') != std::string::npos ? nullptr : SeenFolder(folder)) {}
  // The folder's names, when the scope read them.
  const FolderListing* Listed() const { return seen && seen->read ? seen : nullptr; }
  // False only when the folder's names are read and the leaf is not among them.
  bool MayBeThere() const {
    const FolderListing* kept = Listed();
    return !kept || std::find(kept->names.begin(), kept->names.end(), leaf) != kept->names.end();
  }
  std::string_view folder, leaf;
  const FolderListing* seen;

 private:
  static size_t FolderLength(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
  }
};

// Models made where file names ignore case name their maps in any case ("IMAGE1.JPG" for
// "IMAGE1.jpg"). The name as given, else a regular file in the same folder whose name differs
// only in case (the first in byte order when several do), else "". Nothing is printed. Inside a
// listing scope the folder's listing answers whether the name is there; the file found is still
// opened to be sure it reads.
std::string FindIgnoringCase(const std::string& name) {
  const ScopedName look(name);
  if (look.seen && look.seen->absent) return {};
  if (look.MayBeThere()) {
    if (std::FILE* f = OpenForReading(name)) {
      std::fclose(f);
      return name;
    }
  }
  const std::string_view folder = look.folder, leaf = look.leaf;
  const FolderListing* kept = look.Listed();
  if (leaf.empty()) return {};
  std::vector<std::string> listed;
  if (!kept) ListFolder(std::string(folder), listed);
  const std::string* best = nullptr;
  for (const std::string& entry : kept ? kept->names : listed)
    if (SameIgnoringCase(entry, leaf) && (!best || entry < *best)) best = &entry;
  if (!best) return {};
  std::string found(folder);
  found += *best;
  std::FILE* f = OpenForReading(found);
  if (!f) return {};
  std::fclose(f);
  return found;
}

// One try of the path search: the name found (in any letter case) or "" after ReadFile's line.
std::string TryResourceName(const std::string& name) {
  std::string found = FindIgnoringCase(name);
  if (found.empty()) {
    constexpr std::string_view kHead = "Error: Can't Find Document File '";
    std::string line;
    line.reserve(kHead.size() + name.size() + 1);
    line.append(kHead).append(name).push_back('\'');
    engine::EngineLog(line);
  }
  return found;
}

}  // namespace

// ---- Opening and closing --------------------------------------------------------------------

File* File::ReadResourceFile(std::string name) {
  name = ForwardSlashes(std::move(name));
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) resource_dir = name.substr(0, slash);
  if (name.empty()) engine::EngineLog("Error: No Filename: " + name);
  std::FILE* f = OpenForReading(name);
  if (!f) {
    engine::EngineLog("Error: Cannot Find Resource File: " + name);
    return nullptr;
  }
  return new File(f);
}

bool File::ReadWholeResourceFile(const std::string& file, WholeFile& bytes, int64_t max_bytes) {
  bytes = {};
  // A copy only where the name changes, or where it is the resource directory itself, which the
  // next line changes.
  const bool copied = file.find('\\') != std::string::npos || &file == &resource_dir;
  const std::string turned = copied ? ForwardSlashes(file) : std::string();
  const std::string& name = copied ? turned : file;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) resource_dir.assign(name, 0, slash);
  if (name.empty()) engine::EngineLog("Error: No Filename: " + name);
  // Opened, then looked at: the name is the program's own, not one read from a file, and an open
  // that neither waits nor takes a terminal costs nothing to undo, while a look by name before the
  // open would walk the path twice. Anything but a regular file is refused as OpenForReading
  // refuses it, and the reads stop at the size looked at.
  switch (ReadRegularFile(name, bytes, std::min<int64_t>(max_bytes, std::numeric_limits<int>::max()))) {
    case WholeRead::kRead: return true;
    case WholeRead::kNotRegular: engine::EngineLog("Error: Cannot Find Resource File: " + name); return false;
    case WholeRead::kTooLarge: return false;
  }
  return false;
}

File::WholeRead File::ReadRegularFile(const std::string& name, WholeFile& bytes, int64_t max_bytes) {
  bytes = {};
  struct stat st;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return WholeRead::kNotRegular;
  if (fstat(fd, &st) != 0 || !IsRegularFile(st)) {
    close(fd);
    return WholeRead::kNotRegular;
  }
  if (st.st_size < 0 || st.st_size > max_bytes) {
    close(fd);
    return WholeRead::kTooLarge;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  bytes.data = std::make_unique_for_overwrite<uint8_t[]>(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes.data.get() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.size = got;
  return WholeRead::kRead;
}

File* File::ReadFile(std::string name) {
  std::FILE* f = OpenForReading(name);
  if (!f) {
    engine::EngineLog("Error: Can't Find Document File '" + name + "'");
    return nullptr;
  }
  return new File(f);
}

File* File::WriteFile(std::string name) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    engine::EngineLog("Error: Can't Write File '" + name + "'");
    return nullptr;
  }
  return new File(f);
}

std::string File::ResourceFilePath(std::string name) {
  name = ForwardSlashes(std::move(name));
  if (std::string found = TryResourceName(name); !found.empty()) return found;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (!resource_dir.empty()) {
    std::string joined;
    joined.reserve(resource_dir.size() + 1 + name.size());
    joined.append(resource_dir).append(1, '/').append(name);
    name = std::move(joined);
  }
  return TryResourceName(name);
}

bool File::MayExist(const std::string& name) { return ScopedName(name).MayBeThere(); }

File::ListingScope::ListingScope() {
  ListingCache& cache = Listings();
  if (cache.scopes++ == 0) ++cache.scope;
}

File::ListingScope::~ListingScope() {
  ListingCache& cache = Listings();
  if (--cache.scopes != 0) return;
  std::erase_if(cache.folders, [](const auto& entry) { return !entry.second.read || !entry.second.settled; });
  if (cache.folders.size() > kKeptFolders) cache.folders.clear();
}

void File::CloseFile() {
  std::fclose(stream_);
  delete this;
}

// ---- Reading --------------------------------------------------------------------------------

namespace {

// Reads n little-endian bytes into an unsigned value; false (and nothing usable) when the file
// ends first.
bool ReadLittleEndian(std::FILE* f, int n, uint64_t& value) {
  unsigned char bytes[8];
  if (std::fread(bytes, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) return false;
  value = 0;
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return true;
}

void WriteLittleEndian(std::FILE* f, int n, uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  std::fwrite(bytes, 1, static_cast<size_t>(n), f);
}

}  // namespace

int8_t File::ReadByte() {
  uint64_t v;
  return ReadLittleEndian(stream_, 1, v) ? static_cast<int8_t>(v) : 0;
}

int16_t File::ReadShort() {
  uint64_t v;
  return ReadLittleEndian(stream_, 2, v) ? static_cast<int16_t>(v) : 0;
}

int32_t File::ReadInt() {
  uint64_t v;
  return ReadLittleEndian(stream_, 4, v) ? static_cast<int32_t>(v) : 0;
}

int32_t File::ReadLong() {
  uint64_t v;
  return ReadLittleEndian(stream_, 8, v) ? static_cast<int32_t>(v & 0xFFFFFFFFu) : 0;
}

float File::ReadFloat() {
  uint64_t v;
  if (!ReadLittleEndian(stream_, 4, v)) return 0;
  const uint32_t bits = static_cast<uint32_t>(v);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string File::ReadString() {
  const int32_t n = ReadInt();
  std::string text;
  // Byte by byte: the length comes from the file, so nothing is reserved for it up front.
  for (int32_t i = 0; i < n; ++i) {
    const int c = std::fgetc(stream_);
    if (c == EOF) break;
    text.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::string File::ReadLine() {
  std::string line;
  for (;;) {
    const int c = std::fgetc(stream_);
    if (c == EOF) return line;
    if (c == '\r' || c == '\n') break;
    if (c != 0) line.push_back(static_cast<char>(c));
  }
  // A second line-end byte right after the first belongs to the same line end.
  const int next = std::fgetc(stream_);
  if (next != EOF && next != '\r' && next != '\n') std::ungetc(next, stream_);
  return line;
}

int File::ReadBytes(void* buffer, int size, int count) {
  if (size <= 0 || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), stream_));
}

// ---- Writing --------------------------------------------------------------------------------

void File::WriteByte(int value) { WriteLittleEndian(stream_, 1, static_cast<uint32_t>(value)); }

void File::WriteShort(int value) { WriteLittleEndian(stream_, 2, static_cast<uint32_t>(value)); }

void File::WriteInt(int value) { WriteLittleEndian(stream_, 4, static_cast<uint32_t>(value)); }

void File::WriteLong(int value) { WriteLittleEndian(stream_, 8, static_cast<uint64_t>(int64_t{value})); }

void File::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteLittleEndian(stream_, 4, bits);
}

void File::WriteString(std::string s) { std::fwrite(s.c_str(), 1, std::strlen(s.c_str()), stream_); }

void File::WriteLine(std::string s) {
  s += "\r\n";
  std::fwrite(s.data(), 1, s.size(), stream_);
}

// ---- Position -------------------------------------------------------------------------------

int File::SeekFile(int position) { return std::fseek(stream_, position, SEEK_SET); }

int File::FilePos() { return static_cast<int>(std::ftell(stream_)); }

int64_t File::FileSize() {
  const off_t here = ftello(stream_);
  fseeko(stream_, 0, SEEK_END);
  const off_t size = ftello(stream_);
  fseeko(stream_, here, SEEK_SET);
  return static_cast<int64_t>(size);
}

bool File::ReadAll(std::vector<uint8_t>& bytes, int64_t max_bytes) {
  bytes.clear();
  // Every File opened for reading is a regular file, whose size fstat gives without the seeks
  // (and the read of the last block) that FileSize makes.
  struct stat st;
  const int64_t size = fstat(fileno(stream_), &st) == 0 && IsRegularFile(st) ? static_cast<int64_t>(st.st_size) : FileSize();
  if (size < 0 || size > max_bytes || size > std::numeric_limits<int>::max()) return false;
  bytes.resize(static_cast<size_t>(size));
  if (fseeko(stream_, 0, SEEK_SET) != 0) return false;
  const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), stream_);
  bytes.resize(got);
  return true;
}

bool File::Eof() {
  const int c = std::fgetc(stream_);
  if (c == EOF) {
    std::clearerr(stream_);
    return true;
  }
  std::ungetc(c, stream_);
  return false;
}
