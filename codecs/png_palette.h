// Palette PNG files whose palette names fewer colours than their pixels can index. The image
// library keeps the palette on its stack and fills only the entries the file's palette chunks
// give, so an index past them takes its colour from stack memory nothing wrote. A copy of the file
// with a palette of black entries put beneath the file's own makes those indices read as black,
// opaque, as other readers give them, while every index the file gives a colour keeps it.
// Depends on nothing but the standard library and the format's records.
#pragma once

#include <cstddef>
#include <vector>

// For a palette PNG whose palette chunks (those before its end chunk) hold fewer entries than its
// bit depth can index: a copy of the file with a palette chunk of that many black entries put just
// before its first palette chunk. The library then reads the black palette first and the file's
// own over it, and makes every check on the file's own palette it made before (a transparency
// chunk longer than it is still refused). Empty for any other file, which needs no copy.
std::vector<unsigned char> PngWithFullPalette(const unsigned char* data, size_t size);
