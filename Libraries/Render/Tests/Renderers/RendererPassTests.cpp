// Passes on the ray-tracing stand-in: the first pass of a frame sets the
// viewport and clears, every pass adds the fixture's colour where its frame
// program takes pixels, and a stopped frame does not count as a pass.

#include <atomic>
#include <chrono>
#include <thread>

#include <quarvel/quarvel_streams.h>

#include "../Control/ControlFakes.h"
#include "RendererFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kMultiPass = IRendererInterfaceMultiPass::kMultiPass;
constexpr int kTextureBake = IRendererInterfaceMultiPass::kTextureBake;

struct Rect {
  int x, y, width, height;
  bool operator==(const Rect&) const = default;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

// The region (2, 3)-(9, 7) of the 12 x 9 image.
const Rect kRegion = {2, 3, 8, 5};

}  // namespace

class RendererPassTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // An attachment the frame program never writes: it shows the clears.
    ASSERT_TRUE(frameBuffer->AddAttachment("probe", IQVFrameBufferAttachment::kFormat_RGBA,
                                           IQVFrameBufferAttachment::kDataType_Float, false,
                                           IQVFrameBufferAttachment::kBlendMode_2, kProbeClear));
  }
  Rect LastViewport() const {
    const QuarvelTestFrameInfo info = FrameInfo();
    return {info.lastViewport[0], info.lastViewport[1], info.lastViewport[2], info.lastViewport[3]};
  }
  Color4f* Probe() { return reinterpret_cast<Color4f*>(frameBuffer->GetAttachment(1)->GetClientBuffer()); }
  // Every probe pixel holds the marker, or every one the probe's clear colour.
  void MarkProbe() {
    for (int i = 0; i < kWidth * kHeight; ++i) Probe()[i] = kMarker;
  }
  bool ProbeIs(const Color4f& colour) {
    for (int i = 0; i < kWidth * kHeight; ++i)
      if (!(Probe()[i] == colour)) return false;
    return true;
  }
  // Waits until a frame of the context is in flight; false after the
  // patience ran out.
  bool WaitForFrameInFlight() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (FrameInfo().framesInFlight == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  const Color4f kProbeClear = Color4f(0.25f, 0.5f, 0.75f, 1.0f);
  const Color4f kMarker = Color4f(7.0f, 7.0f, 7.0f, 7.0f);
};

TEST_F(RendererPassTest, OnlyTheFirstPassOfAFrameSetsTheViewportAndClears) {
  struct Case {
    const char* name;
    int type;
    bool region;
    int initialPass;
    Rect viewport;
  };
  const Rect whole = {0, 0, kWidth, kHeight};
  const Case cases[] = {
      {"multi-pass", kMultiPass, false, 0, whole},
      {"multi-pass region", kMultiPass, true, 0, kRegion},
      {"multi-pass fractional", kMultiPass, true, -2, kRegion},
      {"bake", kTextureBake, false, 0, whole},
      {"bake ignores the region", kTextureBake, true, -1, whole},
  };
  for (const Case& c : cases) {
    RendererEffectBase* renderer = Ready(c.type);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetRenderRegion(c.region, 2, 3, 9, 7));
    context->SetViewport(1, 1, 1, 1);
    MarkProbe();
    ASSERT_TRUE(Pass(renderer, c.initialPass, c.initialPass, 4, 1)) << c.name;
    EXPECT_EQ(LastViewport(), c.viewport) << c.name;
    EXPECT_TRUE(ProbeIs(kProbeClear)) << c.name << ": the first pass clears";

    context->SetViewport(1, 1, 1, 1);
    MarkProbe();
    ASSERT_TRUE(Pass(renderer, c.initialPass + 1, c.initialPass, 4, 1)) << c.name;
    EXPECT_EQ(LastViewport(), (Rect{1, 1, 1, 1})) << c.name << ": a later pass keeps the viewport";
    EXPECT_TRUE(ProbeIs(kMarker)) << c.name << ": a later pass does not clear";
    renderer->Shutdown();
  }
}

// A pass's frame takes its number from the pass's place in the frame
// (fractional passes that of pass 0), whatever the context rendered before:
// the random streams, and so the picture, do not depend on how many frames
// ran before an edit restarted the frame.
TEST_F(RendererPassTest, APassNumbersItsFrameByThePassIndex) {
  struct Case {
    int pass, initialPass;
    QVint number;
  };
  const Case cases[] = {{0, 0, 0}, {3, 0, 3}, {-2, -2, 0}, {-1, -2, 0}, {1, -2, 1}};
  for (const int type : {kMultiPass, kTextureBake}) {
    RendererEffectBase* renderer = Ready(type);
    ASSERT_NE(renderer, nullptr);
    for (const Case& c : cases) {
      // Frames of the context outside the renderer's passes come first.
      for (int i = 0; i < 2; ++i) context->RenderFrame();
      ASSERT_TRUE(Pass(renderer, c.pass, c.initialPass, 4, 1)) << type << " pass " << c.pass;
      QVint next = -1;
      qvGetFrameParameteriv(QV_FRAME_NUMBER, &next);
      EXPECT_EQ(next, c.number + 1) << type << " pass " << c.pass << " of a frame from " << c.initialPass;
    }
    renderer->Shutdown();
  }
}

