// Runtime errors, program end, line printing, the debug log and the application's identity.
#include "framework/runtime.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

namespace {

// Heap objects that are never freed, so the hook and the title stay usable even while the program
// is shutting down.
DebugLogHook& LogHook() {
  static DebugLogHook* hook = new DebugLogHook;
  return *hook;
}

std::string& Title() {
  static std::string* title = new std::string;
  return *title;
}

// An uncaught runtime error ends the program with its message on standard error.
[[noreturn]] void OnTerminate() {
  // The active exception is rethrown only to read its message. When terminate runs without one,
  // nothing is printed.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      std::fwrite(e.what(), 1, std::char_traits<char>::length(e.what()), stderr);
      std::fputc('\n', stderr);
    } catch (...) {
      std::fputs("Unhandled exception\n", stderr);
    }
  }
  // _Exit skips buffered-stream flushing and static destructors, so both streams are flushed by
  // hand first. As a POSIX exit status, -1 is seen as 255.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(-1);
}

}  // namespace

void ThrowRuntimeError(const std::string& message) { throw RuntimeError(message); }

// Unlike the terminate path, std::exit runs exit handlers and static destructors.
void EndProgram(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

void PrintLine(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  // Each byte is a code from 0 to 255. Codes of 0x80 and above become two UTF-8 bytes; for example
  // 0xE9 becomes C3 A9.
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out += "\r\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

namespace {

void AppendUtf8(std::string& out, char32_t code) {
  // Example: U+20AC gives E2 82 AC. 0x20AC >> 12 is 2, (0x20AC >> 6) & 0x3F is 2, and 0x20AC &
  // 0x3F is 0x2C.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void PrintLine(const std::u32string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char32_t c : text) AppendUtf8(out, c);
  out += "\r\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void DebugLog(const std::string& text) {
  if (LogHook()) LogHook()(text);
}

// Passing the returned hook back in restores the earlier state.
DebugLogHook SetDebugLogHook(DebugLogHook hook) {
  DebugLogHook previous = std::move(LogHook());
  LogHook() = std::move(hook);
  return previous;
}

void SetAppTitle(const std::string& title) { Title() = title; }
const std::string& AppTitle() { return Title(); }

std::string AppFile() {
  char buf[PATH_MAX];
  // readlink does not add a terminator, so the length it returns bounds the string. Failure gives
  // an empty path.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

// An empty AppFile gives an empty folder, which ChangeToAppDir skips.
std::string AppDir() { return std::filesystem::path(AppFile()).parent_path().string(); }

void ChangeToAppDir() {
  const std::string dir = AppDir();
  if (!dir.empty() && chdir(dir.c_str()) != 0) DebugLog("Cannot enter the application folder");
}

void InitRuntimeModule() {
  // The flag makes repeat calls, including those from the other initialisers, install the handler
  // only once.
  static bool done = false;
  if (done) return;
  done = true;
  std::set_terminate(OnTerminate);
}

void InitStringModule() { InitRuntimeModule(); }
void InitMapModule() { InitRuntimeModule(); }
void InitListModule() { InitRuntimeModule(); }
