// File: the engine's handle on one open file, and the engine-wide resource directory.
//
// Every engine file access goes through here. The opening functions return a new File that the
// caller owns and releases with CloseFile; on failure they return nullptr after printing one of
// the engine's error lines through engine::EngineLog. Values are read and written as raw
// little-endian bytes, with no line-end translation.
//
// Reads never run past the data: a fixed-width read that finds fewer bytes than it needs returns
// 0, ReadBytes reports the whole items it read, and string reads stop at the end of the file, so
// a truncated or hostile file gives zeros and short strings, never an overrun or a huge
// allocation.
//
// The resource directory is the folder part of the last name given to ReadResourceFile (model
// loaders open with it); ResourceFilePath falls back to it when a name (a texture named inside a
// model, say) is not found as given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

class File {
 public:
  // Largest file a reader takes whole into memory (models, shaders): 1 GiB.
  static constexpr int64_t kMaxWholeFileBytes = int64_t{1} << 30;

  // Folder of the last model name that had one, without a trailing "/"; empty at start-up.
  static inline std::string resource_dir;

  // Turns every "\" of name into "/", makes its folder part (if any) the resource directory, even
  // when the open then fails, and opens it for reading.
  static File* ReadResourceFile(std::string name);
  // Opens name, unchanged, for reading.
  static File* ReadFile(std::string name);
  // The bytes of a whole file, held without being cleared first.
  struct WholeFile {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    std::span<const uint8_t> Bytes() const { return {data.get(), size}; }
  };
  // How a read of a whole regular file went.
  enum class WholeRead { kRead, kNotRegular, kTooLarge };
  // Reads name whole, unchanged, with no line and no change of the resource directory, in as few
  // system calls as the system allows (open, fstat, read, close for a file handed over in one
  // read). The open neither waits (a pipe with no writer answers at once) nor takes a terminal;
  // then anything but a regular file is refused (kNotRegular), and so is a file larger than
  // max_bytes, before reading (kTooLarge). A file that changes size meanwhile gives the bytes it
  // held up to the size it had when opened. Bytes are left empty unless kRead.
  static WholeRead ReadRegularFile(const std::string& name, WholeFile& bytes, int64_t max_bytes);
  // ReadResourceFile's opening rules and lines, then the whole file read as ReadAll reads it, in
  // as few system calls as the rules allow and without a File. False (bytes left empty) where
  // ReadResourceFile gives no File or ReadAll refuses the file.
  static bool ReadWholeResourceFile(const std::string& file, WholeFile& bytes, int64_t max_bytes = kMaxWholeFileBytes);
  // Creates or empties name and opens it for writing.
  static File* WriteFile(std::string name);
  // The path under which name opens: name itself (with "\" turned into "/"), else its last
  // component under the resource directory, else "". A try also succeeds, silently, on a file of
  // its folder whose name differs only in letter case. Each failed try prints ReadFile's line.
  static std::string ResourceFilePath(std::string name);
  // While one lives, the path search answers from each folder's listing, read or checked once in
  // the scope, instead of looking at the file system at every try: one model load looks for
  // several maps in the same one or two folders. A folder found not to exist (or under a path
  // part that is no folder) answers every later try in the scope at once. A file added to a
  // folder after the scope looked at it is not found before the next scope. Scopes nest. When the outermost one ends, the
  // listings of folders that had not changed for a while (kSettledSeconds) when they were read
  // are kept for later scopes, each checked against its folder's identity and change times once
  // per scope (one stat) before it is used again; any entry made, removed or renamed in a folder
  // changes those times. The model loaders hold one for the length of one load.
  // False when an open listing scope's listing of name's folder holds no entry of that exact
  // name: the path search of this scope does not find it as given either. True otherwise, when
  // only the file system can tell. Touches the file system only as the scope's first look at the
  // folder does.
  static bool MayExist(const std::string& name);
  class ListingScope {
   public:
    // How many seconds (counted on the clock's whole seconds) a folder must have gone unchanged
    // when it is listed for its listing to be kept past the scope. A later change then gets a
    // modification time past the one kept even where times are cut to steps of 2 seconds.
    static constexpr int kSettledSeconds = 2;
    // At most this many listings are kept past a scope.
    static constexpr size_t kKeptFolders = 32;
    ListingScope();
    ~ListingScope();
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;
  };

  // Closes the stream and deletes this File.
  void CloseFile();

  int8_t ReadByte();
  int16_t ReadShort();
  int32_t ReadInt();
  // Consumes 8 bytes and returns the first four as a signed 32-bit value.
  int32_t ReadLong();
  float ReadFloat();
  // A 32-bit length n, then up to n bytes of text ending early just after a line feed (which is
  // kept); the result stops before the first NUL. A negative length reads no text.
  std::string ReadString();
  // The next line without its line end (CR or LF; one more CR or LF right after it is consumed
  // too). NUL bytes are dropped. The end of the file ends the last line, and reading at the end
  // gives an empty line.
  std::string ReadLine();
  // Reads up to count items of size bytes into buffer; returns the number of whole items read.
  int ReadBytes(void* buffer, int size, int count);

  void WriteByte(int value);
  void WriteShort(int value);
  void WriteInt(int value);
  // The value as a signed 64-bit number: its 4 bytes, then 4 bytes of its sign.
  void WriteLong(int value);
  void WriteFloat(float value);
  // The bytes of s up to its first NUL; no length, no line end.
  void WriteString(std::string s);
  // Every byte of s, then CR LF.
  void WriteLine(std::string s);

  // Moves to the absolute byte position; 0 on success.
  int SeekFile(int position);
  int FilePos();
  // The size in bytes (64-bit: files past 4 GiB keep their size); the position is unchanged.
  int64_t FileSize();
  // The whole file from its start into bytes. A file larger than max_bytes is refused before
  // any byte is read: bytes is left empty and the answer is false.
  bool ReadAll(std::vector<uint8_t>& bytes, int64_t max_bytes = kMaxWholeFileBytes);
  // True when no byte is left to read; the position is unchanged.
  bool Eof();

 private:
  explicit File(std::FILE* stream) : stream_(stream) {}
  ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::FILE* stream_;
};
