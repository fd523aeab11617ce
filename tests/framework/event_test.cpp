// Hooks, the event queue's coalescing and drop rules, the polled input state, and timers.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "framework/event.h"
#include "framework/input.h"
#include "framework/platform/system_driver.h"
#include "framework/timer.h"

namespace {

struct Tag : Object {};

TEventPtr Make(int id, ObjectPtr source = nullptr, int data = 0) { return std::make_shared<TEvent>(id, source, data); }

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEventQueueModule();
    InitTimerModule();
    FlushEvents();
    FlushKeys();
    FlushMouse();
    while (AppTerminateRequested()) {
    }
  }
  void TearDown() override {
    for (int h : handles_) RemoveHook(EmitEventHook(), h);
    FlushEvents();
  }
  int Hook(HookFunction fn, int priority) {
    handles_.push_back(AddHook(EmitEventHook(), std::move(fn), nullptr, priority));
    return handles_.back();
  }
  std::vector<int> handles_;
};

TEST_F(EventTest, HooksRunByPriorityAndStopAtNoObject) {
  const int hook = AllocHookId();
  std::vector<std::string> order;
  auto ctx = std::make_shared<TString>("ctx");
  auto note = [&](const char* name) {
    return [&order, name](int, const ObjectPtr& data, const ObjectPtr&) {
      order.push_back(name);
      return data;
    };
  };
  AddHook(hook, note("low"), nullptr, -5);
  AddHook(hook, note("first 0"), nullptr, 0);
  AddHook(hook, note("high"), nullptr, 10);
  const int second = AddHook(hook, note("second 0"), nullptr, 0);
  AddHook(hook, [&](int id, const ObjectPtr& data, const ObjectPtr& context) {
    EXPECT_EQ(id, hook);
    EXPECT_EQ(context, ctx);
    return data;
  }, ctx, 20);
  auto data = std::make_shared<Tag>();
  EXPECT_EQ(RunHooks(hook, data), data);
  EXPECT_EQ(order, (std::vector<std::string>{"high", "first 0", "second 0", "low"}));

  order.clear();
  EXPECT_TRUE(RemoveHook(hook, second));
  EXPECT_FALSE(RemoveHook(hook, second));
  AddHook(hook, [](int, const ObjectPtr&, const ObjectPtr&) { return ObjectPtr(); }, nullptr, 1);
  EXPECT_EQ(RunHooks(hook, data), nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"high"}));  // the swallowing function ended the chain
}

int g_counting_calls = 0;

ObjectPtr CountingHook(int, ObjectPtr data) {
  return ++g_counting_calls == 1 ? data : nullptr;
}

TEST_F(EventTest, TwoArgumentHookFunctions) {
  g_counting_calls = 0;
  const int hook = AllocHookId();
  AddHook(hook, CountingHook);  // a plain function taking the data by value
  int lambda_calls = 0;
  AddHook(hook, [&](int, const ObjectPtr& data) {
    ++lambda_calls;
    return data;
  }, nullptr, -1);
  auto data = std::make_shared<Tag>();
  EXPECT_EQ(RunHooks(hook, data), data);
  EXPECT_EQ(RunHooks(hook, data), nullptr);  // the second call swallows it
  EXPECT_EQ(lambda_calls, 1);
}

TEST_F(EventTest, CoalescingReplacesSameKindFromSameSource) {
  auto a = std::make_shared<Tag>(), b = std::make_shared<Tag>();
  const struct { const char* what; int id; bool coalesces; } kinds[] = {
      {"timer tick", EVENT_TIMERTICK, true},   {"gadget action", EVENT_GADGETACTION, true},
      {"window move", EVENT_WINDOWMOVE, true}, {"window size", EVENT_WINDOWSIZE, true},
      {"key down", EVENT_KEYDOWN, false},      {"gadget paint", EVENT_GADGETPAINT, false},
      {"mouse move", EVENT_MOUSEMOVE, false},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    FlushEvents();
    PostEvent(Make(k.id, a, 1));
    PostEvent(Make(EVENT_KEYUP, a, 7));
    PostEvent(Make(k.id, b, 2));
    PostEvent(Make(k.id, a, 3));
    std::vector<std::pair<int, int>> got;
    while (PollEvent()) got.emplace_back(EventID(), EventData());
    if (k.coalesces) {
      // The newest event from a takes the place of the first one, ahead of b's.
      EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{k.id, 3}, {EVENT_KEYUP, 7}, {k.id, 2}}));
    } else {
      EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{k.id, 1}, {EVENT_KEYUP, 7}, {k.id, 2}, {k.id, 3}}));
    }
  }
}

