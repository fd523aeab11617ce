// Captures the engine's output lines for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/log.h"

class LogCapture {
 public:
  LogCapture() {
    previous_ = engine::SetLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { engine::SetLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  engine::LogSink previous_;
};
