// The online renderer's frame copy after each pass: which frames are
// copied, the bitmap and its viewport, the completed flag and the
// plug-in's pass number, the redraw flag, the status line of every pass
// and the tone maps applied to the bytes; and what a renderer made for a
// capture renders.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>
#include <regex>
#include <string>

#include <Orvex/Color.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/ToneMapCascaded.h>
#include <Orvex/Render/ToneMapExposure.h>
#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneView.h>

#include "RendererFixture.h"
#include "Shell/TolvekPlugIn.h"

namespace {

struct FrameSize {
  const char* name;
  int width, height;
  bool copied;
};

void PrintTo(const FrameSize& size, std::ostream* out) { *out << size.name; }

const FrameSize kSizes[] = {
    {"OnePixel", 1, 1, false}, {"OneColumn", 1, 100, true}, {"OneRow", 100, 1, true}, {"Frame", 64, 48, true}};

class OnlineRendererSizeTest : public RendererTest, public ::testing::WithParamInterface<FrameSize> {};
INSTANTIATE_TEST_SUITE_P(OnlineRenderer, OnlineRendererSizeTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<FrameSize>& info) { return std::string(info.param.name); });

TEST_P(OnlineRendererSizeTest, CopiesEveryFrameLargerThanOnePixel) {
  const FrameSize& size = GetParam();
  CTolvekOnlineRenderer& r = Make(size.width, size.height);
  ASSERT_TRUE(r.Open());
  OnOtherThread([&] {
    r.OnPreRenderPass();
    r.OnPostRenderPass(0, 1.5, 2.5);
  });
  EXPECT_EQ(TolvekPlugIn()->GetPassCount(), size.copied ? 0 : -5);
  EXPECT_EQ(r.IsRedrawDue(), size.copied);
  EXPECT_EQ(StatusLines().size(), size.copied ? 1u : 0u);
  EXPECT_DOUBLE_EQ(r.GetPassTime(), size.copied ? 2.5 : 0.0);  // a frame not shown adds no time

  const KV_Viewport& rendered = server->GetView()->m_vp;
  CUlvaneUiDib* bitmap = r.LockFrame(rendered, false);
  if (!size.copied) {
    EXPECT_EQ(bitmap, nullptr);
    return;
  }
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), size.width);
  EXPECT_EQ(bitmap->Height(), size.height);
  EXPECT_EQ(bitmap->BitCount(), 32);
  r.UnlockFrame();

  // Another viewport gets the frame only when forced.
  KV_Viewport moved = rendered;
  moved.SetCameraFrame(KV_3dPoint{5, 2, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  EXPECT_EQ(r.LockFrame(moved, false), nullptr);
  ASSERT_EQ(r.LockFrame(moved, true), bitmap);
  r.UnlockFrame();

  r.OnTimerTick();
  EXPECT_FALSE(r.IsRedrawDue());
}

TEST_F(RendererTest, RendersTheViewportThePipelinePublishedNeverTheLiveOne) {
  KV_Viewport host = server->GetView()->m_vp;
  const KV_Viewport first = host;
  const int size[2] = {16, 12};
  renderer = std::make_unique<CTolvekOnlineRenderer>(1.0f, false, size, server.get(), nullptr, &host, false, nullptr);
  CTolvekOnlineRenderer& r = *renderer;
  ASSERT_TRUE(r.Open());
  auto pass = [&](int number) {
    OnOtherThread([&] {
      r.OnPreRenderPass();
      r.OnPostRenderPass(number, 1.0, 1.0);
    });
  };
  auto shows = [&](const KV_Viewport& viewport) {
    CUlvaneUiDib* bitmap = r.LockFrame(viewport, false);
    if (bitmap) r.UnlockFrame();
    return bitmap != nullptr;
  };
  pass(0);
  EXPECT_TRUE(shows(first));

  // The host's UI thread moves its viewport: the render thread does not
  // see it until the pipeline publishes it.
  host.SetCameraFrame(KV_3dPoint{-4, 2, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  pass(1);
  EXPECT_TRUE(shows(first));
  EXPECT_FALSE(shows(host));

  r.PublishViewport(host);
  pass(2);
  EXPECT_TRUE(shows(host));
  EXPECT_FALSE(shows(first));
}

TEST_F(RendererTest, TheTimerRedrawsTheViewOnceAfterPassesArrived) {
  // The toolkit's clock moves only when the test says so.
  ui::test::UseManualClock(true);
  struct RealClockAfterwards {
    ~RealClockAfterwards() { ui::test::UseManualClock(false); }
  } realClockAfterwards;
  auto advance = [](DWORD ms) {
    ui::test::AdvanceClock(ms);
    PumpMessages();
  };
  CUlvaneView view(doc, TestView(), 64, 48);
  ReleaseRendererFirst releaseFirst{renderer};
  const int size[2] = {64, 48};
  renderer = std::make_unique<CTolvekOnlineRenderer>(1.0f, false, size, server.get(), &view,
                                                     &server->GetView()->m_vp, false, nullptr);
  CTolvekOnlineRenderer& r = *renderer;
  ASSERT_TRUE(r.Open());
  const int before = view.RedrawRequests();
  advance(50);
  EXPECT_EQ(view.RedrawRequests(), before) << "no pass, no redraw";

  OnOtherThread([&] {
    r.OnPreRenderPass();
    r.OnPostRenderPass(0, 1.0, 1.0);
    r.OnPostRenderPass(1, 1.0, 1.0);
  });
  advance(49);
  EXPECT_EQ(view.RedrawRequests(), before) << "the tick comes every 50 ms";
  advance(1);
  EXPECT_EQ(view.RedrawRequests(), before + 1) << "two passes, one redraw";
  EXPECT_FALSE(r.IsRedrawDue());
  advance(50);
  EXPECT_EQ(view.RedrawRequests(), before + 1);

  // A destroyed renderer's timer is gone.
  OnOtherThread([&] { r.OnPostRenderPass(2, 1.0, 1.0); });
  r.Abort();
  renderer.reset();
  advance(50);
  EXPECT_EQ(view.RedrawRequests(), before + 1);
}

TEST_F(RendererTest, EveryCopiedPassPostsItsStatusLineInOrder) {
  SetMaxPasses(6);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  const struct {
    int pass;
    double passMs;
    const wchar_t* line;  // the part before the seconds, or the whole line
    bool completed;
  } passes[] = {{-3, 3.04, L"Vaxil: preview pass 1/8, 3.0 ms", false},
                {-1, 7.25, L"Vaxil: preview pass 1/2, 7.2 ms", false},
                {0, 12.5, L"Vaxil: pass 1/6, 12.5 ms, ", false},
                {4, 20.0, L"Vaxil: pass 5/6, 20.0 ms, ", false},
                {5, 21.46, L"Vaxil: pass 6/6, 21.5 ms, ", true},
                {0, 9.0, L"Vaxil: pass 1/6, 9.0 ms, ", false}};
  OnOtherThread([&] {
    r.OnPreRenderPass();
    for (const auto& p : passes) {
      r.OnPostRenderPass(p.pass, p.passMs, p.passMs);
      EXPECT_EQ(r.IsCompleted(), p.completed) << p.pass;
      EXPECT_EQ(TolvekPlugIn()->GetPassCount(), p.pass);
    }
  });
  const std::vector<std::wstring> lines = StatusLines();
  ASSERT_EQ(lines.size(), std::size(passes));
  const std::wregex seconds(L"[0-9]+\\.[0-9]{2} s");
  double previous = 0.0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::wstring expected = passes[i].line;
    if (passes[i].pass < 0) {
      EXPECT_EQ(lines[i], expected);
      continue;
    }
    ASSERT_EQ(lines[i].substr(0, expected.size()), expected) << i;
    const std::wstring rest = lines[i].substr(expected.size());
    EXPECT_TRUE(std::regex_match(rest, seconds)) << i;
    const double value = std::stod(rest);
    EXPECT_GE(value, previous) << i;  // seconds since the same start
    previous = value;
  }
}

// The frame copy of a renderer over pixels the test writes into the frame
// buffer's colour attachment (one full-resolution pass, normalised as the
// render control does after every pass).
class FrameCopyTest : public RendererTest {
 protected:
  CTolvekOnlineRenderer& OpenWith(int width, int height, const std::function<Orvex::Color4fSSE(int, int)>& pixel) {
    m_width = width;
    m_height = height;
    CTolvekOnlineRenderer& r = Make(width, height);
    EXPECT_TRUE(r.Open());
    Orvex::Render::IFrameBuffer* frameBuffer = Manager().GetFrameBuffer();
    EXPECT_NE(frameBuffer, nullptr);
    if (frameBuffer == nullptr) return r;
    auto* pixels = reinterpret_cast<Orvex::Color4fSSE*>(frameBuffer->GetAttachment(0)->GetClientBuffer());
    EXPECT_NE(pixels, nullptr);
    if (pixels == nullptr) return r;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * width + x] = pixel(x, y);
    EXPECT_TRUE(frameBuffer->GetDisplayDataServer()->NormalizeByAlpha());
    r.GetToneMap()->InitPass(0);
    return r;
  }
  // The view bitmap's bytes (blue, green, red, alpha) after the pass's copy.
  std::vector<unsigned char> Copy(CTolvekOnlineRenderer& r, int pass) {
    OnOtherThread([&] { r.OnPostRenderPass(pass, 1.0, 1.0); });
    std::vector<unsigned char> bytes(static_cast<size_t>(m_width) * m_height * 4);
    CUlvaneUiDib* bitmap = r.LockFrame(server->GetView()->m_vp, true);
    EXPECT_NE(bitmap, nullptr);
    if (bitmap) {
      std::memcpy(bytes.data(), bitmap->FindDIBBits(), bytes.size());
      r.UnlockFrame();
    }
    return bytes;
  }
  int m_width = 0, m_height = 0;
};

TEST_F(FrameCopyTest, TheExposureReachesTheDisplayBytes) {
  constexpr int kWidth = 8, kHeight = 4;
  CTolvekOnlineRenderer& r = OpenWith(kWidth, kHeight, [](int, int) { return Orvex::Color4fSSE(0.2f, 0.1f, 0.05f, 1.0f); });
  const std::vector<unsigned char> plain = Copy(r, 0);
  r.GetExposure()->SetExposure(3.0f);
  const std::vector<unsigned char> brighter = Copy(r, 1);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    for (int channel = 0; channel < 3; ++channel) {  // blue, green, red
      const size_t at = static_cast<size_t>(i) * 4 + channel;
      EXPECT_GT(plain[at], 0) << i << " " << channel;
      EXPECT_GT(brighter[at], plain[at]) << i << " " << channel;
    }
  }
  // Blue, green, red in that order: the red channel is the brightest.
  EXPECT_GT(plain[2], plain[1]);
  EXPECT_GT(plain[1], plain[0]);
}

