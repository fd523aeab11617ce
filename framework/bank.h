// TBank: a block of bytes with little-endian peeks and pokes. An offset outside the bank raises
// the runtime error "Bank offset out of range" instead of touching memory outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/runtime.h"

class TBank : public Object {
 public:
  explicit TBank(size_t size) : data(size, 0) {}
  std::vector<uint8_t> data;
};
using TBankPtr = std::shared_ptr<TBank>;

TBankPtr CreateBank(int64_t size);  // zero-filled; a negative size gives an empty bank
int64_t BankSize(const TBankPtr& bank);
void ResizeBank(const TBankPtr& bank, int64_t size);  // keeps the bytes that still fit, zero-fills
uint8_t* BankBuf(const TBankPtr& bank);
int PeekBankByte(const TBankPtr& bank, int64_t offset);
int PeekBankShort(const TBankPtr& bank, int64_t offset);
int32_t PeekBankInt(const TBankPtr& bank, int64_t offset);
float PeekBankFloat(const TBankPtr& bank, int64_t offset);
void PokeBankByte(const TBankPtr& bank, int64_t offset, int value);
void PokeBankShort(const TBankPtr& bank, int64_t offset, int value);
void PokeBankInt(const TBankPtr& bank, int64_t offset, int32_t value);
void PokeBankFloat(const TBankPtr& bank, int64_t offset, float value);
// The whole file in a bank; no object when it does not open.
TBankPtr LoadBank(const std::string& path);
