#include <Orvex/Render/ImgOpWorkDispatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../../../Core/Tests/Support/AllocationFaults.h"
#include "../../../Core/Tests/Support/ScopedEnvironment.h"
#include "../../../Core/Tests/Threading/ProcessThreads.h"
#include "../../Source/ImgOpWorkers.h"
#include "Support/FinishesWithin.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

// Counts how often each index ran, with which count, and on which thread.
struct CountingUnit : IImgOpWorkUnit {
  std::atomic<int>* runs = nullptr;
  std::atomic<int>* wrongCount = nullptr;
  std::atomic<int>* offCaller = nullptr;
  std::thread::id caller;
  int expectedCount = 0;
  void Execute(int first, int step) override {
    runs[first].fetch_add(1);
    if (step != expectedCount) wrongCount->fetch_add(1);
    if (std::this_thread::get_id() != caller) offCaller->fetch_add(1);
  }
};

struct DispatchResult {
  bool ok = false;
  std::vector<int> runs;
  int wrongCount = 0;
  int offCaller = 0;
  // Of the caller's own unit in a joined dispatch.
  int callerWrongCount = 0;
  int callerOffCaller = 0;
};

CountingUnit Counting(std::atomic<int>* runs, std::atomic<int>* wrongCount, std::atomic<int>* offCaller,
                      int expectedCount) {
  CountingUnit unit;
  unit.runs = runs;
  unit.wrongCount = wrongCount;
  unit.offCaller = offCaller;
  unit.caller = std::this_thread::get_id();
  unit.expectedCount = expectedCount;
  return unit;
}

// Dispatches count units over slots run counters; joined, the caller's unit
// counts in slot count.
DispatchResult RunDispatch(IImgOpWorkDispatch& pool, int count, int slots, bool joined = false) {
  std::vector<std::atomic<int>> runs(slots);
  std::atomic<int> wrongCount{0}, offCaller{0}, callerWrongCount{0}, callerOffCaller{0};
  std::vector<CountingUnit> units(count, Counting(runs.data(), &wrongCount, &offCaller, count));
  std::vector<IImgOpWorkUnit*> pointers;
  for (CountingUnit& unit : units) pointers.push_back(&unit);
  CountingUnit caller = Counting(runs.data(), &callerWrongCount, &callerOffCaller, count + 1);
  DispatchResult result;
  result.ok = joined ? pool.DispatchJoined(pointers.data(), count, &caller) : pool.Dispatch(pointers.data(), count);
  for (auto& r : runs) result.runs.push_back(r.load());
  result.wrongCount = wrongCount.load();
  result.offCaller = offCaller.load();
  result.callerWrongCount = callerWrongCount.load();
  result.callerOffCaller = callerOffCaller.load();
  return result;
}

ProcessorInfo Cores(int cores) {
  ProcessorInfo info;
  info.processorPackageCount = 1;
  info.processorCoreCount = cores;
  return info;
}

// The system ids of the pool's workers, by the name the system keeps.
std::set<pid_t> WorkerThreads() {
  std::set<pid_t> ids;
  for (const auto& [id, name] : ProcessThreadsNamed("Orvex::ImgOpThr")) ids.insert(id);
  return ids;
}

}  // namespace

