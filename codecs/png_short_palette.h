// PNG files whose palette names fewer colours than their pixels can index, for the engine's
// decoder. The image library keeps its palette on its stack and fills only the entries the file's
// palette chunks give, so an index past them would take its colour from stack memory nothing
// wrote. A copy of the file with a palette of black entries put beneath its own closes the gap:
// those indices read as black, opaque. Depends on the standard library, zlib (for the chunk's
// check value) and the format's records.
#pragma once

#include <cstddef>
#include <vector>

// True for a palette PNG (1, 2, 4 or 8 bits a pixel) whose palette chunks give fewer colours than
// its pixels can index.
bool HasShortPngPalette(const unsigned char* data, size_t size);

// The file with a palette chunk of one black entry for every index its pixels can hold put right
// before its first palette chunk, for a file HasShortPngPalette takes: the library reads the black
// palette first and the file's own over it, and every check it makes of the file's palette (a
// transparency chunk longer than it, a later palette chunk) still holds.
std::vector<unsigned char> WithBlackPalette(const unsigned char* data, size_t size);
