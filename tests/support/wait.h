// Waiting on what a program shows, for the tests that drive a real window: polls with a
// deadline, and a signal one thread raises for another.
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
