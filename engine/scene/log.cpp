#include "engine/scene/log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace engine {
namespace {

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

}  // namespace

void EngineLog(std::string_view line) {
  if (Sink()) {
    Sink()(line);
    return;
  }
  // The text and its line end in one piece, so that an unbuffered stream too gets the line in one
  // write, which no other output can split.
  char small[256];
  std::string large;
  char* out = small;
  if (line.size() >= sizeof small) {
    large.resize(line.size() + 1);
    out = large.data();
  }
  if (!line.empty()) std::memcpy(out, line.data(), line.size());
  out[line.size()] = '\n';
  std::fwrite(out, 1, line.size() + 1, stdout);
  std::fflush(stdout);
}

LogSink SetLogSink(LogSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace engine
