// A walk over a deflate stream that reads it exactly as the image library's inflater does, bit for
// bit, but writes nothing: it tells whether that inflater would copy bytes it never wrote. The
// inflater takes the distance codes 30 and 31, which the format leaves undefined, as a distance of
// 0 and copies a run of its own unwritten output buffer onto itself. Everything else it reads is
// either a byte it wrote or a fault it refuses. Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// True when the inflater, given these bytes (a zlib stream, or a raw deflate stream when
// zlib_header is false), would reach a copy of one or more bytes from a distance of 0 into the
// first `reach` bytes of its output (those its caller reads) before it finishes or refuses the
// stream. False otherwise: those bytes are bytes it wrote, or the inflater refuses the stream by
// itself. Like the inflater, it reads zeros past the end. The walk takes time in proportion to
// the stream and allocates nothing.
bool InflateCopiesUnwritten(std::span<const unsigned char> stream, bool zlib_header, uint64_t reach);
