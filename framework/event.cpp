// Hooks, event emission, the coalescing event queue and the message pump.
#include "framework/event.h"

#include <algorithm>
#include <csignal>
#include <deque>
#include <vector>

#include "framework/platform/system_driver.h"

namespace {

struct HookEntry {
  int handle;
  int priority;
  HookFunction fn;
  ObjectPtr context;
};

struct HookTable {
  std::vector<std::vector<HookEntry>> hooks;  // by hook id
  int next_handle = 1;
};

HookTable& Hooks() {
  static auto* table = new HookTable;
  return *table;
}

struct Queue {
  std::deque<TEventPtr> events;
  TEventPtr current = std::make_shared<TEvent>(0);
};

Queue& TheQueue() {
  static auto* q = new Queue;
  return *q;
}

// A terminate request (SIGTERM, or SIGINT from the terminal) waits here for the next poll. The
// video library turns these signals into its own quit message only while it has a window open
// and its messages are polled; the launcher's widgets have neither, so the request would be lost.
volatile std::sig_atomic_t g_terminate_signal = 0;

void OnTerminateSignal(int) { g_terminate_signal = 1; }

void EmitTerminateRequest() {
  if (g_terminate_signal == 0) return;
  g_terminate_signal = 0;
  EmitEvent(std::make_shared<TEvent>(EVENT_APPTERMINATE));
}

std::vector<SystemDriver*>& Drivers() {
  static auto* drivers = new std::vector<SystemDriver*>;
  return *drivers;
}

bool Coalesces(int id) {
  return id == EVENT_TIMERTICK || id == EVENT_GADGETACTION || id == EVENT_WINDOWMOVE || id == EVENT_WINDOWSIZE;
}

ObjectPtr QueueHook(int, const ObjectPtr& data, const ObjectPtr&) {
  if (auto event = std::dynamic_pointer_cast<TEvent>(data)) PostEvent(event);
  return data;
}

}  // namespace

int AllocHookId() {
  Hooks().hooks.emplace_back();
  return static_cast<int>(Hooks().hooks.size()) - 1;
}

int EmitEventHook() {
  static const int id = AllocHookId();
  return id;
}

int AddHook(int hook_id, HookFunction fn, ObjectPtr context, int priority) {
  auto& table = Hooks();
  if (hook_id < 0 || hook_id >= static_cast<int>(table.hooks.size()) || !fn) return 0;
  auto& chain = table.hooks[hook_id];
  // After every entry of equal or higher priority: equal priorities run in the order added.
  auto at = std::find_if(chain.begin(), chain.end(), [&](const HookEntry& e) { return e.priority < priority; });
  const int handle = table.next_handle++;
  chain.insert(at, HookEntry{handle, priority, std::move(fn), std::move(context)});
  return handle;
}

bool RemoveHook(int hook_id, int handle) {
  auto& table = Hooks();
  if (hook_id < 0 || hook_id >= static_cast<int>(table.hooks.size())) return false;
  auto& chain = table.hooks[hook_id];
  auto it = std::find_if(chain.begin(), chain.end(), [&](const HookEntry& e) { return e.handle == handle; });
  if (it == chain.end()) return false;
  chain.erase(it);
  return true;
}

ObjectPtr RunHooks(int hook_id, ObjectPtr data) {
  auto& table = Hooks();
  if (hook_id < 0 || hook_id >= static_cast<int>(table.hooks.size())) return data;
  // A snapshot: a hook function may add or remove hooks while the chain runs.
  const std::vector<HookEntry> chain = table.hooks[hook_id];
  for (const HookEntry& e : chain) {
    if (!data) break;
    data = e.fn(hook_id, data, e.context);
  }
  return data;
}

void EmitEvent(const TEventPtr& event) {
  if (!event) return;
  UpdateInputState(*event);
  RunHooks(EmitEventHook(), event);
}

void PostEvent(const TEventPtr& event) {
  if (!event) return;
  auto& q = TheQueue().events;
  if (Coalesces(event->id)) {
    for (auto& queued : q) {
      if (queued->id == event->id && queued->source == event->source) {
        queued = event;
        return;
      }
    }
  }
  if (static_cast<int>(q.size()) >= kEventQueueSize) return;
  q.push_back(event);
}

int QueuedEventCount() { return static_cast<int>(TheQueue().events.size()); }
void FlushEvents() { TheQueue().events.clear(); }

int PollEvent() {
  PollSystem();
  auto& q = TheQueue();
  if (q.events.empty()) return 0;
  q.current = q.events.front();
  q.events.pop_front();
  return q.current->id;
}

int WaitEvent() {
  for (;;) {
    if (int id = PollEvent()) return id;
    WaitSystem(10);
  }
}

TEventPtr CurrentEvent() { return TheQueue().current; }
int EventID() { return TheQueue().current->id; }
int EventData() { return TheQueue().current->data; }
int EventMods() { return TheQueue().current->mods; }
int EventX() { return TheQueue().current->x; }
int EventY() { return TheQueue().current->y; }
ObjectPtr EventExtra() { return TheQueue().current->extra; }
ObjectPtr CurrentEventSource() { return TheQueue().current->source; }

void RegisterSystemDriver(SystemDriver* driver) {
  if (std::find(Drivers().begin(), Drivers().end(), driver) == Drivers().end()) Drivers().push_back(driver);
}

void UnregisterSystemDriver(SystemDriver* driver) {
  Drivers().erase(std::remove(Drivers().begin(), Drivers().end(), driver), Drivers().end());
}

void PollSystem() {
  DrainTimerMessages();
  const std::vector<SystemDriver*> drivers = Drivers();  // a driver may go away while polling
  for (SystemDriver* d : drivers) d->Poll();
  DrainTimerMessages();
  EmitTerminateRequest();
}

void WaitSystem(int timeout_ms) {
  if (WaitTimerMessage(0)) return;
  if (Drivers().empty()) {
    WaitTimerMessage(timeout_ms);
    return;
  }
  // The drivers cannot be woken by the timer threads, so they wait in short slices.
  const int slice = std::min(timeout_ms, 5);
  for (int waited = 0; waited < timeout_ms; waited += std::max(slice, 1)) {
    if (Drivers().front()->Wait(slice) || WaitTimerMessage(0)) return;
  }
}

void InitEventQueueModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitRuntimeModule();
  AddHook(EmitEventHook(), QueueHook, nullptr, -10000);
  std::signal(SIGTERM, OnTerminateSignal);
  std::signal(SIGINT, OnTerminateSignal);
}
