// Byte-string helpers named after the command language's string functions. Strings are plain
// 8-bit byte strings (no character set), positions are 1-based where the function says so, and
// every function takes its text by value and returns a new value. None has state or reports
// errors; out-of-range arguments give an empty or unchanged result, never an exception.
#pragma once

#include <string>

// The first n bytes; all of s when n >= its length; empty when n <= 0.
std::string Left(std::string s, int n);
// The last n bytes; empty when n is 0, negative, or greater than the length.
std::string Right(std::string s, int n);
// n bytes from 1-based position pos. n = 0 (or negative) runs to the end; pos <= 0 takes the
// first n bytes; a position past the end gives an empty string.
std::string Mid(std::string s, int pos, int n);
// 1-based position of the first t in s starting at 0-based offset start or later, 0 for none.
// An empty t is found at start itself.
int Instr(std::string s, std::string t, unsigned start);
// s with every occurrence of find replaced by repl, in one left-to-right pass (replaced text is
// not searched again). An empty find returns s unchanged.
std::string Replace(std::string s, std::string find, std::string repl);
// s without leading and trailing blanks and tabs (line ends are kept).
std::string Trim(std::string s);
int Len(std::string s);
// A one-byte string holding the low byte of value.
std::string Chr(int value);
// The first byte as a signed value (-128 to 127); 0 for an empty string.
int Asc(std::string s);
// The index-th field (from 1) of s between occurrences of delim; a leading or trailing delim is
// optional. An empty field yields the rest of the string from that point. Empty when index < 1
// or there is no such field.
std::string SplitField(std::string s, std::string delim, int index);
