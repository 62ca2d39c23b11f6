/*
 * Exercises frame buffers, their attachments and filter tables, and 2D textures, by acting through
 * the wrapper and then comparing with the state that the QuarvelTest calls read out of the API.
 * The fixture gives each of its tests a 4 x 3 frame buffer and a handler that records raised
 * assertions instead of stopping on them. A render pass is imitated by clearing one colour
 * attachment of the bound frame buffer, so the expected pixels are a single known value. Pixel
 * pointers taken from an attachment belong to its current storage and are fetched again after a
 * resize to another size.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <Orvex/Color.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/QVFrameBuffer.h>
#include <Orvex/QVTexImage2D.h>
#include <Orvex/WaitTime.h>

#include "Support/WrapperFixture.h"

using namespace Orvex;

namespace {

typedef IQVFrameBufferAttachment Attachment;

// Holds std::string copies, so a record stays valid after the pointers given to the handler have
// gone.
struct RaisedAssertion {
  std::string expression;
  int line;
  std::string file;
  std::string message;
};

// Keeps assertions in the order raised. Only the tests empty the list, so one that provokes
// several either clears it between steps or expects the running total.
class RecordingAssertHandler : public IAssertHandler {
 public:
  int Assert(const char* expression, int line, const char* file, const char* message) override {
    // A null message is stored as an empty string because building a std::string from null is
    // undefined. The expression and file go in directly and must not be null.
    raised.push_back({expression, line, file, message ? message : ""});
    // Continuing lets the asserting call run on to its own return value, so a test can check both
    // the assertion and the null or false result.
    return kContinue;
  }
  std::vector<RaisedAssertion> raised;
};

// Weight falls off linearly with the distance.
class ConeFilter : public IQVFrameBufferFilter {
 public:
  explicit ConeFilter(float radius) : m_radius(radius) {}
  float GetRadius() override { return m_radius; }
  // With radius 2 the weight is 1 at the centre, 0.75 at distance 1 and 0.5 at the radius itself.
  // It would reach 0 only at distance 4, so samples at different distances keep different weights.
  // The radius must not be 0, as it is the divisor.
  float GetValueAtRadius(float r) override { return 1.0f - r / (2.0f * m_radius); }

 private:
  float m_radius;
};

class QVFrameBufferTest : public WrapperFixture {
 protected:
  void SetUp() override {
    WrapperFixture::SetUp();
    // Installed before the frame buffer is created, so that assertions from its creation are
    // caught too. Googletest builds a new fixture for each test, so the list starts empty.
    SetActiveAssertHandler(&m_asserts);
    m_frameBuffer = m_context->CreateFrameBuffer();
    // A fatal failure here makes googletest skip the test body, so tests can use the frame buffer
    // without checking it. The size gives 12 pixels, or 48 floats in RGBA.
    ASSERT_TRUE(m_frameBuffer->Init(4, 3));
  }
  void TearDown() override {
    m_context->DestroyFrameBuffer(m_frameBuffer);
    WrapperFixture::TearDown();
  }
  // Fixes RGBA and float, the one combination these tests see accepted, and leaves the rest to the
  // caller. It returns null when the attachment is refused.
  Attachment* Make(int index, Attachment::eBlendMode mode, const Color4f& clear) {
    return m_frameBuffer->CreateAttachment(index, Attachment::kFormat_RGBA, Attachment::kDataType_Float, true, mode,
                                           clear);
  }
  // Has a side effect: this frame buffer stays bound after the call.
  QVframebuffer Handle() {
    // The frame buffer's handle is what Bind leaves bound.
    m_frameBuffer->Bind();
    return qvGetFramebuffer(QV_FRAMEBUFFER_BINDING);
  }
  // The pixels the API renders into: the attachment texture's storage.
  float* Rendered(Attachment* attachment) {
    QuarvelTestTextureInfo info = {};
    // EXPECT is used because a fatal googletest assertion cannot appear in a function that returns
    // a value. The zeroed struct gives a null pointer if the lookup fails without filling it.
    EXPECT_TRUE(QuarvelTestGetTextureInfo(Api(), attachment->GetQVTexture(), &info));
    return static_cast<float*>(const_cast<void*>(info.pixels));
  }
  // Fills the attachment as a pass would, through a clear in that colour.
  void RenderPass(Attachment* attachment, float value) {
    // All channels get the same value so that one float describes the whole attachment. The mask
    // names this attachment's index alone, so a pass leaves the others as they are.
    qvClearColor(value, value, value, value);
    qvClear(QV_COLOR_ATTACHMENT_BIT(attachment->GetIndex()));
  }
  // The count is in floats, not pixels. The fatal assertion leaves only this helper at the first
  // mismatch; the calling test goes on.
  static void ExpectAll(const float* pixels, size_t floats, float value) {
    for (size_t i = 0; i < floats; ++i) ASSERT_FLOAT_EQ(pixels[i], value) << i;
  }

  RecordingAssertHandler m_asserts;
  IQVFrameBuffer* m_frameBuffer = nullptr;
};

TEST_F(QVFrameBufferTest, OnlyFloatRgbaAttachmentsCanBeMade) {
  struct Case {
    Attachment::eFormat format;
    Attachment::eDataType type;
  };
  // The last two cases cast plain integers to the enums, so the check must also hold for raw
  // values and not just for the named ones.
  const Case refused[] = {{Attachment::kFormat_RGB, Attachment::kDataType_Float},
                          {Attachment::kFormat_RGBA, Attachment::kDataType_UnsignedByte},
                          {Attachment::kFormat_Luminance, Attachment::kDataType_Float},
                          {static_cast<Attachment::eFormat>(4), Attachment::kDataType_Float},
                          {Attachment::kFormat_RGBA, static_cast<Attachment::eDataType>(-1)}};
  for (const Case& c : refused) {
    // The count of one below is per case, so what the previous case raised has to go first.
    m_asserts.raised.clear();
    EXPECT_EQ(m_frameBuffer->CreateAttachment(1, c.format, c.type, false, Attachment::kBlendMode_0,
                                              Color4f(0, 0, 0, 0)),
              nullptr);
    ASSERT_EQ(m_asserts.raised.size(), 1u);
    EXPECT_EQ(m_asserts.raised[0].expression, "pAttachment != NULL");
    EXPECT_EQ(m_asserts.raised[0].message, "QVFramebuffer attachment failed to initialize");
    EXPECT_EQ(m_asserts.raised[0].file, "..\\..\\Source\\QuarvelWrapper\\QVFrameBuffer");
    EXPECT_EQ(m_asserts.raised[0].line, 222);
  }
  // Indices past the clear mask's reach and images past the API's size are refused too.
  m_asserts.raised.clear();
  EXPECT_EQ(Make(17, Attachment::kBlendMode_0, Color4f(0, 0, 0, 0)), nullptr);
  EXPECT_EQ(m_asserts.raised.size(), 1u);

  Attachment* made = Make(0, Attachment::kBlendMode_0, Color4f(0.25f, 0.5f, 0.75f, 1.0f));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Format(), Attachment::kFormat_RGBA);
  EXPECT_EQ(made->DataType(), Attachment::kDataType_Float);
  // Read through the raw handle, this shows what creation passed to the API: the wrapper's own
  // texture, and mode 0 translated to replace blending.
  QuarvelTestAttachmentInfo info = {};
  ASSERT_TRUE(QuarvelTestGetAttachmentInfo(Api(), Handle(), 0, &info));
  EXPECT_EQ(info.texture, made->GetQVTexture());
  EXPECT_EQ(info.blendMode, static_cast<QVenum>(QV_BLEND_REPLACE));
  EXPECT_EQ(info.filter, 0);  // no filter table yet
  // The query may fail for an unused index or succeed with a null texture; both mean that nothing
  // is attached. It also shows that the refused requests for index 1 left nothing behind.
  EXPECT_FALSE(QuarvelTestGetAttachmentInfo(Api(), Handle(), 1, &info) && info.texture != nullptr);

  // The client buffer is the texture's storage; Clear writes the clear colour there.
  EXPECT_EQ(made->GetClientBuffer(), reinterpret_cast<unsigned char*>(Rendered(made)));
  m_frameBuffer->Clear();
  // Each pixel is four floats, so offset 0 is red and offset 3 is alpha. The clear colour differs
  // in those channels, which would expose a swapped order.
  const float* pixels = reinterpret_cast<const float*>(made->GetClientBuffer());
  for (int i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(pixels[4 * i + 0], 0.25f);
    EXPECT_FLOAT_EQ(pixels[4 * i + 3], 1.0f);
  }
  EXPECT_FALSE(m_frameBuffer->DestroyAttachment(nullptr));
  EXPECT_TRUE(m_frameBuffer->DestroyAttachment(made));
  // The query still succeeds after the destruction, but with a null texture: the attachment has
  // been taken off its index in the API.
  ASSERT_TRUE(QuarvelTestGetAttachmentInfo(Api(), Handle(), 0, &info));
  EXPECT_EQ(info.texture, nullptr);
}

TEST_F(QVFrameBufferTest, ImagesPastTheApiLimitAndForeignAttachmentsAreRefused) {
  // 20000 x 20000 float RGBA pixels need more than 2^31 bytes.
  IQVFrameBuffer* huge = m_context->CreateFrameBuffer();
  // Init accepts the size because no attachment needs storage yet. The limit applies at creation:
  // 20000 x 20000 x 16 bytes is 6.4 billion, against 2147483648.
  ASSERT_TRUE(huge->Init(20000, 20000));
  EXPECT_EQ(huge->CreateAttachment(0, Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                   Attachment::kBlendMode_0, Color4f(0, 0, 0, 0)),
            nullptr);
  EXPECT_EQ(m_asserts.raised.size(), 1u);
  // A refused attachment leaves the frame buffer usable: once it is smaller, the same index can be
  // filled.
  ASSERT_TRUE(huge->Resize(2, 2));
  Attachment* small = huge->CreateAttachment(0, Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                             Attachment::kBlendMode_0, Color4f(0, 0, 0, 0));
  ASSERT_NE(small, nullptr);
  // Only its own frame buffer destroys an attachment.
  EXPECT_FALSE(m_frameBuffer->DestroyAttachment(small));
  m_context->DestroyFrameBuffer(huge);
}

TEST_F(QVFrameBufferTest, BlendModeOneAccumulatesOneMinusEachPass) {
  Attachment* attachment = Make(2, Attachment::kBlendMode_1, Color4f(0.5f, 0.5f, 0.5f, 0.5f));
  ASSERT_NE(attachment, nullptr);
  // In this mode the client buffer is a separate sum, not the texture's storage.
  // NotifyPassCompleted adds one minus each rendered float to it and then clears the texture.
  ASSERT_NE(attachment->GetClientBuffer(), reinterpret_cast<unsigned char*>(Rendered(attachment)));
  const size_t floats = 4 * 3 * 4;
  m_frameBuffer->Bind();
  const float* sum = reinterpret_cast<const float*>(attachment->GetClientBuffer());

  RenderPass(attachment, 0.25f);
  EXPECT_TRUE(attachment->NotifyPassCompleted());
  ExpectAll(sum, floats, 0.75f);
  ExpectAll(Rendered(attachment), floats, 0.5f);  // cleared for the next pass
  // A pass of 0 adds a full 1, so the sum goes from 0.75 to 1.75.
  RenderPass(attachment, 0.0f);
  EXPECT_TRUE(attachment->NotifyPassCompleted());
  ExpectAll(sum, floats, 1.75f);

  // A clear restarts the sum.
  m_frameBuffer->Clear();
  // 1 - 0.75 gives 0.25; had the old sum survived the clear, the result would be 2.
  RenderPass(attachment, 0.75f);
  EXPECT_TRUE(attachment->NotifyPassCompleted());
  ExpectAll(sum, floats, 0.25f);

  // So does a resize.
  ASSERT_TRUE(m_frameBuffer->Resize(2, 2));
  // The resize may have replaced the buffer, so the old pointer must not be used. The new sum
  // covers 16 floats, and 0.5 rather than 0.75 shows that it began at zero.
  sum = reinterpret_cast<const float*>(attachment->GetClientBuffer());
  m_frameBuffer->Bind();
  RenderPass(attachment, 0.5f);
  EXPECT_TRUE(attachment->NotifyPassCompleted());
  ExpectAll(sum, 2 * 2 * 4, 0.5f);

  // Without an accumulation buffer nothing happens, not even the clear.
  Attachment* plain = Make(3, Attachment::kBlendMode_0, Color4f(0.5f, 0.5f, 0.5f, 0.5f));
  // The value differs from the clear colour of 0.5, so a clear by the notification would show.
  RenderPass(plain, 0.125f);
  EXPECT_TRUE(plain->NotifyPassCompleted());
  ExpectAll(Rendered(plain), 2 * 2 * 4, 0.125f);
}

TEST_F(QVFrameBufferTest, ResizeToTheSameSizeKeepsContents) {
  Attachment* attachment = Make(0, Attachment::kBlendMode_0, Color4f(0, 0, 0, 0));
  ASSERT_NE(attachment, nullptr);
  float* pixels = reinterpret_cast<float*>(attachment->GetClientBuffer());
  for (int i = 0; i < 48; ++i) pixels[i] = static_cast<float>(i);
  EXPECT_TRUE(m_frameBuffer->Resize(4, 3));
  // The same pointer means that the storage was not replaced, and the distinct values 0 to 47
  // would reveal a clear or a shifted copy.
  EXPECT_EQ(reinterpret_cast<float*>(attachment->GetClientBuffer()), pixels);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(pixels[i], static_cast<float>(i));
}

// 20000 x 20000 float RGBA pixels are past the API's limit: the resize
// fails, the frame buffer keeps its size and so does every attachment, and
// an attachment made afterwards has the old size.
TEST_F(QVFrameBufferTest, AFailedResizeKeepsTheOldSize) {
  Attachment* attachment = Make(0, Attachment::kBlendMode_0, Color4f(0, 0, 0, 0));
  ASSERT_NE(attachment, nullptr);
  EXPECT_FALSE(m_frameBuffer->Resize(20000, 20000));
  // Success here is evidence in itself: at the failed size this request would be refused too.
  Attachment* later = Make(1, Attachment::kBlendMode_0, Color4f(0, 0, 0, 0));
  ASSERT_NE(later, nullptr);
  RenderPass(later, 0.25f);
  ExpectAll(Rendered(later), 4 * 3 * 4, 0.25f);
  RenderPass(attachment, 0.5f);
  ExpectAll(Rendered(attachment), 4 * 3 * 4, 0.5f);
}

TEST_F(QVFrameBufferTest, FilterTableFromTheFilter) {
  Attachment* attachment = Make(0, Attachment::kBlendMode_0, Color4f(0, 0, 0, 0));
  QVFrameBuffer* frameBuffer = static_cast<QVFrameBuffer*>(m_frameBuffer);
  ConeFilter filter(2.0f);
  ASSERT_TRUE(m_frameBuffer->SetFilter(&filter));
  QVint maximum = 0;
  qvGetIntegerv(QV_MAX_FILTER_SIZE, &maximum);
  // The table is square, with a side of 16 unless the API allows less.
  size_t n = std::min<size_t>(16, static_cast<size_t>(maximum));
  ASSERT_EQ(frameBuffer->GetFilterTableSize(), n);
  const std::vector<float>& table = frameBuffer->GetFilterTable();
  ASSERT_EQ(table.size(), n * n);
  EXPECT_FLOAT_EQ(table[0], filter.GetValueAtRadius(0.0f));
  float step = 2.0f / static_cast<float>(n);
  // Entry 2n + 1 is row 2, column 1. For n = 16 the step is 0.125, the distance is sqrt(0.125² +
  // 0.25²), about 0.28, and the weight is about 0.93.
  EXPECT_FLOAT_EQ(table[2 * n + 1], filter.GetValueAtRadius(std::sqrt(step * step + 4 * step * step)));
  QVint size = 0;
  // No Bind comes between SetFilter and this query, so the table size must have reached the API by
  // the time SetFilter returned.
  qvGetFrameParameteriv(QV_FILTER_SIZE, &size);
  EXPECT_EQ(size, static_cast<QVint>(n));
  QuarvelTestAttachmentInfo info = {};
  ASSERT_TRUE(QuarvelTestGetAttachmentInfo(Api(), Handle(), 0, &info));
  // The attachment was made before the filter existed, so SetFilter has to turn filtering on for
  // attachments already present.
  EXPECT_EQ(info.filter, 1);

  // A radius below 0.5 is refused and leaves no table: Bind sends the neutral one.
  ConeFilter tiny(0.4f);
  EXPECT_FALSE(m_frameBuffer->SetFilter(&tiny));
  EXPECT_EQ(frameBuffer->GetFilterTableSize(), 0u);
  ASSERT_TRUE(m_frameBuffer->Bind());
  QVfloat radius = 0.0f;
  qvGetFrameParameterfv(QV_FILTER_RADIUS, &radius);
  qvGetFrameParameteriv(QV_FILTER_SIZE, &size);
  QVfloat entry = 0.0f;
  // There is room for one float here, which is enough only because the neutral table has a single
  // entry.
  qvGetFrameParameterfv(QV_FILTER_TABLE, &entry);
  EXPECT_EQ(radius, 1.0f);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(entry, 1.0f);
  ASSERT_TRUE(QuarvelTestGetAttachmentInfo(Api(), Handle(), 0, &info));
  EXPECT_EQ(info.filter, 0);
  (void)attachment;
}

// Does without the fixture so that the limit can be lowered before the context is made. The usual
// side is 16, so a side of 8 shows the API maximum winning.
TEST(QVFrameBufferFilter, TableIsLimitedByTheApiMaximum) {
  QuarvelTestReset();
  QuarvelTestSetMaxFilterSize(8);
  IQuarvelContext* context = GetMgrQuarvel()->CreateContext(nullptr, false, false, nullptr);
  ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(context));
  IQVFrameBuffer* frameBuffer = context->CreateFrameBuffer();
  ASSERT_TRUE(frameBuffer->Init(2, 2));
  ConeFilter filter(2.0f);
  EXPECT_TRUE(frameBuffer->SetFilter(&filter));
  EXPECT_EQ(static_cast<QVFrameBuffer*>(frameBuffer)->GetFilterTableSize(), 8u);
  context->DestroyFrameBuffer(frameBuffer);
  GetMgrQuarvel()->DestroyContext(context);
}

TEST_F(QVFrameBufferTest, LockTimesOutForOtherThreadsAndIgnoresTheirUnlock) {
  Attachment* attachment = Make(0, Attachment::kBlendMode_0, Color4f(0, 0, 0, 0));
  ASSERT_NE(attachment, nullptr);
  ASSERT_TRUE(attachment->Lock(kWaitInfinite));
  ASSERT_TRUE(attachment->Lock(0));  // recursive for its owner
  bool lockedElsewhere = true;
  // The thread is joined before its result is read, so the plain bool needs no synchronization of
  // its own.
  std::thread([&] {
    attachment->UnLock();  // not the owner: no effect
    lockedElsewhere = attachment->Lock(30);
  }).join();
  EXPECT_FALSE(lockedElsewhere);
  // Two releases match the two locks taken above; after just one the owner would still hold it.
  attachment->UnLock();
  attachment->UnLock();
  std::thread([&] {
    lockedElsewhere = attachment->Lock(1000);
    // The thread that took the lock must release it, since an unlock from another thread has no
    // effect.
    attachment->UnLock();
  }).join();
  EXPECT_TRUE(lockedElsewhere);
}

TEST_F(QVFrameBufferTest, TexturesWithAndWithoutClientStorage) {
  IQVTexImage2D* texture = m_context->CreateTexImage2D();
  ASSERT_NE(texture, nullptr);
  std::vector<unsigned char> pixels(2 * 2 * 4, 10);
  _QVtexture* bound = texture->GetQVTexture();
  IQVTexImage2D* other = m_context->CreateTexImage2D();
  // Another texture is bound on purpose, so the check after SetImage can tell that the call put
  // the earlier binding back.
  qvBindTexture(QV_TEXTURE_2D, other->GetQVTexture());

  ASSERT_TRUE(texture->SetImage(2, 2, IQVTexImage::kTF_RGBA8, QV_REPEAT, QV_LINEAR, QV_NEAREST, pixels.data(), true));
  QuarvelTestTextureInfo info = {};
  ASSERT_TRUE(QuarvelTestGetTextureInfo(Api(), bound, &info));
  // With client storage the API reads the caller's memory directly, so the vector must stay alive
  // and unresized while the texture uses it.
  EXPECT_EQ(info.pixels, pixels.data());
  EXPECT_TRUE(info.clientStorage);
  EXPECT_EQ(info.format, static_cast<QVenum>(QV_RGBA));
  EXPECT_EQ(info.type, static_cast<QVenum>(QV_UNSIGNED_BYTE));
  EXPECT_EQ(info.minFilter, QV_LINEAR);
  EXPECT_EQ(info.magFilter, QV_NEAREST);
  EXPECT_EQ(info.wrapT, QV_REPEAT);
  EXPECT_EQ(qvGetTexture(QV_TEXTURE_BINDING_2D), other->GetQVTexture());

  std::vector<float> floats(2 * 2 * 3, 0.5f);
  ASSERT_TRUE(texture->SetImage(2, 2, IQVTexImage::kTF_RGBFloat, QV_CLAMP_TO_EDGE, QV_LINEAR_MIPMAP_LINEAR,
                                QV_LINEAR, floats.data(), false));
  ASSERT_TRUE(QuarvelTestGetTextureInfo(Api(), bound, &info));
  EXPECT_NE(info.pixels, floats.data());
  EXPECT_FALSE(info.clientStorage);
  EXPECT_EQ(info.type, static_cast<QVenum>(QV_FLOAT));
  // Changing the source after the upload proves the copy: the texture still reads 0.5.
  floats[0] = 9.0f;
  EXPECT_EQ(static_cast<const float*>(info.pixels)[0], 0.5f);
  texture->SetWrapMode(QV_REPEAT, QV_MIRRORED_REPEAT);
  texture->SetMagFilter(QV_NEAREST);
  EXPECT_TRUE(texture->GenerateMipMaps());
  ASSERT_TRUE(QuarvelTestGetTextureInfo(Api(), bound, &info));
  EXPECT_EQ(info.wrapS, QV_REPEAT);
  EXPECT_EQ(info.wrapT, QV_MIRRORED_REPEAT);
  EXPECT_EQ(info.magFilter, QV_NEAREST);
  EXPECT_GT(info.mipmapLevels, 1);

  // An unknown format raises the three assertions and is refused.
  EXPECT_FALSE(texture->SetImage(2, 2, IQVTexImage::kTF_Count, QV_REPEAT, QV_LINEAR, QV_LINEAR, floats.data(), false));
  // The list is not cleared in this test, so three in total also means that none of the earlier
  // calls asserted.
  ASSERT_EQ(m_asserts.raised.size(), 3u);
  EXPECT_EQ(m_asserts.raised[2].expression, "eFormat < IQVTexImage::kTF_Count");
  EXPECT_EQ(m_asserts.raised[2].line, 69);
  // The refusal comes before any change of state, so the format of the last successful upload
  // remains.
  EXPECT_EQ(texture->GetTextureFormat(), IQVTexImage::kTF_RGBFloat);
  m_context->DestroyTexImage2D(texture);
  m_context->DestroyTexImage2D(other);
}

}  // namespace
