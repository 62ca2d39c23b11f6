#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <Orvex/QVBuffer.h>

#include "Support/WrapperFixture.h"

using namespace Orvex;

namespace {

// Past what the API gives one store: asking for it fails.
constexpr size_t kTooLarge = size_t{1} << 31;

class QVBufferTest : public WrapperFixture {
 protected:
  void TearDown() override {
    for (IQVBuffer* buffer : m_buffers) m_context->DestroyBuffer(buffer);
    WrapperFixture::TearDown();
  }
  IQVBuffer* Made(size_t size) {
    IQVBuffer* buffer = m_context->CreateBuffer();
    m_buffers.push_back(buffer);
    EXPECT_TRUE(buffer->Init(IQVBuffer::kUsage_DynamicDraw, size));
    return buffer;
  }
  // Fills the buffer with 1, 2, 3, ... through a mapping.
  void Fill(IQVBuffer* buffer) {
    QVBufferMapping mapping(buffer, QVBufferMapping::kAccess_WriteOnly);
    ASSERT_NE(mapping.GetMap(), nullptr);
    unsigned char* bytes = static_cast<unsigned char*>(mapping.GetMap());
    for (size_t i = 0; i < buffer->GetSize(); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  }
  QuarvelTestBufferInfo Info(IQVBuffer* buffer) {
    QuarvelTestBufferInfo info = {};
    EXPECT_TRUE(QuarvelTestGetBufferInfo(Api(), buffer->GetQVBuffer(), &info));
    return info;
  }
  std::vector<unsigned char> Contents(IQVBuffer* buffer) {
    QuarvelTestBufferInfo info = Info(buffer);
    const unsigned char* data = static_cast<const unsigned char*>(info.data);
    return std::vector<unsigned char>(data, data + info.size);
  }
  std::vector<IQVBuffer*> m_buffers;
};

TEST_F(QVBufferTest, InitRefusesZeroAndFailedCreation) {
  IQVBuffer* buffer = m_context->CreateBuffer();
  m_buffers.push_back(buffer);
  EXPECT_FALSE(buffer->Init(IQVBuffer::kUsage_StaticDraw, 0));
  EXPECT_EQ(buffer->GetQVBuffer(), nullptr);
  QuarvelTestFailNextBufferCreation();
  EXPECT_FALSE(buffer->Init(IQVBuffer::kUsage_StaticDraw, 16));
  EXPECT_EQ(buffer->GetSize(), 0u);
  EXPECT_NE(qvGetError(), 0u) << "a failed creation is left for the owner's error check";
  EXPECT_FALSE(buffer->Resize(IQVBuffer::kUsage_StaticDraw, 16, true));
  EXPECT_FALSE(buffer->Init(IQVBuffer::kUsage_StaticDraw, kTooLarge));
  EXPECT_EQ(buffer->GetSize(), 0u);
  EXPECT_EQ(buffer->GetQVBuffer(), nullptr);
  EXPECT_EQ(qvGetError(), 0u) << "the failure is the answer";

  _QVbuffer* bound = Made(4)->GetQVBuffer();
  qvBindBuffer(QV_ARRAY_BUFFER, bound);
  ASSERT_TRUE(buffer->Init(IQVBuffer::kUsage_StreamCopy, 16));
  EXPECT_EQ(Info(buffer).usage, static_cast<QVenum>(QV_STREAM_COPY));
  EXPECT_EQ(Info(buffer).size, 16);
  EXPECT_EQ(qvGetBuffer(QV_ARRAY_BUFFER_BINDING), bound);
}

TEST_F(QVBufferTest, ResizeKeepsTheLeadingBytesOnlyWhenAsked) {
  struct Case {
    size_t to;
    bool keep;
  };
  const Case cases[] = {{8, true}, {32, true}, {32, false}, {16, true}};
  for (const Case& c : cases) {
    IQVBuffer* buffer = Made(16);
    Fill(buffer);
    std::vector<unsigned char> before = Contents(buffer);
    ASSERT_TRUE(buffer->Resize(IQVBuffer::kUsage_StaticRead, c.to, c.keep));
    EXPECT_EQ(buffer->GetSize(), c.to);
    std::vector<unsigned char> after = Contents(buffer);
    ASSERT_EQ(after.size(), c.to);
    EXPECT_EQ(Info(buffer).usage, static_cast<QVenum>(QV_STATIC_READ));
    EXPECT_FALSE(Info(buffer).mapped);
    size_t kept = c.keep ? std::min(c.to, before.size()) : 0;
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + kept, before.begin())) << c.to;
    // What a kept store grows by is zero.
    EXPECT_TRUE(std::all_of(after.begin() + kept, after.end(), [&](unsigned char b) { return !c.keep || b == 0; }))
        << c.to;
    if (!c.keep) {
      EXPECT_NE(after[0], before[0]);
    }
  }
}

