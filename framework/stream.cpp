// File streams, little-endian value reads and writes, and text loading with signature detection.
#include "framework/stream.h"

#include <sys/stat.h>

#include <bit>
#include <cstring>

// ReadValue and WriteValue copy a value's bytes as they lie in memory, so the little-endian order
// of the stream format holds only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "streams assume a little-endian host");

namespace {

template <class T>
T ReadValue(const TStreamPtr& s) {
  T v{};
  s->Read(&v, sizeof v);
  return v;
}

template <class T>
void WriteValue(const TStreamPtr& s, T v) {
  s->Write(&v, sizeof v);
}

// Throws for a null or closed stream and otherwise hands back the stream, so a caller can check
// and use it in one expression.
TStream& Must(const TStreamPtr& s) {
  if (!s || !s->IsOpen()) ThrowRuntimeError("Stream is not open");
  return *s;
}

// Codes 0 to 255 become one byte of that value and larger ones a question mark: 0xE9 gives byte
// 0xE9, 0x20AC gives "?".
void AppendCode(std::string& out, uint32_t code) { out += code <= 255 ? static_cast<char>(code) : '?'; }

std::string DecodeUtf8(const std::string& b, size_t i) {
  std::string out;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    // The lead byte's top bits give how many continuation bytes follow, and its remaining bits
    // start the code; a stray continuation byte gets extra 0 and is kept as itself.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    ++i;
    // Only bytes of the form 10xxxxxx are consumed: C3 A9 starts at 0x03, then (0x03 << 6) | 0x29
    // = 0xE9.
    for (; extra > 0 && i < b.size() && (static_cast<unsigned char>(b[i]) & 0xC0) == 0x80; --extra, ++i)
      code = (code << 6) | (static_cast<unsigned char>(b[i]) & 0x3F);
    // A sequence cut short leaves extra above 0 and yields "?"; the byte that broke it was not
    // consumed and is decoded on the next pass.
    AppendCode(out, extra == 0 ? code : '?');
  }
  return out;
}

