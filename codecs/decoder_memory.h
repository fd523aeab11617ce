// The memory the image decoders allocate for bytes that can reach a decoded image: the image
// library's buffers (both files that compile it route its allocations here), the palette painter's
// output, the engine's reused pixel memory and JPEG row buffer, and the PNG library's allocations
// in the pixmap loader. Checks (fuzz targets, tests) can paint every byte handed out with a
// byte of their choice, so that a decode which copies a byte nothing wrote gives different pixels
// under two paints. Depends on nothing but the standard library.
//
// Memory from Allocate and Reallocate is plain malloc memory: Free and free, realloc and Reallocate
// may be mixed freely with it, and the engine does (a decoded image's memory is freed through the
// image library's free). Allocate, Reallocate and Free keep the contracts of malloc, realloc and
// free; with painting off they cost those calls and one branch.
#pragma once

#include <cstddef>

namespace decoder_memory {

// SetPaint's argument that turns painting off (the start-up setting).
constexpr int kNoPaint = -1;

// malloc; with painting on, every byte of the block holds the paint.
void* Allocate(size_t bytes);
// realloc of a block of old_bytes bytes to new_bytes; with painting on, the bytes past old_bytes
// (the grown tail) hold the paint. The first min(old_bytes, new_bytes) bytes are kept as realloc
// keeps them. Null (and p untouched) when memory runs out.
void* Reallocate(void* p, size_t old_bytes, size_t new_bytes);
// free.
void Free(void* p);

// Paints with byte (0 to 255) from now on, in every thread, or stops painting for kNoPaint. Meant
// for checks only: the engine and the framework never turn it on.
void SetPaint(int byte);
int Paint();

}  // namespace decoder_memory
