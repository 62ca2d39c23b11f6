// The contents of a buffer as frames read them: one per version, so
// geometry built from it lasts until the contents change.
#include "Context.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

std::vector<unsigned char> BytesOf(const BufferStore& store) { return {store.begin(), store.end()}; }

// A context with one array buffer bound, holding 1, 2, 3, 4.
class BufferFrameCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = QuarvelCreateContext(nullptr, nullptr, nullptr);
    ASSERT_EQ(QuarvelSetCurrentContext(context), QV_TRUE);
    qvGenBuffers(1, &handle);
    qvBindBuffer(QV_ARRAY_BUFFER, handle);
    qvBufferData(QV_ARRAY_BUFFER, 4, bytes, QV_STATIC_DRAW);
    buffer = &FindContext(context)->buffers.at(FromHandle(handle));
  }
  void TearDown() override {
    EXPECT_EQ(qvGetError(), QV_NO_ERROR);
    QuarvelDestroyContext(context);
  }

  const unsigned char bytes[4] = {1, 2, 3, 4};
  QVcontext context = nullptr;
  _QVbuffer* handle = nullptr;
  Buffer* buffer = nullptr;
};

TEST_F(BufferFrameCopyTest, OneCopyPerVersionOfTheContents) {
  const auto first = buffer->FrameCopy();
  EXPECT_EQ(buffer->FrameCopy(), first);
  EXPECT_EQ(BytesOf(*first), (std::vector<unsigned char>{1, 2, 3, 4}));
  // Reading through a mapping changes nothing.
  ASSERT_NE(qvMapBuffer(QV_ARRAY_BUFFER, QV_READ_ONLY), nullptr);
  qvUnmapBuffer(QV_ARRAY_BUFFER);
  EXPECT_EQ(buffer->FrameCopy(), first);
  // Writing through one makes a new copy; the old one stays as it was for a frame that holds it.
  static_cast<unsigned char*>(qvMapBuffer(QV_ARRAY_BUFFER, QV_WRITE_ONLY))[0] = 9;
  qvUnmapBuffer(QV_ARRAY_BUFFER);
  const auto second = buffer->FrameCopy();
  EXPECT_NE(second, first);
  EXPECT_EQ((*second)[0], 9);
  EXPECT_EQ((*first)[0], 1);
  // So does a new store.
  qvBufferData(QV_ARRAY_BUFFER, 2, bytes, QV_STATIC_DRAW);
  EXPECT_EQ(buffer->FrameCopy()->size(), 2u);
}

// A frame reads the buffer's own store: nothing is copied until something
// writes while a frame holds it, and what a frame holds never changes.
TEST_F(BufferFrameCopyTest, FramesShareTheStoreAndAWriteCopiesOnlyWhatAFrameHolds) {
  auto write = [](unsigned char value) {
    auto* mapped = static_cast<unsigned char*>(qvMapBuffer(QV_ARRAY_BUFFER, QV_WRITE_ONLY));
    if (mapped != nullptr) mapped[0] = value;
    qvUnmapBuffer(QV_ARRAY_BUFFER);
    return mapped;
  };

  // Nothing holds the store: it is written where it is.
  const unsigned char* store = buffer->FrameCopy()->data();
  EXPECT_EQ(write(5), store);

  // A frame holds it: the frame reads the store itself, and a write goes to a copy.
  const auto frame = buffer->FrameCopy();
  EXPECT_EQ(frame->data(), store);
  const unsigned char* written = write(6);
  EXPECT_NE(written, store);
  EXPECT_EQ((*frame)[0], 5);
  EXPECT_EQ((*buffer->FrameCopy())[0], 6);
  EXPECT_EQ(buffer->FrameCopy()->data(), written);

  // A frame taken while the store is mapped for writing gets a copy that
  // the rest of the writing does not reach.
  auto* mapped = static_cast<unsigned char*>(qvMapBuffer(QV_ARRAY_BUFFER, QV_WRITE_ONLY));
  ASSERT_NE(mapped, nullptr);
  mapped[1] = 7;
  const auto during = buffer->FrameCopy();
  mapped[2] = 8;
  qvUnmapBuffer(QV_ARRAY_BUFFER);
  EXPECT_EQ(BytesOf(*during), (std::vector<unsigned char>{6, 7, 3, 4}));
  EXPECT_EQ(BytesOf(*buffer->FrameCopy()), (std::vector<unsigned char>{6, 7, 8, 4}));

  // A read-only mapping of a held store copies nothing.
  const auto held = buffer->FrameCopy();
  EXPECT_EQ(qvMapBuffer(QV_ARRAY_BUFFER, QV_READ_ONLY), held->data());
  qvUnmapBuffer(QV_ARRAY_BUFFER);
  EXPECT_EQ(buffer->FrameCopy(), held);
}

}  // namespace
}  // namespace quarvel