TEST_F(EventTest, FullQueueDropsNewEventsButStillCoalesces) {
  auto timer = std::make_shared<Tag>();
  PostEvent(Make(EVENT_TIMERTICK, timer, 1));
  for (int i = 1; i < kEventQueueSize; ++i) PostEvent(Make(EVENT_KEYDOWN, nullptr, i));
  EXPECT_EQ(QueuedEventCount(), kEventQueueSize);
  PostEvent(Make(EVENT_KEYDOWN, nullptr, 999));  // dropped
  PostEvent(Make(EVENT_TIMERTICK, timer, 2));    // replaces the queued tick
  PostEvent(Make(EVENT_TIMERTICK, nullptr, 3));  // another source: no room, dropped
  EXPECT_EQ(QueuedEventCount(), kEventQueueSize);
  ASSERT_EQ(PollEvent(), EVENT_TIMERTICK);
  EXPECT_EQ(EventData(), 2);
  EXPECT_EQ(CurrentEventSource(), timer);
  int last = 0;
  while (PollEvent()) last = EventData();
  EXPECT_EQ(last, kEventQueueSize - 1);
  EXPECT_EQ(PollEvent(), 0);
}

TEST_F(EventTest, EmittedEventsReachInputStateHooksAndQueue) {
  std::vector<int> hooked;
  Hook([&](int, const ObjectPtr& data, const ObjectPtr&) {
    hooked.push_back(std::static_pointer_cast<TEvent>(data)->id);
    return data;
  }, 0);
  EmitEvent(Make(EVENT_KEYDOWN, nullptr, 'V'));
  EmitEvent(Make(EVENT_KEYUP, nullptr, 'V'));  // pressed and released between two queries
  EmitEvent(Make(EVENT_KEYDOWN, nullptr, 'W'));
  EXPECT_EQ(hooked, (std::vector<int>{EVENT_KEYDOWN, EVENT_KEYUP, EVENT_KEYDOWN}));
  EXPECT_EQ(QueuedEventCount(), 3);
  EXPECT_EQ(KeyHitCount('V'), 1);
  EXPECT_EQ(KeyHitCount('V'), 0);  // counted once
  EXPECT_EQ(IsKeyDown('V'), 0);
  EXPECT_EQ(IsKeyDown('W'), 1);
  EXPECT_EQ(KeyHitCount(0), 0);
  EXPECT_EQ(KeyHitCount(1000), 0);
}

TEST_F(EventTest, SwallowingHookKeepsEventsOutOfTheQueueButNotOutOfInput) {
  Hook([](int, const ObjectPtr& data, const ObjectPtr&) -> ObjectPtr {
    return std::static_pointer_cast<TEvent>(data)->id == EVENT_MOUSEMOVE ? nullptr : data;
  }, 0);
  EmitEvent(Make(EVENT_MOUSEDOWN, nullptr, MOUSE_RIGHT));
  auto move = Make(EVENT_MOUSEMOVE);
  move->x = 40, move->y = 30;
  EmitEvent(move);
  EXPECT_EQ(QueuedEventCount(), 1);
  EXPECT_EQ(MouseX(), 40);
  EXPECT_EQ(MouseY(), 30);
  EXPECT_EQ(MouseHitCount(MOUSE_RIGHT), 1);
  EXPECT_EQ(IsMouseDown(MOUSE_RIGHT), 1);
  EXPECT_EQ(MouseHitCount(MOUSE_LEFT), 0);
}

TEST_F(EventTest, MouseSpeedsAreDifferencesBetweenQueries) {
  MouseSpeedX(), MouseSpeedY(), MouseSpeedZ();
  auto move = [](int x, int y) {
    auto e = Make(EVENT_MOUSEMOVE);
    e->x = x, e->y = y;
    EmitEvent(e);
  };
  const int x0 = MouseX(), y0 = MouseY();
  move(x0 + 10, y0 - 4);
  move(x0 + 25, y0 - 6);
  EmitEvent(Make(EVENT_MOUSEWHEEL, nullptr, -2));
  EXPECT_EQ(MouseSpeedX(), 25);
  EXPECT_EQ(MouseSpeedY(), -6);
  EXPECT_EQ(MouseSpeedZ(), -2);
  EXPECT_EQ(MouseSpeedX(), 0);
}

