// What the binding's model readers share: reading a model file whole through the framework's
// streams, and standing in the model's folder for the length of a load, so that the textures
// named inside resolve beside the model.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/stream.h"
#include "framework/text.h"

// A model file's bytes, read into room that is not cleared first (the read fills it).
class ModelBytes {
 public:
  std::span<const uint8_t> Span() const { return {data_.get(), size_}; }
  // Room for n bytes, their values left as they are.
  uint8_t* Room(size_t n) {
    data_.reset(n > 0 ? new uint8_t[n] : nullptr);
    size_ = n;
    return data_.get();
  }
  void Keep(size_t n) { size_ = n < size_ ? n : size_; }  // the first n bytes are the file's

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

// The rest of the stream, or false when it holds more than max_bytes (refused before reading).
// The stream stays open.
inline bool ReadModelStream(const TStreamPtr& stream, ModelBytes& bytes, int64_t max_bytes) {
  bytes.Room(0);
  const int64_t left = stream->Size() - stream->Pos();
  if (left < 0 || left > max_bytes) return false;
  uint8_t* room = bytes.Room(static_cast<size_t>(left));
  bytes.Keep(left > 0 ? stream->ReadSome(room, static_cast<size_t>(left)) : 0);
  return true;
}

// The whole file, or false when it does not open as a regular file or holds more than
// max_bytes (refused before reading).
inline bool ReadModelFile(const std::string& url, ModelBytes& bytes, int64_t max_bytes) {
  TStreamPtr stream = OpenStream(url, true, false);
  if (!stream) return false;
  const bool whole = ReadModelStream(stream, bytes, max_bytes);
  stream->Close();
  return whole;
}

// Stands for the folder part of a model's file name (when it has one) while a load lasts: the
// folder is entered when the load first looks for a file named inside the model
// (EnterCurrent), and the former working directory comes back when the ModelFolder goes out of
// scope, so every way out of a load restores it. A load that names no file never changes folder.
class ModelFolder {
 public:
  explicit ModelFolder(const std::string& url) : url_(url), outer_(current_) { current_ = this; }
  ~ModelFolder() {
    current_ = outer_;
    if (entered_) ChangeDir(saved_);
  }
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

  // Enters the folder of the innermost load in progress (and of those around it), once each.
  static void EnterCurrent() {
    if (current_ != nullptr) current_->Enter();
  }

 private:
  void Enter() {
    if (tried_) return;
    tried_ = true;
    if (outer_ != nullptr) outer_->Enter();
    const std::string dir = ExtractDirectory(url_);
    if (dir.empty()) return;
    saved_ = CurrentDir();
    entered_ = ChangeDir(dir);
  }

  static inline ModelFolder* current_ = nullptr;
  std::string url_;
  ModelFolder* outer_;
  std::string saved_;
  bool tried_ = false, entered_ = false;
};

// The last component of a name written inside a model (after its last "/" or "\").
inline std::string ModelTextureName(const std::string& name) { return StripDir(name); }
