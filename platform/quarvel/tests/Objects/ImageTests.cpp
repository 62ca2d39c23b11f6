// Textures, frame buffers, clears and binding queries.
#include "QuarvelFixture.h"

#include <functional>

namespace {

using ImageTest = QuarvelTest;

// Creates textures, frame buffers and bindings and checks what the qv calls did to them, through
// the test-side queries, the binding queries or directly in client memory. Uploads and parameters
// act on the bound texture, and NewTexture leaves its texture bound, so an upload that follows
// goes into the newest one. The client-storage flag stays set until it is cleared, which is why
// the tests switch it on around single uploads. Refused calls must set their error code and leave
// the earlier state as it was.
_QVtexture* NewTexture() {
  _QVtexture* texture = nullptr;
  qvGenTextures(1, &texture);
  qvBindTexture(QV_TEXTURE_2D, texture);
  return texture;
}

// The check is non-fatal and the struct starts zeroed, so a failed query is recorded while the
// caller goes on with what was returned.
QuarvelTestTextureInfo TextureInfo(QVcontext context, _QVtexture* texture) {
  QuarvelTestTextureInfo info{};
  EXPECT_EQ(QuarvelTestGetTextureInfo(context, texture, &info), QV_TRUE);
  return info;
}

TEST_F(ImageTest, ClientStorageSeesLaterWritesACopyDoesNot) {
  std::vector<unsigned char> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  _QVtexture* copied = NewTexture();
  qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 2, 1, 0, QV_RGBA, QV_UNSIGNED_BYTE, pixels.data());
  _QVtexture* client = NewTexture();
  // The flag is read at upload time: the first texture was filled before it was set and so owns a
  // copy, while this one refers to the vector itself.
  qvPixelStorei(QV_CLIENT_STORAGE, 1);
  qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 2, 1, 0, QV_RGBA, QV_UNSIGNED_BYTE, pixels.data());
  qvPixelStorei(QV_CLIENT_STORAGE, 0);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  // Written after both uploads, so only a texture that shares the client's memory can show 99. The
  // vector must keep its storage for as long as that texture is in use.
  pixels[0] = 99;
  const QuarvelTestTextureInfo copiedInfo = TextureInfo(context_, copied);
  const QuarvelTestTextureInfo clientInfo = TextureInfo(context_, client);
  EXPECT_EQ(clientInfo.clientStorage, QV_TRUE);
  EXPECT_EQ(clientInfo.pixels, pixels.data());
  EXPECT_EQ(static_cast<const unsigned char*>(clientInfo.pixels)[0], 99);
  EXPECT_EQ(copiedInfo.clientStorage, QV_FALSE);
  EXPECT_EQ(static_cast<const unsigned char*>(copiedInfo.pixels)[0], 1);
  EXPECT_EQ(copiedInfo.width, 2);
  EXPECT_EQ(copiedInfo.format, static_cast<QVenum>(QV_RGBA));
}

