// The watchdog the long-running tables use: a step that outlasts its limit ends the program with
// the step's name.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/watchdog.h"

TEST(WatchdogDeathTest, AStepThatNeverEndsAbortsWithItsName) {
  EXPECT_DEATH(
      {
        Watchdog dog(std::chrono::milliseconds(100));
        dog.Step("first step");
        dog.Step("the step that never ends");
        // A step that waits for what never comes; bounded, so that a watchdog that never fires
        // fails this test instead of hanging it.
        std::promise<void> never;
        never.get_future().wait_for(std::chrono::seconds(60));
      },
      "the step that never ends");
}