// The engine's frame holds the picture's top row first; the host shows its
// bitmap addressed from the top-left. A frame whose rows grow redder
// downwards must show the same order in the view's bitmap.
TEST_F(RendererTest, TheFramesTopRowIsTheViewsTopRow) {
  constexpr int kWidth = 3, kHeight = 5;
  CTolvekOnlineRenderer& r = Make(kWidth, kHeight);
  ASSERT_TRUE(r.Open());
  Orvex::Render::IFrameBuffer* frameBuffer = Manager().GetFrameBuffer();
  ASSERT_NE(frameBuffer, nullptr);
  auto* pixels = reinterpret_cast<Orvex::Color4fSSE*>(frameBuffer->GetAttachment(0)->GetClientBuffer());
  ASSERT_NE(pixels, nullptr);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = Orvex::Color4fSSE(0.15f * (y + 1), 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(frameBuffer->GetDisplayDataServer()->NormalizeByAlpha());
  OnOtherThread([&] { r.OnPostRenderPass(0, 1.0, 1.0); });
  CUlvaneUiDib* bitmap = r.LockFrame(server->GetView()->m_vp, true);
  ASSERT_NE(bitmap, nullptr);
  std::vector<uint32_t> reds;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t colour = 0;
      ASSERT_EQ(bitmap->GetPixel(x, y, colour), 1);
      if (x == 0) reds.push_back(colour & 0xFF);
      EXPECT_EQ(colour & 0xFF, reds.back()) << x << " " << y;  // every column alike
    }
  }
  r.UnlockFrame();
  for (int y = 1; y < kHeight; ++y) EXPECT_GT(reds[y], reds[y - 1]) << y;
}