TEST_F(RendererPassTest, ARefusedRegionKeepsTheOldOne) {
  RendererEffectBase* renderer = Ready(kMultiPass);
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(renderer->SetRenderRegion(true, 2, 3, 9, 7));
  EXPECT_FALSE(renderer->SetRenderRegion(true, 0, 0, kWidth, kHeight - 1)) << "x1 equal to the width";
  ASSERT_TRUE(Pass(renderer, 0, 0, 4, 1));
  EXPECT_EQ(LastViewport(), kRegion);
}

TEST_F(RendererPassTest, PassesTellTheFrameBufferAndTheSampler) {
  struct Case {
    int type;
    int samplesPerPass;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {kMultiPass, 4, {"InitPassSequence 1", "SetPassResult -1", "SetPassResult 0", "SetPassResult 1"}},
      {kTextureBake, 4, {"InitPassSequence 4", "SetPassResult -1", "SetPassResult 0", "SetPassResult 1"}},
      {kTextureBake, 3, {"InitPassSequence 3", "SetPassResult -1", "SetPassResult 0", "SetPassResult 1"}},
  };
  for (const Case& c : cases) {
    RendererEffectBase* renderer = Ready(c.type);
    ASSERT_NE(renderer, nullptr);
    RecordingSampler sampler(context);
    renderer->SetAdaptiveFrameSampler(&sampler);
    for (int pass = -1; pass <= 1; ++pass) {
      ASSERT_TRUE(Pass(renderer, pass, -1, 6, c.samplesPerPass)) << pass;
      int shownPass = 99, maxPasses = 99;
      frameBuffer->GetPassInfo(shownPass, maxPasses);
      EXPECT_EQ(shownPass, pass);
      EXPECT_EQ(maxPasses, 6);
    }
    EXPECT_EQ(sampler.calls, c.calls) << c.type;
    // Each pass may start its test before it renders; none waits for it.
    EXPECT_EQ(sampler.aheadCalls, (std::vector<std::string>{"StartPassTest -1", "StartPassTest 0", "StartPassTest 1"}))
        << c.type;
    renderer->Shutdown();
  }
}

TEST_F(RendererPassTest, AnAbortedPassIsStoppedAndNotCounted) {
  for (int type : {kMultiPass, kTextureBake}) {
    RendererEffectBase* renderer = Ready(type);
    ASSERT_NE(renderer, nullptr);
    RecordingSampler sampler(context);
    renderer->SetAdaptiveFrameSampler(&sampler);
    ASSERT_TRUE(Pass(renderer, 0, 0, 6, 1));
    const int stoppedBefore = FrameInfo().framesStopped;
    console.Clear();

    // Frames now last until they are stopped.
    QuarvelTestSetFrameDuration(ApiContext(), 600000);
    auto* passes = dynamic_cast<IRendererInterfaceMultiPass*>(renderer->GetInterface(type));
    ASSERT_TRUE(passes->UpdateEffect(1, 0, 6, 1));
    std::atomic<bool> rendered{true};
    int increment = 0;
    double renderMs = 0.0, passMs = 0.0;
    std::thread pass([&] {
      GetMgrQuarvel()->SetActiveContext(context);
      rendered = passes->RenderPass(increment, renderMs, passMs);
    });
    const bool inFlight = WaitForFrameInFlight();
    EXPECT_TRUE(passes->AbortPass());
    pass.join();
    ASSERT_TRUE(inFlight);
    QuarvelTestSetFrameDuration(ApiContext(), 0);

    EXPECT_FALSE(rendered) << type;
    EXPECT_EQ(increment, 0);
    EXPECT_EQ(FrameInfo().framesStopped, stoppedBefore + 1);
    int shownPass = 99, maxPasses = 99;
    frameBuffer->GetPassInfo(shownPass, maxPasses);
    EXPECT_EQ(shownPass, 0) << "the stopped pass is not shown";
    EXPECT_EQ(sampler.calls.back(), "SetPassResult 0");
    // The stopped pass's test has finished before the pass returns: what it
    // reads may change once the render lock is free.
    EXPECT_EQ(sampler.aheadCalls, (std::vector<std::string>{"StartPassTest 0", "StartPassTest 1", "WaitPassTest"}));
    EXPECT_TRUE(console.Lines(IConsole::kError).empty()) << "a stop is no error";
    renderer->Shutdown();
  }
}

TEST_F(RendererPassTest, TheRenderControlDoesNotCountAPassItAborted) {
  RendererEffectBase* renderer = Ready(kMultiPass);
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(control.Init(renderer, context, &effects));
  control.SetMaxNumPasses(5);
  Journal journal;
  RecordingCallback callback(journal);
  // After the first pass, frames last until they are stopped.
  callback.onPostRenderPass = [this] { QuarvelTestSetFrameDuration(ApiContext(), 600000); };
  ASSERT_TRUE(control.RegisterNotifyCallback(&callback));
  ASSERT_TRUE(control.RenderFrame(false));
  ASSERT_TRUE(journal.WaitForCount("postPass 0", 1));
  ASSERT_TRUE(WaitForFrameInFlight());
  EXPECT_TRUE(control.Abort());
  control.Shutdown();
  QuarvelTestSetFrameDuration(ApiContext(), 0);
  EXPECT_EQ(journal.Count("postPass 1"), 0);
  EXPECT_EQ(journal.Count("postFrame"), 1);
  EXPECT_EQ(FrameInfo().framesStopped, 1);
}
