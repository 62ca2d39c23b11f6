// Whole sessions over the shipped libraries on traced pixels: the frame's
// passes as a client sees them, a restart asked in the middle of a frame,
// an abort during a frame's first pass, and adaptive sampling that stops
// on a scene where nothing changes.

#include <vector>

#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>

#include "SkySession.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

// The events of one frame around the given ones.
std::vector<std::string> Frame(std::vector<std::string> events) {
  events.insert(events.begin(), "frame begins");
  events.push_back("frame ends");
  return events;
}

// Eight passes after two sub-sampled ones; degradation on with no target
// time keeps every frame starting at -2.
void SetDegradingFrames(MgrRender& manager) {
  manager.SetMaxNumPasses(8);
  manager.SetMaxNumFractionalPasses(2);
  manager.SetTargetInitialPassTime(0);
  manager.SetAdaptiveDegradationOn(true);
}

TEST_F(SkySessionTest, AFrameReportsItsSubSampledAndFullPassesAndEndsDone) {
  Open(IView::kAFStyle_None);
  SetDegradingFrames(manager);
  ASSERT_TRUE(manager.RenderFrame());
  client.WaitForFramesEnded(1);
  EXPECT_EQ(SettledState(), IRendererControl::kRenderState_Done);
  EXPECT_EQ(client.Events(), Frame(Passes(-2, 7)));
  // Sub-sampled passes fill their blocks for display: the sky everywhere.
  EXPECT_EQ(client.PassesWithoutSky(), std::vector<int>{});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(SkySessionTest, ARestartAskedAfterPassFiveStartsTheFrameAgainWithoutEndingIt) {
  Open(IView::kAFStyle_None);
  SetDegradingFrames(manager);
  client.RestartAfterPass(5);
  ASSERT_TRUE(manager.RenderFrame());
  client.WaitForFramesEnded(1);
  EXPECT_EQ(SettledState(), IRendererControl::kRenderState_Done);
  std::vector<std::string> events = Passes(-2, 5);
  events.push_back("restart asked");
  for (const std::string& pass : Passes(-2, 7)) events.push_back(pass);
  EXPECT_EQ(client.Events(), Frame(events));
  EXPECT_EQ(client.PassesWithoutSky(), std::vector<int>{});
}

TEST_F(SkySessionTest, AnAbortDuringTheFirstPassLetsItFinishThenEndsTheFrameInAbort) {
  Open(IView::kAFStyle_None);
  SetDegradingFrames(manager);
  client.HoldNextPass();
  ASSERT_TRUE(manager.RenderFrame());
  client.WaitUntilHeld();
  // Returns once the pass loop has ended.
  ASSERT_TRUE(manager.AbortRender());
  EXPECT_EQ(Control()->GetState(), IRendererControl::kRenderState_Abort);
  EXPECT_EQ(client.Events(), Frame({"pass -2"}));
  EXPECT_EQ(client.PassesWithoutSky(), std::vector<int>{});

  // The waiting thread renders the next frame in full.
  ASSERT_TRUE(manager.RenderFrame());
  client.WaitForFramesEnded(2);
  EXPECT_EQ(SettledState(), IRendererControl::kRenderState_Done);
  const std::vector<std::string> events = client.Events();
  EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()), Frame(Passes(-2, 7)));
}

TEST_F(SkySessionTest, AdaptiveSamplingOnAFlatSceneStopsEveryPixelAfterTheMinimumPasses) {
  constexpr int kPasses = 16;
  constexpr int kMinPasses = 2;
  Open(IView::kAFStyle_NSucceed);
  ASSERT_TRUE(manager.SetAFSamplerMinPasses(kMinPasses));
  manager.SetMaxNumPasses(kPasses);
  manager.SetMaxNumFractionalPasses(0);
  manager.SetAdaptiveDegradationOn(false);
  // Pixels that stopped sampling keep their mean through the alpha sums.
  manager.SetNormalizeByAlpha(true);
  ASSERT_TRUE(manager.RenderFrame());
  client.WaitForFramesEnded(1);
  EXPECT_EQ(SettledState(), IRendererControl::kRenderState_Done);
  EXPECT_EQ(client.PassesWithoutSky(), std::vector<int>{});

  AdaptiveFrameSamplerNSucceed* sampler = static_cast<View*>(manager.GetView())->GetAdaptiveFrameSampler();
  ASSERT_NE(sampler, nullptr);
  const AFSampleData* records = sampler->GetAFSampleData();
  ASSERT_NE(records, nullptr);
  // Every pixel stopped, all at the same pass: after the minimum passes and
  // before the frame's last pass.
  const int total = records[0].total;
  EXPECT_GE(total, kMinPasses);
  EXPECT_LT(total, kPasses);
  int sampling = 0, unlike = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    sampling += records[i].samples != 0;
    unlike += records[i].total != total;
  }
  EXPECT_EQ(sampling, 0);
  EXPECT_EQ(unlike, 0);
}

}  // namespace
