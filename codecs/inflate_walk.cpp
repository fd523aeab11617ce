// The walk of inflate_walk.h. Every step mirrors a step of the image library's inflater: its bit
// reader (which fills a 32-bit buffer a byte at a time to more than 24 bits, reads zeros past the
// end, and refuses a Huffman code when fewer than 16 bits are left at the end), its code tables
// (which refuse over-full lengths but take incomplete ones) and its checks. The walk must never
// stop where the inflater goes on, or a copy after that point would go unseen; where the inflater
// refuses the stream, the walk stops too, and the decoder refuses the file by itself. It runs only
// on streams zlib refuses (codecs/png_guard.h), so it keeps the inflater's own bit buffer
// throughout rather than a faster one whose hand-over at the end would need proving.
#include "codecs/inflate_walk.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kFastBits = 10;
constexpr int kSymbols = 288;

int Reverse16(uint32_t n) {
  n = ((n & 0xAAAA) >> 1) | ((n & 0x5555) << 1);
  n = ((n & 0xCCCC) >> 2) | ((n & 0x3333) << 2);
  n = ((n & 0xF0F0) >> 4) | ((n & 0x0F0F) << 4);
  n = ((n & 0xFF00) >> 8) | ((n & 0x00FF) << 8);
  return int(n);
}

// A canonical Huffman code: a table for codes of up to kFastBits bits, read from the low bits of
// the bit buffer, and the first code and symbol of each length for the longer ones.
struct Code {
  std::array<uint16_t, 1 << kFastBits> fast;  // (length << 9) | symbol, 0 where no short code fits
  int first_code[16];
  int end_code[17];  // one past the last code of each length, left-aligned to 16 bits
  int first_symbol[16];
  uint16_t symbol[kSymbols];  // symbols in code order

  // False, as the inflater's refusal, for more codes of one length than the length can hold or
  // codes that run past the last of their length.
  bool Build(const uint8_t* lengths, int count) {
    int sizes[17] = {};
    fast.fill(0);
    for (int i = 0; i < count; ++i) ++sizes[lengths[i]];
    sizes[0] = 0;
    for (int i = 1; i < 16; ++i)
      if (sizes[i] > (1 << i)) return false;
    int next_code[16] = {};
    for (int i = 1, code = 0, k = 0; i < 16; ++i) {
      next_code[i] = first_code[i] = code;
      first_symbol[i] = k;
      code += sizes[i];
      if (sizes[i] && code - 1 >= (1 << i)) return false;
      end_code[i] = code << (16 - i);
      code <<= 1;
      k += sizes[i];
    }
    end_code[16] = 0x10000;
    for (int i = 0; i < count; ++i) {
      const int s = lengths[i];
      if (!s) continue;
      symbol[next_code[s] - first_code[s] + first_symbol[s]] = uint16_t(i);
      if (s <= kFastBits)
        for (int j = Reverse16(uint32_t(next_code[s])) >> (16 - s); j < (1 << kFastBits); j += 1 << s)
          fast[size_t(j)] = uint16_t(s << 9 | i);
      ++next_code[s];
    }
    return true;
  }

  // The symbol whose code starts the low bits of `bits` (at least 16 of them the inflater's own),
  // its length in length; -1 where no code fits, as for the inflater.
  int Decode(uint32_t bits, int& length) const {
    if (const int b = fast[bits & ((1u << kFastBits) - 1)]) {
      length = b >> 9;
      return b & 511;
    }
    const int k = Reverse16(bits);
    int s = kFastBits + 1;
    while (k >= end_code[s]) ++s;
    if (s >= 16) return -1;
    length = s;
    return symbol[(k >> (16 - s)) - first_code[s] + first_symbol[s]];
  }
};

// Code lengths of the fixed codes.
const std::array<uint8_t, kSymbols> kFixedLengths = [] {
  std::array<uint8_t, kSymbols> lengths{};
  for (int i = 0; i < kSymbols; ++i) lengths[size_t(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  return lengths;
}();
const std::array<uint8_t, 32> kFixedDistanceLengths = [] {
  std::array<uint8_t, 32> lengths;
  lengths.fill(5);
  return lengths;
}();

// Lengths and distances of the length and distance symbols, as the inflater's tables give them:
// 0 for the symbols the format leaves undefined.
constexpr int kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,   0};
constexpr int kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
constexpr int kDistanceBase[32] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,
                                   49,  65,  97,  129, 193, 257,  385,  513,  769,  1025, 1537,
                                   2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0, 0};
constexpr int kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

enum class Step { kGoOn, kRefused, kUnwrittenCopy };

class Walk {
 public:
  Walk(std::span<const unsigned char> in, uint64_t reach) : in_(in), reach_(reach) {}

  Step Stream(bool zlib_header) {
    if (zlib_header && !Header()) return Step::kRefused;
    bool final = false;
    do {
      final = Receive(1) != 0;
      const uint32_t type = Receive(2);
      Step step = Step::kRefused;
      if (type == 0) step = Stored();
      else if (type == 1) step = Huffman(fixed_length_, fixed_distance_);
      else if (type == 2) step = CodesBuilt() ? Huffman(length_, distance_) : Step::kRefused;
      if (broken_) return Step::kRefused;
      if (step != Step::kGoOn) return step;
    } while (!final);
    return Step::kGoOn;
  }

