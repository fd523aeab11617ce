// Tests of whether an image file holds the headers and pixels it declares, for the formats whose
// decoder would otherwise fill a short file's missing pixels with zeros (BMP, TGA, PSD, GIF), or
// leave them unwritten: a 30-byte file declaring 16384 x 4096 pixels must be refused as damaged,
// not decoded into a gigabyte of nothing, and a TGA cut inside its header must not give pixels
// that hold whatever its memory held before. Shared by the engine's decoder and the framework's
// pixmap loaders, which compile the same image library. Each test walks only what it must
// (run-length packets, LZW codes) and allocates nothing per pixel. Beside them, the height of a BMP
// stored top row first, which the library's size query gives negative.
#pragma once

#include <cstddef>

// False when data is a BMP, TGA, PSD or GIF file whose headers or pixel data end before what they
// declare, a BMP whose pixel data offset lies inside its headers or whose compression code the
// format does not define, or a PNG file with a chunk (other than the end chunk, whose data is
// never read) that runs past its end. Files of other formats, and files the image library refuses
// by itself, pass.
bool ImageDataComplete(const unsigned char* data, size_t size);

// The height of the image in data, from the one the image library's size query gave for it. The
// query passes a BMP's height on as stored, negative for rows stored top first (which the library
// decodes): such a height gives its number of rows here, and 0 when that number fits no int (a
// stored -2^31). Any other height comes back as it is.
int ImageHeight(const unsigned char* data, size_t size, int queried_height);
