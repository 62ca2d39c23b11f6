// The View's settings: sampler style and limits, pixel filters, region and
// size, render style with its callbacks and camera, and the control settings
// reaching the frames it renders.

#include <chrono>
#include <thread>

#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/ImageFilter.h>

#include "SessionFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

struct SamplerCase {
  const char* name;
  IView::AFStyle opened;
  IView::AFStyle changedTo;
  float threshold;
  int minPasses;
  // Passes between two tests of the sampler, or 0 when the view is expected to have no sampler.
  int interval;
};

class SamplerStyleTest : public SessionTest, public ::testing::WithParamInterface<SamplerCase> {};

// The threshold depends on the route taken. A sampler present from opening has 0.001 and keeps it
// when the same style is set again, while one added to an open session starts at 0.005. Both have
// 8 minimum passes. Once the sampler is removed, the getters answer 0.
TEST_P(SamplerStyleTest, SamplerLimitsFollowHowTheStyleWasChosen) {
  ASSERT_TRUE(Open(GetParam().opened));
  ASSERT_TRUE(manager.SetAFSamplerStyle(GetParam().changedTo));
  EXPECT_EQ(manager.GetAFSamplerStyle(), GetParam().changedTo);
  EXPECT_FLOAT_EQ(manager.GetAFSamplerThreshold(), GetParam().threshold);
  EXPECT_EQ(manager.GetAFSamplerMinPasses(), GetParam().minPasses);
  AdaptiveFrameSamplerNSucceed* sampler = Session()->GetAdaptiveFrameSampler();
  EXPECT_EQ(sampler != nullptr ? sampler->GetTestInterval() : 0, GetParam().interval);
  // The renderer holds exactly the View's sampler.
  const std::vector<std::string> entries = journal.Entries();
  // The last entry counts because opening already writes one. In the "Removed" case the renderer
  // must end on "sampler 0", whatever it was given before.
  std::string lastSampler;
  for (const std::string& entry : entries)
    if (entry.rfind("sampler", 0) == 0) lastSampler = entry;
  EXPECT_EQ(lastSampler, sampler != nullptr ? "sampler 1" : "sampler 0");
}

INSTANTIATE_TEST_SUITE_P(
    Views, SamplerStyleTest,
    ::testing::Values(SamplerCase{"OpenedWithSampler", IView::kAFStyle_NSucceed, IView::kAFStyle_NSucceed, 0.001f, 8, 8},
                      SamplerCase{"AddedLater", IView::kAFStyle_None, IView::kAFStyle_NSucceed, 0.005f, 8, 8},
                      SamplerCase{"Removed", IView::kAFStyle_NSucceed, IView::kAFStyle_None, 0.0f, 0, 0}),
    [](const ::testing::TestParamInfo<SamplerCase>& info) { return std::string(info.param.name); });

TEST_F(SessionTest, SamplerLimitsNeedTheSamplerAndTheSameStyleChangesNothing) {
  ASSERT_TRUE(Open(IView::kAFStyle_None));
  EXPECT_FALSE(manager.SetAFSamplerThreshold(0.01f));
  EXPECT_FALSE(manager.SetAFSamplerMinPasses(4));
  // An unchanged journal length proves that setting the current style did not reach the renderer,
  // which the return value alone would not show.
  const size_t before = journal.Entries().size();
  EXPECT_TRUE(manager.SetAFSamplerStyle(IView::kAFStyle_None));
  EXPECT_EQ(journal.Entries().size(), before);

  // From here the sampler exists, so the limits refused above are accepted. Its threshold starts
  // at 0.005, which makes the first call below a change to the same value; that must succeed too.
  ASSERT_TRUE(manager.SetAFSamplerStyle(IView::kAFStyle_NSucceed));
  EXPECT_TRUE(manager.SetAFSamplerThreshold(0.005f));  // the value it has
  EXPECT_TRUE(manager.SetAFSamplerThreshold(0.02f));
  EXPECT_TRUE(manager.SetAFSamplerMinPasses(3));
  EXPECT_FLOAT_EQ(manager.GetAFSamplerThreshold(), 0.02f);
  EXPECT_EQ(manager.GetAFSamplerMinPasses(), 3);
}

