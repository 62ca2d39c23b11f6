// Buffers: stores, mappings, a resize through a copy, and the zero pages of
// a store made without data.
#include "QuarvelFixture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Exercises the buffer calls of the qv API on one buffer object, made anew for each test. The
// tests bind the buffer to a target and change it through that target, then read the outcome back
// through Info and Bytes, which name the buffer by handle instead. Expected errors are read right
// after the call that raises them, so that one check does not pick up another's error.
class BufferTest : public QuarvelTest {
 protected:
  void SetUp() override {
    QuarvelTest::SetUp();
    qvGenBuffers(1, &buffer_);
    ASSERT_NE(buffer_, nullptr);
  }

  // The struct starts zeroed and the check is non-fatal, so after a failed query the caller still
  // gets a struct back and runs on.
  QuarvelTestBufferInfo Info() {
    QuarvelTestBufferInfo info{};
    EXPECT_EQ(QuarvelTestGetBufferInfo(context_, buffer_, &info), QV_TRUE);
    return info;
  }

  // Copies the store's bytes, so the result stays valid after the store is replaced. A size of 0
  // gives an empty vector.
  std::vector<unsigned char> Bytes() {
    const QuarvelTestBufferInfo info = Info();
    const auto* data = static_cast<const unsigned char*>(info.data);
    return std::vector<unsigned char>(data, data + info.size);
  }

  // A resize keeping the contents through a full-size copy: map, copy, new store from the copy.
  void ResizeKeeping(size_t size) {
    qvBindBuffer(QV_ARRAY_BUFFER, buffer_);
    const size_t old = static_cast<size_t>(Info().size);
    const void* mapped = qvMapBuffer(QV_ARRAY_BUFFER, QV_READ_WRITE);
    ASSERT_NE(mapped, nullptr);
    // Growing from 16 to 32 copies min(32, 16) = 16 bytes and leaves 16 filler bytes of 0xEE;
    // shrinking from 32 to 8 copies min(8, 32) = 8. The copy must be complete before qvBufferData
    // replaces the store that mapped points into.
    std::vector<unsigned char> copy(size, 0xEE);
    std::memcpy(copy.data(), mapped, std::min(size, old));
    // The buffer is still mapped here. The new store ends the mapping, so no qvUnmapBuffer
    // follows.
    qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(size), copy.data(), QV_DYNAMIC_DRAW);
  }

  _QVbuffer* buffer_ = nullptr;
};

TEST_F(BufferTest, AStoreWithoutDataIsZeroFilled) {
  qvBindBuffer(QV_ARRAY_BUFFER, buffer_);
  qvBufferData(QV_ARRAY_BUFFER, 16, nullptr, QV_STATIC_DRAW);
  EXPECT_EQ(Bytes(), std::vector<unsigned char>(16, 0));
  EXPECT_EQ(Info().usage, static_cast<QVenum>(QV_STATIC_DRAW));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

TEST_F(BufferTest, MapUnmapAndTheImplicitUnmapOfANewStore) {
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, buffer_);
  qvBufferData(QV_PIXEL_PACK_BUFFER, 4, nullptr, QV_STREAM_READ);
  auto* mapped = static_cast<unsigned char*>(qvMapBuffer(QV_PIXEL_PACK_BUFFER, QV_WRITE_ONLY));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(Info().mapped, QV_TRUE);
  EXPECT_EQ(Info().access, static_cast<QVenum>(QV_WRITE_ONLY));
  mapped[0] = 42;
  EXPECT_EQ(qvMapBuffer(QV_PIXEL_PACK_BUFFER, QV_READ_ONLY), nullptr);  // mapped twice
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));
  // The refused second mapping leaves the first in force, so this unmap succeeds.
  EXPECT_EQ(qvUnmapBuffer(QV_PIXEL_PACK_BUFFER), QV_TRUE);
  EXPECT_EQ(Bytes()[0], 42);
  EXPECT_EQ(qvUnmapBuffer(QV_PIXEL_PACK_BUFFER), QV_FALSE);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_OPERATION));

  ASSERT_NE(qvMapBuffer(QV_PIXEL_PACK_BUFFER, QV_READ_WRITE), nullptr);
  qvBufferData(QV_PIXEL_PACK_BUFFER, 8, nullptr, QV_STREAM_READ);
  EXPECT_EQ(Info().mapped, QV_FALSE);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_EQ(qvMapBuffer(QV_PIXEL_PACK_BUFFER, 0x1234), nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM));
}

