/*
 * Runs a render frame buffer and its display data server on a test graphics API, from accumulated
 * pixels to the bytes and floats a viewer reads. Tests write pixels straight into an attachment's
 * client buffer, then call NormalizeByAlpha or ScaleColors to refresh the server's float image.
 * GetBytes and GetFloats read that image and apply an optional tone map and a gamma, so a refresh
 * has to come before them. Other tests cover the attachment list, repeated Init, Resize, the gamma
 * table and row padding. The fixture holds the context, the console and the frame buffer they
 * share.
 */
#include <Orvex/Render/FrameBuffer.h>
#include <Orvex/Render/FrameBufferDisplayDataServer.h>
#include <Orvex/Render/ToneMapExposure.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include <quarvel/quarvel_test.h>

#include <Orvex/IConsole.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/QuarvelContextImp.h>

#include "ToneMapTestSupport.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::Image;
using Orvex::Render::Testing::RecordingAssertHandler;
typedef IQVFrameBufferAttachment Attachment;
typedef IDisplayDataServer Server;

namespace {

class LineRecorder : public IConsole {
 public:
  void Print(int, int level, const char* text) override {
    // Guards the list against messages printed from several threads at once.
    std::lock_guard<std::mutex> guard(m_lock);
    lines.push_back(text);
  }
  std::vector<std::string> lines;

 private:
  std::mutex m_lock;
};

// A frame buffer of the given size on a context of the stand-in API.
class FrameBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the test API first, so that no state of an earlier test reaches the new context.
    QuarvelTestReset();
    // Added before the context is created, so messages from that step are recorded too.
    m_consoles.AddConsole(&m_recorder);
    m_context = GetMgrQuarvel()->CreateContext(&m_consoles, false, true, nullptr);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(m_context));
  }
  void TearDown() override {
    // The frame buffer goes before the context it was initialised on. The null checks are needed
    // because gtest calls TearDown even when SetUp failed halfway.
    if (m_frameBuffer != nullptr) m_frameBuffer->DeleteThis();
    if (m_context != nullptr) GetMgrQuarvel()->DestroyContext(m_context);
    // m_recorder is declared after m_consoles and so is destroyed before it; taking it out here
    // keeps the manager from holding a dead console.
    m_consoles.RemoveConsole(&m_recorder, false);
  }
  // Called by the tests themselves, since the size differs. Init creates the server, so m_server
  // can be fetched only afterwards.
  void Make(int width, int height) {
    m_frameBuffer = CreateFrameBuffer();
    ASSERT_NE(m_frameBuffer, nullptr);
    ASSERT_TRUE(m_frameBuffer->Init(&m_consoles, m_context, width, height));
    m_server = m_frameBuffer->GetDisplayDataServer();
    ASSERT_NE(m_server, nullptr);
  }
  Color4fSSE* Accumulated(int index = 0) {
    // The main attachment is RGBA float, which matches four floats per pixel, row after row
    // without padding: pixel (x, y) is at y * width + x. The pointer is fetched anew at each call,
    // so none is kept across a Resize.
    return reinterpret_cast<Color4fSSE*>(m_frameBuffer->GetAttachment(index)->GetClientBuffer());
  }
  // Puts the pixels into the main attachment and refreshes the float image.
  void Show(std::initializer_list<Color4fSSE> pixels) {
    int i = 0;
    // The list must not hold more pixels than the image made by Make.
    for (const Color4fSSE& p : pixels) Accumulated()[i++] = p;
    // Writing to the attachment does not change the float image; this call carries the pixels
    // over, divided by their alpha.
    ASSERT_TRUE(m_server->NormalizeByAlpha());
  }

  MgrConsole m_consoles;
  LineRecorder m_recorder;
  IQuarvelContext* m_context = nullptr;
  IFrameBuffer* m_frameBuffer = nullptr;
  IDisplayDataServer* m_server = nullptr;
};

void ExpectPixel(const Color4fSSE& actual, const Color4fSSE& expected, const char* what) {
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(actual[c], expected[c]) << what << " channel " << c;
}

}  // namespace

