// The worker pool's groups of jobs: dropping those not started, waiting for
// those running, and a waiting thread running them itself; teams, with and
// without the threads woken ahead, and jobs queued once they park again.
#include "trace/Pool.h"

#include "Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarvel::trace {
namespace {

// A gate that pool jobs wait at until the test opens it, counting who arrived.
struct PoolGate {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  bool open = false;

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    ++arrived;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  void AwaitArrivals(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return arrived >= count; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Every pool thread is held at a gate, one of them by a job of the group;
// more jobs of the group wait in the queue behind them. Cancelling the group
// drops the queued ones (what they held goes at once, and they never run)
// and returns only after the group's running job has finished and its
// function, with what it held, is gone; jobs of no group are left alone.
TEST(PoolGroupTest, CancelDropsTheQueuedJobsAndWaitsForTheRunningOne) {
  Pool& pool = Pool::Instance();
  const int threads = pool.ThreadCount();
  auto group = std::make_shared<Pool::Group>();
  PoolGate gate;
  std::atomic<bool> groupJobFinished{false};
  std::atomic<int> othersFinished{0};
  auto runningHeld = std::make_shared<int>(0);
  std::weak_ptr<int> running = runningHeld;
  pool.Submit([&gate, &groupJobFinished, held = std::move(runningHeld)] {
    gate.Wait();
    groupJobFinished = true;
  }, group);
  for (int i = 1; i < threads; ++i)
    pool.Submit([&gate, &othersFinished] {
      gate.Wait();
      ++othersFinished;
    });
  gate.AwaitArrivals(threads);  // no pool thread is free now

  std::atomic<int> queuedRan{0};
  std::vector<std::weak_ptr<int>> queued;
  for (int i = 0; i < 4; ++i) {
    auto held = std::make_shared<int>(i);
    queued.push_back(held);
    pool.Submit([&queuedRan, held = std::move(held)] { ++queuedRan; }, group);
  }

  std::atomic<bool> cancelled{false};
  bool finishedBeforeReturn = false;
  bool heldBeforeReturn = true;
  std::thread canceller([&] {
    pool.Cancel(group);
    finishedBeforeReturn = groupJobFinished;
    heldBeforeReturn = !running.expired();
    cancelled = true;
  });
  // The queued jobs' functions go before the running job is let go.
  for (const std::weak_ptr<int>& held : queued)
    while (!held.expired()) std::this_thread::yield();
  EXPECT_FALSE(cancelled);
  gate.Open();
  canceller.join();
  EXPECT_TRUE(finishedBeforeReturn);
  EXPECT_FALSE(heldBeforeReturn);
  EXPECT_EQ(group->unfinished, 0);
  EXPECT_EQ(queuedRan, 0);
  // The jobs of no group were not waited for, but they do run to their end.
  while (othersFinished < threads - 1) std::this_thread::yield();
}

// With every pool thread held, a thread that waits for a group's work runs
// the group's queued jobs itself, oldest first, on its own thread, and none of
// another group's; the group counts them finished.
TEST(PoolGroupTest, AWaitingThreadRunsItsGroupsQueuedJobsItself) {
  Pool& pool = Pool::Instance();
  const int threads = pool.ThreadCount();
  auto group = std::make_shared<Pool::Group>();
  auto other = std::make_shared<Pool::Group>();
  auto holders = std::make_shared<Pool::Group>();
  PoolGate gate;
  for (int i = 0; i < threads; ++i) pool.Submit([&gate] { gate.Wait(); }, holders);
  gate.AwaitArrivals(threads);  // no pool thread is free now

  std::vector<int> order;
  std::vector<std::thread::id> ranOn;
  std::atomic<bool> otherRan{false};
  pool.Submit([&] { otherRan = true; }, other);
  for (int i = 0; i < 3; ++i)
    pool.Submit([&, i] {
      order.push_back(i);
      ranOn.push_back(std::this_thread::get_id());
    }, group);
  int ran = 0;
  while (pool.RunQueued(group)) ++ran;
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const std::thread::id& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(group->unfinished, 0);
  EXPECT_FALSE(otherRan);
  EXPECT_FALSE(pool.RunQueued(group));
  gate.Open();
  pool.Cancel(holders);  // every job that holds the gate has left it before the gate goes
  while (!otherRan) std::this_thread::yield();  // the freed pool threads run it
  pool.Cancel(other);  // and it has finished before the test's locals go
}

// A job that throws (as a compile's completion that runs out of memory)
// has failed: run by a pool thread or by a waiting thread, it counts as
// finished and failed in its group, so that the group's waiter returns; the
// pool thread lives on and runs the next jobs, and the waiting thread gets
// no exception.
TEST(PoolGroupTest, AJobThatThrowsIsCountedAsFinishedAndFailed) {
  Pool& pool = Pool::Instance();
  const int threads = pool.ThreadCount();
  auto group = std::make_shared<Pool::Group>();
  PoolGate throwing;
  for (int i = 0; i < threads; ++i)
    pool.Submit([&throwing] {
      throwing.Wait();
      throw std::bad_alloc();
    }, group);
  throwing.AwaitArrivals(threads);  // every pool thread runs one
  throwing.Open();
  pool.Cancel(group);
  EXPECT_EQ(group->unfinished, 0);
  EXPECT_EQ(group->failed, threads);

  // With every pool thread held, the waiting thread runs the throwing job itself.
  auto holders = std::make_shared<Pool::Group>();
  PoolGate gate;
  for (int i = 0; i < threads; ++i) pool.Submit([&gate] { gate.Wait(); }, holders);
  gate.AwaitArrivals(threads);
  auto waited = std::make_shared<Pool::Group>();
  pool.Submit([] { throw std::runtime_error("a failed compile"); }, waited);
  bool ran = false;
  EXPECT_NO_THROW(ran = pool.RunQueued(waited));
  EXPECT_TRUE(ran);
  EXPECT_EQ(waited->unfinished, 0);
  EXPECT_EQ(waited->failed, 1);
  gate.Open();
  pool.Cancel(holders);

  // Every pool thread is still there to run jobs.
  auto after = std::make_shared<Pool::Group>();
  PoolGate again;
  for (int i = 0; i < threads; ++i) pool.Submit([&again] { again.Wait(); }, after);
  again.AwaitArrivals(threads);
  again.Open();
  pool.Cancel(after);
  EXPECT_EQ(after->failed, 0);
}

struct TeamCase {
  const char* name;
  int members;  // 0: one more than the pool's threads
  bool readyFirst;
};

void PrintTo(const TeamCase& c, std::ostream* os) { *os << c.name; }

class PoolTeamTest : public ::testing::TestWithParam<TeamCase> {};

// A team shares its work through a counter. When RunTeam returns, every
// item is done, by exactly one member, and every member that started has
// finished (its writes seen by the caller); member 0 ran on the caller.
// Repeated, as a member still running at the return shows only now and
// then.
TEST_P(PoolTeamTest, EveryStartedMemberHasFinishedWhenTheTeamReturns) {
  const TeamCase& c = GetParam();
  Pool& pool = Pool::Instance();
  const int members = c.members > 0 ? c.members : pool.ThreadCount() + 1;
  constexpr int kItems = 2000;
  for (int round = 0; round < 50; ++round) {
    if (c.readyFirst) pool.Ready(std::chrono::microseconds(500));
    std::vector<int> doneBy(kItems, -1);
    std::vector<int> itemsOf(static_cast<size_t>(members), 0);
    std::vector<std::thread::id> threadOf(static_cast<size_t>(members));
    std::atomic<int> next{0}, running{0};
    pool.RunTeam(members, [&](int member) {
      running.fetch_add(1);
      threadOf[static_cast<size_t>(member)] = std::this_thread::get_id();
      for (int item; (item = next.fetch_add(1)) < kItems;) {
        doneBy[static_cast<size_t>(item)] = member;
        ++itemsOf[static_cast<size_t>(member)];
      }
      running.fetch_sub(1);
    });
    ASSERT_EQ(running.load(), 0) << "round " << round;
    int total = 0;
    for (int items : itemsOf) total += items;
    ASSERT_EQ(total, kItems) << "round " << round;
    for (int item = 0; item < kItems; ++item) {
      const int member = doneBy[static_cast<size_t>(item)];
      ASSERT_TRUE(member >= 0 && member < members) << "item " << item << " of round " << round;
    }
    ASSERT_EQ(threadOf[0], std::this_thread::get_id());
  }
}

INSTANTIATE_TEST_SUITE_P(Teams, PoolTeamTest,
                         ::testing::Values(TeamCase{"CallerAlone", 1, false}, TeamCase{"Pair", 2, false},
                                           TeamCase{"EveryThread", 0, false}, TeamCase{"PairWokenAhead", 2, true},
                                           TeamCase{"EveryThreadWokenAhead", 0, true}),
                         [](const ::testing::TestParamInfo<TeamCase>& info) { return info.param.name; });

// A member that throws fails its team: on the calling thread or on a pool
// thread, RunTeam throws that failure, once, and only after every member
// that started has returned (the one left running still reads the caller's
// locals); members not started never run. The pool then runs teams as before.
TEST(PoolTeamFailureTest, AFailingMemberFailsTheTeamAfterEveryMemberHasLeft) {
  struct Case {
    const char* name;
    bool callerThrows;  // member 0 throws, member 1 is still running
    bool memberThrows;  // member 1 throws
    bool outOfMemory;   // the first to throw throws std::bad_alloc
  };
  const Case cases[] = {
      {"CallerOutOfMemory", true, false, true},
      {"CallerOtherFailure", true, false, false},
      {"PoolMemberOutOfMemory", false, true, true},
      {"PoolMemberOtherFailure", false, true, false},
      {"Both", true, true, false},
  };
  Pool& pool = Pool::Instance();
  ASSERT_GE(pool.ThreadCount(), 1);
  const int members = pool.ThreadCount() + 1;
  for (const Case& c : cases) {
    Watchdog watchdog(std::chrono::seconds(60), c.name);
    std::atomic<bool> memberOneStarted{false}, callerThrew{false};
    std::atomic<int> running{0}, ran{0};
    bool badAlloc = false, other = false;
    int thrown = 0;
    try {
      pool.RunTeam(members, [&](int member) {
        running.fetch_add(1);
        ran.fetch_add(1);
        if (member == 0) {
          // Member 1 has started (the pool's threads are idle here).
          for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
               !memberOneStarted && std::chrono::steady_clock::now() < until;)
            std::this_thread::yield();
          if (c.callerThrows) {
            running.fetch_sub(1);
            callerThrew = true;
            if (c.outOfMemory) throw std::bad_alloc();
            throw std::runtime_error("member 0 failed");
          }
        } else if (member == 1) {
          memberOneStarted = true;
          if (c.callerThrows) {
            // Still at work when member 0 throws, and a while after.
            while (!callerThrew) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          if (c.memberThrows) {
            running.fetch_sub(1);
            if (c.outOfMemory && !c.callerThrows) throw std::bad_alloc();
            throw std::runtime_error("member 1 failed");
          }
        }
        running.fetch_sub(1);
      });
    } catch (const std::bad_alloc&) {
      badAlloc = true;
      ++thrown;
    } catch (const std::runtime_error&) {
      other = true;
      ++thrown;
    }
    EXPECT_EQ(thrown, 1) << c.name;
    EXPECT_EQ(badAlloc, c.outOfMemory) << c.name;
    EXPECT_EQ(other, !c.outOfMemory) << c.name;
    EXPECT_TRUE(memberOneStarted.load()) << c.name;
    EXPECT_EQ(running.load(), 0) << c.name << ": a member still ran when the team failed";
    EXPECT_LE(ran.load(), members) << c.name;

    // The pool's threads all take part in the next team.
    std::atomic<int> arrived{0};
    pool.RunTeam(members, [&](int) {
      arrived.fetch_add(1);
      for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
           arrived.load() < members && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
    });
    EXPECT_EQ(arrived.load(), members) << c.name;
  }
}

// Threads left looking for jobs, woken ahead by Ready or lingering after
// they ran a team's members, look for a while and then park again: a job
// queued while they look runs (no thread is woken for it), and so does one
// queued after they parked (it must wake one). A lost job would leave its
// future unset.
struct LookingCase {
  const char* name;
  void (*leaveLooking)(Pool& pool);
};

void PrintTo(const LookingCase& c, std::ostream* os) { *os << c.name; }

class PoolLookingTest : public ::testing::TestWithParam<LookingCase> {};

TEST_P(PoolLookingTest, JobsRunWhetherTheThreadsLookOrHaveParkedAgain) {
  Pool& pool = Pool::Instance();
  for (std::chrono::milliseconds after : {std::chrono::milliseconds(0), std::chrono::milliseconds(20)}) {
    GetParam().leaveLooking(pool);
    std::this_thread::sleep_for(after);
    std::promise<std::thread::id> ran;
    std::future<std::thread::id> done = ran.get_future();
    pool.Submit([&ran] { ran.set_value(std::this_thread::get_id()); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << after.count() << " ms after";
    EXPECT_NE(done.get(), std::this_thread::get_id());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Looking, PoolLookingTest,
    ::testing::Values(LookingCase{"WokenAhead", [](Pool& pool) { pool.Ready(std::chrono::microseconds(2000)); }},
                      // Every pool thread runs a member: each waits for all of them.
                      LookingCase{"AfterATeam",
                                  [](Pool& pool) {
                                    const int members = pool.ThreadCount() + 1;
                                    std::atomic<int> arrived{0};
                                    pool.RunTeam(members, [&](int) {
                                      arrived.fetch_add(1);
                                      while (arrived.load() < members) std::this_thread::yield();
                                    });
                                  }}),
    [](const ::testing::TestParamInfo<LookingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quarvel::trace