std::string DecodeUtf16(const std::string& b, size_t i, bool big_endian) {
  std::string out;
  for (; i + 1 < b.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(b[i + (big_endian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(b[i + (big_endian ? 0 : 1)]);
    const uint32_t unit = (uint32_t{hi} << 8) | lo;
    if (unit >= 0xDC00 && unit <= 0xDFFF) continue;  // low half of a pair: the high half wrote "?"
    AppendCode(out, unit);
  }
  return out;
}

}  // namespace

TStream::~TStream() { Close(); }

void TStream::Read(void* buf, size_t n) {
  if (!file_ || std::fread(buf, 1, n, file_) != n) ThrowRuntimeError("Error reading from stream");
}

size_t TStream::ReadSome(void* buf, size_t n) { return file_ ? std::fread(buf, 1, n, file_) : 0; }

void TStream::Write(const void* buf, size_t n) {
  if (!file_ || std::fwrite(buf, 1, n, file_) != n) ThrowRuntimeError("Error writing to stream");
}

int64_t TStream::Pos() const { return file_ ? static_cast<int64_t>(std::ftell(file_)) : -1; }

// Flushing first makes buffered writes count in the size fstat reports; a closed stream or a
// failed fstat gives 0.
int64_t TStream::Size() const {
  if (!file_) return 0;
  std::fflush(file_);
  struct stat st {};
  return fstat(fileno(file_), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

void TStream::Seek(int64_t pos) {
  if (file_) std::fseek(file_, static_cast<long>(pos < 0 ? 0 : pos), SEEK_SET);
}

bool TStream::Eof() const { return !file_ || Pos() >= Size(); }

void TStream::Close() {
  if (file_) std::fclose(file_);
  // Cleared so a second Close, such as the destructor's after CloseStream, does nothing.
  file_ = nullptr;
}

TStreamPtr OpenStream(const std::string& path, bool readable, bool writeable) {
  const char* mode = readable && writeable ? "r+b" : readable ? "rb" : writeable ? "wb" : nullptr;
  if (!mode) return nullptr;
  // Only regular files: a folder opens but gives no bytes, a pipe blocks the open until its other
  // end comes and a device such as /dev/zero never ends. Checked before the open and again on
  // the opened file. A file to write may be new.
  struct stat st {};
  // A path that stat cannot see is refused only for reading: writeable-only on a missing path
  // falls through to "wb", which creates it.
  if (stat(path.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : readable) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return nullptr;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return std::make_shared<TStream>(f);
}

TStreamPtr OpenFileForReading(const std::string& path) { return OpenStream(path, true, false); }
TStreamPtr WriteFile(const std::string& path) { return OpenStream(path, false, true); }
void CloseStream(const TStreamPtr& stream) {
  if (stream) stream->Close();
}

int64_t GetFileSize(const TStreamPtr& s) { return Must(s).Size(); }
int64_t GetStreamPos(const TStreamPtr& s) { return Must(s).Pos(); }
void SeekStream(const TStreamPtr& s, int64_t pos) { Must(s).Seek(pos); }
bool StreamEof(const TStreamPtr& s) { return Must(s).Eof(); }

// The Must result is unused; the call is there for its throw. Bytes and shorts are read unsigned,
// so these return 0 to 255 and 0 to 65535.
int StreamReadByte(const TStreamPtr& s) { Must(s); return ReadValue<uint8_t>(s); }
int StreamReadShort(const TStreamPtr& s) { Must(s); return ReadValue<uint16_t>(s); }
int32_t StreamReadInt(const TStreamPtr& s) { Must(s); return ReadValue<int32_t>(s); }
int64_t StreamReadLong(const TStreamPtr& s) { Must(s); return ReadValue<int64_t>(s); }
float StreamReadFloat(const TStreamPtr& s) { Must(s); return ReadValue<float>(s); }
double StreamReadDouble(const TStreamPtr& s) { Must(s); return ReadValue<double>(s); }

std::string StreamReadString(const TStreamPtr& s, int64_t length) {
  Must(s);
  if (length <= 0) return {};
  // Never allocate more than the stream can still give.
  if (length > s->Size() - s->Pos()) ThrowRuntimeError("Error reading from stream");
  std::string out(static_cast<size_t>(length), '\0');
  s->Read(out.data(), out.size());
  return out;
}

std::string StreamReadLine(const TStreamPtr& s) {
  Must(s);
  std::string out;
  char c;
  while (s->ReadSome(&c, 1) == 1 && c != '\n') out += c;
  // Only one carriage return directly before the line feed goes: "ab\r\n" gives "ab", while "a\rb"
  // stays as it is.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

void StreamWriteByte(const TStreamPtr& s, int v) { Must(s); WriteValue(s, static_cast<uint8_t>(v)); }
void StreamWriteShort(const TStreamPtr& s, int v) { Must(s); WriteValue(s, static_cast<uint16_t>(v)); }
void StreamWriteInt(const TStreamPtr& s, int32_t v) { Must(s); WriteValue(s, v); }
void StreamWriteLong(const TStreamPtr& s, int64_t v) { Must(s); WriteValue(s, v); }
void StreamWriteFloat(const TStreamPtr& s, float v) { Must(s); WriteValue(s, v); }
void StreamWriteDouble(const TStreamPtr& s, double v) { Must(s); WriteValue(s, v); }
void StreamWriteString(const TStreamPtr& s, const std::string& t) { Must(s).Write(t.data(), t.size()); }
void StreamWriteLine(const TStreamPtr& s, const std::string& t) {
  StreamWriteString(s, t);
  s->Write("\r\n", 2);
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::string DecodeText(const std::string& b) {
  // Positions past the end read as 0x100, which matches no signature byte, so a one-byte "\xEF" is
  // returned as it is.
  auto at = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100; };
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return DecodeUtf8(b, 3);
  if (at(0) == 0xFF && at(1) == 0xFE) return DecodeUtf16(b, 2, false);
  if (at(0) == 0xFE && at(1) == 0xFF) return DecodeUtf16(b, 2, true);
  return b;
}

std::string LoadText(const std::string& path) {
  TStreamPtr s = OpenFileForReading(path);
  if (!s) ThrowRuntimeError("Failed to open file: " + path);
  // An empty file reads as length 0 and yields ""; the stream closes when s, its only holder, is
  // released at return.
  return DecodeText(StreamReadString(s, s->Size()));
}