TEST_F(ImageTest, ParametersAndMipmaps) {
  _QVtexture* texture = NewTexture();
  qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGB, 8, 3, 0, QV_RGB, QV_FLOAT, nullptr);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MIN_FILTER, QV_LINEAR_MIPMAP_LINEAR);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MAG_FILTER, QV_NEAREST);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_S, QV_CLAMP_TO_EDGE);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_T, QV_MIRRORED_REPEAT);
  qvGenerateMipmap(QV_TEXTURE_2D);
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  const QuarvelTestTextureInfo info = TextureInfo(context_, texture);
  EXPECT_EQ(info.minFilter, QV_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(info.magFilter, QV_NEAREST);
  EXPECT_EQ(info.wrapS, QV_CLAMP_TO_EDGE);
  EXPECT_EQ(info.wrapT, QV_MIRRORED_REPEAT);
  // The longer side sets the number of levels; the side of 3 reaches 1 sooner and stays there.
  EXPECT_EQ(info.mipmapLevels, 4);  // 8, 4, 2, 1
  // The image has 8 * 3 pixels of 3 floats, 72 in all, so index 71 is the very last one.
  EXPECT_EQ(static_cast<const float*>(info.pixels)[8 * 3 * 3 - 1], 0.0f);  // no pixels: zeros

  struct Case {
    const char* what;
    std::function<void()> call;
    QVenum error;
  };
  // The last case unbinds the texture and must stay last, because the cases before it need one
  // bound to fail for their own reason. The 4 GiB image is 16384 * 16384 pixels of 16 bytes,
  // 4294967296 in total, one more than an unsigned 32-bit size can hold. Null pixels spare the
  // test from having to allocate it.
  const std::vector<Case> cases = {
      {"magnification with a mip-map filter", [] { qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MAG_FILTER, QV_LINEAR_MIPMAP_LINEAR); }, QV_INVALID_ENUM},
      {"unknown wrap", [] { qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_S, 0x1234); }, QV_INVALID_ENUM},
      {"level above 0", [] { qvTexImage2D(QV_TEXTURE_2D, 1, QV_RGB, 1, 1, 0, QV_RGB, QV_FLOAT, nullptr); }, QV_INVALID_VALUE},
      {"internal format differs", [] { qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 1, 1, 0, QV_RGB, QV_FLOAT, nullptr); }, QV_INVALID_OPERATION},
      {"unknown texel type", [] { qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGB, 1, 1, 0, QV_RGB, 0x1234, nullptr); }, QV_INVALID_ENUM},
      {"image of 4 GiB", [] { qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 16384, 16384, 0, QV_RGBA, QV_FLOAT, nullptr); }, QV_INVALID_VALUE},
      {"negative width", [] { qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGB, -1, 1, 0, QV_RGB, QV_FLOAT, nullptr); }, QV_INVALID_VALUE},
      {"unknown pixel store", [] { qvPixelStorei(0x1234, 1); }, QV_INVALID_ENUM},
      {"no texture bound", [] { qvBindTexture(QV_TEXTURE_2D, nullptr); qvGenerateMipmap(QV_TEXTURE_2D); }, QV_INVALID_OPERATION},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(qvGetError(), c.error) << c.what;
  }
  // The texture is no longer bound, but the query goes by handle. A width of 8 shows that none of
  // the refused uploads replaced the image.
  const QuarvelTestTextureInfo after = TextureInfo(context_, texture);
  EXPECT_EQ(after.width, 8);
  EXPECT_EQ(after.wrapS, QV_CLAMP_TO_EDGE);
}

TEST_F(ImageTest, FailedTextureCreationGivesNull) {
  QuarvelTestFailNextTextureCreation();
  // A non-null start value, never dereferenced, so that the null below has to come from the call.
  _QVtexture* texture = reinterpret_cast<_QVtexture*>(1);
  qvGenTextures(1, &texture);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_OUT_OF_MEMORY));
}

// Gives each test a bound frame buffer with three 2 by 2 float textures that live in memory_.
// Since the textures use client storage, a clear can be checked by comparing those vectors, with
// no read-back call.
class FramebufferTest : public QuarvelTest {
 protected:
  void SetUp() override {
    QuarvelTest::SetUp();
    qvGenFramebuffers(1, &framebuffer_);
    qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer_);
    for (int i = 0; i < 3; ++i) {
      // Four pixels of four floats make 16 values. The -1 is in none of the clear colours used, so
      // untouched memory stays recognisable. The vector gets its full size before its pointer is
      // handed over.
      memory_[i].assign(4 * kPixels, -1.0f);
      textures_[i] = NewTexture();
      qvPixelStorei(QV_CLIENT_STORAGE, 1);
      qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 2, 2, 0, QV_RGBA, QV_FLOAT, memory_[i].data());
      qvPixelStorei(QV_CLIENT_STORAGE, 0);
    }
    // Attachment points 0, 5 and 16.
    for (int i = 0; i < 3; ++i)
      qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0 + kPoints[i], QV_TEXTURE_2D, textures_[i], 0);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  static constexpr int kPixels = 4;
  // Maps an index in textures_ and memory_ to its attachment point, so textures_[1] is on point 5.
  // Point 16 is the highest accepted; 17 is refused below.
  static constexpr int kPoints[3] = {0, 5, 16};
  QVframebuffer framebuffer_ = 0;
  _QVtexture* textures_[3] = {};
  // The textures hold pointers into these vectors, so a test must not resize or replace them while
  // the textures are in use.
  std::vector<float> memory_[3];
};

