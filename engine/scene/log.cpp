#include "engine/scene/log.h"

#include <cstdio>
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
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LogSink SetLogSink(LogSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace engine
