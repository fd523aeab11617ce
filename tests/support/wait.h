// Waiting on what a program shows, for the tests that drive a real window: polls with a
// deadline, a signal one thread raises for another, and inputs sent again when a loaded program
// did not take them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testwait {

using Clock = std::chrono::steady_clock;

// Checks cond() every 50 ms until it holds; false when the deadline passes first.
template <class Cond>
bool WaitFor(Cond cond, double seconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!cond()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Sends an input until cond() holds, up to `seconds` in all; true when it held. A program on a
// loaded machine can miss a click (a menu that opens late takes the button's release for a
// choice and closes), so while cond() does not hold the input goes again after 10, 20, 40...
// seconds. send() checks that the input still makes sense (its window still there) and does
// nothing otherwise.
template <class Send, class Cond>
bool SendUntil(Send send, Cond cond, double seconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (double pause = 10;; pause *= 2) {
    if (cond()) return true;
    send();
    const double left = std::chrono::duration<double>(end - Clock::now()).count();
    if (WaitFor(cond, pause < left ? pause : left)) return true;
    if (Clock::now() > end) return false;
  }
}

// A flag one thread raises and another waits on.
class Signal {
 public:
  void Raise() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  bool Raised() {
    std::lock_guard<std::mutex> hold(mutex_);
    return raised_;
  }
  // True when the flag is raised within the time.
  bool Await(double seconds) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace testwait
