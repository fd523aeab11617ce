// The decoders' allocations, zeroed for the image library and painted when a check asks for it.
#include "codecs/decoder_memory.h"

#include <cstdlib>
#include <cstring>

namespace decoder_memory {

namespace detail {

std::atomic<int> paint{kNoPaint};

// Never inlined: its frame must lie where the frames of its caller's next call will. Left out of
// the address sanitizer, whose guard zones around the block would leave the top of that frame
// unpainted.
[[gnu::noinline]] __attribute__((no_sanitize_address)) void PaintStackBelow(unsigned char byte) {
  unsigned char block[kStackBytes];
  std::memset(block, byte, sizeof block);
  // Nothing reads the block afterwards: without this the compiler may drop the fill.
  asm volatile("" : : "r"(block) : "memory");
}

}  // namespace detail

using detail::paint;

void* Allocate(size_t bytes) {
  void* p = std::malloc(bytes);
  const int byte = paint.load(std::memory_order_relaxed);
  if (byte != kNoPaint && p) [[unlikely]]
    std::memset(p, byte, bytes);
  return p;
}

namespace {
// Fills the bytes a block grew by.
void FillTail(void* p, size_t old_bytes, size_t new_bytes, int byte) {
  if (p && new_bytes > old_bytes) std::memset(static_cast<unsigned char*>(p) + old_bytes, byte, new_bytes - old_bytes);
}
}  // namespace

void* Reallocate(void* p, size_t old_bytes, size_t new_bytes) {
  void* q = std::realloc(p, new_bytes);
  const int byte = paint.load(std::memory_order_relaxed);
  if (byte != kNoPaint) [[unlikely]]
    FillTail(q, old_bytes, new_bytes, byte);
  return q;
}

void* AllocateZeroed(size_t bytes) { return std::calloc(1, bytes); }

void* ReallocateZeroed(void* p, size_t old_bytes, size_t new_bytes) {
  void* q = std::realloc(p, new_bytes);
  FillTail(q, old_bytes, new_bytes, 0);
  return q;
}

void Free(void* p) { std::free(p); }

void SetPaint(int byte) { paint.store(byte == kNoPaint ? kNoPaint : byte & 0xFF, std::memory_order_relaxed); }

int Paint() { return paint.load(std::memory_order_relaxed); }

}  // namespace decoder_memory
