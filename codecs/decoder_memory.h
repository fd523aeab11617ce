// The memory of the image decoders, whose bytes can reach a decoded image.
//
// The image library's blocks (the engine's copy routes its allocations to AllocateZeroed and
// ReallocateZeroed) are zero-filled: its inflater takes two distance codes the deflate format
// leaves undefined as a copy from distance 0, which copies bytes of its output block onto
// themselves before anything wrote them, and in zeroed memory those bytes are zeros. glibc's calloc
// clears only memory that is not fresh from the system, and the library writes nearly all of each
// block anyway: a pass over the sample packages' PNG files takes the page faults it takes on plain
// malloc (bench/image_decode_bench).
//
// The decoders' own blocks (an image's kept pixels, the JPEG row buffer, the palette painter's
// output) and the blocks of the libraries that write every byte they read (the framework's copy of
// the image library, the PNG library) come from Allocate and Reallocate, which checks (fuzz
// targets, tests) can paint with a byte of their choice, so that a decode which copies a byte
// nothing wrote gives different pixels under two paints. With painting on, PaintStack paints the
// stack below its caller too: the decoders call it right before each call into a library and into
// each reader of ours that keeps a table on its stack, so those tables start out painted as well.
//
// Every block is plain malloc memory: free, realloc and these functions may be mixed freely with
// it, and the engine does (a decoded image's memory is freed through the image library's free).
// They keep the contracts of malloc, realloc and free; with painting off, Allocate, Reallocate and
// PaintStack cost one branch more. Depends on nothing but the standard library.
#pragma once

#include <atomic>
#include <cstddef>

namespace decoder_memory {

// SetPaint's argument that turns painting off (the start-up setting).
constexpr int kNoPaint = -1;
// The stack PaintStack paints: three times the deepest any decode of the image fuzz corpora
// reached under the address sanitizer (about 40 KiB).
constexpr size_t kStackBytes = size_t(128) << 10;

// malloc; with painting on, every byte of the block holds the paint.
void* Allocate(size_t bytes);
// realloc of a block of old_bytes bytes to new_bytes; with painting on, the bytes past old_bytes
// (the grown tail) hold the paint. The first min(old_bytes, new_bytes) bytes are kept as realloc
// keeps them. Null (and p untouched) when memory runs out.
void* Reallocate(void* p, size_t old_bytes, size_t new_bytes);

// calloc of bytes bytes: every byte 0, whatever the paint.
void* AllocateZeroed(size_t bytes);
// Reallocate, with the grown tail 0 whatever the paint.
void* ReallocateZeroed(void* p, size_t old_bytes, size_t new_bytes);

// free.
void Free(void* p);

// Paints with byte (0 to 255) from now on, in every thread, or stops painting for kNoPaint. Meant
// for checks only: the engine and the framework never turn it on.
void SetPaint(int byte);
int Paint();

namespace detail {
// Relaxed: a check sets it before it decodes, on the same thread, and nothing else is ordered by it.
extern std::atomic<int> paint;
void PaintStackBelow(unsigned char byte);
}  // namespace detail

// With painting on, fills kStackBytes of the stack below the caller with the paint, so that the
// frames of the caller's next call start out holding it. Always inlined, so that the painted frame
// lies right where the next call's frames will, whatever the optimisation.
[[gnu::always_inline]] inline void PaintStack() {
  const int byte = detail::paint.load(std::memory_order_relaxed);
  if (byte != kNoPaint) [[unlikely]]
    detail::PaintStackBelow(static_cast<unsigned char>(byte));
}

}  // namespace decoder_memory
