// The seam between the event loop and the libraries that deliver window-system messages (the
// video layer and the widget toolkit). Each registers a driver while it has windows open.
#pragma once

class SystemDriver {
 public:
  virtual ~SystemDriver() = default;
  virtual void Poll() = 0;                // emit the events of every pending message
  // Blocks up to timeout_ms; true when a message may be pending.
  virtual bool Wait(int timeout_ms) = 0;
};

void RegisterSystemDriver(SystemDriver* driver);
void UnregisterSystemDriver(SystemDriver* driver);

// Timer ticks cross from the timer threads to the main thread through this mailbox.
void PostTimerMessage(int timer_id, unsigned generation);
void DrainTimerMessages();                 // on the main thread: counts ticks, emits events
bool WaitTimerMessage(int timeout_ms);     // true when a message is waiting

// The polled input state sees every event before the hooks do.
class TEvent;
void UpdateInputState(const TEvent& event);