 private:
  // ---- The inflater's bit reader ----

  bool AtEnd() const { return pos_ >= in_.size(); }
  uint32_t Get() { return AtEnd() ? 0 : in_[pos_++]; }

  void Fill() {
    // The inflater's own guard against a buffer that holds more than it counts: it ends the data.
    // Its bit count never goes below zero on any stream; were it to, the walk stops.
    if (bits_ < 0) {
      broken_ = true;
      return;
    }
    do {
      if (code_ >= (1u << bits_)) {
        pos_ = in_.size();
        return;
      }
      code_ |= Get() << bits_;
      bits_ += 8;
    } while (bits_ <= 24);
  }

  uint32_t Receive(int n) {
    if (bits_ < n) Fill();
    const uint32_t k = code_ & ((1u << n) - 1);
    code_ >>= n;
    bits_ -= n;
    return k;
  }

  int Decode(const Code& code) {
    if (bits_ < 16) {
      if (AtEnd()) return -1;
      Fill();
    }
    int length = 0;
    const int symbol = code.Decode(code_, length);
    if (symbol < 0) return -1;
    code_ >>= length;
    bits_ -= length;
    return symbol;
  }

  // ---- The stream ----

  bool Header() {
    const uint32_t cmf = Get(), flg = Get();
    return !AtEnd() && (cmf * 256 + flg) % 31 == 0 && !(flg & 32) && (cmf & 15) == 8;
  }

  Step Stored() {
    if (bits_ & 7) Receive(bits_ & 7);
    uint32_t header[4];
    int k = 0;
    while (bits_ > 0 && k < 4) {
      header[k++] = code_ & 255;
      code_ >>= 8;
      bits_ -= 8;
    }
    if (bits_ != 0) return Step::kRefused;
    while (k < 4) header[k++] = Get();
    const uint32_t length = header[1] * 256 + header[0], check = header[3] * 256 + header[2];
    if (check != (length ^ 0xFFFF) || length > in_.size() - std::min(pos_, in_.size())) return Step::kRefused;
    pos_ += length;
    written_ += length;
    return Step::kGoOn;
  }

  bool CodesBuilt() {
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int literals = int(Receive(5)) + 257, distances = int(Receive(5)) + 1, code_lengths = int(Receive(4)) + 4;
    const int total = literals + distances;
    uint8_t sizes[19] = {};
    for (int i = 0; i < code_lengths; ++i) sizes[kOrder[i]] = uint8_t(Receive(3));
    if (!length_code_.Build(sizes, 19)) return false;
    uint8_t lengths[286 + 32 + 137];
    int n = 0;
    while (n < total && !broken_) {
      int c = Decode(length_code_);
      if (c < 0) return false;
      if (c < 16) {
        lengths[n++] = uint8_t(c);
        continue;
      }
      uint8_t fill = 0;
      if (c == 16) {
        c = int(Receive(2)) + 3;
        if (n == 0) return false;
        fill = lengths[n - 1];
      } else if (c == 17) {
        c = int(Receive(3)) + 3;
      } else {
        c = int(Receive(7)) + 11;
      }
      if (total - n < c) return false;
      std::memset(lengths + n, fill, size_t(c));
      n += c;
    }
    return n == total && length_.Build(lengths, literals) && distance_.Build(lengths + literals, distances);
  }

  // One block's symbols, up to its end code.
  Step Huffman(const Code& lengths, const Code& distances) {
    while (!broken_) {
      int z = Decode(lengths);
      if (z < 0) return Step::kRefused;
      if (z < 256) {
        ++written_;
        continue;
      }
      if (z == 256) return Step::kGoOn;
      z -= 257;
      uint64_t length = uint64_t(kLengthBase[z]);
      if (kLengthExtra[z]) length += Receive(kLengthExtra[z]);
      z = Decode(distances);
      if (z < 0) return Step::kRefused;
      uint64_t distance = uint64_t(kDistanceBase[z]);
      if (kDistanceExtra[z]) distance += Receive(kDistanceExtra[z]);
      if (written_ < distance) return Step::kRefused;
      if (distance == 0 && length > 0 && written_ < reach_) return Step::kUnwrittenCopy;
      written_ += length;
    }
    return Step::kRefused;
  }

  std::span<const unsigned char> in_;
  uint64_t reach_;  // the bytes of the output that are read
  size_t pos_ = 0;
  uint32_t code_ = 0;
  int bits_ = 0;
  bool broken_ = false;
  uint64_t written_ = 0;
  Code length_code_, length_, distance_;
  static const Code fixed_length_, fixed_distance_;
};

Code FixedCode(const uint8_t* lengths, int count) {
  Code code;
  code.Build(lengths, count);
  return code;
}
const Code Walk::fixed_length_ = FixedCode(kFixedLengths.data(), kSymbols);
const Code Walk::fixed_distance_ = FixedCode(kFixedDistanceLengths.data(), 32);

}  // namespace

bool InflateCopiesUnwritten(std::span<const unsigned char> stream, bool zlib_header, uint64_t reach) {
  Walk walk(stream, reach);
  return walk.Stream(zlib_header) == Step::kUnwrittenCopy;
}
