// What the binding's model readers share: reading the rest of a stream whole (a file named by
// the caller is read whole by File::ReadRegularFile), and standing in the model's folder for the
// length of a load, so that the textures named inside resolve beside the model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/file.h"
#include "framework/stream.h"
#include "framework/text.h"

// The rest of the stream, or false when it holds more than max_bytes (refused before reading).
// The stream stays open.
inline bool ReadModelStream(const TStreamPtr& stream, File::WholeFile& bytes, int64_t max_bytes) {
  bytes = {};
  const int64_t left = stream->Size() - stream->Pos();
  if (left < 0 || left > max_bytes) return false;
  bytes.data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(left));
  bytes.size = left > 0 ? stream->ReadSome(bytes.data.get(), static_cast<size_t>(left)) : 0;
  return true;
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
