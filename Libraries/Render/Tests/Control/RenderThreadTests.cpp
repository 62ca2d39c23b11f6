// The render thread's record around one pass loop: withdrawing while the
// loop holds its claimed run leaves the command alone, so the loop's end
// cannot swallow a run asked for once it has ended; a run asked for after
// the end and withdrawn before the next loop claims it never begins.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "../../Source/RenderThread.h"

using Orvex::Render::RenderThread;

namespace {

// A pass loop in the control's manner (claim, run, end the run) that stops
// at two points until the test lets it go on: after claiming its run and
// after ending it.
class SteppedLoop {
 public:
  enum Point { kClaimed = 1, kEnded = 2 };

  void Run(RenderThread& thread) {
    if (!thread.ClaimRun()) return;
    Stop(kClaimed);
    thread.EndRun();
    Stop(kEnded);
  }
  // Waits until loop number run has reached the point.
  void WaitFor(int run, Point point) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_runs > run || (m_runs == run && m_point >= point); });
  }
  void GoOn() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_goOn = true;
    m_changed.notify_all();
  }
  int Runs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
  }

 private:
  void Stop(Point point) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (point == kClaimed) ++m_runs;
    m_point = point;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_goOn; });
    m_goOn = false;
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_runs = 0;
  int m_point = 0;
  bool m_goOn = false;
};

class RenderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(thread.Start());
    thread.SetCommandAndWake(RenderThread::kRun);
    loop.WaitFor(1, SteppedLoop::kClaimed);
  }

  SteppedLoop loop;
  RenderThread thread{"Orvex::MultiPassThread", nullptr, [this] { loop.Run(thread); }};
};

TEST_F(RenderThreadTest, WithdrawingDuringAClaimedRunLeavesItAndARunAskedAfterItsEndFollows) {
  // An abort withdraws what was asked for; this loop has claimed its run.
  thread.CancelRun();
  EXPECT_EQ(thread.GetCommand(), RenderThread::kRun);
  loop.GoOn();
  loop.WaitFor(1, SteppedLoop::kEnded);
  // The loop has ended its run: asking for the next one finds the thread
  // waiting, however soon the loop returns.
  EXPECT_EQ(thread.GetCommand(), RenderThread::kWait);
  EXPECT_TRUE(thread.ReplaceCommand(RenderThread::kWait, RenderThread::kRun));
  loop.GoOn();
  loop.WaitFor(2, SteppedLoop::kClaimed);
  loop.GoOn();
  loop.WaitFor(2, SteppedLoop::kEnded);
  loop.GoOn();
  thread.Stop();
  EXPECT_EQ(loop.Runs(), 2);
}

TEST_F(RenderThreadTest, ARunAskedAfterTheLoopsEndAndWithdrawnNeverBegins) {
  loop.GoOn();
  loop.WaitFor(1, SteppedLoop::kEnded);
  thread.SetCommandAndWake(RenderThread::kRunAgain);
  thread.CancelRun();
  EXPECT_EQ(thread.GetCommand(), RenderThread::kWait);
  loop.GoOn();
  thread.Stop();
  EXPECT_EQ(loop.Runs(), 1);
}

}  // namespace
