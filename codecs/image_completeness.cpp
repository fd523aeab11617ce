// The walks of image_completeness.h. Each format's check knows only as much of the format as the
// count needs: header fields for sizes, and the run-length or LZW codes that say how many pixels
// the data really holds. Where a header is something the decoder would refuse anyway, the check
// answers true and leaves the refusal to it.
#include "codecs/image_completeness.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "codecs/bmp_format.h"
#include "codecs/png_format.h"

namespace {

class Bytes {
 public:
  Bytes(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  size_t Size() const { return size_; }
  bool Has(size_t pos, size_t n) const { return pos <= size_ && n <= size_ - pos; }
  uint32_t Le(size_t pos, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(data_[pos + i]) << (8 * i);
    return v;
  }
  uint32_t Be(size_t pos, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | data_[pos + i];
    return v;
  }
  unsigned char operator[](size_t pos) const { return data_[pos]; }
  bool StartsWith(const char* magic) const {
    const size_t n = std::strlen(magic);
    return size_ >= n && std::memcmp(data_, magic, n) == 0;
  }

 private:
  const unsigned char* data_;
  size_t size_;
};

// ---- BMP: the headers and the rows of pixels must fit (run-length files have their own reader) ----

// The decoder reads a byte past the end of the file as 0, so a file cut inside its headers would
// still pass its header test and be decoded from zeros; and it counts the palette from the data
// offset, so an offset inside the headers gives a negative count that it lets through.
bool BmpComplete(const unsigned char* data, size_t size) {
  if (size < bmp::kOffsetHeaderSize + 4) return false;
  if (!bmp::KnownHeaderSize(bmp::ReadLe(data + bmp::kOffsetHeaderSize, 4))) return true;  // the decoder refuses it
  bmp::PixelHeader h;
  if (!bmp::ReadPixelHeader(data, size, h)) return false;
  // The decoder reads the code as a signed value: it refuses 4 and up, but takes those from 2^31 up
  // for uncompressed rows and reads a palette file's colours past its entries from its stack.
  if (!bmp::DefinedCompression(h.compression)) return false;
  // The headers as the decoder reads them: three colour masks follow a 40- or 56-byte header
  // whose pixels are bitfields.
  const bool masks = (h.header_size == 40 || h.header_size == 56) && h.compression == bmp::kBitfields &&
                     (h.bit_count == 16 || h.bit_count == 32);
  const uint64_t headers_end = bmp::kFileHeaderSize + uint64_t(h.header_size) + (masks ? 12 : 0);
  if (size < headers_end) return false;
  if (h.compression == bmp::kRle8 || h.compression == bmp::kRle4 || h.bit_count == 0 || h.bit_count > 32 || h.width <= 0)
    return true;
  if (h.pixel_data < headers_end) return false;
  const uint64_t height = uint64_t(h.height < 0 ? -h.height : h.height);
  return uint64_t(size) >= h.pixel_data + bmp::PixelBytes(uint64_t(h.width), height, h.bit_count);
}

// ---- TGA: raw pixels must fit; run-length packets must cover every pixel ----

bool TgaComplete(const Bytes& b) {
  if (!b.Has(0, 18)) return false;  // the descriptor byte is missing, and so is every pixel
  const unsigned map_type = b[1], type = b[2], map_bits = b[7], bits = b[16];
  const uint64_t map_length = b.Le(5, 2), width = b.Le(12, 2), height = b.Le(14, 2);
  const bool mapped = type == 1 || type == 9;
  const bool known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  if (!known || map_type > 1 || (mapped && map_type != 1) || width == 0 || height == 0 || bits == 0 || bits > 32)
    return true;
  const uint64_t pixel = (bits + 7) / 8;
  uint64_t pos = 18 + uint64_t(b[0]) + (map_type == 1 ? map_length * ((map_bits + 7) / 8) : 0);
  const uint64_t pixels = width * height;
  if (type < 9) return uint64_t(b.Size()) >= pos + pixels * pixel;
  for (uint64_t done = 0; done < pixels;) {
    if (pos >= b.Size()) return false;
    const unsigned packet = b[pos++];
    const uint64_t count = (packet & 0x7F) + 1;
    pos += packet & 0x80 ? pixel : count * pixel;
    if (pos > b.Size()) return false;
    done += count;
  }
  return true;
}

// ---- PSD: each decoded channel's raw bytes or run-length packets must be there ----

bool PsdComplete(const Bytes& b) {
  if (!b.Has(0, 26) || b.Be(4, 2) != 1) return true;
  const uint64_t channels = std::min<uint64_t>(b.Be(12, 2), 4);
  const uint64_t height = b.Be(14, 4), width = b.Be(18, 4), depth = b.Be(22, 2);
  if (channels == 0 || width == 0 || height == 0 || (depth != 8 && depth != 16)) return true;
  uint64_t pos = 26;
  for (int section = 0; section < 3; ++section) {  // colour data, resources, layers and masks
    if (!b.Has(pos, 4)) return false;
    pos += 4 + uint64_t(b.Be(pos, 4));
  }
  if (!b.Has(pos, 2)) return false;
  const uint32_t compression = b.Be(pos, 2);
  pos += 2;
  const uint64_t per_channel = width * height;
  if (compression == 0) return uint64_t(b.Size()) >= pos + channels * per_channel * (depth / 8);
  if (compression != 1) return true;
  pos += height * uint64_t(b.Be(12, 2)) * 2;  // the row lengths, which the decoder skips
  for (uint64_t c = 0; c < channels; ++c) {
    for (uint64_t done = 0; done < per_channel;) {
      if (pos >= b.Size()) return false;
      const unsigned code = b[pos++];
      if (code == 128) continue;
      const uint64_t count = code < 128 ? code + 1 : 257 - code;
      if (count > per_channel - done) return true;  // the decoder refuses it
      pos += code < 128 ? count : 1;
      if (pos > b.Size()) return false;
      done += count;
    }
  }
  return true;
}

// ---- GIF: the first image's LZW codes must produce all of its pixels ----

// Reads the codes of one image's data sub-blocks, least significant bit first.
class CodeReader {
 public:
  CodeReader(const Bytes& b, size_t pos) : b_(b), pos_(pos) {}
  // The next code of `bits` bits; false at the end of the data (a zero-length block or the file).
  bool Next(int bits, int& code) {
    while (have_ < bits) {
      if (block_left_ == 0) {
        if (pos_ >= b_.Size() || b_[pos_] == 0) return false;
        block_left_ = b_[pos_++];
      }
      if (pos_ >= b_.Size()) return false;
      buffer_ |= uint32_t(b_[pos_++]) << have_;
      have_ += 8;
      --block_left_;
    }
    code = int(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    have_ -= bits;
    return true;
  }

 private:
  const Bytes& b_;
  size_t pos_;
  size_t block_left_ = 0;
  uint32_t buffer_ = 0;
  int have_ = 0;
};

// Pixels the codes yield, counted through the lengths of the strings each code stands for.
bool LzwYields(const Bytes& b, size_t pos, int min_bits, uint64_t needed) {
  if (min_bits < 1 || min_bits > 11) return true;  // the decoder refuses it
  const int clear = 1 << min_bits, end = clear + 1;
  std::array<uint16_t, 4096> length{};
  for (int i = 0; i < clear; ++i) length[size_t(i)] = 1;
  CodeReader in(b, pos);
  int bits = min_bits + 1, next = clear + 2, previous = -1, code = 0;
  uint64_t pixels = 0;
  while (pixels < needed && in.Next(bits, code)) {
    if (code == clear) {
      bits = min_bits + 1, next = clear + 2, previous = -1;
      continue;
    }
    if (code == end) break;
    if (code > next || (code == next && previous < 0) || (previous < 0 && code >= clear)) return true;
    uint16_t yields = code == next ? uint16_t(length[size_t(previous)] + 1) : length[size_t(code)];
    if (previous >= 0 && next < 4096) {
      length[size_t(next)] = uint16_t(length[size_t(previous)] + 1);
      if (++next == (1 << bits) && bits < 12) ++bits;
    }
    pixels += yields;
    previous = code;
  }
  return pixels >= needed;
}

bool GifComplete(const Bytes& b) {
  if (!b.Has(0, 13)) return true;
  size_t pos = 13;
  if (b[10] & 0x80) pos += 3u << ((b[10] & 7) + 1);  // the global colour table
  while (b.Has(pos, 1)) {
    const unsigned block = b[pos++];
    if (block == 0x21) {  // an extension: a label, then sub-blocks up to an empty one
      ++pos;
      while (b.Has(pos, 1) && b[pos] != 0) pos += 1 + size_t(b[pos]);
      ++pos;
      continue;
    }
    if (block != 0x2C) return true;  // the decoder decides what else means
    if (!b.Has(pos, 9)) return false;
    const uint64_t width = b.Le(pos + 4, 2), height = b.Le(pos + 6, 2);
    const unsigned flags = b[pos + 8];
    pos += 9;
    if (flags & 0x80) pos += 3u << ((flags & 7) + 1);  // a local colour table
    if (!b.Has(pos, 1)) return false;
    return LzwYields(b, pos + 1, b[pos], width * height);
  }
  return false;  // no image
}

// ---- PNG: every chunk's data must be there ----

// The decoder grows its buffer for a data chunk to the length the chunk claims before it reads a
// byte of it, so a 200-byte file claiming a 2 GB chunk would cost 2 GB. Chunks after the end
// chunk are never read, nor is the end chunk's data or check value.
bool PngComplete(const unsigned char* data, size_t size) {
  png::ChunkReader chunks(data, size);
  png::Chunk chunk;
  while (chunks.Next(chunk)) {
  }
  return !chunks.CutShort();  // a file without its end chunk is refused by the decoder by itself
}

// The decoder's own test for files without a magic number: a plausible TGA header. It reads the
// first 17 bytes only; the 18th, the descriptor, it reads later, as 0 when the file ends first.
bool LooksLikeTga(const Bytes& b) {
  if (!b.Has(0, 17)) return false;
  const unsigned map_type = b[1], type = b[2], bits = b[16];
  if (map_type > 1) return false;
  if (!(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)) return false;
  return b.Le(12, 2) > 0 && b.Le(14, 2) > 0 && (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32);
}

}  // namespace

int ImageHeight(const unsigned char* data, size_t size, int queried_height) {
  if (queried_height >= 0 || !Bytes(data, size).StartsWith("BM")) return queried_height;
  return queried_height == std::numeric_limits<int>::min() ? 0 : -queried_height;
}

bool ImageDataComplete(const unsigned char* data, size_t size) {
  const Bytes b(data, size);
  if (b.StartsWith("BM")) return BmpComplete(data, size);
  if (b.StartsWith("GIF87a") || b.StartsWith("GIF89a")) return GifComplete(b);
  if (b.StartsWith("8BPS")) return PsdComplete(b);
  if (b.StartsWith("\x89PNG")) return PngComplete(data, size);
  if (b.StartsWith("#?")) return true;
  if (LooksLikeTga(b)) return TgaComplete(b);
  return true;
}