// A resize that fails leaves the buffer as it was, its size and its bytes,
// and no error pending for the thread's next call.
TEST_F(QVBufferTest, AFailedResizeLeavesSizeAndBytes) {
  struct Case {
    const char* name;
    size_t to;
    bool keep;
    bool mapped;  // the buffer is mapped elsewhere during the resize
  };
  const Case cases[] = {
      {"TooLargeKeeping", kTooLarge, true, false},
      {"TooLarge", kTooLarge, false, false},
      {"MappedElsewhere", 32, true, true},
  };
  for (const Case& c : cases) {
    IQVBuffer* buffer = Made(16);
    Fill(buffer);
    const std::vector<unsigned char> before = Contents(buffer);
    {
      std::optional<QVBufferMapping> mapping;
      if (c.mapped) mapping.emplace(buffer, QVBufferMapping::kAccess_ReadOnly);
      EXPECT_FALSE(buffer->Resize(IQVBuffer::kUsage_StaticRead, c.to, c.keep)) << c.name;
    }
    EXPECT_EQ(buffer->GetSize(), 16u) << c.name;
    EXPECT_EQ(Contents(buffer), before) << c.name;
    EXPECT_EQ(qvGetError(), 0u) << c.name;
  }
}

// An error an earlier call left pending belongs to its owner's check: a
// store neither fails for it nor takes it. A growing resize that keeps its
// bytes, a first store and a failing store, each with the error pending.
TEST_F(QVBufferTest, AnErrorLeftPendingBeforeIsNeitherTakenNorTheStoresOwn) {
  struct Case {
    const char* name;
    bool init;  // Init of a new buffer of 'to' bytes; otherwise a 16-byte buffer's Resize
    size_t to;
    bool keep;
    bool succeeds;
  };
  const Case cases[] = {
      {"GrowingKeeping", false, 32, true, true},
      {"Shrinking", false, 8, true, true},
      {"NotKeeping", false, 32, false, true},
      {"Init", true, 16, false, true},
      {"TooLargeKeeping", false, kTooLarge, true, false},
      {"InitTooLarge", true, kTooLarge, false, false},
  };
  for (const Case& c : cases) {
    IQVBuffer* buffer = nullptr;
    std::vector<unsigned char> before;
    if (c.init) {
      buffer = m_context->CreateBuffer();
      m_buffers.push_back(buffer);
    } else {
      buffer = Made(16);
      Fill(buffer);
      before = Contents(buffer);
    }
    qvBindBuffer(0, nullptr);  // an unknown target: an error for the owner's check
    const bool done = c.init ? buffer->Init(IQVBuffer::kUsage_StaticDraw, c.to)
                             : buffer->Resize(IQVBuffer::kUsage_StaticDraw, c.to, c.keep);
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM)) << c.name << ": the owner's error stays";
    EXPECT_EQ(done, c.succeeds) << c.name;
    if (!c.succeeds) {
      EXPECT_EQ(buffer->GetSize(), before.size()) << c.name;
      if (!c.init) {
        EXPECT_EQ(Contents(buffer), before) << c.name;
      }
      continue;
    }
    ASSERT_NE(buffer->GetQVBuffer(), nullptr) << c.name;
    EXPECT_EQ(buffer->GetSize(), c.to) << c.name;
    const std::vector<unsigned char> after = Contents(buffer);
    ASSERT_EQ(after.size(), c.to) << c.name;
    const size_t kept = c.keep ? std::min(c.to, before.size()) : 0;
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + kept, before.begin())) << c.name;
  }
}

