// String and path functions over 8-bit strings.
#include "framework/text.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Either separator counts; npos when the path has none.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int FindSubstring(const std::string& text, const std::string& sub, int from) {
  if (from < 1) from = 1;
  // Position size + 1 is still allowed, where only an empty sub can match: "ab", "", from 3 gives
  // 3.
  if (static_cast<size_t>(from) > text.size() + 1) return 0;
  // With "abcabc", "bc" and from 3 the search starts at index 2, finds index 4 and returns 5.
  const size_t at = text.find(sub, static_cast<size_t>(from - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string SubstringAt(const std::string& text, int start, int count) {
  // 64-bit so start + count cannot overflow; start 0 and count 3 on "abcd" clip to [1, 4) and give
  // "abc".
  int64_t first = start, last = int64_t{start} + count;  // [first, last) in 1-based positions
  if (first < 1) first = 1;
  if (last > static_cast<int64_t>(text.size()) + 1) last = static_cast<int64_t>(text.size()) + 1;
  if (last <= first) return {};
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first));
}

int StringToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;  // wraps like a 32-bit integer on overflow
  // "12ab" stops at "a" and gives 12; "4294967296" wraps to 0.
  for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  // Negation is done unsigned: "-2147483648" collects 2147483648, and 0 minus it converts back to
  // -2147483648.
  return static_cast<int>(negative ? 0u - value : value);
}

float StringToFloat(const std::string& text) {
  // strtod would also take hex, "inf" and "nan"; only plain decimal numbers count here.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  const size_t begin = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // With no digit before any exponent, "e5" or "." gives 0.
  if (digits == 0) return 0.0f;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An "e" is taken only when a digit follows, so "1.5e" reads as 1.5.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // strtod sees only the checked span, so "0x10" passes just "0" and gives 0.
  const std::string number = text.substr(begin, i - begin);
  return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& with) {
  // An empty find would match at every position without the search moving on.
  if (find.empty()) return text;
  std::string out;
  size_t pos = 0;
  // The search resumes in text after each match, so inserted text is never rescanned: "aaa" with
  // "aa" replaced by "a" gives "aa".
  for (size_t at; (at = text.find(find, pos)) != std::string::npos; pos = at + find.size()) {
    out.append(text, pos, at - pos);
    out += with;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string TrimBlanks(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= 32) ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= 32) --b;
  return text.substr(a, b - a);
}

// Only the low byte counts: 321 gives "A".
std::string StringFromChar(int code) { return std::string(1, static_cast<char>(code & 0xFF)); }

std::string StringFromCString(const char* text) { return text ? std::string(text) : std::string(); }

std::unique_ptr<char[]> StringToCString(const std::string& text) {
  auto out = std::make_unique<char[]>(text.size() + 1);
  // Embedded NUL bytes are copied too; a C reader stops at the first.
  std::memcpy(out.get(), text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

std::string LongToString(int64_t value) { return std::to_string(value); }
std::string ULongToString(uint64_t value) { return std::to_string(value); }

std::string ExtractDirectory(const std::string& path) {
  const size_t sep = LastSeparator(path);
  // "/a" gives "" as well, since the separator at index 0 keeps nothing before it.
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string StripDir(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string ExtractExt(const std::string& path) {
  const std::string name = StripDir(path);
  const size_t dot = name.rfind('.');
  // Only the last name is searched, so "a.b/c" gives ""; ".bashrc" gives "bashrc".
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string StripExtension(const std::string& path) {
  const size_t sep = LastSeparator(path);
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/c" comes back unchanged.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

std::string StripDirAndExt(const std::string& path) { return StripExtension(StripDir(path)); }

std::string CurrentDir() {
  std::error_code ec;
  // On failure the error code is set and the returned path is empty, so this gives "".
  std::string dir = std::filesystem::current_path(ec).string();
  return ReplaceAll(dir, "\\", "/");
}

bool ChangeDir(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::current_path(ReplaceAll(path, "\\", "/"), ec);
  return !ec;
}