TEST(ImageBand, BandsFollowHeightUnitsAndBlockSize) {
  struct Case {
    int height, unitCount, pass;
    std::vector<std::pair<int, int>> bands;
  };
  const Case cases[] = {
      {10, 4, 0, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {10, 4, -1, {{0, 4}, {4, 8}, {8, 10}, {12, 10}}},
      {16, 2, -2, {{0, 12}, {12, 16}}},
      {16, 2, 5, {{0, 8}, {8, 16}}},
      {7, 1, 0, {{0, 7}}},
      {7, 3, -31, {{0, 7}, {1 << 30, 7}, {INT_MAX, 7}}},
  };
  for (const Case& c : cases) {
    for (int unit = 0; unit < c.unitCount; ++unit) {
      int start = -1, end = -1;
      ComputeImageBand(c.height, unit, c.unitCount, c.pass, start, end);
      EXPECT_EQ(start, c.bands[unit].first) << c.height << "/" << c.unitCount << "/" << c.pass << " unit " << unit;
      EXPECT_EQ(end, c.bands[unit].second) << c.height << "/" << c.unitCount << "/" << c.pass << " unit " << unit;
    }
  }
}

TEST(ImgOpWorkDispatch, SwitchedOffRunsEveryUnitOnTheCaller) {
  ScopedEnvironment switchedOff("ORVEX_THREADED_DISPLAY", "0");
  ImgOpWorkDispatch pool;
  EXPECT_TRUE(pool.Init());
  EXPECT_FALSE(pool.IsThreaded());
  EXPECT_EQ(pool.GetNumThreads(), 1);
  EXPECT_EQ(pool.GetNumPackages(), 1);
  // Unthreaded, any number of units runs inline, in order.
  DispatchResult r = RunDispatch(pool, 3, 3);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.runs, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(r.offCaller, 0);
  EXPECT_EQ(r.wrongCount, 0);
}

TEST(ImgOpWorkDispatch, ThreadCountFollowsTheProcessorCores) {
  ScopedEnvironment threaded("ORVEX_THREADED_DISPLAY", nullptr);
  ProcessorInfo machine;
  ASSERT_TRUE(GetProcessorInfo(machine));
  ImgOpWorkDispatch pool;
  EXPECT_TRUE(pool.Init());
  EXPECT_EQ(pool.GetNumThreads(), std::max(1, machine.processorCoreCount - 1));

  const std::pair<int, int> table[] = {{1, 1}, {2, 1}, {5, 4}};
  for (const auto& [cores, threads] : table) {
    ImgOpWorkDispatch sized;
    ProcessorInfo info = Cores(cores);
    EXPECT_TRUE(sized.InitWith(true, &info));
    EXPECT_EQ(sized.GetNumThreads(), threads) << cores << " cores";
  }
}

TEST(ImgOpWorkDispatch, ThreadedDispatchRunsEveryIndexOnceOnTheWorkers) {
  ImgOpWorkDispatch pool;
  ProcessorInfo info = Cores(5);
  ASSERT_TRUE(pool.InitWith(true, &info));
  ASSERT_EQ(pool.GetNumThreads(), 4);

  for (int round = 0; round < 20; ++round) {
    DispatchResult full = RunDispatch(pool, 4, 4);
    EXPECT_TRUE(full.ok);
    EXPECT_EQ(full.runs, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(full.wrongCount, 0);
    EXPECT_EQ(full.offCaller, 4);
  }
  // Fewer units than threads: still every index exactly once.
  DispatchResult partial = RunDispatch(pool, 2, 4);
  EXPECT_TRUE(partial.ok);
  EXPECT_EQ(partial.runs, (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(partial.wrongCount, 0);

  DispatchResult tooMany = RunDispatch(pool, 5, 5);
  EXPECT_FALSE(tooMany.ok);
  EXPECT_EQ(tooMany.runs, (std::vector<int>{0, 0, 0, 0, 0}));

  EXPECT_TRUE(pool.Dispatch(nullptr, 0));
}

// A joined dispatch: the caller's unit runs on the calling thread as index
// count of count + 1, beside the workers' indices, each once, and all have
// finished when it returns; a pool that cannot take the units runs none.
TEST(ImgOpWorkDispatch, JoinedDispatchRunsTheCallersUnitOnTheCaller) {
  struct Case {
    const char* name;
    bool threaded;
    int units;
    bool ok;
    int workerRunsOffCaller;  // of the units' indices
  };
  const Case cases[] = {
      {"AllThreads", true, 4, true, 4},
      {"FewerUnitsThanThreads", true, 2, true, 2},
      {"OneUnitRunsInline", true, 1, true, 0},
      {"NoUnits", true, 0, true, 0},
      {"TooManyUnits", true, 5, false, 0},
      {"Unthreaded", false, 3, true, 0},
  };
  for (const Case& c : cases) {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(5);
    ASSERT_TRUE(pool.InitWith(c.threaded, &info)) << c.name;
    for (int round = 0; round < 10; ++round) {
      const DispatchResult r = RunDispatch(pool, c.units, c.units + 1, true);
      EXPECT_EQ(r.ok, c.ok) << c.name;
      EXPECT_EQ(r.runs, std::vector<int>(static_cast<size_t>(c.units + 1), c.ok ? 1 : 0)) << c.name << " round " << round;
      EXPECT_EQ(r.wrongCount, 0) << c.name;
      EXPECT_EQ(r.offCaller, c.workerRunsOffCaller) << c.name;
      EXPECT_EQ(r.callerWrongCount, 0) << c.name;
      EXPECT_EQ(r.callerOffCaller, 0) << c.name;
    }
  }
}

// Workers look for the next dispatch a while before they sleep, and the
// dispatcher looks for its units' end a while before it sleeps. Dispatches
// that follow at once, or after the workers slept again, and units shorter
// or longer than the dispatcher looks: every index runs once, and each has
// finished when Dispatch returns.
struct PacedCase {
  const char* name;
  std::chrono::milliseconds gap;   // between dispatches
  std::chrono::milliseconds work;  // of each unit
};

struct PacedUnit : IImgOpWorkUnit {
  std::chrono::milliseconds work{0};
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  void Execute(int, int) override {
    runs.fetch_add(1);
    std::this_thread::sleep_for(work);
    finished = true;
  }
};

class ImgOpPacedTest : public ::testing::TestWithParam<PacedCase> {};

TEST_P(ImgOpPacedTest, EveryIndexHasRunOnceWhenTheDispatchReturns) {
  const PacedCase& c = GetParam();
  ImgOpWorkDispatch pool;
  ProcessorInfo info = Cores(4);
  ASSERT_TRUE(pool.InitWith(true, &info));
  for (int round = 0; round < 4; ++round) {
    std::vector<PacedUnit> units(3);
    std::vector<IImgOpWorkUnit*> pointers;
    for (PacedUnit& unit : units) {
      unit.work = c.work;
      pointers.push_back(&unit);
    }
    ASSERT_TRUE(pool.Dispatch(pointers.data(), 3));
    for (size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(units[i].runs.load(), 1) << "unit " << i << " of round " << round;
      EXPECT_TRUE(units[i].finished.load()) << "unit " << i << " of round " << round;
    }
    std::this_thread::sleep_for(c.gap);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pacing, ImgOpPacedTest,
    ::testing::Values(PacedCase{"BackToBack", std::chrono::milliseconds(0), std::chrono::milliseconds(0)},
                      PacedCase{"AfterTheWorkersSlept", std::chrono::milliseconds(20), std::chrono::milliseconds(0)},
                      PacedCase{"UnitsOutlastTheDispatchersLook", std::chrono::milliseconds(0), std::chrono::milliseconds(10)},
                      PacedCase{"SleptAndLong", std::chrono::milliseconds(20), std::chrono::milliseconds(10)}),
    [](const ::testing::TestParamInfo<PacedCase>& info) { return info.param.name; });

// A detached dispatch returns at once and its units run on the workers
// (on the caller when the pool is unthreaded), each index once; WaitDetached
// returns once they have all finished, and a dispatch after it starts its
// units only then. A pool that cannot take the units runs none.
TEST(ImgOpWorkDispatch, DetachedDispatchRunsBesideTheCaller) {
  struct Case {
    const char* name;
    bool threaded;
    int units;
    bool ok;
    bool onWorkers;
  };
  const Case cases[] = {
      {"AllThreads", true, 4, true, true},
      {"FewerUnitsThanThreads", true, 2, true, true},
      {"OneUnit", true, 1, true, true},
      {"NoUnits", true, 0, true, true},
      {"TooManyUnits", true, 5, false, true},
      {"Unthreaded", false, 3, true, false},
  };
  struct SlowUnit : IImgOpWorkUnit {
    std::atomic<int> runs{0};
    std::atomic<int> wrongCount{0};
    std::atomic<bool> onCaller{false};
    std::atomic<bool> finished{false};
    std::thread::id caller = std::this_thread::get_id();
    int expectedCount = 0;
    void Execute(int, int step) override {
      runs.fetch_add(1);
      if (step != expectedCount) wrongCount.fetch_add(1);
      if (std::this_thread::get_id() == caller) onCaller = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      finished = true;
    }
  };
  // Counts the units of the detached dispatch that had not finished when it ran.
  struct AfterUnit : IImgOpWorkUnit {
    std::vector<SlowUnit>* before = nullptr;
    std::atomic<int> unfinished{0};
    void Execute(int, int) override {
      for (SlowUnit& unit : *before) unfinished.fetch_add(unit.finished ? 0 : 1);
    }
  };
  for (const Case& c : cases) {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(5);
    ASSERT_TRUE(pool.InitWith(c.threaded, &info)) << c.name;
    for (int round = 0; round < 5; ++round) {
      std::vector<SlowUnit> units(static_cast<size_t>(c.units));
      std::vector<IImgOpWorkUnit*> pointers;
      for (SlowUnit& unit : units) {
        unit.expectedCount = c.units;
        pointers.push_back(&unit);
      }
      EXPECT_EQ(pool.DispatchDetached(pointers.data(), c.units), c.ok) << c.name;
      if (round % 2 == 0) {
        pool.WaitDetached();
      } else {
        // The next dispatch waits for the detached one's units.
        AfterUnit after[2];
        after[0].before = after[1].before = &units;
        IImgOpWorkUnit* next[2] = {&after[0], &after[1]};
        ASSERT_TRUE(pool.Dispatch(next, 2)) << c.name;
        // (Units that never ran never finish.)
        EXPECT_EQ(after[0].unfinished.load() + after[1].unfinished.load(), c.ok ? 0 : 2 * c.units)
            << c.name << " round " << round;
        pool.WaitDetached();
      }
      for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].runs.load(), c.ok ? 1 : 0) << c.name << " unit " << i << " round " << round;
        EXPECT_EQ(units[i].finished.load(), c.ok) << c.name << " unit " << i;
        EXPECT_EQ(units[i].wrongCount.load(), 0) << c.name;
        if (c.ok) {
          EXPECT_EQ(units[i].onCaller.load(), !c.onWorkers) << c.name << " unit " << i;
        }
      }
    }
    pool.WaitDetached();  // none runs: returns at once
  }
}

// A detached dispatch posted as soon as the dispatch before it has ended
// (whose last worker may still be on its way out) is waited for: after
// WaitDetached every one of its units has finished.
TEST(ImgOpWorkDispatch, DetachedDispatchRightAfterAnotherIsWaitedFor) {
  struct BusyUnit : IImgOpWorkUnit {
    std::atomic<bool> finished{false};
    std::atomic<unsigned> sink{0};
    void Execute(int, int) override {
      unsigned sum = 0;
      for (unsigned i = 0; i < 20000; ++i) sum += i * i;
      sink = sum;
      finished = true;
    }
  };
  struct EmptyUnit : IImgOpWorkUnit {
    void Execute(int, int) override {}
  };
  ImgOpWorkDispatch pool;
  ProcessorInfo info = Cores(4);
  ASSERT_TRUE(pool.InitWith(true, &info));
  int unfinished = 0;
  for (int round = 0; round < 300; ++round) {
    EmptyUnit empty[3];
    IImgOpWorkUnit* before[3] = {&empty[0], &empty[1], &empty[2]};
    ASSERT_TRUE(pool.Dispatch(before, 3));
    BusyUnit busy[3];
    IImgOpWorkUnit* detached[3] = {&busy[0], &busy[1], &busy[2]};
    ASSERT_TRUE(pool.DispatchDetached(detached, 3));
    pool.WaitDetached();
    for (BusyUnit& unit : busy) unfinished += unit.finished ? 0 : 1;
  }
  EXPECT_EQ(unfinished, 0);
}

TEST(ImgOpWorkDispatch, DispatchesFromSeveralCallersAreSerialised) {
  ImgOpWorkDispatch pool;
  ProcessorInfo info = Cores(4);
  ASSERT_TRUE(pool.InitWith(true, &info));
  std::atomic<int> failures{0};
  auto caller = [&] {
    for (int round = 0; round < 50; ++round) {
      DispatchResult r = RunDispatch(pool, 3, 3);
      if (!r.ok || r.runs != std::vector<int>{1, 1, 1} || r.wrongCount != 0) failures.fetch_add(1);
    }
  };
  std::thread a(caller), b(caller);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(ImgOpWorkDispatch, PoolLivesFromFirstAcquireToLastRelease) {
  ScopedEnvironment switchedOff("ORVEX_THREADED_DISPLAY", "0");
  IImgOpWorkDispatch* first = AcquireImgOpWorkDispatch();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AcquireImgOpWorkDispatch(), first);
  EXPECT_EQ(first->GetNumThreads(), 1);
  EXPECT_EQ(ReleaseImgOpWorkDispatch(), 1);
  EXPECT_EQ(ReleaseImgOpWorkDispatch(), 0);
  EXPECT_EQ(ReleaseImgOpWorkDispatch(), 0);

  // A later acquisition builds a new pool and reads the switch again.
  switchedOff.Set(nullptr);
  ProcessorInfo machine;
  ASSERT_TRUE(GetProcessorInfo(machine));
  IImgOpWorkDispatch* again = AcquireImgOpWorkDispatch();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetNumThreads(), std::max(1, machine.processorCoreCount - 1));
  EXPECT_EQ(ReleaseImgOpWorkDispatch(), 0);
}

// Bands over a range: every index in exactly one band, no band empty, and
// with a pool of threads the last band on the calling thread beside the
// workers' (which run off it; a single worker's band runs inline, as any
// dispatch of one unit does); without threads, with one worker, or with a
// range of one, the caller runs the whole range as one band.
TEST(ImgOpWorkDispatch, BandsCoverTheRangeOnceWithTheLastOnTheCaller) {
  struct Case {
    const char* name;
    bool threaded;
    int cores;  // the pool's workers are one fewer
    int count;
    int bands;
    int bandsOffCaller;
  };
  const Case cases[] = {
      {"MoreRowsThanThreads", true, 4, 100, 4, 3},   {"RowsEvenlyShared", true, 4, 40, 4, 3},
      {"AsManyRowsAsWorkers", true, 4, 3, 3, 2},     {"TwoRowsBothOnTheCaller", true, 4, 2, 2, 0},
      {"OneRow", true, 4, 1, 1, 0},                  {"NoRows", true, 4, 0, 0, 0},
      {"OneWorkerRunsOnTheCaller", true, 2, 50, 1, 0}, {"Unthreaded", false, 4, 50, 1, 0},
  };
  for (const Case& c : cases) {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(c.cores);
    ASSERT_TRUE(pool.InitWith(c.threaded, &info)) << c.name;
    for (int round = 0; round < 10; ++round) {
      std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count) + 1);
      std::atomic<int> bands{0}, offCaller{0}, lastOffCaller{0}, empty{0};
      const std::thread::id caller = std::this_thread::get_id();
      DispatchBands(&pool, c.count, [&](int begin, int end) {
        bands.fetch_add(1);
        if (begin >= end) empty.fetch_add(1);
        const bool off = std::this_thread::get_id() != caller;
        if (off) offCaller.fetch_add(1);
        if (end == c.count && off) lastOffCaller.fetch_add(1);
        for (int i = std::max(begin, 0); i < std::min(end, c.count + 1); ++i) runs[static_cast<size_t>(i)].fetch_add(1);
      });
      for (int i = 0; i < c.count; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << c.name << " index " << i;
      EXPECT_EQ(runs[static_cast<size_t>(c.count)].load(), 0) << c.name << ": past the range";
      EXPECT_EQ(bands.load(), c.bands) << c.name;
      EXPECT_EQ(empty.load(), 0) << c.name;
      EXPECT_EQ(offCaller.load(), c.bandsOffCaller) << c.name;
      EXPECT_EQ(lastOffCaller.load(), 0) << c.name << ": the last band runs on the caller";
    }
  }
}