TEST_F(FrameBufferTest, MainAttachmentAndNamedAttachments) {
  Make(640, 480);
  EXPECT_EQ(m_frameBuffer->GetNumAttachments(), 1);
  // Init has already created this attachment, so added ones start at index 1.
  EXPECT_EQ(m_frameBuffer->GetAttachmentName(0), "o_color");
  EXPECT_EQ(m_frameBuffer->GetAttachmentIndex("o_color"), 0);
  EXPECT_EQ(m_frameBuffer->GetAttachmentIndex("o_normal"), -1);
  EXPECT_EQ(m_frameBuffer->GetAttachmentFormat(0), Attachment::kFormat_RGBA);
  EXPECT_EQ(m_frameBuffer->GetAttachmentDataType(0), Attachment::kDataType_Float);

  const Color4f clear(0, 0, 0, 0);
  // An empty name and a name already in use are refused, and the count stays at 1.
  for (const char* refused : {"", "o_color"})
    EXPECT_FALSE(m_frameBuffer->AddAttachment(refused, Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                              Attachment::kBlendMode_0, clear))
        << '"' << refused << '"';
  EXPECT_EQ(m_frameBuffer->GetNumAttachments(), 1);
  for (const char* name : {"o_normal", "o_depth"})
    ASSERT_TRUE(m_frameBuffer->AddAttachment(name, Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                             Attachment::kBlendMode_0, clear));
  EXPECT_EQ(m_frameBuffer->GetAttachmentIndex("o_normal"), 1);
  EXPECT_EQ(m_frameBuffer->GetAttachmentIndex("o_depth"), 2);
  // Returns the index of the attachment now displayed, or -1 for an unknown name.
  EXPECT_EQ(m_frameBuffer->SetDisplayAttachment("o_depth"), 2);
  EXPECT_EQ(m_frameBuffer->SetDisplayAttachment("o_none"), -1);

  // Index 0 is the main attachment and cannot be removed. With three attachments, 3 is the first
  // index past the end.
  EXPECT_FALSE(m_frameBuffer->RemoveAttachment(0));
  EXPECT_FALSE(m_frameBuffer->RemoveAttachment(3));
  EXPECT_TRUE(m_frameBuffer->RemoveAttachment(2));
  EXPECT_EQ(m_frameBuffer->GetAttachmentIndex("o_depth"), -1);
  EXPECT_EQ(m_frameBuffer->GetNumAttachments(), 2);

  // An index out of range gives an empty name, -1 or a null pointer, depending on the getter.
  // Index 2 is out of range now because that attachment was just removed.
  EXPECT_EQ(m_frameBuffer->GetAttachmentName(-1), "");
  EXPECT_EQ(m_frameBuffer->GetAttachmentFormat(99), -1);
  EXPECT_EQ(m_frameBuffer->GetAttachmentDataType(-1), -1);
  EXPECT_EQ(m_frameBuffer->GetAttachment(2), nullptr);

  // Negative pass numbers are valid and come back unchanged; the sub-sampling test relies on them.
  m_frameBuffer->SetPassInfo(-2, 100);
  int pass = 0, maxPasses = 0;
  m_frameBuffer->GetPassInfo(pass, maxPasses);
  EXPECT_EQ(pass, -2);
  EXPECT_EQ(maxPasses, 100);
}

TEST_F(FrameBufferTest, InitFailuresAreReported) {
  m_frameBuffer = CreateFrameBuffer();
  // A missing console or context makes Init return false, and the same object can be given to Init
  // again.
  EXPECT_FALSE(m_frameBuffer->Init(nullptr, m_context, 4, 4));
  EXPECT_FALSE(m_frameBuffer->Init(&m_consoles, nullptr, 4, 4));
  RecordingAssertHandler asserts;
  // Here the arguments are present but the size is refused when the main attachment is created.
  // The reason arrives as a console line, and no server is made.
  EXPECT_FALSE(m_frameBuffer->Init(&m_consoles, m_context, 20000, 20000));
  EXPECT_NE(std::find(m_recorder.lines.begin(), m_recorder.lines.end(), "Failed to create main framebuffer attachment"),
            m_recorder.lines.end());
  EXPECT_EQ(m_frameBuffer->GetDisplayDataServer(), nullptr);
}

