// What the engine's decoder hands the image library for a PNG file, so that no decoded byte comes
// from memory the library never wrote, while every image decodes to the bytes it always did.
//
// Two of the library's gaps are closed here. Its palette lives on its stack and only the entries
// the file's palette chunks give are filled, so a copy of a file whose palette names fewer colours
// than its pixels index gets a palette of black entries beneath its own: those indices read as
// black, opaque. Its inflater takes the distance codes 30 and 31, which the format leaves
// undefined, as a copy of its own unwritten output: a file whose image rows take such a copy is
// refused.
//
// The image data is inflated here with zlib, and when zlib takes the whole stream the copy holds
// it stored (uncompressed), which the library then only copies: a stream zlib takes inflates to
// the same bytes in any inflater, and holds no undefined code. Streams zlib refuses (which the
// library may still take) are walked as the library's inflater reads them (inflate_walk.h).
// Depends on the standard library, zlib and the format's records.
#pragma once

#include <cstddef>
#include <vector>

struct PngInput {
  bool refused = false;              // the library would decode bytes nothing wrote: no image
  std::vector<unsigned char> bytes;  // a copy to decode in place of the file; empty: the file
};

// For a file that starts with the PNG signature: whether to refuse it, or which bytes to give the
// library. Any other file is given as it is, and so is a PNG the library refuses by itself for
// its header or size (more than 1 GiB of rows). The copy's image data holds exactly the bytes the
// image's rows take.
PngInput PreparePng(const unsigned char* data, size_t size);

// True for a palette PNG whose palette chunks give fewer colours than its pixels can index: the
// one kind of file whose pixels PreparePng changes (black where the library reads its stack).
bool PngPaletteShort(const unsigned char* data, size_t size);
