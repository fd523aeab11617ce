// Runtime errors, program end, line printing, the debug log and the crash handler.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "framework/runtime.h"

namespace {

// The death test matches its pattern against stderr, so the message must be the whole output
// there, on one line. Exit code 255 is how a status of -1 reads once it is cut to 8 bits.
TEST(RuntimeDeathTest, UncaughtRuntimeErrorPrintsAndExitsMinusOne) {
  // The body runs in a child process, so whatever InitRuntimeModule sets up exists only there and
  // does not carry over to later tests.
  EXPECT_EXIT(
      {
        InitRuntimeModule();
        // Nothing catches it: the same road as an error escaping the program's main.
        []() noexcept { ThrowRuntimeError("Couldn't find BSP file!"); }();
      },
      ::testing::ExitedWithCode(255), "^Couldn't find BSP file!\n$");
}

// Each EXPECT_EXIT runs in its own child, so the first exit does not stop the second. Code 7 shows
// that the value is passed through unchanged rather than mapped to success or failure.
TEST(RuntimeDeathTest, EndProgramUsesTheGivenCode) {
  EXPECT_EXIT(EndProgram(0), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(EndProgram(7), ::testing::ExitedWithCode(7), "");
}

TEST(Runtime, RuntimeErrorsCanBeCaught) {
  try {
    ThrowRuntimeError("caught");
    // Reached only if ThrowRuntimeError returned instead of throwing.
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.what(), "caught");
  }
}

TEST(Runtime, PrintLineEndsWithCrLfAndWritesUtf8) {
  ::testing::internal::CaptureStdout();
  PrintLine("Found 3 Textures.");
  // The byte 0xE9 is taken as a single character and written as the two UTF-8 bytes C3 A9. The
  // empty line below still gets its CR LF.
  PrintLine("caf\xE9");
  PrintLine("");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Found 3 Textures.\r\ncaf\xC3\xA9\r\n\r\n");
}

TEST(Runtime, PrintLineOfCodePointsWritesEveryWidthOfUtf8) {
  ::testing::internal::CaptureStdout();
  // U+2026 covers the three-byte UTF-8 case.
  PrintLine(U"  Linking\u2026 Program=3");
  // 0xD800 (a lone surrogate) and 0x110000 (past the last code point) each come out as U+FFFD,
  // written EF BF BD. The other values cover the one-, two- and four-byte widths.
  PrintLine(std::u32string{U'a', 0xE9, 0x1F600, 0xD800, 0x110000});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  Linking\xE2\x80\xA6 Program=3\r\n"
            "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD\r\n");
}

TEST(Runtime, DebugLogPrintsNothingButReachesTheHook) {
  std::vector<std::string> lines;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  DebugLog("silent");
  // SetDebugLogHook returns the hook it replaces, and that hook is put back two lines below,
  // silencing the log again.
  auto previous = SetDebugLogHook([&](const std::string& l) { lines.push_back(l); });
  DebugLog("FBO created");
  SetDebugLogHook(previous);
  DebugLog("silent again");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(lines, std::vector<std::string>{"FBO created"});
}

// Runs in a child because it changes the working directory, which would otherwise shift every
// later test that uses relative paths.
TEST(RuntimeDeathTest, ChangeToAppDirEntersTheProgramsFolder) {
  EXPECT_EXIT(
      {
        ChangeToAppDir();
        std::exit(std::filesystem::current_path() == std::filesystem::path(AppDir()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Runtime, AppFileIsThisProgram) {
  EXPECT_NE(AppFile().find("test_framework"), std::string::npos);
  // AppDir is the program's folder without a trailing slash, and AppFile is that folder joined
  // with the binary's name.
  EXPECT_EQ(AppDir() + "/" + "test_framework", AppFile());
  SetAppTitle("Title");
  EXPECT_EQ(AppTitle(), "Title");
}

TEST(CrashDeathTest, NamesTheExceptionAndExitsNonZero) {
  // The threadsafe style re-executes the binary for the child instead of forking, so the crash
  // handler is installed in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each pair of signal and si_code maps to one EXCEPTION_ name, and a signal with no mapping gets
  // EXCEPTION_UNKNOWN.
  const struct { int sig; int code; const char* name; } cases[] = {
      {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {SIGFPE, FPE_FLTINV, "EXCEPTION_FLT_INVALID_OPERATION"},
      {SIGILL, ILL_ILLOPC, "EXCEPTION_ILLEGAL_INSTRUCTION"},
      {SIGBUS, BUS_ADRALN, "EXCEPTION_DATATYPE_MISALIGNMENT"},
      {SIGTRAP, TRAP_BRKPT, "EXCEPTION_BREAKPOINT"},
      {SIGUSR1, 0, "EXCEPTION_UNKNOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(CrashExceptionName(c.sig, c.code), c.name);
  }
  // A real fault: the handler reports it and the exit code is not 0.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");  // no message box to wait on
        InstallCrashHandler();
        std::raise(SIGSEGV);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      "EXCEPTION_ACCESS_VIOLATION");
}

}  // namespace
