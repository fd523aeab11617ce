// The watchdog the long-running tables use: a step that outlasts its limit ends the program with
// the step's name.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/watchdog.h"

TEST(WatchdogDeathTest, AStepThatNeverEndsAbortsWithItsName) {
  EXPECT_DEATH(
      {
        Watchdog dog(std::chrono::milliseconds(100));
        dog.Step("first step");
        dog.Step("the step that never ends");
        // Bounded, so that a watchdog that never fires fails this test instead of hanging it.
        for (int i = 0; i < 600; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      },
      "the step that never ends");
}