struct FilterCase {
  const char* name;
  IView::ImageFilterType type;
  float blur;
  bool accepted;
  // Lanczos mode, or -1 for the Mitchell-Netravali filter, -2 for none.
  int kind;
  std::vector<std::string> errors;
};

class ImageFilterTest : public SessionTest, public ::testing::WithParamInterface<FilterCase> {};

// A Lanczos3 filter is installed first so that there is something to replace. Refusal is not a
// no-op: after the bad Mitchell-Netravali blur and after the unknown type the expected kind is -2,
// so the old filter is gone as well. Callers must set a filter again after a failure.
TEST_P(ImageFilterTest, ReplacesTheFilterOfTheFrameBuffer) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(manager.SetImageFilter(IView::kImageFilter_Lanczos3, 0.0f, 0.33f, 0.33f));
  ASSERT_NE(Session()->GetImageFilter(), nullptr);
  console.Clear();
  EXPECT_EQ(manager.SetImageFilter(GetParam().type, 0.0f, GetParam().blur, 0.33f), GetParam().accepted);
  EXPECT_EQ(console.Lines(IConsole::kError), GetParam().errors);
  IImageFilter* filter = Session()->GetImageFilter();
  // With no filter both casts below yield null, and the value stays at -2.
  int kind = -2;
  if (auto* lanczos = dynamic_cast<ImageFilterLanczos*>(filter)) kind = lanczos->GetMode();
  if (auto* mitNet = dynamic_cast<ImageFilterMitNet*>(filter)) {
    kind = -1;
    EXPECT_FLOAT_EQ(mitNet->GetBlur(), GetParam().blur);
  }
  EXPECT_EQ(kind, GetParam().kind);
}

