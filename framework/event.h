// Events, numbered hooks with priorities, and the event queue.
//
// Emitting an event first updates the polled input state, then runs the emit-event hook: the
// hook functions run from the highest priority down, each receiving what the one before it
// returned; a function that returns no object ends the chain. The event queue is itself a
// function on that hook, at the lowest priority, so an event that a hook swallows is not queued.
//
// The queue holds 256 events. A timer tick, gadget action, window move or window size event
// replaces a queued event of the same kind from the same source; any event that finds the queue
// full is dropped.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "framework/runtime.h"

enum EventId : int {
  EVENT_KEYDOWN = 0x101,
  EVENT_KEYUP = 0x102,
  EVENT_APPTERMINATE = 0x103,
  EVENT_KEYCHAR = 0x104,
  EVENT_MOUSEDOWN = 0x401,
  EVENT_MOUSEUP = 0x402,
  EVENT_MOUSEMOVE = 0x403,
  EVENT_MOUSEWHEEL = 0x404,
  EVENT_TIMERTICK = 0x801,
  EVENT_GADGETACTION = 0x2001,
  EVENT_GADGETPAINT = 0x2002,
  EVENT_GADGETSELECT = 0x2003,
  EVENT_WINDOWMOVE = 0x4001,
  EVENT_WINDOWSIZE = 0x4002,
  EVENT_WINDOWCLOSE = 0x4003,
  EVENT_WINDOWACTIVATE = 0x4004,
};

class TEvent : public Object {
 public:
  TEvent(int id_, ObjectPtr source_ = nullptr, int data_ = 0, int mods_ = 0, int x_ = 0, int y_ = 0,
         ObjectPtr extra_ = nullptr)
      : id(id_), source(std::move(source_)), data(data_), mods(mods_), x(x_), y(y_), extra(std::move(extra_)) {}
  int id;
  ObjectPtr source;  // the gadget, timer or graphics the event comes from; may be none
  int data;          // key code, mouse button, wheel step, tick count, item index
  int mods;          // modifier keys: 1 shift, 2 control, 4 alt
  int x, y;          // pointer position, or window position or size
  ObjectPtr extra;
};
using TEventPtr = std::shared_ptr<TEvent>;

// Hooks. A hook function receives the hook's id, the data passed along the chain, and the
// context given when it was added; what it returns goes to the next function.
using HookFunction = std::function<ObjectPtr(int id, const ObjectPtr& data, const ObjectPtr& context)>;
int AllocHookId();
int EmitEventHook();  // the hook every emitted event runs through
// Adds a function to a hook; higher priorities run first, equal ones in the order added.
// Returns a handle for RemoveHook.
int AddHook(int hook_id, HookFunction fn, ObjectPtr context = nullptr, int priority = 0);
// The same for a function that takes only the id and the data.
template <class F>
  requires std::is_invocable_r_v<ObjectPtr, F, int, const ObjectPtr&> &&
           (!std::is_invocable_v<F, int, const ObjectPtr&, const ObjectPtr&>)
int AddHook(int hook_id, F fn, ObjectPtr context = nullptr, int priority = 0) {
  return AddHook(hook_id, HookFunction([fn](int id, const ObjectPtr& data, const ObjectPtr&) { return fn(id, data); }),
                 std::move(context), priority);
}
bool RemoveHook(int hook_id, int handle);
ObjectPtr RunHooks(int hook_id, ObjectPtr data);

// Runs an event through the polled input state and the emit-event hook.
void EmitEvent(const TEventPtr& event);

// The queue.
constexpr int kEventQueueSize = 256;
void PostEvent(const TEventPtr& event);  // with the coalescing and drop rules above
int QueuedEventCount();
void FlushEvents();
// Takes the next queued event as the current event and returns its id, 0 when none is queued.
// Pending window messages and timer ticks are drained first.
int PollEvent();
// As PollEvent, but waits until an event arrives.
int WaitEvent();
TEventPtr CurrentEvent();  // a null event (id 0) before the first
int EventID();
int EventData();
int EventMods();
int EventX();
int EventY();
ObjectPtr EventExtra();
ObjectPtr CurrentEventSource();

// Drains pending window-system messages and timer ticks, emitting their events.
void PollSystem();
// Waits up to timeout_ms for window-system messages or timer ticks (without draining them).
void WaitSystem(int timeout_ms);
