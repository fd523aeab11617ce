// The decoders' allocations, painted when a check asks for it.
#include "codecs/decoder_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace decoder_memory {

namespace {
// Relaxed: a check sets it before it decodes, on the same thread, and nothing else is ordered by it.
std::atomic<int> paint{kNoPaint};
}  // namespace

void* Allocate(size_t bytes) {
  void* p = std::malloc(bytes);
  const int byte = paint.load(std::memory_order_relaxed);
  if (byte != kNoPaint && p) [[unlikely]]
    std::memset(p, byte, bytes);
  return p;
}

void* Reallocate(void* p, size_t old_bytes, size_t new_bytes) {
  void* q = std::realloc(p, new_bytes);
  const int byte = paint.load(std::memory_order_relaxed);
  if (byte != kNoPaint && q && new_bytes > old_bytes) [[unlikely]]
    std::memset(static_cast<unsigned char*>(q) + old_bytes, byte, new_bytes - old_bytes);
  return q;
}

void Free(void* p) { std::free(p); }

void SetPaint(int byte) { paint.store(byte == kNoPaint ? kNoPaint : byte & 0xFF, std::memory_order_relaxed); }

int Paint() { return paint.load(std::memory_order_relaxed); }

}  // namespace decoder_memory
