// The rendered image over the tracker's camera frame, with its logo, in the
// back buffer of a view's pipeline.

#include <gtest/gtest.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneView.h>

#include "HostObjects.h"
#include "Shell/TolvekCameraFrame.h"
#include "TrackerEnvironment.h"

namespace {

// Checks how TolvekDrawCameraFrame combines an 8 by 6 rendered image with the tracker's frame in a
// pipeline's back buffer. SetUp sizes the tracker's frames to match the view, draws once and fills
// the render; the tests then set a tracker switch, make the call and read back pixels and
// counters. The tracker is reset before and after each test, so switches and counts do not carry
// over.
class CameraFrameTest : public HostDocumentTest {
 protected:
  void SetUp() override {
    HostDocumentTest::SetUp();
    TrackerReset();
    VispundTestExport<VispundTestSetFrameSizeFn>("VispundTestSetFrameSize")(8, 6);
    KV_3dmView view;
    view.m_vp.SetScreenPort(0, 8, 6, 0);
    CUlvaneView* shown = UlvaneApp().NewView(*doc, view, 8, 6);
    ASSERT_NE(shown, nullptr);
    pipeline = shown->DisplayPipeline();
    ASSERT_NE(pipeline, nullptr);
    ASSERT_TRUE(pipeline->DrawFrame());  // makes the back buffer
    rendered.CreateDib(8, 6, 32);
    // Both halves have the same colour and differ in alpha alone: x = 1 must let the camera frame
    // through, x = 6 must keep 0x00203040.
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
  // The pixel is compared with its own earlier value, so the check does not depend on what
  // DrawFrame left there.
  const uint32_t before = BackPixel(1, 1);
  EXPECT_FALSE(TolvekDrawCameraFrame(*pipeline, rendered));
  // The failing path must count the same as the drawing one, or a frame would stay locked.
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

}  // namespace
