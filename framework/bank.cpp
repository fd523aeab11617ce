// Byte banks with bounds-checked little-endian access.
#include "framework/bank.h"

#include <cstring>

#include "framework/stream.h"

namespace {

// Throws unless the bank exists and width bytes fit from offset. Testing size - offset against
// width avoids overflow in offset + width. Size 8: offset 4 with width 4 passes; offset 6 with
// width 4 fails because 8 - 6 = 2.
uint8_t* At(const TBankPtr& bank, int64_t offset, size_t width) {
  if (!bank || offset < 0 || static_cast<uint64_t>(offset) > bank->data.size() ||
      bank->data.size() - static_cast<size_t>(offset) < width)
    ThrowRuntimeError("Bank offset out of range");
  return bank->data.data() + offset;
}

// memcpy reads at any offset regardless of alignment.
template <class T>
T Peek(const TBankPtr& b, int64_t o) {
  T v;
  std::memcpy(&v, At(b, o, sizeof v), sizeof v);
  return v;
}

template <class T>
void Poke(const TBankPtr& b, int64_t o, T v) {
  std::memcpy(At(b, o, sizeof v), &v, sizeof v);
}

}  // namespace

// A size of zero or below gives an empty bank.
TBankPtr CreateBank(int64_t size) { return std::make_shared<TBank>(size > 0 ? static_cast<size_t>(size) : 0); }
int64_t BankSize(const TBankPtr& bank) { return bank ? static_cast<int64_t>(bank->data.size()) : 0; }
// A null bank is ignored; bytes added by growing are zero.
void ResizeBank(const TBankPtr& bank, int64_t size) {
  if (bank) bank->data.resize(size > 0 ? static_cast<size_t>(size) : 0, 0);
}
uint8_t* BankBuf(const TBankPtr& bank) { return bank ? bank->data.data() : nullptr; }

int PeekBankByte(const TBankPtr& b, int64_t o) { return Peek<uint8_t>(b, o); }
// Zero-extended, giving 0 to 65535; PeekBankByte likewise gives 0 to 255.
int PeekBankShort(const TBankPtr& b, int64_t o) { return Peek<uint16_t>(b, o); }
int32_t PeekBankInt(const TBankPtr& b, int64_t o) { return Peek<int32_t>(b, o); }
float PeekBankFloat(const TBankPtr& b, int64_t o) { return Peek<float>(b, o); }
// Only the low bits are stored: a byte poke of 300 stores 44.
void PokeBankByte(const TBankPtr& b, int64_t o, int v) { Poke(b, o, static_cast<uint8_t>(v)); }
void PokeBankShort(const TBankPtr& b, int64_t o, int v) { Poke(b, o, static_cast<uint16_t>(v)); }
void PokeBankInt(const TBankPtr& b, int64_t o, int32_t v) { Poke(b, o, v); }
void PokeBankFloat(const TBankPtr& b, int64_t o, float v) { Poke(b, o, v); }

TBankPtr LoadBank(const std::string& path) {
  TStreamPtr s = OpenFileForReading(path);
  if (!s) return nullptr;
  // The bank is sized from the stream's Size and filled by a single Read.
  auto bank = CreateBank(s->Size());
  s->Read(bank->data.data(), bank->data.size());
  return bank;
}