// A resize whose store the API refuses (out of memory), or whose grown
// store cannot be mapped to write the kept bytes back: false, and the
// buffer as it was, its size, its bytes and its usage, whether or not an
// earlier call left an error pending (which stays for its owner). A store
// of the old store's size that fails leaves that size: the size alone does
// not tell that it failed.
TEST_F(QVBufferTest, AResizeTheApiRefusesLeavesTheBufferAsItWas) {
  struct Case {
    const char* name;
    size_t to;
    bool keep;
    void (*fail)();
  };
  const Case cases[] = {
      {"SameSizeStore", 16, false, &QuarvelTestFailNextBufferStore},
      {"SameSizeKeepingStore", 16, true, &QuarvelTestFailNextBufferStore},
      {"GrowingStore", 32, true, &QuarvelTestFailNextBufferStore},
      {"GrowingNotKeepingStore", 32, false, &QuarvelTestFailNextBufferStore},
      {"ShrinkingStore", 8, true, &QuarvelTestFailNextBufferStore},
      {"GrowingWriteBack", 32, true, &QuarvelTestFailNextBufferWriteMap},
  };
  for (const Case& c : cases) {
    for (bool earlier : {false, true}) {
      const std::string name = std::string(c.name) + (earlier ? " behind an earlier error" : "");
      IQVBuffer* buffer = Made(16);
      Fill(buffer);
      const std::vector<unsigned char> before = Contents(buffer);
      if (earlier) qvBindBuffer(0, nullptr);  // an unknown target: an error for the owner's check
      c.fail();
      EXPECT_FALSE(buffer->Resize(IQVBuffer::kUsage_StaticRead, c.to, c.keep)) << name;
      EXPECT_EQ(qvGetError(), earlier ? static_cast<QVenum>(QV_INVALID_ENUM) : 0u) << name;
      EXPECT_EQ(buffer->GetSize(), 16u) << name;
      EXPECT_EQ(Contents(buffer), before) << name;
      EXPECT_EQ(Info(buffer).usage, static_cast<QVenum>(QV_DYNAMIC_DRAW)) << name;
      // The next resize is made.
      ASSERT_TRUE(buffer->Resize(IQVBuffer::kUsage_StreamCopy, c.to, c.keep)) << name;
      EXPECT_EQ(buffer->GetSize(), c.to) << name;
      EXPECT_EQ(Info(buffer).usage, static_cast<QVenum>(QV_STREAM_COPY)) << name;
      const std::vector<unsigned char> after = Contents(buffer);
      ASSERT_EQ(after.size(), c.to) << name;
      const size_t kept = c.keep ? std::min<size_t>(c.to, 16) : 0;
      EXPECT_TRUE(std::equal(after.begin(), after.begin() + kept, before.begin())) << name;
      EXPECT_TRUE(std::all_of(after.begin() + kept, after.end(), [](unsigned char b) { return b == 0; })) << name;
    }
  }
}

TEST_F(QVBufferTest, NestedMappingsRestoreThePixelPackBinding) {
  IQVBuffer* outer = Made(8);
  IQVBuffer* inner = Made(8);
  IQVBuffer* before = Made(4);
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, before->GetQVBuffer());
  {
    QVBufferMapping first(outer, QVBufferMapping::kAccess_ReadWrite);
    {
      QVBufferMapping second(inner, static_cast<QVBufferMapping::Access>(7));
      EXPECT_EQ(Info(inner).access, static_cast<QVenum>(QV_READ_ONLY));
      EXPECT_EQ(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING), inner->GetQVBuffer());
    }
    EXPECT_FALSE(Info(inner).mapped);
    EXPECT_TRUE(Info(outer).mapped);
    EXPECT_EQ(Info(outer).access, static_cast<QVenum>(QV_READ_WRITE));
    EXPECT_EQ(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING), outer->GetQVBuffer());
  }
  EXPECT_FALSE(Info(outer).mapped);
  EXPECT_EQ(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING), before->GetQVBuffer());
}

TEST_F(QVBufferTest, MultipleMappingMapsAllAndUnmapsInReverse) {
  std::vector<IQVBuffer*> buffers = {Made(4), Made(8), Made(12)};
  qvBindBuffer(QV_PIXEL_PACK_BUFFER, nullptr);
  {
    QVBufferMappingMultiple mapping(buffers, QVBufferMapping::kAccess_WriteOnly);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Info(buffers[i]).mapped);
      EXPECT_EQ(mapping.GetMap(i), Info(buffers[i]).data);
    }
    std::memset(mapping.GetMap(1), 0xAB, 8);
  }
  for (IQVBuffer* buffer : buffers) EXPECT_FALSE(Info(buffer).mapped);
  EXPECT_EQ(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING), nullptr);
  EXPECT_EQ(Contents(buffers[1]), std::vector<unsigned char>(8, 0xAB));
}

TEST_F(QVBufferTest, ShutdownDeletesTheApiBuffer) {
  IQVBuffer* buffer = Made(16);
  _QVbuffer* handle = buffer->GetQVBuffer();
  buffer->Shutdown();
  EXPECT_EQ(buffer->GetQVBuffer(), nullptr);
  QuarvelTestBufferInfo info = {};
  EXPECT_FALSE(QuarvelTestGetBufferInfo(Api(), handle, &info));
  EXPECT_EQ(GetMgrQuarvel()->GetActiveContext(), m_context);
}

}  // namespace