// The pool's workers, kept for the process: a loan runs each job once on a
// worker of its own and hands the worker back; what a job throws reaches
// the lender; a pool made again after its last holder let go takes up the
// same threads, named as the pool's, and its shutdown returns only once
// its work has ended.
TEST(ImgOpWorkers, AReusedWorkerRunsEachJobOnce) {
  ImgOpWorkers& workers = ImgOpWorkers::Get();
  std::set<std::thread::id> ranOn;
  std::mutex ranOnLock;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::atomic<int>> runs(3);
    std::vector<std::future<void>> done = workers.Lend(3, [&](int i) {
      runs[static_cast<size_t>(i)].fetch_add(1);
      std::lock_guard<std::mutex> lock(ranOnLock);
      ranOn.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(done.size(), 3u);
    for (std::future<void>& job : done) job.get();
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of round " << round;
  }
  EXPECT_FALSE(ranOn.count(std::this_thread::get_id())) << "a job ran on the lender";
  // Twenty loans of three: no thread beyond those started for the first.
  EXPECT_LE(ranOn.size(), static_cast<size_t>(workers.GetThreadCount()));
  const int started = workers.GetThreadCount();
  for (std::future<void>& job : workers.Lend(3, [](int) {})) job.get();
  EXPECT_EQ(workers.GetThreadCount(), started);
}

TEST(ImgOpWorkers, AFailureInOneJobReachesItsLender) {
  ImgOpWorkers& workers = ImgOpWorkers::Get();
  std::atomic<int> others{0};
  std::vector<std::future<void>> done = workers.Lend(3, [&](int i) {
    if (i == 1) throw std::runtime_error("job 1 failed");
    others.fetch_add(1);
  });
  ASSERT_EQ(done.size(), 3u);
  done[0].get();
  EXPECT_THROW(
      {
        try {
          done[1].get();
        } catch (const std::runtime_error& failure) {
          EXPECT_STREQ(failure.what(), "job 1 failed");
          throw;
        }
      },
      std::runtime_error);
  done[2].get();
  EXPECT_EQ(others.load(), 2);
  // The worker whose job failed is parked again: the next loan needs no
  // thread more.
  const int started = workers.GetThreadCount();
  std::atomic<int> runs{0};
  for (std::future<void>& job : workers.Lend(3, [&](int) { runs.fetch_add(1); })) job.get();
  EXPECT_EQ(runs.load(), 3);
  EXPECT_EQ(workers.GetThreadCount(), started);
}

// The pool is made again whenever its last holder lets go and another takes
// it: the new pool's workers are the same threads, named as the pool's.
TEST(ImgOpWorkers, APoolMadeAgainTakesUpTheSameThreads) {
  ScopedEnvironment threaded("ORVEX_THREADED_DISPLAY", nullptr);
  IImgOpWorkDispatch* first = AcquireImgOpWorkDispatch();
  ASSERT_NE(first, nullptr);
  const int threads = first->GetNumThreads();
  // A thread started just now names itself as it starts: every one started
  // so far has, within a bounded wait.
  std::set<pid_t> before = WorkerThreads();
  const size_t started = static_cast<size_t>(ImgOpWorkers::Get().GetThreadCount());
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       before.size() < started && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    before = WorkerThreads();
  }
  EXPECT_EQ(before.size(), started);
  EXPECT_GE(before.size(), static_cast<size_t>(threads > 1 ? threads : 0));
  ASSERT_EQ(ReleaseImgOpWorkDispatch(), 0);
  for (int round = 0; round < 5; ++round) {
    IImgOpWorkDispatch* again = AcquireImgOpWorkDispatch();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetNumThreads(), threads);
    EXPECT_EQ(WorkerThreads(), before) << "round " << round;
    ASSERT_EQ(ReleaseImgOpWorkDispatch(), 0);
  }
}

