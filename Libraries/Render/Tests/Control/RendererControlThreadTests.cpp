// The render thread seen from the client: aborts, restarts of a waiting
// thread, the render lock, shutdown, many start-abort-restart cycles and
// the threads a render thread started again runs on.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "ControlFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

// The process's threads alive now, by their system ids.
std::set<pid_t> ThreadsAlive() {
  std::set<pid_t> alive;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    alive.insert(static_cast<pid_t>(std::stol(task.path().filename().string())));
  return alive;
}

// The name a thread of the process bears now ("" when it has ended).
std::string ThreadName(pid_t thread) {
  std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST_F(RendererControlTest, AbortDuringFirstPassWaitsForItAndEndsTheFrame) {
  m_control.SetMaxNumPasses(5);
  m_renderer.HoldPass(0);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(m_renderer.WaitUntilHeld());

  bool aborted = false;
  std::thread client([&] { aborted = m_control.Abort(); });
  ASSERT_TRUE(ReachesState(IRendererControl::kRenderState_Abort));
  m_renderer.LetGo();
  ASSERT_TRUE(FinishesInTime([&] { client.join(); }));

  EXPECT_TRUE(aborted);
  // The first pass is never stopped: it completed before Abort returned.
  EXPECT_EQ(m_renderer.AbortPassCount(), 0);
  EXPECT_EQ(RenderedPasses(), std::vector<int>{0});
  EXPECT_EQ(m_journal.Count("postPass 0"), 1);
  EXPECT_EQ(m_journal.Count("postFrame"), 1);
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Abort);
}

TEST_F(RendererControlTest, AbortDuringLaterPassStopsIt) {
  m_control.SetMaxNumPasses(5);
  m_renderer.HoldPass(2);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(m_renderer.WaitUntilHeld());

  ASSERT_TRUE(FinishesInTime([&] { EXPECT_TRUE(m_control.Abort()); }));
  EXPECT_EQ(m_renderer.AbortPassCount(), 1);
  EXPECT_EQ(RenderedPasses(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(m_journal.Count("postPass 2"), 0);
  EXPECT_EQ(m_journal.Count("postFrame"), 1);
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Abort);
}

TEST_F(RendererControlTest, UpdateAndRestartStartsAFrameOnAWaitingThread) {
  ASSERT_TRUE(m_control.RenderFrame(true));
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Ready);
  EXPECT_EQ(m_journal.Count("preFrame"), 0);

  ASSERT_TRUE(m_control.UpdateAndRestart());
  ASSERT_TRUE(FramesEnded(1));
  ASSERT_TRUE(ReachesState(IRendererControl::kRenderState_Done));
  EXPECT_EQ(m_renderer.AbortPassCount(), 0);
  EXPECT_EQ(RenderedPasses(), std::vector<int>{0});
}

TEST_F(RendererControlTest, RequireRestartWithWakeStartsAFrameOnAWaitingThread) {
  ASSERT_TRUE(m_control.RenderFrame(true));
  m_control.RequireRestart(false);
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Ready);

  m_control.RequireRestart(true);
  ASSERT_TRUE(FramesEnded(1));
  EXPECT_EQ(RenderedPasses(), std::vector<int>{0});
}

TEST_F(RendererControlTest, RenderLockIsRefusedWhileAPassRuns) {
  m_renderer.HoldPass(0);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(m_renderer.WaitUntilHeld());
  EXPECT_FALSE(m_control.AcquireRenderLock(0));

  m_renderer.LetGo();
  ASSERT_TRUE(FramesEnded(1));
  ASSERT_TRUE(m_control.AcquireRenderLock(static_cast<unsigned long>(-1)));
  ASSERT_TRUE(m_control.AcquireRenderLock(0));  // re-entrant for its owner
  m_control.ReleaseRenderLock();
  m_control.ReleaseRenderLock();
}

struct HeldLockCase {
  const char* name;
  std::function<bool(IRendererControl&)> call;
  const char* error;
};

class RendererControlHeldLockTest : public RendererControlTest, public ::testing::WithParamInterface<HeldLockCase> {};

// Waiting for the pass loop while holding the lock it may wait for would
// never end: the call is refused instead.
TEST_P(RendererControlHeldLockTest, RefusedWhileTheCallerHoldsTheRenderLock) {
  const HeldLockCase& c = GetParam();
  ASSERT_TRUE(m_control.RenderFrame(true));
  ASSERT_TRUE(m_control.AcquireRenderLock(0));
  EXPECT_FALSE(c.call(m_control));
  EXPECT_EQ(m_errors.Lines(), std::vector<std::string>{c.error});
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Ready);
  m_control.ReleaseRenderLock();
  EXPECT_TRUE(c.call(m_control));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RendererControlHeldLockTest,
    ::testing::Values(HeldLockCase{"Abort", [](IRendererControl& control) { return control.Abort(); },
                                   "RendererControlMultiPass::Abort called while holding the render lock\n"},
                      HeldLockCase{"UpdateAndRestart",
                                   [](IRendererControl& control) { return control.UpdateAndRestart(); },
                                   "RendererControlMultiPass::UpdateAndRestart called while holding the render lock\n"},
                      HeldLockCase{"RenderFrame", [](IRendererControl& control) { return control.RenderFrame(false); },
                                   "RendererControlMultiPass::UpdateAndRestart called while holding the render lock\n"}),
    [](const ::testing::TestParamInfo<HeldLockCase>& info) { return std::string(info.param.name); });

