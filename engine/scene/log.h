// The engine's one output channel. The engine prints nothing but its defined error lines, and all
// of them go through EngineLog, so tests (and embedders) can capture them with SetLogSink.
#pragma once

#include <functional>
#include <string_view>

namespace engine {

using LogSink = std::function<void(std::string_view line)>;

// Prints one line (the text without its line end). The default sink writes the text and "\n"
// to standard output in one piece and flushes: one write per line, whatever the stream's
// buffering.
void EngineLog(std::string_view line);

// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

}  // namespace engine
