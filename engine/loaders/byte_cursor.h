// ByteCursor: reads little-endian values from a file held in memory. A read past the end gives 0
// (or the bytes that are there, for strings) and leaves the cursor at the end, so a reader walks a
// truncated or hostile file without overrunning it; the Has and Fits tests let a reader refuse a
// record that the file does not hold whole.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Pos() const { return pos_; }
  size_t Size() const { return bytes_.size(); }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool Has(size_t n) const { return Remaining() >= n; }
  // Moves to an absolute position, clamped to the end.
  void Seek(size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }
  void Skip(size_t n) { pos_ += n < Remaining() ? n : Remaining(); }

  // The bytes from the position on (Remaining() of them).
  const uint8_t* Here() const { return bytes_.data() + pos_; }
  // Up to n bytes from the position, which does not move.
  std::string_view Peek(size_t n) const {
    const size_t k = n < Remaining() ? n : Remaining();
    return {reinterpret_cast<const char*>(bytes_.data() + pos_), k};
  }

  uint8_t Byte() { return static_cast<uint8_t>(Unsigned(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  int16_t I16() { return static_cast<int16_t>(Unsigned(2)); }
  int32_t Int() { return static_cast<int32_t>(Unsigned(4)); }
  float Float() {
    const uint32_t bits = static_cast<uint32_t>(Unsigned(4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // Bytes up to the next zero byte (consumed, not returned) or the end.
  std::string String() {
    const std::string_view rest = Peek(Remaining());
    const size_t nul = rest.find('\0');
    const size_t len = nul == std::string_view::npos ? rest.size() : nul;
    Skip(len + 1);
    return std::string(rest.substr(0, len));
  }

  // True when a zero-terminated string starts here and at least fixed + count x size bytes
  // follow it (computed without overflow).
  bool StringFits(size_t fixed, size_t count = 0, size_t size = 0) const {
    const void* nul = std::memchr(bytes_.data() + pos_, 0, Remaining());
    if (!nul) return false;
    const size_t after = Remaining() - (static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes_.data()) - pos_ + 1);
    if (after < fixed) return false;
    return size == 0 || count <= (after - fixed) / size;
  }

 private:
  uint64_t Unsigned(size_t n) {
    if (!Has(n)) {
      pos_ = bytes_.size();
      return 0;
    }
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, bytes_.data() + pos_, n);  // the low n bytes of v, in file order
    } else {
      for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    }
    pos_ += n;
    return v;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};
