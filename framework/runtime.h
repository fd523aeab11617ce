// Runtime of the platform layer: the object base, runtime errors, program end, line printing,
// the debug log, the application's title and file name, and the once-only module initialisers.
// Strings are 8-bit (one byte per character, codes 0-255); printed text is converted to UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Base of every framework object. Objects are shared: the last reference frees them.
class Object {
 public:
  virtual ~Object() = default;
};
using ObjectPtr = std::shared_ptr<Object>;

// A string carried as an object (event data, hook contexts, map values).
class TString : public Object {
 public:
  explicit TString(std::string v) : value(std::move(v)) {}
  std::string value;
};

// The error object of a runtime error. Uncaught, it ends the program: the message goes to
// standard error as 8-bit text and the exit code is -1.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void ThrowRuntimeError(const std::string& message);

// Ends the program at once with the given exit code; standard output is flushed first.
[[noreturn]] void EndProgram(int code = 0);

// Writes text and CR LF to standard output (8-bit text converted to UTF-8) and flushes.
void PrintLine(const std::string& text);
// The same for a line whose characters may lie above 255 (one code point per element), which an
// 8-bit string cannot hold. Code points beyond U+10FFFF and surrogates print as U+FFFD.
void PrintLine(const std::u32string& text);

// The debug log prints nothing. A hook, when set, receives every line (tests use it).
using DebugLogHook = std::function<void(const std::string&)>;
void DebugLog(const std::string& text);
DebugLogHook SetDebugLogHook(DebugLogHook hook);  // returns the previous hook

// The application's title (window captions, message boxes) and the executable's file name.
void SetAppTitle(const std::string& title);
const std::string& AppTitle();
std::string AppFile();  // absolute path of the running executable
std::string AppDir();   // its folder

// Makes the executable's folder the current directory.
void ChangeToAppDir();

// Installs the crash handler: a fatal signal prints the matching exception name on standard
// error, shows it in a message box titled "Windows exception" when a display is present, and
// ends the program with a non-zero exit code.
void InstallCrashHandler();
// The exception name reported for a signal and its detail code (siginfo's si_code), such as
// "EXCEPTION_ACCESS_VIOLATION" or "EXCEPTION_INT_DIVIDE_BY_ZERO"; "EXCEPTION_UNKNOWN" otherwise.
const char* CrashExceptionName(int signal_number, int code);

// Once-only module initialisers. Each first initialises the runtime, then the modules it needs.
// Calling one again does nothing.
void InitRuntimeModule();      // runtime errors become fatal with exit code -1
void InitStringModule();
void InitMapModule();
void InitListModule();
void InitEventQueueModule();  // also: SIGTERM and SIGINT become terminate requests
void InitTimerModule();
void InitOggLoaderModule();    // Ogg Vorbis sound loader
void InitDirectSoundModule();  // the audio output driver
void InitBmpLoaderModule();    // pixmap loaders by format
void InitTgaLoaderModule();
void InitJpgLoaderModule();
void InitPngLoaderModule();
void InitGL2DDriverModule();   // makes the OpenGL 2D driver the default graphics driver
void InitGuiModule();
void InitWin32GuiModule();     // the native widget driver of the GUI module
