// Timers and the millisecond clock. A timer ticks on a thread of its own; each tick reaches the
// main thread as a message, which is counted (and emits EVENT_TIMERTICK) when the main thread
// drains its messages: in PollSystem, every input query, WaitEvent and WaitTimer. At most 16
// timers exist at once.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/runtime.h"

constexpr int kMaxTimers = 16;

class TTimer : public Object, public std::enable_shared_from_this<TTimer> {
 public:
  ~TTimer() override;
  int id = 0;
  double hz = 0;
  ObjectPtr source;    // the tick events' source when given at creation; else the timer itself
  int ticks = 0;       // ticks counted so far
  int waited = 0;      // ticks already returned by WaitTimer
  unsigned generation = 0;
};
using TTimerPtr = std::shared_ptr<TTimer>;

// A timer ticking hz times a second. No object when hz is not positive or 16 timers exist.
TTimerPtr CreateTimer(double hz, ObjectPtr event_source = nullptr);
int TimerTicks(const TTimerPtr& timer);  // drains pending messages first
// Waits until the timer has ticked since the last WaitTimer and returns the number of ticks
// since then (at least 1); returns 0 at once for a stopped timer.
int WaitTimer(const TTimerPtr& timer);
// Stops the timer; ticks already on their way are ignored.
void StopTimer(const TTimerPtr& timer);
int CountTimers();

// Milliseconds on a monotonic clock (wraps after 49 days, like any 32-bit millisecond count).
uint32_t timeGetTime();
int MilliSecs();
void Delay(int ms);
