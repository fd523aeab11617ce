// A reader of uncompressed BMP files of 1, 4 or 8 bits per pixel whose palette the image library
// reads short, shared by the engine's textures and height maps and the framework's pixmaps. The
// library keeps its palette on the stack and fills as many entries as it counts between the
// headers and the pixel data (four fewer than there are after a core header); an index past them
// takes its colour from stack memory nothing wrote. Here an index past the palette in the file
// reads as black, as in the run-length reader. Depends on nothing but the standard library.
#pragma once

#include <cstddef>

// True for an uncompressed 1-, 4- or 8-bit BMP that the image library would read with a palette
// count that is not zero but less than the number of indices the pixels can hold: negative when
// the data offset lies inside the headers (or, after a core header, less than four entries past
// them), or short of what the bits per pixel can name.
bool HasShortPalette(const unsigned char* data, size_t size);

// Decodes an uncompressed 1-, 4- or 8-bit BMP into channels (1 to 4) 8-bit channels per pixel, rows
// top first, in memory from malloc (the caller frees it); 1 channel is the colour's luminance, a
// fourth is 255, as the image library gives them. The palette is every entry between the headers
// and the pixel data (at most 256); indices past it are black. Rows may be stored either way (a
// negative height: top first). Nothing (nullptr) for a file that is no such BMP, is larger than
// max_pixels or max_side, has a height of -2^31, has no palette entry, or ends before its last
// pixel (the last row's padding may be missing).
unsigned char* DecodeShortPaletteBmp(const unsigned char* data, size_t size, int channels, long long max_pixels,
                                     int max_side, int* width, int* height);