TEST_F(RendererControlTest, ShutdownFinishesThePassInFlightAndJoins) {
  m_control.SetMaxNumPasses(5);
  m_renderer.HoldPass(1);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(m_renderer.WaitUntilHeld());

  bool shutDown = false;
  std::thread client([&] { shutDown = m_control.ShutdownRenderThread(); });
  ASSERT_TRUE(ReachesState(IRendererControl::kRenderState_ShuttingDown));
  m_renderer.LetGo();
  ASSERT_TRUE(FinishesInTime([&] { client.join(); }));

  EXPECT_TRUE(shutDown);
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Shutdown);
  EXPECT_EQ(m_renderer.AbortPassCount(), 0);
  EXPECT_EQ(RenderedPasses(), (std::vector<int>{0, 1}));
  EXPECT_EQ(m_journal.Count("postFrame"), 1);

  // Without a thread there is nothing to shut down.
  EXPECT_FALSE(m_control.ShutdownRenderThread());
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Idle);
}

TEST_F(RendererControlTest, ShutdownByTheHolderOfTheRenderLockEndsAThreadWaitingForIt) {
  ASSERT_TRUE(m_control.AcquireRenderLock(0));
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(m_journal.WaitForCount("prePass", 1));

  ASSERT_TRUE(FinishesInTime([&] { EXPECT_TRUE(m_control.ShutdownRenderThread()); }));
  m_control.ReleaseRenderLock();
  EXPECT_EQ(RenderedPasses(), std::vector<int>{});
  EXPECT_EQ(m_journal.Count("postFrame"), 1);
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Shutdown);
}

TEST_F(RendererControlTest, ShutdownWithoutThreadAnswersFalseAndIdle) {
  EXPECT_FALSE(m_control.ShutdownRenderThread());
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Idle);
  EXPECT_TRUE(m_control.Abort());
  EXPECT_TRUE(m_control.UpdateAndRestart());
  EXPECT_EQ(m_journal.Entries(), std::vector<std::string>{});
}

TEST_F(RendererControlTest, ManyStartAbortRestartCyclesEndCleanly) {
  m_control.SetMaxNumPasses(3);
  ASSERT_TRUE(FinishesInTime([&] {
    for (int cycle = 0; cycle < 200; ++cycle) {
      ASSERT_TRUE(m_control.RenderFrame(false));
      ASSERT_TRUE(m_control.Abort());
      // No pass loop runs once Abort returned: every frame begun has ended.
      ASSERT_EQ(m_journal.Count("preFrame"), m_journal.Count("postFrame")) << "cycle " << cycle;
      ASSERT_TRUE(m_control.UpdateAndRestart());
    }
    EXPECT_TRUE(m_control.ShutdownRenderThread());
  }));
  EXPECT_EQ(m_control.GetState(), IRendererControl::kRenderState_Shutdown);
  // Every frame that began also ended, but for one that the shutdown may
  // have caught between two passes.
  const int unfinished = m_journal.Count("preFrame") - m_journal.Count("postFrame");
  EXPECT_GE(unfinished, 0);
  EXPECT_LE(unfinished, 1);
}

// A view's renderer is shut down and started again whenever the view is
// closed and opened, or resized. The render thread started again runs on a
// thread that already existed before it, kept for the process (a thread
// started afresh each time spread the process's memory over the allocator
// arenas it left behind), and the kept thread bears the render thread's
// name only while it renders.
TEST_F(RendererControlTest, ARenderThreadStartedAgainRunsOnAThreadKeptFromBefore) {
  const std::string renderName = std::string(RendererControlMultiPass::kRenderThreadName).substr(0, 15);
  std::atomic<pid_t> rendering{0};
  m_callback.onPostRenderPass = [&] { rendering = static_cast<pid_t>(syscall(SYS_gettid)); };
  for (int cycle = 0; cycle < 4; ++cycle) {
    const std::set<pid_t> before = ThreadsAlive();
    ASSERT_TRUE(m_control.RenderFrame(false));
    ASSERT_TRUE(FramesEnded(cycle + 1));
    EXPECT_EQ(ThreadName(rendering), renderName) << "cycle " << cycle;
    ASSERT_TRUE(FinishesInTime([&] { EXPECT_TRUE(m_control.ShutdownRenderThread()); }));
    // The first loan may start the thread; every later one finds it kept.
    if (cycle > 0) {
      EXPECT_EQ(before.count(rendering), 1u) << "cycle " << cycle << ": a thread started afresh";
    }
    const std::string after = ThreadName(rendering);
    EXPECT_FALSE(after.empty()) << "cycle " << cycle << ": the render thread ended";
    EXPECT_NE(after, renderName) << "cycle " << cycle;
  }
  EXPECT_EQ(m_journal.Count("postFrame"), 4);
}

}  // namespace
