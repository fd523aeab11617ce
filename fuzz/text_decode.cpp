// Feeds arbitrary bytes to the text decoder behind whole-file text loading (signature detection,
// UTF-8 and UTF-16 decoding).
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = DecodeText(std::string(reinterpret_cast<const char*>(data), size));
  if (text.size() > size) __builtin_trap();  // decoding never grows the text
  return 0;
}
