// Tests of whether an image file holds the pixels its header declares, for the formats whose
// decoder would otherwise fill a short file's missing pixels with zeros (BMP, TGA, PSD, GIF): a
// 30-byte file declaring 16384 x 4096 pixels must be refused as damaged, not decoded into a
// gigabyte of nothing. Each test walks only what it must (run-length packets, LZW codes) and
// allocates nothing per pixel.
#pragma once

#include <cstddef>

// False when data is a BMP, TGA, PSD or GIF file whose pixel data ends before its declared
// pixels, or a PNG file with a chunk that runs past its end. Files of other formats, and files
// the decoder refuses by itself, pass.
bool ImageDataComplete(const unsigned char* data, size_t size);
