// Drives File's reading operations over hostile bytes. The input's first byte gives the length
// of an operation script that follows it; the remaining bytes become the file. The script is
// replayed until the file is exhausted or a step budget runs out, so lengths, seeks and reads of
// every kind meet truncated values, huge string lengths and missing line ends.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/file.h"
#include "engine/scene/log.h"
#include "scratch_file.h"

namespace {

const std::string& ScratchPath() { return fuzz::ScratchPath("file_fuzz_"); }

// One read operation chosen by op; arg (from the same byte) sizes seeks and block reads.
void Step(File& f, uint8_t op, std::vector<char>& buffer) {
  const int arg = op >> 4;
  switch (op % 14) {
    case 0: f.ReadByte(); break;
    case 1: f.ReadShort(); break;
    case 2: f.ReadInt(); break;
    case 3: f.ReadLong(); break;
    case 4: f.ReadFloat(); break;
    case 5: f.ReadString(); break;
    case 6: f.ReadLine(); break;
    case 7: {
      const int size = arg % 4 + 1, count = arg + 1;
      buffer.resize(size_t(size * count));
      if (f.ReadBytes(buffer.data(), size, count) > count) __builtin_trap();
      break;
    }
    case 8: f.SeekFile(f.FilePos() + arg - 8); break;
    case 9: f.SeekFile(arg * 3); break;
    case 10: f.FilePos(); break;
    case 11: {
      const int pos = f.FilePos();
      f.FileSize();
      if (f.FilePos() != pos) __builtin_trap();  // FileSize must not move the position
      break;
    }
    case 12: f.Eof(); break;
    default: f.SeekFile(f.FileSize()); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool silenced = (engine::SetLogSink([](std::string_view) {}), true);
  (void)silenced;
  if (size == 0) return 0;
  const size_t script_len = std::min<size_t>(data[0], size - 1);
  const uint8_t* script = data + 1;
  if (!fuzz::WriteScratch(ScratchPath(), script + script_len, size - 1 - script_len)) return 0;

  File* f = File::ReadFile(ScratchPath());
  if (!f) return 0;
  std::vector<char> buffer;
  if (script_len == 0) {
    while (!f->Eof()) f->ReadLine();
  } else {
    for (int steps = 0; steps < 4096 && !f->Eof(); ++steps) Step(*f, script[steps % script_len], buffer);
  }
  f->CloseFile();
  return 0;
}