TEST_F(FrameBufferTest, SecondInitReplacesTheApiFrameBufferAndItsAttachments) {
  Make(4, 2);
  ASSERT_TRUE(m_frameBuffer->AddAttachment("o_normal", Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                           Attachment::kBlendMode_0, Color4f(0, 0, 0, 0)));
  const QVcontext api = static_cast<QuarvelContextImp*>(m_context)->GetApiContext();
  // The old pointers serve as keys for the lookup below and are not dereferenced here after the
  // second Init.
  std::vector<_QVtexture*> before;
  for (int i = 0; i < 2; ++i) before.push_back(m_frameBuffer->GetAttachment(i)->GetQVTexture());

  ASSERT_TRUE(m_frameBuffer->Init(&m_consoles, m_context, 3, 1));
  QuarvelTestTextureInfo info{};
  // The lookup must fail for both, which shows that the second Init released the textures instead
  // of leaving them in the API.
  for (_QVtexture* texture : before) EXPECT_FALSE(QuarvelTestGetTextureInfo(api, texture, &info));
  EXPECT_EQ(m_frameBuffer->GetNumAttachments(), 1);
  EXPECT_EQ(m_frameBuffer->GetAttachmentIndex("o_normal"), -1);
  ASSERT_TRUE(QuarvelTestGetTextureInfo(api, m_frameBuffer->GetAttachment(0)->GetQVTexture(), &info));
  EXPECT_EQ(info.width, 3);
  // The server object stays the same and takes on the new size, so a pointer fetched before the
  // second Init still works.
  EXPECT_EQ(m_frameBuffer->GetDisplayDataServer(), m_server);
  EXPECT_EQ(m_server->GetWidth(), 3);
  EXPECT_EQ(m_server->GetHeight(), 1);
}

TEST_F(FrameBufferTest, CopyAttachmentNormalizedDividesByAlpha) {
  Make(2, 1);
  // Divided by its alpha of 2, the first pixel becomes (1, 2, 3, 1). The second has alpha 0 and is
  // copied undivided.
  Accumulated()[0] = Color4fSSE(2, 4, 6, 2);
  Accumulated()[1] = Color4fSSE(0.5f, 0, 0, 0);
  Image copy(2, 1);
  ASSERT_TRUE(m_frameBuffer->CopyAttachmentNormalized("o_color", copy.pixels, nullptr));
  ExpectPixel(copy.At(0, 0), Color4fSSE(1, 2, 3, 1), "weighted pixel");
  ExpectPixel(copy.At(1, 0), Color4fSSE(0.5f, 0, 0, 0), "alpha 0");
  EXPECT_FALSE(m_frameBuffer->CopyAttachmentNormalized("o_never", copy.pixels, nullptr));
  // Index 1 does not exist, as Make leaves just the main attachment.
  EXPECT_FALSE(m_frameBuffer->CopyAttachmentNormalized(1, copy.pixels, nullptr));

  ToneMapExposure exposure;
  exposure.SetExposure(3.0f);
  exposure.InitSession(2, 1);
  // The tone map runs after the division: (1, 2, 3, 1) x 3 = (3, 6, 9, 3), alpha included. Run
  // before it, the factor would cancel out and leave (1, 2, 3, 1).
  ASSERT_TRUE(m_frameBuffer->CopyAttachmentNormalized(0, copy.pixels, &exposure));
  ExpectPixel(copy.At(0, 0), Color4fSSE(3, 6, 9, 3), "tone mapped");
}

TEST_F(FrameBufferTest, RefreshNormalizesOrScales) {
  Make(2, 1);
  // For this pixel, scaling by 0.25 and dividing by alpha 4 agree. The alpha 0 pixel tells them
  // apart: 3 becomes 0.75 when scaled and stays 3 when normalised.
  Accumulated()[0] = Color4fSSE(4, 8, 12, 4);
  Accumulated()[1] = Color4fSSE(3, 0, 0, 0);
  ASSERT_TRUE(m_server->ScaleColors(0.25f));
  ExpectPixel(m_server->GetFloatBuffer()[0], Color4fSSE(1, 2, 3, 1), "scaled");
  ExpectPixel(m_server->GetFloatBuffer()[1], Color4fSSE(0.75f, 0, 0, 0), "scaled, alpha 0");
  // Starts again from the attachment and not from the scaled image, which would give 0.75 for the
  // second pixel.
  ASSERT_TRUE(m_server->NormalizeByAlpha());
  ExpectPixel(m_server->GetFloatBuffer()[0], Color4fSSE(1, 2, 3, 1), "normalised");
  ExpectPixel(m_server->GetFloatBuffer()[1], Color4fSSE(3, 0, 0, 0), "normalised, alpha 0");
}

