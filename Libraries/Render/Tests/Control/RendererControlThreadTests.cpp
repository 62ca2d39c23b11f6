// The render thread seen from the client: aborts, restarts of a waiting
// thread, the render lock, shutdown and many start-abort-restart cycles.

#include <functional>

#include "ControlFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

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

}  // namespace
