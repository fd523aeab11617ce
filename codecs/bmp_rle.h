// A reader of run-length BMP files (8-bit and 4-bit palette indices), which the image library
// refuses, shared by the engine's textures and height maps and the framework's pixmaps. Bounded:
// the size is checked before the pixels are allocated, every code is checked against the data
// left, and runs past a row's end are cut at it. Depends on nothing but the standard library.
#pragma once

#include <cstddef>

// True for a file that starts "BM" and declares 8-bit or 4-bit run-length compression.
bool IsRunLengthBmp(const unsigned char* data, size_t size);

// Decodes such a file into channels (1 to 4) 8-bit channels per pixel, rows top first, in memory
// from malloc (the caller frees it); 1 channel is the palette colour's luminance. Pixels the codes
// skip keep palette entry 0. Nothing (nullptr) for a file that is no run-length BMP, is larger
// than max_pixels or max_side, declares its rows stored top first (a negative height, which the
// format does not allow for run-length data), or whose codes end before its last row without an
// end-of-bitmap code.
unsigned char* DecodeRunLengthBmp(const unsigned char* data, size_t size, int channels, long long max_pixels,
                                  int max_side, int* width, int* height);