// A finished picture reaches the view as rendered: an object's sharp edge
// against a black background leaves the background black and the object
// even, with the display gamma that lifts dark values.
TEST_F(FrameCopyTest, ASharpEdgeReachesTheViewUnsmeared) {
  constexpr int kWidth = 64, kHeight = 16;
  CTolvekOnlineRenderer& r = OpenWith(kWidth, kHeight, [](int x, int) {
    return x < kWidth / 2 ? Orvex::Color4fSSE(0.0f, 0.0f, 0.0f, 1.0f) : Orvex::Color4fSSE(0.5f, 0.25f, 0.125f, 1.0f);
  });
  r.SetGamma(2.2f);
  const std::vector<unsigned char> bytes = Copy(r, 0);
  const unsigned char lit[3] = {bytes[(kWidth - 1) * 4], bytes[(kWidth - 1) * 4 + 1], bytes[(kWidth - 1) * 4 + 2]};
  EXPECT_GT(lit[2], lit[1]);
  EXPECT_GT(lit[1], lit[0]);
  int changed = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int channel = 0; channel < 3; ++channel) {
        const int expected = x < kWidth / 2 ? 0 : lit[channel];
        const int got = bytes[(static_cast<size_t>(y) * kWidth + x) * 4 + channel];
        if (got == expected) continue;
        if (changed++ == 0)
          first = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " channel " + std::to_string(channel) + ": " +
                  std::to_string(got) + " instead of " + std::to_string(expected);
      }
  EXPECT_EQ(changed, 0) << first;
}

