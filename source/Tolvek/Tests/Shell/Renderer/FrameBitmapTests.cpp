// The online renderer's frame bitmap: writing re-creates the bitmap only
// when the frame size changes, reading hands the bitmap out only for the
// viewport it was rendered for (or when forced), and the viewport that the
// pipeline publishes for the render thread is copied whole.

#include <gtest/gtest.h>

#include <thread>

#include "Shell/TolvekOnlineRendererFrameBuffer.h"

namespace {

// The tests drive the frame buffer through its lock protocol: a lock call that returns a pointer
// is paired with one Unlock, and a lock call that returns null is not. Viewports differ only in
// the camera's x, so equal arguments here give matching viewports. Other threads appear where a
// test must show that the lock was released or that a viewport crosses threads.
KV_Viewport ViewportAt(double x) {
  KV_Viewport viewport;
  viewport.SetCameraFrame(KV_3dPoint{x, 0, 10}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  return viewport;
}

TEST(FrameBitmap, WriteCreatesA32BitBitmapOfTheFrameSize) {
  CTolvekOnlineRendererFrameBuffer frame;
  void* bits = frame.LockForWrite(ViewportAt(0), 64, 48);
  ASSERT_NE(bits, nullptr);
  // A marker byte, read back below to show that the reader gets the very memory the writer filled.
  static_cast<unsigned char*>(bits)[0] = 0x7f;
  frame.Unlock();

  CUlvaneUiDib* bitmap = frame.LockForRead(ViewportAt(0), false);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 64);
  EXPECT_EQ(bitmap->Height(), 48);
  EXPECT_EQ(bitmap->BitCount(), 32);
  EXPECT_EQ(static_cast<const unsigned char*>(bitmap->FindDIBBits())[0], 0x7f);
  frame.Unlock();
}

TEST(FrameBitmap, SameSizeKeepsThePixelsAndANewSizeReplacesThem) {
  CTolvekOnlineRendererFrameBuffer frame;
  void* first = frame.LockForWrite(ViewportAt(0), 16, 8);
  ASSERT_NE(first, nullptr);
  static_cast<unsigned char*>(first)[5] = 9;
  frame.Unlock();

  void* again = frame.LockForWrite(ViewportAt(1), 16, 8);
  // The camera moved from 0 to 1 but the size did not, so the same memory must come back with its
  // old bytes.
  ASSERT_EQ(again, first);
  EXPECT_EQ(static_cast<unsigned char*>(again)[5], 9);
  frame.Unlock();

  ASSERT_NE(frame.LockForWrite(ViewportAt(1), 1, 100), nullptr);
  frame.Unlock();
  CUlvaneUiDib* bitmap = frame.LockForRead(ViewportAt(1), false);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 1);
  EXPECT_EQ(bitmap->Height(), 100);
  // Byte 5 now lies in the second row (4 bytes a row) and held 9 before, so 0 shows the new bitmap
  // starts cleared.
  EXPECT_EQ(static_cast<const unsigned char*>(bitmap->FindDIBBits())[5], 0);
  frame.Unlock();
}

struct ReadCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  // The camera x of the written frame; 0 here with 3 in `shownAt` gives null unless `force` is
  // set.
  double renderedAt;
  double shownAt;
  bool force;
  bool handedOut;
};

class FrameBitmapRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FrameBitmapRead, BitmapOnlyForItsOwnViewportUnlessForced) {
  const ReadCase& c = GetParam();
  CTolvekOnlineRendererFrameBuffer frame;
  ASSERT_NE(frame.LockForWrite(ViewportAt(c.renderedAt), 4, 4), nullptr);
  frame.Unlock();
  CUlvaneUiDib* bitmap = frame.LockForRead(ViewportAt(c.shownAt), c.force);
  EXPECT_EQ(bitmap != nullptr, c.handedOut);
  if (bitmap) frame.Unlock();
  // Whatever the answer, the lock is free again for the render thread.
  std::thread writer([&frame] {
    // Runs on a second thread because a lock its owner may take again would hide a missed release
    // on this one.
    if (frame.LockForWrite(ViewportAt(0), 4, 4)) frame.Unlock();
  });
  writer.join();
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameBitmapRead,
                         ::testing::Values(ReadCase{"SameViewport", 0, 0, false, true},
                                           ReadCase{"OtherViewport", 0, 3, false, false},
                                           ReadCase{"OtherViewportForced", 0, 3, true, true},
                                           ReadCase{"SameViewportForced", 2, 2, true, true}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(FrameBitmap, EmptyFrameGivesNoPixels) {
  CTolvekOnlineRendererFrameBuffer frame;
  // No Unlock follows the null, yet the thread below must still get the lock.
  EXPECT_EQ(frame.LockForWrite(ViewportAt(0), 0, 0), nullptr);
  std::thread writer([&frame] {
    if (frame.LockForWrite(ViewportAt(0), 2, 2)) frame.Unlock();
  });
  writer.join();
}

TEST(FrameBitmap, PublishedViewportIsCopiedWhole) {
  CTolvekOnlineRendererFrameBuffer frame;
  KV_Viewport published = ViewportAt(7);
  // Parallel projection and an own frustum make a copy of the camera alone fail the comparison.
  published.SetProjection(false);
  published.SetFrustum(-2, 2, -1, 1, 0.5, 500);
  frame.PublishViewport(published);

  KV_Viewport copy;
  frame.CopyPublishedViewport(copy);
  EXPECT_EQ(copy, published);
  EXPECT_TRUE(copy.IsParallelProjection());

  std::thread ui([&frame] { frame.PublishViewport(ViewportAt(-4)); });
  // Joining first orders the publish before the copy, which must then replace the earlier
  // viewport.
  ui.join();
  frame.CopyPublishedViewport(copy);
  EXPECT_EQ(copy, ViewportAt(-4));
}

}  // namespace
