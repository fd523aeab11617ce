// What the binding's model readers share: reading a model file whole through the framework's
// streams, and standing in the model's folder for the length of a load, so that the textures
// named inside resolve beside the model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/stream.h"
#include "framework/text.h"

// The rest of the stream, or false when it holds more than max_bytes (refused before reading).
// The stream stays open.
inline bool ReadModelStream(const TStreamPtr& stream, std::vector<uint8_t>& bytes, int64_t max_bytes) {
  bytes.clear();
  const int64_t left = stream->Size() - stream->Pos();
  if (left < 0 || left > max_bytes) return false;
  bytes.resize(static_cast<size_t>(left));
  bytes.resize(bytes.empty() ? 0 : stream->ReadSome(bytes.data(), bytes.size()));
  return true;
}

// The whole file, or false when it does not open as a regular file or holds more than
// max_bytes (refused before reading).
inline bool ReadModelFile(const std::string& url, std::vector<uint8_t>& bytes, int64_t max_bytes) {
  TStreamPtr stream = OpenStream(url, true, false);
  if (!stream) return false;
  const bool whole = ReadModelStream(stream, bytes, max_bytes);
  stream->Close();
  return whole;
}

// Enters the folder part of a model's file name (when it has one) and goes back to the former
// working directory when it goes out of scope, so every way out of a load restores it.
class ModelFolder {
 public:
  explicit ModelFolder(const std::string& url) : saved_(CurrentDir()) {
    const std::string dir = ExtractDirectory(url);
    entered_ = !dir.empty() && ChangeDir(dir);
  }
  ~ModelFolder() {
    if (entered_) ChangeDir(saved_);
  }
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

 private:
  std::string saved_;
  bool entered_ = false;
};

// The last component of a name written inside a model (after its last "/" or "\").
inline std::string ModelTextureName(const std::string& name) { return StripDir(name); }
