// String helpers; see string_utils.h for the exact rules of each.
#include "engine/scene/string_utils.h"

#include <cstddef>

std::string Left(std::string s, int n) {
  if (n <= 0) return {};
  if (static_cast<size_t>(n) >= s.size()) return s;
  return s.substr(0, static_cast<size_t>(n));
}

std::string Right(std::string s, int n) {
  const auto count = static_cast<unsigned>(n);  // a negative count is huge, so it gives empty
  if (count == 0 || count > s.size()) return {};
  return s.substr(s.size() - count);
}

std::string Mid(std::string s, int pos, int n) {
  const auto count = static_cast<unsigned>(n);  // a negative count runs to the end
  if (pos <= 0) {
    if (n == 0) return s;
    return s.substr(0, count);  // the count is not shortened by the distance of pos from 1
  }
  const size_t start = static_cast<size_t>(pos) - 1;
  if (start > s.size()) return {};  // substr would throw past the end
  return s.substr(start, n == 0 ? std::string::npos : count);
}

int Instr(std::string s, std::string t, unsigned start) {
  const size_t at = s.find(t, start);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Replace(std::string s, std::string find, std::string repl) {
  if (find.empty()) return s;
  std::string out;
  size_t from = 0;
  for (size_t at = s.find(find); at != std::string::npos; at = s.find(find, from)) {
    out.append(s, from, at - from);
    out += repl;
    from = at + find.size();
  }
  out.append(s, from, std::string::npos);
  return out;
}

std::string Trim(std::string s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

int Len(std::string s) { return static_cast<int>(s.size()); }

std::string Chr(int value) { return std::string(1, static_cast<char>(value & 0xFF)); }

int Asc(std::string s) { return s.empty() ? 0 : static_cast<signed char>(s[0]); }

std::string SplitField(std::string s, std::string delim, int index) {
  if (index < 1) return {};
  const int d = Len(delim);
  if (Left(s, d) != delim) s = delim + s;
  if (Right(s, d) != delim) s += delim;
  int p = Instr(s, delim, 0);
  for (int i = 1;; ++i) {
    const int q = Instr(s, delim, static_cast<unsigned>(p));
    if (q == 0) return {};
    if (i == index) return Mid(s, p + d, q - (p + d));
    p = q;
  }
}
