// Real X input for the windowed tests: runs xdotool and finds windows by title.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "framework/event.h"
#include "framework/timer.h"
#include "support/gl_context.h"
#include "support/x_input_lock.h"

inline bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// Base of the fixtures that open windows or send real input: ended without a display (a failure
// unless the developer opted into skipping, see GRAPHICS_MISSING), and
// holding the display's input from set-up until the fixture goes.
class XDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GRAPHICS_MISSING("no X display or no xdotool (run under xvfb-run)");
    lock_ = std::make_unique<XInputLock>();
  }

 private:
  std::unique_ptr<XInputLock> lock_;

 protected:
  static bool Unready() { return IsSkipped() || HasFatalFailure(); }
};

// Runs xdotool with the arguments; false when it fails or takes more than 20 seconds.
inline bool Xdo(const std::string& args) {
  return std::system(("timeout 20 xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command, trailing blanks removed.
inline std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The id of the visible window titled exactly title, waiting up to 60 seconds; "" when none.
// Windows are listed by class and compared by name one by one: a name search misses windows
// whose title property is not in the encoding it expects.
inline std::string FindWindow(const std::string& title) {
  const uint32_t start = timeGetTime();
  while (timeGetTime() - start < 60000) {
    const std::string ids = Capture("timeout 10 xdotool search --onlyvisible --class '.' 2>/dev/null");
    size_t pos = 0;
    while (pos < ids.size()) {
      size_t end = ids.find('\n', pos);
      if (end == std::string::npos) end = ids.size();
      const std::string id = ids.substr(pos, end - pos);
      if (!id.empty() && Capture("timeout 10 xdotool getwindowname " + id + " 2>/dev/null") == title) return id;
      pos = end + 1;
    }
    Delay(100);
  }
  return {};
}

// Drains window messages until done() holds or the time runs out (generous: a loaded CI
// machine may be slow); true when done() held.
inline bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 60000) {
  const uint32_t start = timeGetTime();
  while (!done()) {
    if (timeGetTime() - start > static_cast<uint32_t>(timeout_ms)) return false;
    PollSystem();
    WaitSystem(10);
  }
  return true;
}