// Every row of a tall image is refreshed, once per refresh and from the
// attachment as it is then (a refresh that started where the last one
// stopped, or that skipped rows, leaves old or stale pixels).
TEST_F(FrameBufferTest, RefreshCoversEveryRowOfATallImageEachTime) {
  // 97 is prime, so a split into bands of 2 to 96 rows always leaves a remainder that must be
  // covered as well.
  const int width = 3, height = 97;
  Make(width, height);
  // Alpha is 0 at every fifth pixel and otherwise runs from 1 to 7. In round 1, pixel 9 is (10,
  // 18, -8, 3) and pixel 10 is (11, 20, -9, 0).
  auto value = [](int i, float round) {
    return Color4fSSE(round + i, 2.0f * i, round - i, i % 5 == 0 ? 0.0f : static_cast<float>(i % 7 + 1));
  };
  // Between the rounds red and blue change by 999, so a pixel left over from the first round
  // cannot pass in the second.
  for (float round : {1.0f, 1000.0f}) {
    for (int i = 0; i < width * height; ++i) Accumulated()[i] = value(i, round);
    ASSERT_TRUE(m_server->ScaleColors(0.5f));
    for (int i = 0; i < width * height; ++i) {
      const Color4fSSE v = value(i, round);
      ExpectPixel(m_server->GetFloatBuffer()[i], Color4fSSE(v.r * 0.5f, v.g * 0.5f, v.b * 0.5f, v.a * 0.5f),
                  ("scaled, pixel " + std::to_string(i)).c_str());
    }
    ASSERT_TRUE(m_server->NormalizeByAlpha());
    for (int i = 0; i < width * height; ++i) {
      const Color4fSSE v = value(i, round);
      // Alpha 0 counts as 1, which leaves the pixel as it was accumulated.
      const float a = v.a != 0.0f ? v.a : 1.0f;
      ExpectPixel(m_server->GetFloatBuffer()[i], Color4fSSE(v.r / a, v.g / a, v.b / a, v.a / a),
                  ("normalised, pixel " + std::to_string(i)).c_str());
    }
  }
}

TEST_F(FrameBufferTest, GammaTableFollowsTheLastGamma) {
  Make(1, 1);
  auto* server = static_cast<FrameBufferDisplayDataServer*>(m_server);
  uint8_t bytes[4];
  // Gamma 1 matches the table made at construction, so this call builds nothing.
  ASSERT_TRUE(m_server->GetBytes(nullptr, 1.0f, bytes, Server::kByteFormat_RGBA, 4));
  EXPECT_EQ(server->GetGammaTableBuilds(), 0) << "built for 1.0 at construction";
  EXPECT_EQ(server->GetGammaTable()[0], 0);
  EXPECT_EQ(server->GetGammaTable()[65535], 255);
  // The table maps a 16-bit value to a byte: 32768 / 257 = 127.502, rounded to 128.
  EXPECT_EQ(server->GetGammaTable()[32768], 128);
  ASSERT_TRUE(m_server->GetBytes(nullptr, 2.2f, bytes, Server::kByteFormat_RGBA, 4));
  // The second call with the same gamma reuses the table, so the count stays at 1.
  ASSERT_TRUE(m_server->GetBytes(nullptr, 2.2f, bytes, Server::kByteFormat_RGBA, 4));
  EXPECT_EQ(server->GetGammaTableBuilds(), 1);
  // The exponent is 1 / gamma: 0.5 to the power 1 / 2.2 is about 0.73, times 255 gives 186.
  EXPECT_EQ(server->GetGammaTable()[32768], 186);
  ASSERT_TRUE(m_server->GetBytes(nullptr, std::numeric_limits<float>::quiet_NaN(), bytes, Server::kByteFormat_RGBA, 4));
  // Two calls with NaN build twice, taking the count from 1 to 3.
  ASSERT_TRUE(m_server->GetBytes(nullptr, std::numeric_limits<float>::quiet_NaN(), bytes, Server::kByteFormat_RGBA, 4));
  EXPECT_EQ(server->GetGammaTableBuilds(), 3) << "NaN never equals the table's gamma";
}

