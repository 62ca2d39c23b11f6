// The harness on a document without objects: the view finishes after the
// asked passes and shows nothing but the document's background colour, and
// an image asked for again without an edit is refused (no restart came).

#include <string>

#include <gtest/gtest.h>

#include "RenderHarness.h"
#include "Shell/TolvekPlugIn.h"

namespace {

constexpr int kBackgroundNoise = 8;

TEST_F(RenderTest, AnEmptyDocumentFinishesAfterTheAskedPassesWithOneBackgroundColour) {
  struct Case {
    int width, height, passes;
  };
  for (const Case& c : {Case{64, 48, 2}, Case{40, 30, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.passes << " passes");
    ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0), c.width, c.height, c.passes), nullptr);
    const RenderedImage image = RenderImage();
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    // The last pass (counted from 0) reached the view.
    EXPECT_EQ(TolvekPlugIn()->GetPassCount(), c.passes - 1);
    // A new document's background: the render settings' solid grey. The
    // passes' sampling leaves a few levels of noise.
    const Rgb grey{160, 160, 160};
    EXPECT_EQ(image.CountNear(grey, kBackgroundNoise), image.Width() * image.Height()) << "(0, 0) shows " << image.At(0, 0);
    ASSERT_TRUE(UlvaneApp().CloseView(view));
    view = nullptr;
  }
}

TEST_F(RenderTest, AnImageAskedForWithoutAnEditIsRefused) {
  ASSERT_NE(OpenView(KV_3dPoint(0, -10, 0), KV_3dPoint(0, 0, 0), 32, 24, 2), nullptr);
  ASSERT_FALSE(RenderImage().IsEmpty());
  RenderedImage again;
  std::string why;
  EXPECT_FALSE(WaitForImage(again, why, 2000));
  EXPECT_EQ(why, "the renderer did not restart after the last image");
  EXPECT_TRUE(again.IsEmpty());
}

}  // namespace
