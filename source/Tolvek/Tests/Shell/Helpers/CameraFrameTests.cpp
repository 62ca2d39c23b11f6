// The rendered image over the tracker's camera frame, with its logo, in the
// back buffer of a view's pipeline; a view's frame as the pipeline copies
// it: over the camera frame while the tracker is on, else with the logo.

#include <gtest/gtest.h>

#include <memory>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneView.h>

#include "HostObjects.h"
#include "Shell/TolvekCameraFrame.h"
#include "Shell/TolvekDibOps.h"
#include "TrackerEnvironment.h"

namespace {

class CameraFrameTest : public HostDocumentTest {
 protected:
  void SetUp() override {
    HostDocumentTest::SetUp();
    TrackerReset();
    VispundTestExport<VispundTestSetFrameSizeFn>("VispundTestSetFrameSize")(8, 6);
    // A parallel view that puts the logo anchor (2, 2, 0) at the left edge,
    // half-way down.
    KV_3dmView view;
    view.m_vp.SetProjection(false);
    view.m_vp.SetCameraFrame(KV_3dPoint(4, 2, 10), KV_3dVector(0, 0, -1), KV_3dVector(0, 1, 0));
    view.m_vp.SetFrustum(-2, 2, -1.5, 1.5, 1, 100);
    view.m_vp.SetScreenPort(0, 8, 6, 0);
    CUlvaneView* shown = UlvaneApp().NewView(*doc, view, 8, 6);
    ASSERT_NE(shown, nullptr);
    pipeline = shown->DisplayPipeline();
    ASSERT_NE(pipeline, nullptr);
    ASSERT_TRUE(pipeline->DrawFrame());  // makes the back buffer
    rendered.CreateDib(8, 6, 32);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) rendered.SetPixel(x, y, 0x00203040u, x < 4 ? 0 : 255);  // left half see-through
  }
  void TearDown() override {
    TrackerReset();
    HostDocumentTest::TearDown();
  }
  uint32_t BackPixel(int x, int y) const {
    uint32_t c = 0;
    pipeline->BackBuffer().GetPixel(x, y, c);
    return c;
  }
  CUlvaneDisplayPipeline* pipeline = nullptr;
  CUlvaneUiDib rendered;
};

TEST_F(CameraFrameTest, TheFrameShowsWhereTheRenderIsSeeThroughAndIsUnlocked) {
  TrackerSwitch("VispundTestSetLogo", 0);
  ASSERT_TRUE(TolvekDrawCameraFrame(*pipeline, rendered));
  EXPECT_EQ(TrackerCount(0), 1);
  EXPECT_EQ(TrackerCount(1), 1);
  EXPECT_NE(BackPixel(1, 1), 0x00203040u);  // the camera frame
  EXPECT_EQ(BackPixel(6, 1), 0x00203040u);  // the render
  EXPECT_EQ(TolvekGetLogoImage(), nullptr);
}

TEST_F(CameraFrameTest, WithoutAFrameNothingIsCopiedButTheFrameIsStillUnlocked) {
  TrackerSwitch("VispundTestSetFrames", 0);
  const uint32_t before = BackPixel(1, 1);
  EXPECT_FALSE(TolvekDrawCameraFrame(*pipeline, rendered));
  EXPECT_EQ(TrackerCount(0), 1);
  EXPECT_EQ(TrackerCount(1), 1);
  EXPECT_EQ(BackPixel(1, 1), before);
}

TEST_F(CameraFrameTest, TheLogoIsTheTrackersWhileItIsOn) {
  TrackerSwitch("VispundTestSetLogo", 1);
  const CUlvaneUiDib* logo = TolvekGetLogoImage();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Width(), kVispundLogoWidth);
  EXPECT_EQ(logo->Height(), kVispundLogoHeight);
  EXPECT_TRUE(TolvekDrawCameraFrame(*pipeline, rendered));  // stamped where the viewport puts it
  TrackerSwitch("VispundTestSetLogo", 0);
  EXPECT_EQ(TolvekGetLogoImage(), nullptr);
}

// The back buffer after a view's frame copy, for each tracker state.
TEST_F(CameraFrameTest, TheViewsFrameGoesOverTheCameraWhileTheTrackerIsOnElseItGetsTheLogo) {
  const struct {
    const char* name;
    int enabled, logo, frames;
    bool camera;  // the see-through half shows the camera frame
    bool stamped;  // the frame carries the logo
  } cases[] = {
      {"off", 0, 0, 1, false, false},
      {"logo", 0, 1, 1, false, true},
      {"on", 1, 0, 1, true, false},
      {"on with logo", 1, 1, 1, true, true},
      {"on without a camera frame", 1, 1, 0, false, true},
  };
  for (const auto& c : cases) {
    TrackerReset();
    TrackerSwitch("VispundTestSetEnabled", c.enabled);
    TrackerSwitch("VispundTestSetLogo", c.logo);
    TrackerSwitch("VispundTestSetFrames", c.frames);
    pipeline->BackBuffer().Fill(0);
    ASSERT_TRUE(TolvekCopyFrameToBackBuffer(*pipeline, rendered)) << c.name;
    EXPECT_EQ(TrackerCount(0), c.enabled) << c.name;  // the tracker's frame is locked only while it is on
    EXPECT_EQ(TrackerCount(1), c.enabled) << c.name;  // and always unlocked
    if (c.camera) {
      EXPECT_NE(BackPixel(1, 1), 0x00203040u) << c.name;
      EXPECT_EQ(BackPixel(6, 1), 0x00203040u) << c.name;
      continue;
    }
    // The frame itself, or a copy with the logo where the view puts it.
    const std::unique_ptr<CUlvaneUiDib> expected(TolvekCopyDib(rendered));
    ASSERT_NE(expected, nullptr);
    if (c.stamped) TolvekStampLogo(pipeline->GetViewport()->VP(), *expected, *TolvekGetLogoImage());
    int differing = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        uint32_t want = 0;
        expected->GetPixel(x, y, want);
        EXPECT_EQ(BackPixel(x, y), want) << c.name << " at " << x << "," << y;
        differing += want != 0x00203040u;
      }
    EXPECT_EQ(differing > 0, c.stamped) << c.name;
  }
}

}  // namespace