// The cases "Lanczos2" and "Lanczos3" expect modes 0 and 1, so the number in the name is not the
// mode. The value 4 is cast to reach the branch for unknown types.
INSTANTIATE_TEST_SUITE_P(
    Views, ImageFilterTest,
    ::testing::Values(FilterCase{"None", IView::kImageFilter_None, 0.3f, true, -2, {}},
                      FilterCase{"MitNet", IView::kImageFilter_MitNet, 0.5f, true, -1, {}},
                      FilterCase{"MitNetRefused", IView::kImageFilter_MitNet, -7.0f, false, -2,
                                 {"The Image Filter didn't like the passed parameters\n"}},
                      FilterCase{"Lanczos2", IView::kImageFilter_Lanczos2, 0.3f, true, 0, {}},
                      FilterCase{"Lanczos3", IView::kImageFilter_Lanczos3, 0.3f, true, 1, {}},
                      FilterCase{"Unknown", static_cast<IView::ImageFilterType>(4), 0.3f, false, -2,
                                 {"Unknown Image Filter Type requested\n"}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Five calls leave three journal entries. The region starting at -1 reaches the renderer, which
// refuses it; the next one fits, since 10 < 64 and 20 < 48. Repeating that region or the new size
// succeeds without another entry. The region is not sent again after the resize either.
TEST_F(SessionTest, RegionAndSizeAreStoredOnlyWhenTheRendererTakesThem) {
  ASSERT_TRUE(Open());
  const size_t opened = journal.Entries().size();
  EXPECT_FALSE(manager.SetRenderRegion(true, -1, 0, 10, 10));
  EXPECT_TRUE(manager.SetRenderRegion(true, 1, 2, 10, 20));
  EXPECT_TRUE(manager.SetRenderRegion(true, 1, 2, 10, 20));  // unchanged: not passed on
  EXPECT_TRUE(manager.SetRenderResolution(32, 24));
  EXPECT_TRUE(manager.SetRenderResolution(32, 24));
  EXPECT_EQ(EntriesSince(opened), (std::vector<std::string>{"region 1 -1 0 10 10", "region 1 1 2 10 20",
                                                            "resolution 32 24"}));
}

TEST_F(SessionTest, RenderStyleChangeKeepsCallbacksInOrderAndTheCamera) {
  ASSERT_TRUE(Open());
  // Callbacks write to a journal of their own, so the entries compared below come from the
  // renderer and not from frames.
  Journal frames;
  RecordingCallback first(frames, "first"), second(frames, "second"), third(frames, "third");
  for (RecordingCallback* callback : {&first, &second, &third}) ASSERT_TRUE(manager.RegisterNotifyCallback(callback));
  // Just the address matters: SessionRenderer stores the camera pointer and hands it back without
  // reading through it.
  int cameraStandIn = 0;
  auto* camera = reinterpret_cast<Entities::ICameraInstance*>(&cameraStandIn);
  ASSERT_TRUE(manager.SetCameraInstance(camera));

  console.Clear();
  // A failed change leaves the session open but without a renderer, so registering and rendering
  // are refused until a valid style is set. The three callbacks and the camera have to survive
  // this gap, not merely a direct switch from one style to another.
  EXPECT_FALSE(manager.SetRenderStyle(static_cast<IView::RenderStyle>(2)));
  EXPECT_EQ(console.Lines(IConsole::kError), std::vector<std::string>{"Invalid rendering style\n"});
  EXPECT_EQ(Session()->GetRenderer(), nullptr);
  EXPECT_FALSE(manager.RegisterNotifyCallback(&first));
  EXPECT_FALSE(manager.RenderFrame());

  const size_t before = journal.Entries().size();
  // Type 3 is built from nothing, so it must be given everything again in the order used at
  // opening, with the size of 64 by 48 kept from the old renderer.
  ASSERT_TRUE(manager.SetRenderStyle(IView::kRenderStyle_TextureBake));
  EXPECT_EQ(manager.GetRenderStyle(), IView::kRenderStyle_TextureBake);
  EXPECT_EQ(EntriesSince(before), (std::vector<std::string>{"init 3", "toneMap 1", "resolution 64 48",
                                                            "region 0 0 0 0 0", "sampler 0"}));
  EXPECT_EQ(Session()->GetRenderer()->GetCameraInstance(), camera);
  IRendererControl* control = Session()->GetRendererControl();
  std::vector<IRendererControlNotifyCallback*> order;
  // Unregistering the head brings up the next callback; without that step the loop would never
  // end. It also empties the list before the callbacks, which are locals of this test, are
  // destroyed.
  while (IRendererControlNotifyCallback* head = control->GetHeadNotifyCallback()) {
    order.push_back(head);
    control->UnRegisterNotifyCallback(head);
  }
  EXPECT_EQ(order, (std::vector<IRendererControlNotifyCallback*>{&first, &second, &third}));
}

// Two fractional passes come first and are numbered -2 and -1; the three full ones follow as 0, 1
// and 2. The maximum of 3 thus does not include the fractional passes, and five pass ends are
// expected.
TEST_F(SessionTest, ControlSettingsShapeTheFramesTheSessionRenders) {
  ASSERT_TRUE(Open());
  Journal frames;
  RecordingCallback callback(frames);
  ASSERT_TRUE(manager.RegisterNotifyCallback(&callback));
  manager.SetMaxNumPasses(3);
  manager.SetMaxNumFractionalPasses(2);
  manager.SetAdaptiveDegradationOn(true);
  manager.SetSamplesPerPixelPerPass(1);
  ASSERT_TRUE(manager.RenderFrame());
  // Frame work may still be going on when RenderFrame returns, so the passes are read only after
  // the frame's end has been recorded. Reading earlier could find part of the list.
  ASSERT_TRUE(frames.WaitForCount("postFrame", 1));
  std::vector<std::string> passes;
  for (const std::string& entry : frames.Entries())
    if (entry.rfind("postPass", 0) == 0) passes.push_back(entry);
  EXPECT_EQ(passes, (std::vector<std::string>{"postPass -2", "postPass -1", "postPass 0", "postPass 1",
                                              "postPass 2"}));
  // The frame's end is reported just before the state settles.
  IRendererControl* control = Session()->GetRendererControl();
  // The wait is bounded so that a control that never settles fails the check below instead of
  // hanging the run. A steady clock keeps changes to the system time from stretching or cutting
  // it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (control->GetState() != IRendererControl::kRenderState_Done && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(control->GetState(), IRendererControl::kRenderState_Done);
  // The callback and its journal are locals and die before TearDown shuts the manager down, so the
  // control must let go of the callback here.
  manager.UnRegisterNotifyCallback(&callback);
  manager.ShutdownRenderer();
}

}  // namespace
