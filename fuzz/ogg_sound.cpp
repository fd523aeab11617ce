// Feeds arbitrary bytes to the Ogg Vorbis sound loader.
#include <cstddef>
#include <cstdint>

#include "framework/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadSoundFromMemory({data, size});
  return 0;
}
