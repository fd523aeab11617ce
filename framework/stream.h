// Streams over files: little-endian reads and writes, positions and sizes, and whole-text
// loading. A read that runs past the end of the stream raises the runtime error
// "Error reading from stream"; a failed write raises "Error writing to stream".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/runtime.h"

class TStream : public Object {
 public:
  explicit TStream(std::FILE* file) : file_(file) {}
  ~TStream() override;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  void Read(void* buf, size_t n);         // all n bytes, or the runtime error
  void Write(const void* buf, size_t n);
  size_t ReadSome(void* buf, size_t n);   // up to n bytes; the count read
  int64_t Pos() const;
  int64_t Size() const;
  void Seek(int64_t pos);
  bool Eof() const;
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_;
};
using TStreamPtr = std::shared_ptr<TStream>;

// Opens a file: readable only, writeable only (created or truncated), or both (must exist).
// No object when the file cannot be opened or neither mode is asked for.
TStreamPtr OpenStream(const std::string& path, bool readable, bool writeable);
TStreamPtr OpenFileForReading(const std::string& path);
TStreamPtr WriteFile(const std::string& path);
void CloseStream(const TStreamPtr& stream);

int64_t GetFileSize(const TStreamPtr& stream);  // bytes in the stream
int64_t GetStreamPos(const TStreamPtr& stream);
void SeekStream(const TStreamPtr& stream, int64_t pos);
bool StreamEof(const TStreamPtr& stream);

int StreamReadByte(const TStreamPtr& stream);    // 0 to 255
int StreamReadShort(const TStreamPtr& stream);   // 0 to 65535
int32_t StreamReadInt(const TStreamPtr& stream);
int64_t StreamReadLong(const TStreamPtr& stream);
float StreamReadFloat(const TStreamPtr& stream);
double StreamReadDouble(const TStreamPtr& stream);
std::string StreamReadString(const TStreamPtr& stream, int64_t length);  // exactly length bytes
// Bytes up to a line feed or the end; the line feed and a carriage return before it are dropped.
std::string StreamReadLine(const TStreamPtr& stream);

void StreamWriteByte(const TStreamPtr& stream, int value);
void StreamWriteShort(const TStreamPtr& stream, int value);
void StreamWriteInt(const TStreamPtr& stream, int32_t value);
void StreamWriteLong(const TStreamPtr& stream, int64_t value);
void StreamWriteFloat(const TStreamPtr& stream, float value);
void StreamWriteDouble(const TStreamPtr& stream, double value);
void StreamWriteString(const TStreamPtr& stream, const std::string& text);
void StreamWriteLine(const TStreamPtr& stream, const std::string& text);  // text and CR LF

// Size of a file in bytes, -1 when it does not exist.
int64_t FileSize(const std::string& path);

// The whole file as 8-bit text. A leading UTF-8 or UTF-16 (either byte order) signature selects
// that encoding, which is decoded (characters above 255 become "?"); without one, the bytes
// are taken as they are. A file that does not open raises "Failed to open file: " + path.
std::string LoadText(const std::string& path);
// The same decoding for bytes already in memory.
std::string DecodeText(const std::string& bytes);