// The table of gamma 1 is made without powers: every 16-bit value still
// rounds to the nearest byte (65535 = 255 * 257, so value i gives i / 257
// rounded), at construction and when the view comes back to gamma 1, and a
// gamma of 2.2 in between still takes its powers.
TEST_F(FrameBufferTest, TheLinearGammaTableRoundsEveryValueToTheNearestByte) {
  Make(1, 1);
  auto* server = static_cast<FrameBufferDisplayDataServer*>(m_server);
  // (2 * i + 257) / 514 is i / 257 rounded to nearest in whole numbers: i = 128 gives 513 / 514 =
  // 0, and i = 129 gives 515 / 514 = 1. As 257 is odd, no value lies exactly halfway.
  const auto mismatches = [&] {
    int wrong = 0;
    for (int i = 0; i < 65536; ++i)
      if (server->GetGammaTable()[i] != (2 * i + 257) / 514) ++wrong;
    return wrong;
  };
  uint8_t bytes[4];
  EXPECT_EQ(mismatches(), 0) << "at construction";
  ASSERT_TRUE(m_server->GetBytes(nullptr, 2.2f, bytes, Server::kByteFormat_RGBA, 4));
  EXPECT_EQ(server->GetGammaTable()[32768], 186);
  EXPECT_GT(mismatches(), 60000) << "gamma 2.2";
  ASSERT_TRUE(m_server->GetBytes(nullptr, 1.0f, bytes, Server::kByteFormat_RGBA, 4));
  // One build for 2.2 and one for the return to 1; the table made at construction is not counted.
  EXPECT_EQ(server->GetGammaTableBuilds(), 2);
  EXPECT_EQ(mismatches(), 0) << "back to gamma 1";
}

TEST_F(FrameBufferTest, BytesInEveryOrder) {
  Make(1, 1);
  Show({Color4fSSE(1.0f, 0.5f, 0.0f, 1.0f)});
  // R = 255, G = 186 at gamma 2.2, B = 0, A = 255.
  struct Case {
    Server::ByteFormat format;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {Server::kByteFormat_RGB, {255, 186, 0}},       {Server::kByteFormat_BGR, {0, 186, 255}},
      {Server::kByteFormat_RGBA, {255, 186, 0, 255}}, {Server::kByteFormat_BGRA, {0, 186, 255, 255}},
      {Server::kByteFormat_ABGR, {255, 0, 186, 255}}, {Server::kByteFormat_ARGB, {255, 255, 186, 0}},
  };
  for (const Case& c : cases) {
    // The 7s mark bytes not yet written, which shows whether a 3-byte format goes past its third
    // byte.
    uint8_t bytes[4] = {7, 7, 7, 7};
    ASSERT_TRUE(m_server->GetBytes(nullptr, 2.2f, bytes, c.format, 1));
    EXPECT_EQ(std::vector<int>(bytes, bytes + c.bytes.size()), c.bytes) << "format " << c.format;
    if (c.bytes.size() == 3) {
      EXPECT_EQ(bytes[3], 7) << "3-byte formats write 3 bytes";
    }
  }
}

