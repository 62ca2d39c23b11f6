/*
 * Runs an adaptive frame sampler over small images and reads its display channels back as bytes
 * and as floats. RunFrame brings a 3 x 2 image to a known state in which one pixel is still
 * sampled and five have converged; kChannels holds what each channel must then show, and the
 * format tests compare against that table. SetDisplayChan chooses what the following GetBytes and
 * GetFloats on the sampler's server deliver. The other tests read at the start of a new frame,
 * misuse the server, and read from a second thread while passes run.
 */
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "Images/ToneMapTestSupport.h"
#include "SamplerFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::RecordingAssertHandler;
using Orvex::Render::Testing::SamplerTest;
typedef IDisplayDataServer Server;

namespace {

// A 3 x 2 image, minimum passes 2, allowance 4, run to pass 7. Pixel 0
// changes at every pass and stays on with the full allowance (it is on the
// border, so it switches nothing on); the others converge: their tests at
// passes 2 to 5 use up the allowance and pass 6 switches them off, so their
// totals stop at 7 of 8 passes.
class SamplerChannelTest : public SamplerTest {
 protected:
  // An ASSERT in here leaves only this helper, not the test that called it.
  void RunFrame() {
    Make(3, 2, Color4fSSE(0.2f, 0.6f, 1.5f, 1.0f));
    m_sampler.SetMinPasses(2);
    m_sampler.SetTestInterval(4);
    m_sampler.InitPassSequence(1);
    for (int pass = 0; pass <= 7; ++pass) {
      // The red value grows by 0.05 a pass and ends at 0.05 * 7 = 0.35, the value the CompareImage
      // row expects.
      Pixel(0, 0) = Color4fSSE(0.05f * pass, 0.5f, 0.25f, 1.0f);
      ASSERT_EQ(m_sampler.SetPassResult(pass, m_frameBuffer), 1);
    }
  }
  Server* Channels() { return m_sampler.GetDisplayDataServer(); }
};

// Expected R, G, B of the changing pixel and of the converged ones.
struct ChannelExpectation {
  const char* name;
  // The number given to SetDisplayChan.
  int channel;
  std::array<uint8_t, 3> changingBytes;
  std::array<uint8_t, 3> convergedBytes;
  std::array<float, 4> changingFloats;
  std::array<float, 4> convergedFloats;
};

// Bytes are the value limited to 1, times 255, with the fraction cut off: 0.35 gives 89.25 and so
// 89, 0.5 gives 127, and the image's 1.5 becomes 255. The density of a converged pixel is 7 / 8 =
// 0.875, which gives 223.
const ChannelExpectation kChannels[] = {
    {"CompareImage", 0, {89, 127, 63}, {51, 153, 255}, {0.35f, 0.5f, 0.25f, 1.0f}, {0.2f, 0.6f, 1.0f, 1.0f}},
    {"SampleDensity", 1, {255, 255, 255}, {223, 223, 223}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.875f, 0.875f, 0.875f, 1.0f}},
    {"TaggedPixels", 2, {255, 255, 255}, {0, 0, 0}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
};

// Offsets are positions in memory, so BGR has its R at 2. The stride is the row of 3 pixels
// rounded up to the alignment: 9 bytes become 12 with an alignment of 4 and stay 9 with 0, and 12
// become 16 with 8.
struct FormatCase {
  const char* name;
  Server::ByteFormat format;
  uint64_t alignment;
  int bytes;
  std::array<int, 4> offsets;  // R, G, B, A (-1: none)
  size_t stride;
};

// GoogleTest finds this by its parameter type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class SamplerChannelBytesTest : public SamplerChannelTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SamplerChannelBytesTest, ChannelsInEveryByteFormat) {
  const FormatCase& f = GetParam();
  RunFrame();
  for (const ChannelExpectation& e : kChannels) {
    SCOPED_TRACE(e.name);
    m_sampler.SetDisplayChan(e.channel);
    // Exactly two rows, filled with a marker, so that bytes the server should not touch can be
    // recognised afterwards.
    std::vector<uint8_t> bytes(f.stride * 2, 0xCD);
    // The 2.2 must leave the values alone: 0.5 is expected as 127, where a gamma of 2.2 would give
    // about 186.
    ASSERT_TRUE(Channels()->GetBytes(nullptr, 2.2f, bytes.data(), f.format, f.alignment));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const uint8_t* pixel = bytes.data() + y * f.stride + x * f.bytes;
        const auto& rgb = x == 0 && y == 0 ? e.changingBytes : e.convergedBytes;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pixel[f.offsets[c]], rgb[c]) << x << "," << y << " channel " << c;
        if (f.offsets[3] >= 0) {
          EXPECT_EQ(pixel[f.offsets[3]], 255) << x << "," << y;
        }
      }
      // For RGB with a stride of 12 this looks at bytes 9 to 11 of each row; with a stride equal
      // to the row it does nothing.
      for (size_t pad = 3 * f.bytes; pad < f.stride; ++pad) EXPECT_EQ(bytes[y * f.stride + pad], 0xCD) << "padding";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SamplerChannelBytesTest,
    ::testing::Values(FormatCase{"RGB_Aligned4", Server::kByteFormat_RGB, 4, 3, {0, 1, 2, -1}, 12},
                      FormatCase{"BGR_Aligned4", Server::kByteFormat_BGR, 4, 3, {2, 1, 0, -1}, 12},
                      FormatCase{"BGR_Unaligned", Server::kByteFormat_BGR, 0, 3, {2, 1, 0, -1}, 9},
                      FormatCase{"RGBA", Server::kByteFormat_RGBA, 4, 4, {0, 1, 2, 3}, 12},
                      FormatCase{"BGRA_Aligned8", Server::kByteFormat_BGRA, 8, 4, {2, 1, 0, 3}, 16},
                      FormatCase{"ABGR", Server::kByteFormat_ABGR, 1, 4, {3, 2, 1, 0}, 12},
                      FormatCase{"ARGB", Server::kByteFormat_ARGB, 1, 4, {1, 2, 3, 0}, 12}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(SamplerChannelTest, ChannelFloatsAreInZeroToOne) {
  RunFrame();
  for (const ChannelExpectation& e : kChannels) {
    SCOPED_TRACE(e.name);
    m_sampler.SetDisplayChan(e.channel);
    // -1 lies outside the expected range, so a float that was never written fails the comparison.
    std::vector<float> floats(6 * 4, -1.0f);
    ASSERT_TRUE(Channels()->GetFloats(nullptr, 1.0f, floats.data(), Server::kFloatFormat_RGBA));
    for (int i = 0; i < 6; ++i) {
      const auto& expected = i == 0 ? e.changingFloats : e.convergedFloats;
      for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(floats[4 * i + c], expected[c]) << "pixel " << i << " channel " << c;
    }
  }
}

// Density is a share of the passes made so far, and a newly begun sequence has none, so channel 1
// has to refuse. The other two channels can still be read.
TEST_F(SamplerChannelTest, SampleDensityNeedsAPassOfTheFrame) {
  RunFrame();
  m_sampler.InitPassSequence(1);
  std::vector<uint8_t> bytes(24);
  std::vector<float> floats(24);
  const std::array<bool, 3> available = {true, false, true};
  for (int channel = 0; channel < 3; ++channel) {
    m_sampler.SetDisplayChan(channel);
    EXPECT_EQ(Channels()->GetBytes(nullptr, 1.0f, bytes.data(), Server::kByteFormat_RGBA, 4), available[channel])
        << channel;
    EXPECT_EQ(Channels()->GetFloats(nullptr, 1.0f, floats.data(), Server::kFloatFormat_RGBA), available[channel])
        << channel;
  }
  m_sampler.SetDisplayChan(1);
  // A negative pass does not count towards the density; pass 0 is the first that does, and one
  // pass out of one gives 255.
  m_sampler.SetPassResult(-2, m_frameBuffer);
  EXPECT_FALSE(Channels()->GetBytes(nullptr, 1.0f, bytes.data(), Server::kByteFormat_RGBA, 4)) << "pass -2";
  m_sampler.SetPassResult(0, m_frameBuffer);
  EXPECT_TRUE(Channels()->GetBytes(nullptr, 1.0f, bytes.data(), Server::kByteFormat_RGBA, 4));
  EXPECT_EQ(bytes[0], 255) << "one pass of one sample";
}

TEST_F(SamplerChannelTest, ServerShapeAndMisuse) {
  RunFrame();
  Server* server = Channels();
  EXPECT_EQ(server->GetWidth(), 3);
  EXPECT_EQ(server->GetHeight(), 2);
  EXPECT_EQ(server->GetFloatBuffer(), nullptr);
  EXPECT_TRUE(server->NormalizeByAlpha());
  EXPECT_TRUE(server->ScaleColors(0.5f));
  EXPECT_NE(server->GetLock(), nullptr);
  EXPECT_FALSE(server->GetBytes(nullptr, 1.0f, nullptr, Server::kByteFormat_RGB, 4));

  // Records the expressions of failed asserts, so the misuse below can be checked while the test
  // goes on.
  RecordingAssertHandler asserts;
  std::vector<uint8_t> bytes(24, 0xCD);
  // A format outside the enumeration raises the assert and leaves the buffer as it was, yet the
  // call still returns true.
  EXPECT_TRUE(server->GetBytes(nullptr, 1.0f, bytes.data(), static_cast<Server::ByteFormat>(9), 4));
  EXPECT_EQ(asserts.expressions, std::vector<std::string>{"false"});
  EXPECT_EQ(bytes, std::vector<uint8_t>(24, 0xCD));

  m_sampler.SetDisplayChan(7);
  EXPECT_TRUE(server->GetBytes(nullptr, 1.0f, bytes.data(), Server::kByteFormat_RGBA, 4));
  EXPECT_EQ(bytes, std::vector<uint8_t>(24, 0xCD)) << "an unknown channel writes nothing";

  m_sampler.SetDisplayChan(0);
  std::vector<float> floats(24, -1.0f);
  EXPECT_TRUE(server->GetFloats(nullptr, 1.0f, floats.data(), Server::kFloatFormat_G));
  EXPECT_EQ(asserts.expressions, (std::vector<std::string>{"false", "eFormat == kFloatFormat_RGBA"}));
  // Index 5 is 4 * 1 + 1, the green of pixel 1, when there are four floats to a pixel.
  EXPECT_FLOAT_EQ(floats[5], 0.6f) << "written as RGBA";
}

// The reader switches channels and copies images while this thread runs 20 frames. All pixels get
// the same colour, so a copy that mixed two states would hold differing pixels.
TEST_F(SamplerChannelTest, ReadingWhilePassesRunIsConsistent) {
  Make(16, 12, Color4fSSE(0.5f, 0.5f, 0.5f, 1.0f));
  m_sampler.SetMinPasses(2);
  m_sampler.SetTestInterval(2);
  std::atomic<bool> stop{false};
  auto reader = std::async(std::launch::async, [this, &stop] {
    std::vector<uint8_t> bytes(16 * 12 * 4);
    std::vector<float> floats(16 * 12 * 4);
    int reads = 0;
    bool uniform = true;
    // Makes at least three rounds even if stop is set before the thread gets going, so that reads
    // > 0 does not depend on timing.
    for (int round = 0; !stop || round < 3; ++round) {
      for (int channel = 0; channel < 3; ++channel) {
        m_sampler.SetDisplayChan(channel);
        // Counts only successful reads, since the density channel may refuse at the start of a
        // frame. The buffer then keeps its earlier content, which is uniform too.
        if (Channels()->GetBytes(nullptr, 1.0f, bytes.data(), Server::kByteFormat_BGRA, 4)) ++reads;
        if (Channels()->GetFloats(nullptr, 1.0f, floats.data(), Server::kFloatFormat_RGBA)) ++reads;
        // Every pixel sees the same image, so one consistent state is uniform.
        for (size_t i = 4; i < bytes.size(); ++i) uniform = uniform && bytes[i] == bytes[i % 4];
      }
    }
    return uniform && reads > 0;
  });
  for (int frame = 0; frame < 20; ++frame) {
    m_sampler.InitPassSequence(1);
    for (int pass = -2; pass <= 8; ++pass) {
      for (int i = 0; i < 16 * 12; ++i) Image()[i].r = 0.1f * (frame % 3);
      // EXPECT rather than ASSERT: leaving the test here would skip stop = true, and the
      // destructor of the future would wait for a reader that never ends.
      EXPECT_EQ(m_sampler.SetPassResult(pass, m_frameBuffer), 1);
    }
  }
  // Has to come before the wait, because the reader's loop ends only on this flag.
  stop = true;
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(reader.get());
}

}  // namespace
