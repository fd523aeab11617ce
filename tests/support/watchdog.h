// A limit on each step of a long test, so that a hang fails in seconds and names where it hung:
//
//   Watchdog dog(std::chrono::seconds(60));
//   for (...) { dog.Step("PositionEntity x = nan"); ...; }
//
// A thread of its own watches the clock: when one step outlasts the limit it prints the step's
// name on standard error and aborts the process. Each Step starts the clock again; the destructor
// stops the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Watch(); }) {}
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

  // Starts a new step: its clock starts now.
  void Step(std::string name) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      name_ = std::move(name);
      deadline_ = Clock::now() + limit_;
    }
    changed_.notify_all();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Watch() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stop_) {
      const auto deadline = deadline_;
      if (changed_.wait_until(hold, deadline, [&] { return stop_ || deadline_ != deadline; })) continue;
      std::fprintf(stderr, "watchdog: step \"%s\" outlasted %lld s\n", name_.c_str(),
                   static_cast<long long>(limit_.count()));
      std::fflush(stderr);
      std::abort();
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string name_ = "start";
  Clock::time_point deadline_ = Clock::now() + limit_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the fields above are set
};