TEST_F(FramebufferTest, ClearsWriteExactlyTheAttachmentsTheyName) {
  const std::vector<float> red = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
  const std::vector<float> blue = {0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f};
  const std::vector<float> untouched(16, -1.0f);

  qvClearColor(1, 0, 0, 1);
  // Bit 5 selects the attachment point, not the array index, so the change shows in memory_[1].
  qvClear(QV_COLOR_ATTACHMENT_BIT(5));
  EXPECT_EQ(memory_[0], untouched);
  EXPECT_EQ(memory_[1], red);
  EXPECT_EQ(memory_[2], untouched);

  qvClearColor(0, 0, 1, 0.5f);
  qvClear(QV_COLOR_ATTACHMENT_BIT(16) | QV_COLOR_ATTACHMENT_BIT(3));  // 3 has nothing attached
  EXPECT_EQ(memory_[0], untouched);
  EXPECT_EQ(memory_[1], red);
  EXPECT_EQ(memory_[2], blue);

  // This one bit stands for all attached colour textures; the clear colour is still the blue set
  // above.
  qvClear(QV_COLOR_BUFFER_BIT);
  for (const auto& memory : memory_) EXPECT_EQ(memory, blue);

  // Rendering a frame clears nothing.
  qvClearColor(1, 0, 0, 1);
  qvViewport(0, 0, 2, 2);
  // The clear colour is red by now while the memory is blue, so a frame that cleared its
  // attachments would show up in the comparison.
  qvRenderFrame();
  for (const auto& memory : memory_) EXPECT_EQ(memory, blue);

  qvClear(0x2000);  // no such bit
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_VALUE));
  for (const auto& memory : memory_) EXPECT_EQ(memory, blue);
}

TEST_F(FramebufferTest, AttachmentsAreFloatRgbaBelowSeventeen) {
  QuarvelTestAttachmentInfo info{};
  qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0 + 5, QV_ATTACHMENT_FILTER, 1);
  qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0 + 5, QV_ATTACHMENT_BLEND_MODE, QV_BLEND_ACCUMULATE);
  ASSERT_EQ(QuarvelTestGetAttachmentInfo(context_, framebuffer_, 5, &info), QV_TRUE);
  EXPECT_EQ(info.texture, textures_[1]);
  EXPECT_EQ(info.filter, 1);
  EXPECT_EQ(info.blendMode, static_cast<QVenum>(QV_BLEND_ACCUMULATE));

  _QVtexture* bytes = NewTexture();
  qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 2, 2, 0, QV_RGBA, QV_UNSIGNED_BYTE, nullptr);
  struct Case {
    const char* what;
    std::function<void()> call;
    QVenum error;
  };
  // The last case unbinds the frame buffer and has to stay last, since the others need it bound.
  // The blend mode one past QV_BLEND_MAXIMUM tests the upper end of the accepted codes.
  const std::vector<Case> cases = {
      {"byte texture", [&] { qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0 + 1, QV_TEXTURE_2D, bytes, 0); }, QV_INVALID_OPERATION},
      {"attachment 17", [&] { qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0 + 17, QV_TEXTURE_2D, textures_[0], 0); }, QV_INVALID_ENUM},
      {"blend mode code out of range", [] { qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_ATTACHMENT_BLEND_MODE, QV_BLEND_MAXIMUM + 1); }, QV_INVALID_ENUM},
      {"filter flag 2", [] { qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_ATTACHMENT_FILTER, 2); }, QV_INVALID_VALUE},
      {"no frame buffer bound", [&] { qvBindFramebuffer(QV_FRAMEBUFFER, 0); qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_TEXTURE_2D, nullptr, 0); }, QV_INVALID_OPERATION},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(qvGetError(), c.error) << c.what;
  }
  // These queries name the frame buffer, so they work although it is no longer bound. Point 1
  // never received the byte texture, and point 0 kept its texture and its filter of 0 through the
  // refused calls.
  ASSERT_EQ(QuarvelTestGetAttachmentInfo(context_, framebuffer_, 1, &info), QV_TRUE);
  EXPECT_EQ(info.texture, nullptr);
  ASSERT_EQ(QuarvelTestGetAttachmentInfo(context_, framebuffer_, 0, &info), QV_TRUE);
  EXPECT_EQ(info.texture, textures_[0]);
  EXPECT_EQ(info.filter, 0);

  // Deleting a texture takes it off its attachment point.
  qvDeleteTextures(1, &textures_[0]);
  ASSERT_EQ(QuarvelTestGetAttachmentInfo(context_, framebuffer_, 0, &info), QV_TRUE);
  EXPECT_EQ(info.texture, nullptr);
}