// Shutdown with a detached dispatch still running: it returns once every
// unit has finished and its workers are parked for the next pool.
TEST(ImgOpWorkers, ShutdownWaitsForTheWorkToEnd) {
  struct SlowUnit : IImgOpWorkUnit {
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    void Execute(int, int) override {
      runs.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      finished = true;
    }
  };
  for (int round = 0; round < 5; ++round) {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(4);
    ASSERT_TRUE(pool.InitWith(true, &info));
    SlowUnit units[3];
    IImgOpWorkUnit* pointers[3] = {&units[0], &units[1], &units[2]};
    ASSERT_TRUE(pool.DispatchDetached(pointers, 3));
    pool.Shutdown();
    for (const SlowUnit& unit : units) {
      EXPECT_EQ(unit.runs.load(), 1) << "round " << round;
      EXPECT_TRUE(unit.finished.load()) << "round " << round;
    }
    const int started = ImgOpWorkers::Get().GetThreadCount();
    ASSERT_TRUE(pool.InitWith(true, &info));
    EXPECT_EQ(ImgOpWorkers::Get().GetThreadCount(), started) << "round " << round;
  }
}

namespace {

// Counts its runs; throws on the indices it is told to, after a while, so
// that the other indices are still at work.
struct FailingUnit : IImgOpWorkUnit {
  std::atomic<int>* runs = nullptr;
  std::atomic<int>* finished = nullptr;
  bool throws = false;
  bool outOfMemory = false;
  void Execute(int first, int) override {
    runs[first].fetch_add(1);
    if (throws) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (outOfMemory) throw std::bad_alloc();
      throw std::runtime_error("unit " + std::to_string(first) + " failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    finished->fetch_add(1);
  }
};

enum class How { kDispatch, kJoined, kDetachedThenWait, kDetachedThenDispatch };

}  // namespace

// A unit that throws fails its dispatch, once, and nothing more: every
// other index still runs once and has finished when the failure reaches
// the dispatcher (from the dispatch, from the detached dispatch's wait, or
// from the next dispatch of the thread that posted it, which then runs
// nothing), and the pool keeps its workers and dispatches as before. A
// hang fails the test (bounded wait).
TEST(ImgOpWorkDispatch, AUnitThatThrowsFailsItsDispatchOnceAndLeavesThePoolWhole) {
  struct Case {
    const char* name;
    bool threaded;
    How how;
    std::vector<int> throwing;  // indices that throw; 4 is the caller's own in a joined dispatch
    bool outOfMemory;
  };
  const Case cases[] = {
      {"OneWorkerUnit", true, How::kDispatch, {1}, false},
      {"EveryWorkerUnit", true, How::kDispatch, {0, 1, 2, 3}, true},
      {"JoinedWorkerUnit", true, How::kJoined, {2}, true},
      {"JoinedCallersUnit", true, How::kJoined, {4}, false},
      {"JoinedBoth", true, How::kJoined, {0, 4}, false},
      {"DetachedThenWait", true, How::kDetachedThenWait, {3}, false},
      {"DetachedThenDispatch", true, How::kDetachedThenDispatch, {1}, true},
      {"Unthreaded", false, How::kDispatch, {0}, false},
      {"UnthreadedJoined", false, How::kJoined, {4}, true},
  };
  constexpr int kUnits = 4;
  for (const Case& c : cases) {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(kUnits + 1);
    ASSERT_TRUE(pool.InitWith(c.threaded, &info)) << c.name;
    const std::set<pid_t> workersBefore = WorkerThreads();
    const int threadsBefore = ImgOpWorkers::Get().GetThreadCount();
    for (int round = 0; round < 3; ++round) {
      std::vector<std::atomic<int>> runs(kUnits + 1);
      std::atomic<int> finished{0};
      std::vector<FailingUnit> units(kUnits + 1);
      std::vector<IImgOpWorkUnit*> pointers;
      for (int i = 0; i <= kUnits; ++i) {
        FailingUnit& unit = units[static_cast<size_t>(i)];
        unit.runs = runs.data();
        unit.finished = &finished;
        unit.throws = std::find(c.throwing.begin(), c.throwing.end(), i) != c.throwing.end();
        unit.outOfMemory = c.outOfMemory;
        if (i < kUnits) pointers.push_back(&unit);
      }
      const int ran = c.how == How::kJoined ? kUnits + 1 : kUnits;
      int thrown = 0, badAlloc = 0, failedWhileRunning = 0, nextRuns = 0, laterRuns = 0;
      std::atomic<int> otherThrew{0}, otherReturnedEarly{0};
      auto failed = [&](auto&& call) {
        try {
          call();
        } catch (const std::bad_alloc&) {
          ++badAlloc;
          ++thrown;
        } catch (const std::runtime_error&) {
          ++thrown;
        }
        // Every other index has finished by the time the failure comes.
        if (thrown > 0 && finished.load() != ran - static_cast<int>(c.throwing.size())) ++failedWhileRunning;
      };
      ASSERT_TRUE(FinishesWithin(std::chrono::seconds(60), [&] {
        switch (c.how) {
          case How::kDispatch: failed([&] { pool.Dispatch(pointers.data(), kUnits); }); break;
          case How::kJoined: failed([&] { pool.DispatchJoined(pointers.data(), kUnits, &units.back()); }); break;
          case How::kDetachedThenWait:
            failed([&] { pool.DispatchDetached(pointers.data(), kUnits); });
            // Another thread's wait waits, and leaves the failure to this one.
            std::thread([&] {
              try {
                pool.WaitDetached();
              } catch (...) {
                ++otherThrew;
              }
              if (finished.load() != kUnits - static_cast<int>(c.throwing.size())) ++otherReturnedEarly;
            }).join();
            failed([&] { pool.WaitDetached(); });
            failed([&] { pool.WaitDetached(); });  // taken: nothing more
            break;
          case How::kDetachedThenDispatch: {
            failed([&] { pool.DispatchDetached(pointers.data(), kUnits); });
            std::atomic<int> next[2] = {0, 0};
            std::atomic<int> wrongCount{0}, offCaller{0};
            CountingUnit counting = Counting(next, &wrongCount, &offCaller, 2);
            IImgOpWorkUnit* two[2] = {&counting, &counting};
            failed([&] { pool.Dispatch(two, 2); });  // throws the detached failure, runs nothing
            nextRuns = next[0].load() + next[1].load();
            failed([&] { pool.WaitDetached(); });
            failed([&] { pool.Dispatch(two, 2); });
            laterRuns = next[0].load() + next[1].load() - nextRuns;
            break;
          }
        }
      })) << c.name;
      EXPECT_EQ(otherThrew, 0) << c.name;
      EXPECT_EQ(otherReturnedEarly, 0) << c.name;
      EXPECT_EQ(thrown, 1) << c.name << " round " << round;
      EXPECT_EQ(badAlloc, c.outOfMemory ? thrown : 0) << c.name;
      EXPECT_EQ(failedWhileRunning, 0) << c.name << ": the failure came before the other indices finished";
      EXPECT_EQ(nextRuns, 0) << c.name << ": the dispatch that threw an earlier failure ran its units";
      EXPECT_EQ(laterRuns, c.how == How::kDetachedThenDispatch ? 2 : 0) << c.name;
      for (int i = 0; i < ran; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << c.name << " index " << i;
      EXPECT_EQ(finished.load(), ran - static_cast<int>(c.throwing.size())) << c.name;

      // The pool dispatches as before, on the same workers.
      DispatchResult after;
      ASSERT_TRUE(FinishesWithin(std::chrono::seconds(60), [&] { after = RunDispatch(pool, kUnits, kUnits + 1, true); }))
          << c.name;
      EXPECT_TRUE(after.ok) << c.name;
      EXPECT_EQ(after.runs, std::vector<int>(kUnits + 1, 1)) << c.name;
      EXPECT_EQ(after.offCaller, c.threaded ? kUnits : 0) << c.name;
      EXPECT_EQ(pool.GetNumThreads(), c.threaded ? kUnits : 1) << c.name;
    }
    EXPECT_EQ(ImgOpWorkers::Get().GetThreadCount(), threadsBefore) << c.name;
    EXPECT_EQ(WorkerThreads(), workersBefore) << c.name;
    // Shut down, every worker is parked again, none lost or lent twice.
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(60), [&] { pool.Shutdown(); })) << c.name;
    EXPECT_EQ(ImgOpWorkers::Get().GetParkedCount(), ImgOpWorkers::Get().GetThreadCount()) << c.name;
  }
}

