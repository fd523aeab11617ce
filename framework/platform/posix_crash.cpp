// The crash handler over POSIX signals: each fatal signal is reported under the name of the
// matching processor exception, on standard error and (with a display) in a message box, and
// the program ends with a non-zero exit code so that a crash never passes for success.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "framework/runtime.h"

namespace {

constexpr int kCrashExitCode = 3;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

void WriteErr(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void OnCrash(int sig, siginfo_t* info, void*) {
  const char* name = CrashExceptionName(sig, info ? info->si_code : 0);
  WriteErr(name);
  WriteErr("\n");
  const char* display = std::getenv("DISPLAY");
  if (display && *display) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Windows exception", name, nullptr);
  _exit(kCrashExitCode);
}

}  // namespace

const char* CrashExceptionName(int sig, int code) {
  switch (sig) {
    case SIGSEGV:
      return "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
      return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "EXCEPTION_FLT_INVALID_OPERATION";
        default: return "EXCEPTION_UNKNOWN";
      }
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION" : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
      return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
    default:
      return "EXCEPTION_UNKNOWN";
  }
}

void InstallCrashHandler() {
  // Its own stack, so that a stack overflow can still be reported.
  static char* alt_stack = new char[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = 64 * 1024;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnCrash;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}
