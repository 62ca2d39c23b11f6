// The harness on a document without objects: the view finishes after the
// asked passes and shows nothing but one background colour, and an image
// asked for again without an edit is refused (no restart came).

#include <string>

#include <gtest/gtest.h>

#include "RenderHarness.h"
#include "Shell/TolvekPlugIn.h"

namespace {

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
    const Rgb background = image.At(0, 0);
    int others = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) others += image.At(x, y) == background ? 0 : 1;
    EXPECT_EQ(others, 0) << "background " << background;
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
