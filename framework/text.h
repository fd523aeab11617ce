// String functions over 8-bit strings. Positions are 1-based: the first character is at 1,
// and a search result of 0 means "not found".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Position of sub in text at or after position from (values below 1 count as 1); 0 if absent.
int FindSubstring(const std::string& text, const std::string& sub, int from = 1);
// The count characters that start at 1-based position start, clipped to the text: start 0 and
// count p yield the first p - 1 characters.
std::string SubstringAt(const std::string& text, int start, int count);
// Leading blanks, an optional sign and the digits that follow; anything else gives 0.
int StringToInt(const std::string& text);
// The longest leading decimal number ("1.5e3", "-.25"); anything else gives 0.
float StringToFloat(const std::string& text);
// Every occurrence of find replaced by with, left to right; an empty find changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& with);
// Blanks (codes up to 32) removed from both ends.
std::string TrimBlanks(const std::string& text);
std::string StringFromChar(int code);  // one character of that code (low 8 bits)
std::string StringFromCString(const char* text);  // no object gives ""
// A NUL-terminated copy the caller owns.
std::unique_ptr<char[]> StringToCString(const std::string& text);
std::string LongToString(int64_t value);
std::string ULongToString(uint64_t value);

// Path helpers; both "/" and "\" separate folders.
std::string ExtractDirectory(const std::string& path);       // "a/b/c.txt" -> "a/b"
std::string StripDir(const std::string& path);         // "a/b/c.txt" -> "c.txt"
std::string ExtractExt(const std::string& path);       // "a/b/c.txt" -> "txt"
std::string StripExtension(const std::string& path);   // "a/b/c.txt" -> "a/b/c"
std::string StripDirAndExt(const std::string& path);   // "a/b/c.txt" -> "c"
std::string CurrentDir();                              // the working directory, "/" separated
// Makes path (relative to the working directory; "\\" taken as "/") the working directory.
// False, with the working directory unchanged, when it is no folder that can be entered.
bool ChangeDir(const std::string& path);