// A detached dispatch that failed and that its caller never waited for:
// the pool's shutdown and destruction throw nothing, and leave every worker
// parked.
TEST(ImgOpWorkDispatch, AFailureNoWaitTookGoesWithThePool) {
  std::vector<std::atomic<int>> runs(3);
  std::atomic<int> finished{0};
  std::vector<FailingUnit> units(3);
  IImgOpWorkUnit* pointers[3];
  for (int i = 0; i < 3; ++i) {
    units[static_cast<size_t>(i)].runs = runs.data();
    units[static_cast<size_t>(i)].finished = &finished;
    units[static_cast<size_t>(i)].throws = i == 1;
    pointers[i] = &units[static_cast<size_t>(i)];
  }
  ASSERT_TRUE(FinishesWithin(std::chrono::seconds(60), [&] {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(4);
    if (!pool.InitWith(true, &info)) return;
    EXPECT_TRUE(pool.DispatchDetached(pointers, 3));
    EXPECT_NO_THROW(pool.Shutdown());
  }));
  EXPECT_EQ(finished.load(), 2);
  EXPECT_EQ(ImgOpWorkers::Get().GetParkedCount(), ImgOpWorkers::Get().GetThreadCount());
}

// Memory that runs out at any allocation of a loan: the loan lends every
// worker or none (no job runs for a loan that answered empty, and every
// thread is parked), a pool made then runs threaded or unthreaded and
// dispatches every index, and the threads started stay for the next loan.
TEST(ImgOpWorkers, ALoanThatRunsOutOfMemoryLendsNoWorker) {
  ImgOpWorkers& workers = ImgOpWorkers::Get();
  int failedLoans = 0;
  bool whole = false;
  for (long before = 0; before < 500 && !whole; ++before) {
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool open = false;
    std::atomic<int> ran{0};
    const std::function<void(int)> job = [&](int) {
      ran.fetch_add(1);
      std::unique_lock<std::mutex> lock(gateLock);
      gateChanged.wait_for(lock, std::chrono::seconds(60), [&] { return open; });
    };
    std::vector<std::future<void>> done;
    bool met = false, threw = false;
    {
      FailAllocation fault(before);
      try {
        done = workers.Lend(6, job);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      met = fault.Met();
    }
    if (done.empty()) {
      ++failedLoans;
      EXPECT_TRUE(met) << "allocation " << before;
      EXPECT_EQ(workers.GetParkedCount(), workers.GetThreadCount()) << "allocation " << before << ": a worker is lent";
      EXPECT_EQ(ran.load(), 0) << "allocation " << before;
    } else {
      EXPECT_EQ(done.size(), 6u);
      whole = !met;
    }
    EXPECT_FALSE(threw) << "allocation " << before;
    {
      std::lock_guard<std::mutex> lock(gateLock);
      open = true;
    }
    gateChanged.notify_all();
    for (std::future<void>& job : done) job.get();
  }
  EXPECT_TRUE(whole) << "every loan met a failing allocation";
  EXPECT_GT(failedLoans, 0);

  // A pool made while memory runs out: threaded or not, it dispatches.
  bool threaded = false;
  for (long before = 0; before < 500 && !threaded; ++before) {
    ImgOpWorkDispatch pool;
    ProcessorInfo info = Cores(4);
    bool made = false;
    {
      FailAllocation fault(before);
      made = pool.InitWith(true, &info);
    }
    threaded = made;
    EXPECT_EQ(pool.IsThreaded(), made) << "allocation " << before;
    DispatchResult r;
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(60), [&] { r = RunDispatch(pool, 2, 3, true); }));
    EXPECT_EQ(r.runs, (std::vector<int>{1, 1, 1})) << "allocation " << before;
    pool.Shutdown();
    EXPECT_EQ(workers.GetParkedCount(), workers.GetThreadCount()) << "allocation " << before;
  }
  EXPECT_TRUE(threaded);
}