TEST_F(FrameBufferTest, ComponentsAreClampedAndAlphaHalved) {
  Make(4, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In bytes, 2 is clamped to 255, while NaN and -1 become 0. Alpha 0.5 is 127.5 of 255 and comes
  // out as 127.
  for (int i = 0; i < 4; ++i) Accumulated()[i] = Color4fSSE(2.0f, nan, -1.0f, 0.5f);
  // Scaling by 1 keeps alpha at 0.5; NormalizeByAlpha would divide it by itself and give 1.
  ASSERT_TRUE(m_server->ScaleColors(1.0f));
  uint8_t bytes[16];
  ASSERT_TRUE(m_server->GetBytes(nullptr, 1.0f, bytes, Server::kByteFormat_RGBA, 4));
  // Bytes 12 to 15 are the fourth and last pixel.
  EXPECT_EQ(std::vector<int>(bytes + 12, bytes + 16), (std::vector<int>{255, 0, 0, 127}));

  RecordingAssertHandler asserts;
  uint8_t untouched[16];
  std::fill(std::begin(untouched), std::end(untouched), uint8_t{0xAB});
  // 6 is not a byte format: GetBytes returns false, writes nothing to the buffer and raises
  // exactly one assertion.
  EXPECT_FALSE(m_server->GetBytes(nullptr, 1.0f, untouched, static_cast<Server::ByteFormat>(6), 4));
  EXPECT_EQ(std::vector<int>(untouched, untouched + 16), std::vector<int>(16, 0xAB));
  ASSERT_EQ(asserts.expressions.size(), 1u);
  EXPECT_EQ(asserts.expressions[0], "false");
}

TEST(DisplayRowStride, PaddingFollowsTheAlignment) {
  struct Case {
    Server::ByteFormat format;
    int width;
    uint64_t alignment, stride;
  };
  // The stride is width x bytes per pixel, rounded up to a multiple of the alignment: 5 RGB pixels
  // take 15 bytes and become 16, 3 ARGB pixels take 12 and become 16. Alignment 0 acts like 1 and
  // adds no padding.
  const Case cases[] = {
      {Server::kByteFormat_RGB, 5, 4, 16}, {Server::kByteFormat_RGBA, 5, 4, 20}, {Server::kByteFormat_BGR, 5, 1, 15},
      {Server::kByteFormat_BGR, 5, 0, 15}, {Server::kByteFormat_ARGB, 3, 16, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameBufferDisplayDataServer::RowStride(c.format, c.width, c.alignment), c.stride)
        << c.format << " width " << c.width << " alignment " << c.alignment;
}

TEST_F(FrameBufferTest, SubSampledPassFillsBytesFromNearestAndFloatsFromBlockStart) {
  Make(5, 3);
  // Every pixel's red channel holds its column, green its row.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) Accumulated()[y * 5 + x] = Color4fSSE(x / 8.0f, y / 8.0f, 0, 1);
  // Eighths are exact in binary, so the floats further down can be compared for equality.
  ASSERT_TRUE(m_server->NormalizeByAlpha());
  // Pass -1 makes the server convert just every second column and row and fill in the rest.
  m_frameBuffer->SetPassInfo(-1, 10);

  const uint64_t stride = FrameBufferDisplayDataServer::RowStride(Server::kByteFormat_RGB, 5, 4);
  std::vector<uint8_t> bytes(stride * 3, 0);
  ASSERT_TRUE(m_server->GetBytes(nullptr, 1.0f, bytes.data(), Server::kByteFormat_RGB, 4));
  auto pixel = [&](int x, int y) {
    // Rows are 16 bytes apart although 5 RGB pixels take 15, so the address has to use the stride.
    const uint8_t* p = &bytes[y * stride + x * 3];
    return std::vector<int>(p, p + 3);
  };
  // Converted pixels sit at columns and rows 0, 2, 4 and differ from each
  // other; the others copy the nearest one, ties going to the later one.
  EXPECT_NE(pixel(0, 0), pixel(2, 0));
  EXPECT_NE(pixel(2, 0), pixel(4, 0));
  EXPECT_NE(pixel(0, 0), pixel(0, 2));
  // Column 1 is as near to 0 as to 2 and takes 2; column 3 takes 4 in the same way. Rows use the
  // same table, so row 1 copies row 2.
  const int nearest[5] = {0, 2, 2, 4, 4};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(x, y), pixel(nearest[x], nearest[y])) << x << "," << y;

  std::vector<float> floats(5 * 3 * 4);
  ASSERT_TRUE(m_server->GetFloats(nullptr, 1.0f, floats.data(), Server::kFloatFormat_RGBA));
  // GetFloats fills differently: a pixel takes the start of its 2 x 2 block, so column 3 takes 2
  // here where GetBytes takes 4.
  const int blockStart[5] = {0, 0, 2, 2, 4};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(floats[(y * 5 + x) * 4], blockStart[x] / 8.0f) << x << "," << y;
      EXPECT_EQ(floats[(y * 5 + x) * 4 + 1], (y / 2 * 2) / 8.0f) << x << "," << y;
    }

  std::vector<float> green(5 * 3);
  ASSERT_TRUE(m_server->GetFloats(nullptr, 1.0f, green.data(), Server::kFloatFormat_G));
  // A one-channel format writes one float per pixel, hence no factor of 4. Pixel (3, 1) belongs to
  // the block starting at row 0, and its green is 0.
  EXPECT_EQ(green[1 * 5 + 3], 0.0f);
  EXPECT_EQ(green[2 * 5 + 3], 2 / 8.0f);
}