TEST_F(EventTest, TerminateRequestsAreReportedOnce) {
  EXPECT_FALSE(AppTerminateRequested());
  EmitEvent(Make(EVENT_APPTERMINATE));
  EXPECT_TRUE(AppTerminateRequested());
  EXPECT_FALSE(AppTerminateRequested());
  EmitEvent(Make(EVENT_WINDOWCLOSE));
  EXPECT_TRUE(AppTerminateRequested());
}

// A terminate signal is a terminate request on the next poll, with no window open: the queue
// gets one event and the polled state reports it once.
TEST_F(EventTest, TerminateSignalsBecomeTerminateRequests) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    ASSERT_EQ(std::raise(sig), 0);
    EXPECT_EQ(PollEvent(), EVENT_APPTERMINATE);
    EXPECT_EQ(PollEvent(), 0);
    EXPECT_TRUE(AppTerminateRequested());
    EXPECT_FALSE(AppTerminateRequested());
  }
}

TEST_F(EventTest, TimersTickIntoTheQueueWithThemselvesAsSource) {
  TTimerPtr timer = CreateTimer(200);
  ASSERT_NE(timer, nullptr);
  EXPECT_GE(WaitTimer(timer), 1);
  const int before = TimerTicks(timer);
  EXPECT_GE(before, 1);
  EXPECT_GE(WaitTimer(timer), 1);
  EXPECT_GT(TimerTicks(timer), before);
  // Ticks from one timer coalesce: however many arrived, the queue holds one of them. The timer
  // stops first, so that no new tick joins the queue while it is read.
  StopTimer(timer);
  int ticks_seen = 0;
  while (PollEvent()) {
    if (EventID() == EVENT_TIMERTICK && CurrentEventSource() == timer) ++ticks_seen;
  }
  EXPECT_EQ(ticks_seen, 1);
}

TEST_F(EventTest, TimerWithAnEventSourceTagsItsTicks) {
  auto tag = std::make_shared<Tag>();
  TTimerPtr timer = CreateTimer(500, tag);
  ASSERT_NE(timer, nullptr);
  WaitTimer(timer);
  bool tagged = false;
  while (PollEvent()) tagged |= EventID() == EVENT_TIMERTICK && CurrentEventSource() == tag;
  EXPECT_TRUE(tagged);
}

TEST_F(EventTest, StoppedTimersIgnoreTicksInFlight) {
  TTimerPtr timer = CreateTimer(0.001);  // one tick in 1000 s: nothing real arrives, however slow the machine
  ASSERT_NE(timer, nullptr);
  PostTimerMessage(timer->id, timer->generation);
  EXPECT_EQ(TimerTicks(timer), 1);
  EXPECT_EQ(WaitTimer(timer), 1);  // a tick already counted returns at once
  const unsigned old_generation = timer->generation;
  StopTimer(timer);
  PostTimerMessage(timer->id, old_generation);  // sent before the stop, drained after it
  EXPECT_EQ(TimerTicks(timer), 1);
  EXPECT_EQ(WaitTimer(timer), 0);  // a stopped timer does not block
}

TEST_F(EventTest, AtMostSixteenTimers) {
  std::vector<TTimerPtr> timers;
  while (CountTimers() < kMaxTimers) timers.push_back(CreateTimer(1));
  EXPECT_EQ(CreateTimer(1), nullptr);
  StopTimer(timers.back());
  EXPECT_NE(CreateTimer(1), nullptr);  // a stopped timer frees its place
  timers.clear();
  EXPECT_EQ(CreateTimer(0), nullptr);
  EXPECT_EQ(CreateTimer(-5), nullptr);
}

TEST_F(EventTest, WaitEventBlocksUntilATick) {
  // The clock is read first: a first tick comes a whole period after the timer's creation,
  // however long the test is held up in between.
  const uint32_t start = timeGetTime();
  TTimerPtr timer = CreateTimer(50);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(WaitEvent(), EVENT_TIMERTICK);
  EXPECT_EQ(CurrentEventSource(), timer);
  EXPECT_GE(timeGetTime() - start, 19u);  // it did wait for the tick, 20 ms away
}

TEST(Clock, MillisecondsMoveForward) {
  const uint32_t a = timeGetTime();
  Delay(15);
  const uint32_t b = timeGetTime();
  EXPECT_GE(b - a, 15u);
  EXPECT_LT(b - a, 5000u);
  EXPECT_EQ(static_cast<uint32_t>(MilliSecs()) - b < 1000u, true);
}

}  // namespace
