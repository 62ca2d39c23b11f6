/*
 * Checks how an event signals and wakes threads: auto-reset against manual-reset, timed and
 * endless waits, pulses, and events that share a name. Waits that another thread has to end run on
 * extra threads, and the test signals them after WaitUntil has seen the expected GetWaiterCount.
 * Wait(0) serves as a probe of the state, but on an auto-reset event the probe also takes the
 * signal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <Orvex/Event.h>
#include <Orvex/ManualTimer.h>

#include "WaitHelpers.h"

using namespace Orvex;

TEST(Event, ResetModesAndInitialState) {
  struct Case {
    bool manual;
    bool initial;
    bool firstWait;
    bool secondWait;
  };
  const Case cases[] = {
      {false, false, false, false},
      {false, true, true, false},  // auto-reset: the signal is consumed
      {true, false, false, false},
      {true, true, true, true},  // manual-reset: stays set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual=" << c.manual << " initial=" << c.initial);
    Event event(c.manual, c.initial);
    ASSERT_TRUE(event.IsValid());
    EXPECT_EQ(event.Wait(0), c.firstWait);
    EXPECT_EQ(event.Wait(0), c.secondWait);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    // The wait above has used up an auto-reset signal while a manual-reset event still holds it,
    // so the expected answer equals the manual flag.
    EXPECT_EQ(event.Wait(0), c.manual);
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
  }
}

TEST(Event, TimedWaitTimesOutAndSetWakesInfiniteWait) {
  Event event(false, false);
  ManualTimer timer;
  EXPECT_FALSE(event.Wait(60));
  // Leaves 5 ms of slack below the 60 ms asked for, so a slightly early return still passes.
  EXPECT_GE(timer.Elapsed(), 55.0);

  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(kWaitInfinite); });
  // The waiter has to be counted before Set, or the test could pass without waking a blocked
  // thread.
  ASSERT_TRUE(WaitUntil([&] { return event.GetWaiterCount() == 1; }));
  EXPECT_FALSE(woke);
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(event.Wait(0));
}

// Pulse releases the threads already waiting (all of them for a manual-reset
// event, one for an auto-reset event) and leaves the event reset.
TEST(Event, PulseWakesCurrentWaitersAndLeavesEventReset) {
  for (bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    Event event(manual, false);
    event.Pulse();  // nobody waits: nothing to remember
    EXPECT_FALSE(event.Wait(0));

    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&] {
        // For auto-reset the pulse frees one thread; the 400 ms limit lets the other two return
        // false, so the joins below finish.
        if (event.Wait(400)) ++passed;
      });
    ASSERT_TRUE(WaitUntil([&] { return event.GetWaiterCount() == 3; }));
    event.Pulse();
    EXPECT_FALSE(event.Wait(0));
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(passed, manual ? 3 : 1);
    EXPECT_FALSE(event.Wait(0));
  }
}

TEST(Event, SameNameSharesOneEvent) {
  Event first(true, false, "orvex-test-event");
  Event second(false, true, "orvex-test-event");  // opens the existing one
  Event other(true, false, "orvex-other-event");
  EXPECT_FALSE(second.Wait(0));
  first.Set();
  EXPECT_TRUE(second.Wait(0));
  EXPECT_TRUE(second.Wait(0));  // manual reset, fixed by the first creation
  EXPECT_FALSE(other.Wait(0));
}
