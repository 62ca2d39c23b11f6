// The copy of a buffer's contents that frames read: one per version, so
// geometry built from it lasts until the contents change.
#include "Context.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(BufferFrameCopyTest, OneCopyPerVersionOfTheContents) {
  QVcontext context = QuarvelCreateContext(nullptr, nullptr, nullptr);
  ASSERT_EQ(QuarvelSetCurrentContext(context), QV_TRUE);
  _QVbuffer* handle = nullptr;
  qvGenBuffers(1, &handle);
  qvBindBuffer(QV_ARRAY_BUFFER, handle);
  const unsigned char bytes[4] = {1, 2, 3, 4};
  qvBufferData(QV_ARRAY_BUFFER, 4, bytes, QV_STATIC_DRAW);
  Buffer& buffer = FindContext(context)->buffers.at(FromHandle(handle));

  const auto first = buffer.FrameCopy();
  EXPECT_EQ(buffer.FrameCopy(), first);
  EXPECT_EQ(*first, (std::vector<unsigned char>{1, 2, 3, 4}));
  // Reading through a mapping changes nothing.
  ASSERT_NE(qvMapBuffer(QV_ARRAY_BUFFER, QV_READ_ONLY), nullptr);
  qvUnmapBuffer(QV_ARRAY_BUFFER);
  EXPECT_EQ(buffer.FrameCopy(), first);
  // Writing through one makes a new copy; the old one stays as it was for a frame that holds it.
  static_cast<unsigned char*>(qvMapBuffer(QV_ARRAY_BUFFER, QV_WRITE_ONLY))[0] = 9;
  qvUnmapBuffer(QV_ARRAY_BUFFER);
  const auto second = buffer.FrameCopy();
  EXPECT_NE(second, first);
  EXPECT_EQ((*second)[0], 9);
  EXPECT_EQ((*first)[0], 1);
  // So does a new store.
  qvBufferData(QV_ARRAY_BUFFER, 2, bytes, QV_STATIC_DRAW);
  EXPECT_EQ(buffer.FrameCopy()->size(), 2u);
  EXPECT_EQ(qvGetError(), QV_NO_ERROR);
  QuarvelDestroyContext(context);
}

}  // namespace
}  // namespace quarvel
