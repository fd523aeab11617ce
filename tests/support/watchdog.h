// A guard against steps that never end: a thread that aborts the test binary, naming the step
// on standard error, when one step outlasts the limit. A hang then fails in seconds with the
// call that hung instead of freezing the run.
//
//   Watchdog dog(std::chrono::seconds(60));
//   dog.Step("TerrainY NaN");  // the clock starts again for each step
//   ...
// The destructor stops the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Watchdog(Clock::duration limit) : limit_(limit), deadline_(Clock::now() + limit) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Names the step that starts now; it has the whole limit to itself.
  void Step(std::string name) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      step_ = std::move(name);
      deadline_ = Clock::now() + limit_;
    }
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stop_) {
      const Clock::time_point deadline = deadline_;
      if (changed_.wait_until(hold, deadline, [&] { return stop_ || deadline_ != deadline; })) continue;
      const double seconds = std::chrono::duration<double>(limit_).count();
      std::fprintf(stderr, "Watchdog: step \"%s\" did not end within %g s\n", step_.c_str(), seconds);
      std::fflush(stderr);
      std::abort();
    }
  }

  const Clock::duration limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string step_ = "(before the first step)";
  Clock::time_point deadline_;
  bool stop_ = false;
  std::thread thread_;
};
