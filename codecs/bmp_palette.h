// The palette side of BMP files whose pixels are palette indices, shared by the run-length reader
// and the reader of uncompressed rows: the colours read from the file, and the image its indices
// paint with them in the channels the caller asks for. An index with no colour in the file paints
// black. Depends on nothing but the standard library, the format's records and the decoders'
// memory (codecs/decoder_memory.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bmp_format.h"

namespace bmp {

// True for a header of at least one pixel a side, at most max_side pixels a side and max_pixels in
// all, its rows stored either way (the height's magnitude is the side): the sizes the palette
// readers decode.
bool WithinLimits(const PixelHeader& h, long long max_pixels, int max_side);

struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
};

// A colour for every index a byte can hold.
using Palette = std::array<Rgb, 256>;

// The first entries palette entries (at most 256) of entry_size bytes each (blue, green, red first)
// from byte at of the file; entries that do not lie wholly inside the file, and all after them,
// stay black.
Palette ReadPalette(const unsigned char* data, size_t size, size_t at, size_t entries, size_t entry_size);

// The image of indices (width x height of them, bottom row first) in channels (1 to 4) 8-bit
// channels per pixel, rows top first, in memory from decoder_memory::Allocate (malloc memory: the
// caller frees it); null when memory runs out. 1 channel is the colour's luminance, 2 adds an
// alpha of 255 to it, 3 is the colour and 4 adds an alpha of 255 to that.
unsigned char* PaintIndices(const Palette& palette, const std::vector<uint8_t>& indices, int64_t width, int64_t height,
                            int channels);

}  // namespace bmp
