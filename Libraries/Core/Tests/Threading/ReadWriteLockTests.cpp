#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <Orvex/ReadWriteLock.h>

#include "WaitHelpers.h"

using namespace Orvex;

namespace {
// A writer on its own thread that records when it got in.
struct Writer {
  ReadWriteLock& lock;
  std::atomic<bool> in{false};
  std::thread thread;
  explicit Writer(ReadWriteLock& l) : lock(l) {
    thread = std::thread([this] {
      lock.AcquireWrite();
      in = true;
      lock.ReleaseWrite();
    });
  }
  ~Writer() {
    if (thread.joinable()) thread.join();
  }
};
}  // namespace

// Two readers on two threads hold the lock together; a writer waits for both.
// The first reader leaves first, so the last one out (another thread) opens
// the write gate the first one closed.
TEST(ReadWriteLock, ReadersShareAndWriterWaitsForTheLastReader) {
  ReadWriteLock lock;
  std::atomic<int> step{0};
  auto reader = [&](int leaveAt) {
    lock.AcquireRead();
    ++step;
    WaitUntil([&] { return step.load() >= leaveAt; });
    lock.ReleaseRead();
    ++step;
  };
  std::thread first(reader, 3);
  ASSERT_TRUE(WaitUntil([&] { return step == 1; }));
  std::thread second(reader, 6);
  ASSERT_TRUE(WaitUntil([&] { return step == 2; }));
  EXPECT_EQ(lock.GetReaderCount(), 2);

  Writer writer(lock);
  Linger();
  EXPECT_FALSE(writer.in);
  step = 3;  // the first reader leaves
  ASSERT_TRUE(WaitUntil([&] { return step == 4; }));
  Linger();
  EXPECT_FALSE(writer.in);
  EXPECT_EQ(lock.GetReaderCount(), 1);
  step = 6;  // the second leaves
  ASSERT_TRUE(WaitUntil([&] { return step == 7; }));
  EXPECT_TRUE(WaitUntil([&] { return writer.in.load(); }));
  first.join();
  second.join();
}

TEST(ReadWriteLock, WriteLockReleasedFromAnotherThread) {
  ReadWriteLock lock;
  lock.AcquireWrite();
  lock.AcquireWrite();  // the holder may take it again
  lock.AcquireRead();   // and read
  EXPECT_EQ(lock.GetReaderCount(), 1);
  Writer writer(lock);
  std::thread([&] {
    lock.ReleaseRead();
    lock.ReleaseWrite();
  }).join();
  Linger();
  EXPECT_FALSE(writer.in);
  std::thread([&] { lock.ReleaseWrite(); }).join();
  EXPECT_TRUE(WaitUntil([&] { return writer.in.load(); }));
}

TEST(ReadWriteLock, UnmatchedReleaseReadKeepsCountAtZero) {
  ReadWriteLock lock;
  lock.ReleaseRead();
  lock.ReleaseRead();
  EXPECT_EQ(lock.GetReaderCount(), 0);
  lock.AcquireRead();
  EXPECT_EQ(lock.GetReaderCount(), 1);
  Writer writer(lock);
  Linger();
  EXPECT_FALSE(writer.in);
  lock.ReleaseRead();
  EXPECT_TRUE(WaitUntil([&] { return writer.in.load(); }));
}