TEST_F(ImageTest, EveryTargetAnswersItsBindingQuery) {
  // Three different buffers, so that a query answering for the wrong target returns the wrong
  // handle.
  _QVbuffer* buffers[3] = {};
  qvGenBuffers(3, buffers);
  _QVtexture* texture = nullptr;
  qvGenTextures(1, &texture);
  QVframebuffer framebuffer = 0;
  qvGenFramebuffers(1, &framebuffer);
  QVprimitive primitive = 0;
  qvGenPrimitives(1, &primitive);
  struct Case {
    const char* what;
    std::function<void(bool)> bind;  // true binds the object, false unbinds
    std::function<uintptr_t()> query;
    uintptr_t expected;
  };
  // The lambdas read the handles when called, but expected is fixed while this list is built, so
  // the objects must be generated before it. Pointers and integer names are both turned into
  // uintptr_t to share one comparison. In the primitive query, bound starts at 1 so that the 0
  // after unbinding has to be written by the call.
  const std::vector<Case> cases = {
      {"array buffer", [&](bool on) { qvBindBuffer(QV_ARRAY_BUFFER, on ? buffers[0] : nullptr); },
       [] { return reinterpret_cast<uintptr_t>(qvGetBuffer(QV_ARRAY_BUFFER_BINDING)); }, reinterpret_cast<uintptr_t>(buffers[0])},
      {"element array buffer", [&](bool on) { qvBindBuffer(QV_ELEMENT_ARRAY_BUFFER, on ? buffers[1] : nullptr); },
       [] { return reinterpret_cast<uintptr_t>(qvGetBuffer(QV_ELEMENT_ARRAY_BUFFER_BINDING)); }, reinterpret_cast<uintptr_t>(buffers[1])},
      {"pixel-pack buffer", [&](bool on) { qvBindBuffer(QV_PIXEL_PACK_BUFFER, on ? buffers[2] : nullptr); },
       [] { return reinterpret_cast<uintptr_t>(qvGetBuffer(QV_PIXEL_PACK_BUFFER_BINDING)); }, reinterpret_cast<uintptr_t>(buffers[2])},
      {"2-D texture", [&](bool on) { qvBindTexture(QV_TEXTURE_2D, on ? texture : nullptr); },
       [] { return reinterpret_cast<uintptr_t>(qvGetTexture(QV_TEXTURE_BINDING_2D)); }, reinterpret_cast<uintptr_t>(texture)},
      {"frame buffer", [&](bool on) { qvBindFramebuffer(QV_FRAMEBUFFER, on ? framebuffer : 0); },
       [] { return static_cast<uintptr_t>(qvGetFramebuffer(QV_FRAMEBUFFER_BINDING)); }, framebuffer},
      {"primitive", [&](bool on) { qvBindPrimitive(QV_PRIMITIVE, on ? primitive : 0); },
       [] { QVprimitive bound = 1; qvGetPrimitive(QV_PRIMITIVE_BINDING, &bound); return static_cast<uintptr_t>(bound); }, primitive},
  };
  for (const Case& c : cases) {
    c.bind(true);
    EXPECT_EQ(c.query(), c.expected) << c.what;
    c.bind(false);
    EXPECT_EQ(c.query(), 0u) << c.what;
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR)) << c.what;
  }
  // The same bindings through the numeric queries.
  qvBindBuffer(QV_ARRAY_BUFFER, buffers[0]);
  QVint64 asNumber = 0;
  qvGetLongv(QV_ARRAY_BUFFER_BINDING, &asNumber);
  EXPECT_EQ(static_cast<uintptr_t>(asNumber), reinterpret_cast<uintptr_t>(buffers[0]));
  // A binding code of another object type is an error for the buffer query, not merely an empty
  // answer.
  EXPECT_EQ(qvGetBuffer(QV_TEXTURE_BINDING_2D), nullptr);
  EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_INVALID_ENUM));
}

}  // namespace
