// The document's background rendered through the host: a solid background
// colour of the render settings fills the view of an empty document, and
// changing it through the host's document properties renders the new one.

#include <gtest/gtest.h>

#include <ulvane/KvViewport.h>

#include "RenderHarness.h"

namespace {

// The passes' sampling leaves a few levels of noise on a flat background.
constexpr int kNoise = 8;

class BackgroundRender : public RenderTest {
 protected:
  // Every pixel shows the colour.
  static void ExpectFilledWith(const RenderedImage& image, const Rgb& colour) {
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.CountNear(colour, kNoise), image.Width() * image.Height())
        << "expected " << colour << ", the centre shows " << image.At(image.Width() / 2, image.Height() / 2);
  }
};

TEST_F(BackgroundRender, ADocumentWhoseBackgroundIsAColourShowsIt) {
  SetSolidBackground(KV_Color(40, 90, 200));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  ExpectFilledWith(RenderImage(), Rgb{40, 90, 200});
}

TEST_F(BackgroundRender, ChangingTheBackgroundColourThroughTheHostRendersTheNewOne) {
  SetSolidBackground(KV_Color(40, 90, 200));
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0)), nullptr);
  ExpectFilledWith(RenderImage(), Rgb{40, 90, 200});

  SetSolidBackground(KV_Color(220, 120, 30));
  ExpectFilledWith(RenderImage(), Rgb{220, 120, 30});
}

}  // namespace
