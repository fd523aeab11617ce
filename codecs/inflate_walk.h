// A walk over a deflate stream that reads it exactly as the image library's inflater does, bit for
// bit, but writes nothing: it tells whether that inflater would copy bytes it never wrote. The
// inflater takes the distance codes 30 and 31, which the format leaves undefined, as a distance of
// 0 and copies a run of its own unwritten output buffer onto itself. Everything else it reads is
// either a byte it wrote or a fault it refuses. Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <span>

// True when the inflater, given these bytes (a zlib stream, or a raw deflate stream when
// zlib_header is false), would reach a copy of one or more bytes from a distance of 0 before it
// finishes or refuses the stream. False otherwise: the stream inflates to bytes it wrote, or the
// inflater refuses it by itself. Like the inflater, it reads zeros past the end. The walk takes
// time in proportion to the stream (a fraction of what inflating it takes) and allocates nothing.
bool InflateCopiesUnwritten(std::span<const unsigned char> stream, bool zlib_header);