TEST_F(FrameBufferTest, FloatsWithGammaAndToneMap) {
  Make(2, 1);
  Accumulated()[0] = Color4fSSE(0.25f, 1.0f, 4.0f, 0.5f);
  ASSERT_TRUE(m_server->ScaleColors(1.0f));
  float floats[8];
  // Gamma 0.5 means an exponent of 2: 0.25 becomes 0.0625 and 4 becomes 16. Unlike bytes, floats
  // are not clamped to 1.
  ASSERT_TRUE(m_server->GetFloats(nullptr, 0.5f, floats, Server::kFloatFormat_RGBA));
  EXPECT_FLOAT_EQ(floats[0], 0.0625f);
  EXPECT_FLOAT_EQ(floats[2], 16.0f);
  EXPECT_FLOAT_EQ(floats[3], 0.5f) << "alpha is not raised";

  ToneMapExposure exposure;
  exposure.SetExposure(2.0f);
  exposure.InitSession(2, 1);
  // The tone map doubles 0.25 to 0.5 in the output alone.
  ASSERT_TRUE(m_server->GetFloats(&exposure, 1.0f, floats, Server::kFloatFormat_RGBA));
  EXPECT_FLOAT_EQ(floats[0], 0.5f);
  EXPECT_FLOAT_EQ(m_server->GetFloatBuffer()[0].r, 0.25f) << "the float image stays untouched";
}

TEST_F(FrameBufferTest, ResizeKeepsOrReplacesTheFloatImage) {
  Make(3, 2);
  Accumulated()[0] = Color4fSSE(1, 1, 1, 1);
  ASSERT_TRUE(m_server->NormalizeByAlpha());
  // Resizing to the current size keeps the float image; a different size replaces it with one that
  // starts at 0.
  ASSERT_TRUE(m_frameBuffer->Resize(3, 2));
  EXPECT_EQ(m_server->GetFloatBuffer()[0].r, 1.0f);
  ASSERT_TRUE(m_frameBuffer->Resize(4, 5));
  EXPECT_EQ(m_server->GetWidth(), 4);
  EXPECT_EQ(m_server->GetHeight(), 5);
  EXPECT_EQ(m_server->GetFloatBuffer()[0].r, 0.0f);
  EXPECT_EQ(m_frameBuffer->GetWidth(), 4);

  // A failed resize keeps the old size, which the attachments and the
  // server still have: copies cover the old pixels.
  RecordingAssertHandler asserts;
  EXPECT_FALSE(m_frameBuffer->Resize(20000, 20000));
  EXPECT_EQ(m_frameBuffer->GetWidth(), 4);
  EXPECT_EQ(m_frameBuffer->GetHeight(), 5);
  EXPECT_EQ(m_server->GetWidth(), 4);
  // Pixel 19 is the last of 4 x 5, at (3, 4). Its copy is 2 / 2 = 1, so the whole old area is
  // still in place after the failed resize.
  Accumulated()[19] = Color4fSSE(2, 2, 2, 2);
  Image copy(4, 5);
  EXPECT_TRUE(m_frameBuffer->CopyAttachmentNormalized(0, copy.pixels, nullptr));
  EXPECT_EQ(copy.At(3, 4).r, 1.0f);
  EXPECT_TRUE(m_server->NormalizeByAlpha());
}
