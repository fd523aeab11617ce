// PNG files whose palette names fewer colours than their pixels can index, for the engine's
// decoder. The image library keeps its palette on its stack and fills only the entries the file's
// palette chunks give, so an index past them would take its colour from stack memory nothing
// wrote. The library reads such a file with a palette chunk of black entries put beneath its own:
// those indices read as black, opaque. Depends on the standard library, zlib (for the chunk's check
// value) and the format's records.
#pragma once

#include <cstddef>
#include <cstdint>

// True for a palette PNG (1, 2, 4 or 8 bits a pixel) whose palette chunks give fewer colours than
// its pixels can index.
bool HasShortPngPalette(const unsigned char* data, size_t size);

// A file as the library should read it: for a file HasShortPngPalette takes, as if a palette chunk
// of one black entry for every index its pixels can hold stood right before its first palette
// chunk, without a copy of the file. The library reads the black palette first and the file's own
// over it, and every check it makes of the file's palette (a transparency chunk longer than it, a
// later palette chunk) still holds. Any other file reads as it is.
class PngWithBlackPalette {
 public:
  PngWithBlackPalette(const unsigned char* data, size_t size);
  // Copies the next bytes, at most `bytes` of them, to out; how many (0 at the end).
  size_t Read(unsigned char* out, size_t bytes);
  // Moves on by `bytes` bytes, or back for a negative count, within the bytes read as above.
  void Skip(int64_t bytes);
  bool AtEnd() const { return at_ >= size_; }

 private:
  const unsigned char* data_;
  const unsigned char* black_ = nullptr;  // the black palette chunk, whole
  size_t black_size_ = 0;
  size_t black_at_;  // where it stands: the file offset of the first palette chunk
  size_t size_;      // the file's size and the black chunk's
  size_t at_ = 0;
};