TEST_F(BufferTest, ResizeWithCopyKeepsTheLeadingBytes) {
  std::vector<unsigned char> start(16);
  std::iota(start.begin(), start.end(), 1);
  qvBindBuffer(QV_ARRAY_BUFFER, buffer_);
  qvBufferData(QV_ARRAY_BUFFER, 16, start.data(), QV_DYNAMIC_DRAW);

  ResizeKeeping(32);
  std::vector<unsigned char> grown = Bytes();
  ASSERT_EQ(grown.size(), 32u);
  EXPECT_EQ(std::vector<unsigned char>(grown.begin(), grown.begin() + 16), start);
  EXPECT_EQ(Info().mapped, QV_FALSE);

  ResizeKeeping(8);
  EXPECT_EQ(Bytes(), std::vector<unsigned char>(start.begin(), start.begin() + 8));
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
}

// A sample table grows far beyond what its first frames fill: its zeroed
// store must not make every page up front, only those written.
TEST_F(BufferTest, AStoreWithoutDataMakesOnlyThePagesWritten) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t kSize = size_t{64} << 20;
  // The pages of the whole pages inside the store that are in memory.
  auto resident = [&](const unsigned char* bytes) {
    // mincore needs a page-aligned start, so the start is rounded up and the end down, leaving out
    // partly covered pages. With 4096-byte pages and a store at 0x7010, first is 0x8000 and end is
    // 0x4007000: 16383 pages, one fewer than the 16384 that 64 MiB holds.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(bytes) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + kSize) / page * page;
    std::vector<unsigned char> states((end - first) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(first), end - first, states.data()), 0);
    return static_cast<size_t>(std::count_if(states.begin(), states.end(), [](unsigned char s) { return s & 1; }));
  };
  qvBindBuffer(QV_ARRAY_BUFFER, buffer_);
  qvBufferData(QV_ARRAY_BUFFER, static_cast<QVsizeiptr>(kSize), nullptr, QV_STATIC_DRAW);
  auto* bytes = static_cast<unsigned char*>(qvMapBuffer(QV_ARRAY_BUFFER, QV_READ_WRITE));
  ASSERT_NE(bytes, nullptr);
  const size_t pages = kSize / page;
  EXPECT_LT(resident(bytes), pages / 8);
  // Half written: those pages are made, and every byte still reads as zero
  // or as written.
  for (size_t at = 0; at < kSize / 2; at += page) bytes[at] = 7;
  // The 1 allows for a store that is not page-aligned: its first write then falls in the partial
  // page that resident leaves out.
  EXPECT_GE(resident(bytes), pages / 2 - 1);
  EXPECT_EQ(bytes[kSize / 2 - page], 7);
  // One byte per page was set in the first half: with 4096-byte pages, 8192 bytes are 7 and the
  // other 67100672 are zero. This scan touches the whole store, so it has to follow the residency
  // checks.
  EXPECT_EQ(std::count(bytes, bytes + kSize, 0), static_cast<std::ptrdiff_t>(kSize - kSize / 2 / page));
  EXPECT_EQ(qvUnmapBuffer(QV_ARRAY_BUFFER), QV_TRUE);
}

TEST_F(BufferTest, StoresNeedABoundBufferAndKnownCodes) {
  struct Case {
    QVenum target;
    QVsizeiptr size;
    QVenum usage;
    QVenum error;
  };
  qvBindBuffer(QV_ARRAY_BUFFER, buffer_);
  // The element array target is valid but has nothing bound, hence the invalid operation. The last
  // size is 2147483648, shifted as a QVsizeiptr because the result does not fit a 32-bit int.
  for (const Case& c : {Case{QV_ELEMENT_ARRAY_BUFFER, 4, QV_STATIC_DRAW, QV_INVALID_OPERATION},
                        Case{0x1234, 4, QV_STATIC_DRAW, QV_INVALID_ENUM},
                        Case{QV_ARRAY_BUFFER, 4, 0x1234, QV_INVALID_ENUM},
                        Case{QV_ARRAY_BUFFER, -4, QV_STATIC_DRAW, QV_INVALID_VALUE},
                        Case{QV_ARRAY_BUFFER, QVsizeiptr{1} << 31, QV_STATIC_DRAW, QV_OUT_OF_MEMORY}}) {
    qvBufferData(c.target, c.size, nullptr, c.usage);
    EXPECT_EQ(qvGetError(), c.error) << std::hex << c.target << " " << c.usage;
  }
  // None of the refused calls gave the bound buffer a store.
  EXPECT_EQ(Info().size, 0);
}

TEST_F(BufferTest, FailedCreationGivesNullHandles) {
  QuarvelTestFailNextBufferCreation();
  // Both entries start non-null, so the nulls below prove that the call wrote them. One injected
  // failure covers the whole call, not one handle.
  _QVbuffer* failed[2] = {buffer_, buffer_};
  qvGenBuffers(2, failed);
  EXPECT_EQ(failed[0], nullptr);
  EXPECT_EQ(failed[1], nullptr);
  qvGetError();
  _QVbuffer* next = nullptr;
  qvGenBuffers(1, &next);
  EXPECT_NE(next, nullptr);
}

}  // namespace
