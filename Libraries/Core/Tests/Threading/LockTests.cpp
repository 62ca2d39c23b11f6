/*
 * Checks the two mutex kinds, the scoped lock and the condition variable. Both mutexes are
 * reentrant, so whether one is held can be told only from another thread; the two helpers start
 * such a thread, try to take the mutex there and give it back. The condition variable tests guard
 * their plain flags with the mutex given to SetLock, and Sleep is called with that mutex held and
 * returns with it held again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <Orvex/ConditionVariable.h>
#include <Orvex/ManualTimer.h>
#include <Orvex/Mutex.h>
#include <Orvex/MutexLock.h>
#include <Orvex/MutexWaitable.h>

#include "WaitHelpers.h"

using namespace Orvex;

namespace {
// Tries from a new thread because a try on the holder's own thread would succeed. try_lock does
// not block, and a successful take is released on the thread that made it before join returns, so
// the probe leaves the mutex as it found it.
bool OtherThreadCanTake(Mutex& mutex) {
  bool took = false;
  std::thread([&] {
    took = mutex.GetLockPtr()->try_lock();
    if (took) mutex.Release();
  }).join();
  return took;
}

bool OtherThreadAcquires(MutexWaitable& mutex, uint32_t ms) {
  bool took = false;
  std::thread([&] {
    took = mutex.Acquire(ms);
    if (took) mutex.Release();
  }).join();
  return took;
}
}  // namespace

TEST(Mutex, IsReentrantAndHeldUntilLastRelease) {
  Mutex mutex;
  mutex.Acquire();
  mutex.Acquire();
  mutex.Release();
  EXPECT_FALSE(OtherThreadCanTake(mutex));
  mutex.Release();
  EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(MutexLock, HoldsTheMutexForItsScopeAndNests) {
  Mutex mutex;
  {
    MutexLock outer(mutex);
    EXPECT_FALSE(OtherThreadCanTake(mutex));
    {
      MutexLock inner(&mutex);
      EXPECT_FALSE(OtherThreadCanTake(mutex));
    }
    EXPECT_FALSE(OtherThreadCanTake(mutex));
  }
  EXPECT_TRUE(OtherThreadCanTake(mutex));
}

TEST(MutexWaitable, TimesOutWhileHeldAndIsReentrantForOwner) {
  MutexWaitable mutex;
  ASSERT_TRUE(mutex.Acquire(0));
  ASSERT_TRUE(mutex.Acquire(0));

  ManualTimer timer;
  EXPECT_FALSE(OtherThreadAcquires(mutex, 60));
  EXPECT_GE(timer.Elapsed(), 55.0);

  // A thread that does not own it cannot release it.
  std::thread([&] { mutex.Release(); }).join();
  // The foreign Release above must not have counted: of the two acquires one is still open after
  // this release, so another thread's Acquire(0) fails until the second release.
  mutex.Release();
  EXPECT_FALSE(OtherThreadAcquires(mutex, 0));
  mutex.Release();
  EXPECT_TRUE(OtherThreadAcquires(mutex, 0));
}

TEST(MutexWaitable, WaiterGetsItWhenOwnerReleases) {
  MutexWaitable mutex("orvex-test-mutex");
  MutexWaitable sameName("orvex-test-mutex");
  ASSERT_TRUE(mutex.Acquire(kWaitInfinite));
  std::atomic<bool> took{false};
  std::thread waiter([&] {
    // Goes through the second object, so the waiter blocks only if equal names refer to one mutex.
    // The 2000 ms limit keeps the join from hanging.
    took = sameName.Acquire(2000);
    if (took) sameName.Release();
  });
  Linger();
  EXPECT_FALSE(took);
  mutex.Release();
  waiter.join();
  EXPECT_TRUE(took);
}

TEST(MutexWaitable, KnowsWhetherTheCallingThreadOwnsIt) {
  MutexWaitable mutex;
  EXPECT_FALSE(mutex.IsOwnedByCallingThread());
  ASSERT_TRUE(mutex.Acquire(0));
  ASSERT_TRUE(mutex.Acquire(0));
  EXPECT_TRUE(mutex.IsOwnedByCallingThread());
  bool otherOwns = true;
  std::thread([&] { otherOwns = mutex.IsOwnedByCallingThread(); }).join();
  EXPECT_FALSE(otherOwns);
  mutex.Release();
  EXPECT_TRUE(mutex.IsOwnedByCallingThread());
  mutex.Release();
  EXPECT_FALSE(mutex.IsOwnedByCallingThread());
}

TEST(ConditionVariable, WakeReachesSleeperAndSleepTimesOutHoldingTheMutex) {
  Mutex mutex;
  ConditionVariable condition;
  condition.SetLock(&mutex);

  mutex.Acquire();
  ManualTimer timer;
  condition.Sleep(40);
  EXPECT_GE(timer.Elapsed(), 35.0);
  EXPECT_FALSE(OtherThreadCanTake(mutex));  // taken again after the sleep
  mutex.Release();

  bool ready = false;
  std::atomic<bool> sleeperDone{false};
  std::thread sleeper([&] {
    mutex.Acquire();
    // Limits the loop as a whole. Sleep can return without ready being set, so the flag is tested
    // again after each return, and without this limit such returns could repeat for ever.
    ManualTimer bound;
    while (!ready && bound.Elapsed() < 3000) condition.Sleep(3000);
    sleeperDone = ready;
    mutex.Release();
  });
  // Gives the sleeper time to reach Sleep. If it is late, it still finds ready set under the mutex
  // and does not sleep at all, so the wake cannot be missed.
  Linger();
  mutex.Acquire();
  ready = true;
  condition.Wake();
  mutex.Release();
  ManualTimer sinceWake;
  sleeper.join();
  EXPECT_TRUE(sleeperDone);
  EXPECT_LT(sinceWake.Elapsed(), 1500.0);  // woken, not timed out
}

TEST(ConditionVariable, WakeAllReachesEverySleeper) {
  Mutex mutex;
  ConditionVariable condition;
  condition.SetLock(&mutex);
  bool go = false;
  int sleeping = 0;
  std::atomic<int> done{0};
  std::thread sleepers[3];
  for (std::thread& t : sleepers)
    t = std::thread([&] {
      mutex.Acquire();
      ++sleeping;
      ManualTimer bound;
      while (!go && bound.Elapsed() < 3000) condition.Sleep(1500);
      if (go) ++done;
      mutex.Release();
    });
  ASSERT_TRUE(WaitUntil([&] {
    // A counted thread holds the mutex from its increment until Sleep gives it up. Reading 3 under
    // the mutex therefore means that each of the three has gone on into Sleep, where WakeAll can
    // reach it.
    mutex.Acquire();
    const bool all = sleeping == 3;
    mutex.Release();
    return all;
  }));
  mutex.Acquire();
  go = true;
  condition.WakeAll();
  mutex.Release();
  ManualTimer sinceWake;
  for (std::thread& t : sleepers) t.join();
  EXPECT_EQ(done, 3);
  EXPECT_LT(sinceWake.Elapsed(), 1000.0);  // all woken, none timed out
}
