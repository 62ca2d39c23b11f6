// The free memory's give-back (Base/TolvekFreeMemory.h): asked for when a
// picture finishes, it runs on a thread of its own, named and kept for the
// process; the test giver's guard restores the giver it found however the
// scope ends, and only once the giver it replaces has returned; the process
// exits cleanly with a give-back waiting or under way.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <Orvex/ThreadName.h>

#include "Base/TolvekFreeMemory.h"
#include "../../../../Libraries/Core/Tests/Threading/WaitHelpers.h"
#include "HeldGiveBack.h"

// Two pictures finished on two render threads, one after the other: each
// gives the memory back once, on the same thread, which is neither of
// theirs and carries the plug-in's name.
TEST(FreeMemoryGiveBack, RunsOnItsOwnNamedThreadKeptForTheProcess) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::set<std::string> names;
  int given = 0;
  TolvekFreeMemoryGiverForTests giver([&] {
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
    names.insert(Orvex::ThisThreadName());
    ++given;
  });
  std::set<std::thread::id> askers;
  for (int picture = 0; picture < 2; ++picture) {
    std::thread renderThread([] { TolvekGiveBackFreeMemoryWhenIdle(); });
    askers.insert(renderThread.get_id());
    renderThread.join();
    EXPECT_TRUE(TolvekWaitForFreeMemoryGiven(std::chrono::minutes(1)));
    EXPECT_FALSE(TolvekIsFreeMemoryGiveBackPending());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(given, picture + 1);
  }
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(askers.count(*threads.begin()), 0u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
  EXPECT_EQ(names, (std::set<std::string>{"Tolvek::Memory"}));
}

namespace {

std::atomic<int> g_outerGiven{0};

// A test whose own giver holds a local, and which fails while it is set.
void AFailingTestWithAGiverOfItsOwn() {
  int local = 0;
  TolvekFreeMemoryGiverForTests giver([&local] { ++local; });
  TolvekGiveBackFreeMemory();
  ASSERT_EQ(local, 0) << "a failed assertion returns here";
}

}  // namespace

// A test that fails leaves the giver it found, not its own, which would
// call into its ended frame at the next picture: however the guard's scope
// ends (its end, a failed assertion's return, an exception), the giver
// before it is back.
TEST(FreeMemoryGiveBack, AGuardRestoresTheGiverItFoundHoweverItsScopeEnds) {
  TolvekFreeMemoryGiverForTests outer([] { ++g_outerGiven; });
  struct Case {
    const char* how;
    std::function<void()> scope;
  };
  const Case cases[] = {
      {"a failed assertion", [] { EXPECT_FATAL_FAILURE(AFailingTestWithAGiverOfItsOwn(), "a failed assertion returns here"); }},
      {"an exception",
       [] {
         try {
           int local = 0;
           TolvekFreeMemoryGiverForTests giver([&local] { ++local; });
           throw std::runtime_error("thrown");
         } catch (const std::runtime_error&) {
         }
       }},
      {"its end, nested",
       [] {
         int first = 0, second = 0;
         TolvekFreeMemoryGiverForTests giver([&first] { ++first; });
         {
           TolvekFreeMemoryGiverForTests inner([&second] { ++second; });
           TolvekGiveBackFreeMemory();
         }
         TolvekGiveBackFreeMemory();
         EXPECT_EQ(first, 1);
         EXPECT_EQ(second, 1);
       }},
  };
  for (const Case& c : cases) {
    c.scope();
    const int before = g_outerGiven;
    TolvekGiveBackFreeMemory();
    EXPECT_EQ(g_outerGiven, before + 1) << c.how << ": the giver found is not back";
  }
}

// A guard that ends while the give-back's thread runs its giver waits for
// that giver to return, so that nothing the giver holds ends under it.
TEST(FreeMemoryGiveBack, AGuardEndsOnlyOnceItsGiverHasReturned) {
  HeldGiveBack held;
  std::optional<TolvekFreeMemoryGiverForTests> giver;
  giver.emplace([&] { held.Enter(); });
  TolvekGiveBackFreeMemoryWhenIdle();
  ASSERT_TRUE(WaitUntil([&] { return held.entered == 1; }, 60000));
  std::atomic<bool> ended{false};
  std::thread ender([&] {
    giver.reset();
    ended = true;
  });
  // Whatever the time given, the guard cannot end before the giver returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(ended) << "the guard ended while its giver ran";
  held.LetGo();
  ender.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(held.returned, 1);
  EXPECT_TRUE(TolvekWaitForFreeMemoryGiven(std::chrono::minutes(1)));
}

namespace {

// The child of an exit case: a give-back asked for, then the process ends
// at once (the give-back waiting for its quiet time) or while it runs.
[[noreturn]] void AskAndExit(bool whileGiving) {
  alarm(120);  // an exit that hangs ends the child, and the case fails
  static std::atomic<bool> entered{false};
  // Made after the give-back's object, so the exit ends it first.
  static TolvekFreeMemoryGiverForTests giver([] {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  TolvekGiveBackFreeMemoryWhenIdle();
  while (whileGiving && !entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(0);
}

}  // namespace

TEST(FreeMemoryGiveBackExit, TheProcessExitsCleanlyWithAGiveBackWaitingOrUnderWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool whileGiving : {false, true})
    EXPECT_EXIT(AskAndExit(whileGiving), ::testing::ExitedWithCode(0), "") << (whileGiving ? "under way" : "waiting");
}
