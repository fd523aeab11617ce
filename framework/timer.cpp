// Timer threads, the tick mailbox to the main thread, and the millisecond clock.
#include "framework/timer.h"

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/event.h"
#include "framework/platform/system_driver.h"

namespace {

// The generation lets DrainTimerMessages drop ticks posted before the timer was stopped.
struct Message {
  int timer_id;
  unsigned generation;
};

struct Mailbox {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Message> messages;
};

Mailbox& TheMailbox() {
  // Allocated and never deleted, so it is not destroyed at exit while a ticker thread may still
  // post to it.
  static auto* box = new Mailbox;
  return *box;
}

// A running timer's thread and its stop signal; owned by the registry below.
struct Ticker {
  std::mutex mutex;
  std::condition_variable cv;
  bool stop = false;
  std::thread thread;
};

struct Registry {
  // Raw pointers: each timer erases its entry in StopTimer or in its destructor before it is
  // freed.
  std::map<int, TTimer*> live;  // main thread only
  std::map<int, std::unique_ptr<Ticker>> tickers;
  int next_id = 1;
};

Registry& TheRegistry() {
  static auto* r = new Registry;
  return *r;
}

void Run(Ticker* t, int id, unsigned generation, double hz) {
  using Clock = std::chrono::steady_clock;
  // 60 Hz gives a period of about 16.67 ms.
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
  auto next = Clock::now() + period;
  std::unique_lock lock(t->mutex);
  // wait_until returns true only once stop is set, ending the loop; each timeout with stop unset
  // posts one tick, and the next deadline counts from the previous one so ticks do not drift.
  while (!t->cv.wait_until(lock, next, [t] { return t->stop; })) {
    PostTimerMessage(id, generation);
    next += period;
    const auto now = Clock::now();
    if (next < now) next = now;  // after a stall, go on from now rather than bursting
  }
}

void StopTicker(int id) {
  auto& r = TheRegistry();
  auto it = r.tickers.find(id);
  if (it == r.tickers.end()) return;
  {
    // stop is set under the ticker's mutex so the waiting predicate cannot miss it before the
    // notify.
    std::lock_guard lock(it->second->mutex);
    it->second->stop = true;
  }
  it->second->cv.notify_all();
  // Joined before the erase so the thread never touches a freed Ticker.
  if (it->second->thread.joinable()) it->second->thread.join();
  r.tickers.erase(it);
}

}  // namespace

void PostTimerMessage(int timer_id, unsigned generation) {
  auto& box = TheMailbox();
  {
    std::lock_guard lock(box.mutex);
    box.messages.push_back({timer_id, generation});
  }
  box.cv.notify_all();
}

void DrainTimerMessages() {
  std::vector<Message> messages;
  {
    auto& box = TheMailbox();
    std::lock_guard lock(box.mutex);
    // Messages are taken under the lock and handled after it, so posting threads are not blocked
    // while events are emitted.
    messages.swap(box.messages);
  }
  for (const Message& m : messages) {
    auto& live = TheRegistry().live;
    auto it = live.find(m.timer_id);
    if (it == live.end() || it->second->generation != m.generation) continue;  // stopped meanwhile
    TTimer* timer = it->second;
    ++timer->ticks;
    // shared_from_this works here because CreateTimer creates every timer inside a shared_ptr.
    ObjectPtr source = timer->source ? timer->source : ObjectPtr(timer->shared_from_this());
    EmitEvent(std::make_shared<TEvent>(EVENT_TIMERTICK, std::move(source), timer->ticks));
  }
}

bool WaitTimerMessage(int timeout_ms) {
  auto& box = TheMailbox();
  std::unique_lock lock(box.mutex);
  return box.cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !box.messages.empty(); });
}

TTimer::~TTimer() {
  if (id) {
    StopTicker(id);
    TheRegistry().live.erase(id);
  }
}

TTimerPtr CreateTimer(double hz, ObjectPtr event_source) {
  auto& r = TheRegistry();
  // !(hz > 0) also refuses NaN; stopped timers leave live and so free their place.
  if (!(hz > 0) || static_cast<int>(r.live.size()) >= kMaxTimers) return nullptr;
  auto timer = std::make_shared<TTimer>();
  timer->id = r.next_id++;
  timer->hz = hz;
  // The thread posts with this generation; StopTimer increments the timer's, so messages still in
  // the mailbox no longer match.
  timer->generation = 1;
  timer->source = std::move(event_source);
  r.live[timer->id] = timer.get();
  auto ticker = std::make_unique<Ticker>();
  ticker->thread = std::thread(Run, ticker.get(), timer->id, timer->generation, hz);
  r.tickers[timer->id] = std::move(ticker);
  return timer;
}

int TimerTicks(const TTimerPtr& timer) {
  if (!timer) return 0;
  PollSystem();
  return timer->ticks;
}

int WaitTimer(const TTimerPtr& timer) {
  if (!timer || !TheRegistry().live.count(timer->id)) return 0;
  PollSystem();
  // Loops through WaitSystem(50) and PollSystem until a tick is counted; with ticks 7 and waited 4
  // the loop is skipped and 3 is returned.
  while (timer->ticks == timer->waited) {
    WaitSystem(50);
    PollSystem();
  }
  const int n = timer->ticks - timer->waited;
  timer->waited = timer->ticks;
  return n;
}

void StopTimer(const TTimerPtr& timer) {
  if (!timer || !timer->id) return;
  StopTicker(timer->id);
  TheRegistry().live.erase(timer->id);
  // id stays set, so the destructor's StopTicker and erase later find nothing and do nothing.
  ++timer->generation;
}

int CountTimers() { return static_cast<int>(TheRegistry().live.size()); }

uint32_t timeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The 64-bit millisecond count is cut to its low 32 bits, so the value wraps around.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Counts at or above 2^31 come out negative.
int MilliSecs() { return static_cast<int>(timeGetTime()); }

void Delay(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InitTimerModule() {
  InitRuntimeModule();
  InitEventQueueModule();
}