class OnlineRendererCaptureTest : public RendererTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(OnlineRenderer, OnlineRendererCaptureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Capturing" : "FollowingTheView";
                         });

TEST_P(OnlineRendererCaptureTest, ACaptureRendersItsOwnViewportAndAppliesNoChanges) {
  const bool capturing = GetParam();
  double transform[16];
  for (int i = 0; i < 16; ++i) transform[i] = 0.25 * i - 1.0;
  KV_Viewport fixed = TestView(true).m_vp;
  const int size[2] = {16, 12};
  renderer = std::make_unique<CTolvekOnlineRenderer>(1.0f, false, size, server.get(), nullptr, &fixed, capturing,
                                                     capturing ? transform : nullptr);
  double out[16] = {};
  EXPECT_EQ(renderer->GetCaptureData(out), capturing);
  if (capturing) {
    EXPECT_EQ(std::memcmp(out, transform, sizeof out), 0);
  }
  transform[0] = 99.0;  // the renderer keeps its own copy
  if (capturing) {
    EXPECT_TRUE(renderer->GetCaptureData(out) && out[0] == -1.0);
  }

  const KV_Viewport* rendered = renderer->GetSceneView();
  ASSERT_NE(rendered, nullptr);
  EXPECT_EQ(rendered == &server->GetView()->m_vp, !capturing);
  EXPECT_EQ(rendered->IsParallelProjection(), capturing);
  renderer->ApplySceneChanges();
  EXPECT_EQ(server->applied, capturing ? 0 : 1);
}

}  // namespace
