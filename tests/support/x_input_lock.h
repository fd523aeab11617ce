// One test at a time on an X display's input: tests that open windows or send real input take
// turns through a lock file named after the display.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Holds the display's input for one test. There is one pointer and one keyboard focus per X
// display, so tests that open windows or send real input (which ctest may run side by side)
// take turns: the lock is a file named after the display, held until the object goes.
class XInputLock {
 public:
  XInputLock() {
    // A death-test child runs while its parent holds the lock on its behalf.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    std::string name = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "none";
    for (char& c : name) c = (c == ':' || c == '/' || c == '.') ? '_' : c;
    fd_ = open(("/tmp/quellmoor-x-input" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~XInputLock() {
    if (fd_ >= 0) close(fd_);
  }
  XInputLock(const XInputLock&) = delete;
  XInputLock& operator=(const XInputLock&) = delete;

 private:
  int fd_ = -1;
};
