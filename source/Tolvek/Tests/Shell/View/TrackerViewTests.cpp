// A raytraced view with the camera tracker's stand-in loaded: the document
// strings the user sets by script switch the tracker, and the view shows
// its finished frame over the tracker's camera frame while the tracker is
// on, with the tracker's logo where the view puts it while the logo is on.

#include <memory>
#include <string>

#include <ulvane/UlvaneDib.h>

#include "../../Base/TrackerEnvironment.h"
#include "Base/TolvekDocument.h"
#include "Shell/TolvekCameraFrame.h"
#include "Shell/TolvekDibOps.h"
#include "Shell/TolvekHUD.h"
#include "Shell/TolvekOnlineRenderer.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekWorkState.h"
#include "ViewFixture.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_tracker = ::testing::AddGlobalTestEnvironment(new TrackerEnvironment);

constexpr int kWidth = 32, kHeight = 24;

class TrackerViewTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    TrackerReset();
    CTolvekHUD::SetVisible(false);  // the back buffer holds the frame alone
  }
  void TearDown() override {
    TrackerReset();
    ViewTest::TearDown();
  }
  // A raytraced parallel view whose logo anchor (2, 2, 0) lies at the left
  // edge, half-way down, drawn until its last pass is shown.
  CUlvaneView* CompletedView() {
    CTolvekDocument().SetMaxNumPasses(2);
    KV_3dmView settings;
    settings.m_vp.SetProjection(false);
    settings.m_vp.SetCameraFrame(KV_3dPoint(4, 2, 10), KV_3dVector(0, 0, -1), KV_3dVector(0, 1, 0));
    settings.m_vp.SetFrustum(-2, 2, -1.5, 1.5, 1, 100);
    CUlvaneView* view = UlvaneApp().NewView(*doc, settings, kWidth, kHeight);
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    EXPECT_TRUE(view->SetDisplayModeByName(L"Raytraced with Vaxil"));
    EXPECT_TRUE(view->DrawNow());
    EXPECT_TRUE(UlvaneApp().RunUntil([] { return TolvekWorkState() != 0; }, 300000)) << "the view never completed";
    EXPECT_EQ(TolvekWorkState(), 1);
    return view;
  }
  bool Run(const std::wstring& script) { return UlvaneApp().RunScript(script.c_str()); }
};

TEST_F(TrackerViewTest, TheDocumentsSwitchesPutTheCameraFrameAndTheLogoIntoTheView) {
  CUlvaneView* view = CompletedView();
  ASSERT_NE(view, nullptr);
  auto* pipeline = dynamic_cast<CTolvekOnlineRendererPipeline*>(view->DisplayPipeline());
  ASSERT_NE(pipeline, nullptr);
  ASSERT_NE(pipeline->GetRenderer(), nullptr);

  const struct {
    const wchar_t* script;
    bool composited;  // one camera frame locked and unlocked by the drawing
    bool stamped;     // the logo in the view
  } steps[] = {
      {L"SetDocumentUserText vispund/logo bool:1", false, true},
      {L"SetDocumentUserText vispund/enabled bool:1", true, true},
      {L"SetDocumentUserText vispund/logo bool:0", true, false},
      {L"SetDocumentUserText vispund/enabled bool:0", false, false},
  };
  for (const auto& step : steps) {
    const std::string name = KV_Narrow(step.script);
    ASSERT_TRUE(Run(step.script)) << name;
    const int locks = TrackerCount(0);
    ASSERT_TRUE(view->DrawNow()) << name;
    EXPECT_EQ(TrackerCount(0) - locks, step.composited ? 1 : 0) << name;
    EXPECT_EQ(TrackerCount(1), TrackerCount(0)) << name;

    // What the view must show: the finished frame, over an opaque camera
    // frame where it is see-through, with the logo when it is on.
    CUlvaneUiDib* frame = pipeline->GetRenderer()->LockFrame(pipeline->GetViewport()->VP(), true);
    ASSERT_NE(frame, nullptr) << name;
    const std::unique_ptr<CUlvaneUiDib> expected(TolvekCopyDib(*frame));
    const std::unique_ptr<CUlvaneUiDib> plain(TolvekCopyDib(*frame));
    pipeline->GetRenderer()->UnlockFrame();
    ASSERT_TRUE(expected && plain) << name;
    if (step.stamped) TolvekStampLogo(pipeline->GetViewport()->VP(), *expected, *TolvekGetLogoImage());
    int stampedPixels = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint32_t want = 0, shown = 0, bare = 0;
        expected->GetPixel(x, y, want);
        plain->GetPixel(x, y, bare);
        pipeline->BackBuffer().GetPixel(x, y, shown);
        stampedPixels += want != bare;
        // A see-through rendered pixel shows the camera frame instead.
        if (step.composited && plain->GetAlpha(x, y) < 255) continue;
        mismatches += (shown & 0xFFFFFF) != (want & 0xFFFFFF);
      }
    EXPECT_EQ(mismatches, 0) << name;
    EXPECT_EQ(stampedPixels > 0, step.stamped) << name;
  }
}

}  // namespace
