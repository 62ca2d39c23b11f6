// The background reads' thread (Base/TolvekBackgroundReads.h): one thread,
// named, kept across reads, runs the jobs once each in the order posted; a
// job's failure reaches the one who posted it and the next jobs still run;
// its owner's end waits for what is queued; once closed, a job is refused
// and left to its poster (nothing waits on a thread that is gone).

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/ThreadName.h>

#include "Base/TolvekBackgroundReads.h"

TEST(BackgroundReads, JobsRunOnceEachInTheirOrderOnOneNamedThread) {
  TolvekBackgroundReads reads("Tolvek::Test");
  std::mutex lock;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::set<std::string> names;
  // Two batches, the second posted once the first has ended (as two change
  // runs are): the same thread reads both.
  for (int batch = 0; batch < 2; ++batch) {
    std::vector<std::future<void>> done;
    for (int job = 0; job < 20; ++job) {
      done.push_back(reads.Post([&, id = batch * 20 + job] {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(id);
        threads.insert(std::this_thread::get_id());
        names.insert(Orvex::ThisThreadName());
      }));
      ASSERT_TRUE(done.back().valid());
    }
    for (std::future<void>& job : done) job.get();
  }
  std::vector<int> expected;
  for (int id = 0; id < 40; ++id) expected.push_back(id);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.count(std::this_thread::get_id()));
  EXPECT_EQ(names, std::set<std::string>{"Tolvek::Test"});
}

TEST(BackgroundReads, AFailedJobReachesItsPosterAndTheNextJobsRun) {
  TolvekBackgroundReads reads("Tolvek::Test");
  std::future<void> failing = reads.Post([] { throw std::runtime_error("the read failed"); });
  bool ran = false;
  std::future<void> next = reads.Post([&] { ran = true; });
  try {
    failing.get();
    ADD_FAILURE() << "the failure did not reach the poster";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "the read failed");
  }
  next.get();
  EXPECT_TRUE(ran);
}

TEST(BackgroundReads, TheEndWaitsForTheQueuedJobs) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<int> ran;
  std::thread releaser;
  {
    TolvekBackgroundReads reads("Tolvek::Test");
    // The first job holds the thread until the owner is on its way out, so
    // the others are still queued when it ends.
    reads.Post([released] { released.wait(); });
    for (int job = 0; job < 3; ++job) reads.Post([&ran, job] { ran.push_back(job); });
    releaser = std::thread([&release] { release.set_value(); });
  }
  releaser.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(BackgroundReads, OnceClosedAJobIsRefusedAndLeftToItsPoster) {
  TolvekBackgroundReads reads("Tolvek::Test");
  bool first = false;
  reads.Post([&first] { first = true; }).get();
  ASSERT_TRUE(first);
  reads.Close();
  // Taken now, the job would find no thread to run it (or start one that
  // nothing ends): it is refused, not run, and its poster runs it.
  bool ran = false;
  std::future<void> refused = reads.Post([&ran] { ran = true; });
  EXPECT_FALSE(refused.valid());
  if (refused.valid()) refused.get();  // taken after all: read `ran` once it ran
  EXPECT_FALSE(ran);
  // Closing twice (the owner's end after Close) is harmless.
  reads.Close();
  EXPECT_FALSE(reads.Post([&ran] { ran = true; }).valid());
  EXPECT_FALSE(ran);
}
