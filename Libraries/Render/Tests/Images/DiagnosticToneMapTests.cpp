/*
 * Feeds small images through three diagnostic tone maps: one turns brightness into a colour ramp,
 * one copies pixels unchanged, and one copies them while dumping frames to a file. Whole-image
 * tests call InitSession with the image size, then InitPass with the pass number, then MapColors;
 * the first two maps are also run with one buffer as both input and output. The dump tests share a
 * temporary folder and one spy, so what a pass leaves on disk depends on the passes run before it.
 */
#include <Orvex/Render/ToneMapDataSpy.h>
#include <Orvex/Render/ToneMapFalseColor.h>
#include <Orvex/Render/ToneMapNOP.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../../../Core/Tests/Support/TempFolder.h"
#include "ToneMapTestSupport.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::Image;

namespace {

// A NaN in actual fails as well, because a NaN difference is never within the tolerance.
void ExpectColor(const Color4fSSE& actual, const Color4fSSE& expected, float tolerance, const std::string& what) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
}

// One pixel through a false-colour map set up as the case says.
struct FalseColorCase {
  const char* name;
  ToneMapFalseColor::FalseColorScale scale;
  ToneMapFalseColor::FalseColorStyle style;
  // The ramp position t is (r + g + b) x 0.33333, less black, divided by white - black, then held
  // to 0..1. GreyRamp: 1.8 x 0.33333 = 0.599994, over a range of 2 gives 0.299997.
  float black, white;
  // Its alpha does not reach the result: MidGrey puts in 0.3 and still expects 1.
  Color4fSSE in;
  Color4fSSE out;
};

// gtest finds this overload by argument type and prints the case name in failures instead of the
// raw bytes of the struct.
void PrintTo(const FalseColorCase& c, std::ostream* os) { *os << c.name; }

class FalseColorTest : public ::testing::TestWithParam<FalseColorCase> {};

TEST_P(FalseColorTest, MapsBrightnessToTheRamp) {
  const FalseColorCase& c = GetParam();
  ToneMapFalseColor map;
  map.SetColorScale(c.scale);
  map.SetColorStyle(c.style);
  map.SetBlackPoint(c.black);
  map.SetWhitePoint(c.white);
  map.InitSession(3, 2);
  map.InitPass(4);
  // No ramp colour has a channel of -1, so a pixel that MapColors leaves out fails in the loop
  // over all six.
  Image in(3, 2, c.in), out(3, 2, Color4fSSE(-1, -1, -1, -1));
  map.MapColors(in.pixels, out.pixels);
  for (int i = 0; i < 6; ++i) ExpectColor(out.pixels[i], c.out, 2e-6f, "pixel " + std::to_string(i));
  // Input and output may be the same buffer; the last pixel shows that the map got through to the
  // end.
  map.MapColors(in.pixels, in.pixels);
  ExpectColor(in.At(2, 1), c.out, 2e-6f, "in place");
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const auto kLinear = ToneMapFalseColor::kFalseColorScale_Linear;
const auto kLog = ToneMapFalseColor::kFalseColorScale_Log;
const auto kColor = ToneMapFalseColor::kFalseColorStyle_Color;
const auto kGrey = ToneMapFalseColor::kFalseColorStyle_Grey;

INSTANTIATE_TEST_SUITE_P(
    Pixels, FalseColorTest,
    ::testing::Values(
        // t = 1.5 x 0.33333 = 0.499995: just below green.
        FalseColorCase{"MidGrey", kLinear, kColor, 0, 1, {0.5f, 0.5f, 0.5f, 0.3f}, {0, 1, 0.00002f, 1}},
        // t = 0.99999: just below red.
        FalseColorCase{"White", kLinear, kColor, 0, 1, {1, 1, 1, 0}, {1, 0.00004f, 0, 1}},
        FalseColorCase{"Black", kLinear, kColor, 0, 1, {0, 0, 0, 0}, {0, 0, 1, 1}},
        FalseColorCase{"QuarterIsCyan", kLinear, kColor, 0, 1, {0.75f, 0, 0, 1}, {0, 0.99999f, 1, 1}},
        FalseColorCase{"BelowBlackClamps", kLinear, kColor, 0.5f, 1, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 1, 1}},
        FalseColorCase{"AboveWhiteClamps", kLinear, kColor, 0, 0.5f, {3, 3, 3, 1}, {1, 0, 0, 1}},
        FalseColorCase{"NaNIsBlack", kLinear, kColor, 0, 1, {kNaN, 0, 0, 1}, {0, 0, 1, 1}},
        FalseColorCase{"GreyRamp", kLinear, kGrey, 0, 2, {0.6f, 0.6f, 0.6f, 1}, {0.299997f, 0.299997f, 0.299997f, 1}},
        // log10(t + 1) / log10(2): t 1 stays 1, t 0 stays 0, t 0.5 grows.
        FalseColorCase{"LogOfOne", kLog, kGrey, 0, 0.5f, {1, 1, 1, 1}, {1, 1, 1, 1}},
        FalseColorCase{"LogOfZero", kLog, kGrey, 0, 1, {0, 0, 0, 1}, {0, 0, 0, 1}},
        FalseColorCase{"LogOfHalf", kLog, kGrey, 0, 1, {0.5f, 0.5f, 0.5f, 1}, {0.584958f, 0.584958f, 0.584958f, 1}},
        // No range between black and white: everything is MapColor(0).
        FalseColorCase{"EqualPointsColor", kLinear, kColor, 0.5f, 0.5f, {1, 1, 1, 1}, {0, 0, 1, 1}},
        FalseColorCase{"EqualPointsGrey", kLinear, kGrey, 0.5f, 0.5f, {1, 1, 1, 1}, {0, 0, 0, 1}},
        FalseColorCase{"WhiteBelowBlack", kLinear, kColor, 1, 0, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 1, 1}}),
    [](const ::testing::TestParamInfo<FalseColorCase>& info) { return info.param.name; });

TEST(ToneMapFalseColor, RampSegmentsAndDefaults) {
  ToneMapFalseColor map;
  EXPECT_EQ(map.GetColorScale(), ToneMapFalseColor::kFalseColorScale_Linear);
  EXPECT_EQ(map.GetColorStyle(), ToneMapFalseColor::kFalseColorStyle_Grey);
  EXPECT_EQ(map.GetWhitePoint(), 1.0f);
  EXPECT_EQ(map.GetBlackPoint(), 0.0f);
  map.SetColorStyle(ToneMapFalseColor::kFalseColorStyle_Color);
  struct Point {
    float t;
    Color3f colour;
  };
  // Each quarter of t moves one channel: green rises, blue falls, red rises, green falls. So 0.375
  // is halfway through the second quarter and has blue at 0.5. The -1 and 2 check that MapColor
  // itself clamps to the ends.
  const Point points[] = {{-1, {0, 0, 1}},     {0.125f, {0, 0.5f, 1}}, {0.375f, {0, 1, 0.5f}},
                          {0.625f, {0.5f, 1, 0}}, {0.875f, {1, 0.5f, 0}}, {2, {1, 0, 0}}};
  for (const Point& p : points) {
    const Color3f c = map.MapColor(p.t);
    EXPECT_FLOAT_EQ(c.r, p.colour.r) << p.t;
    EXPECT_FLOAT_EQ(c.g, p.colour.g) << p.t;
    EXPECT_FLOAT_EQ(c.b, p.colour.b) << p.t;
  }
  map.SetColorStyle(static_cast<ToneMapFalseColor::FalseColorStyle>(7));
  EXPECT_FLOAT_EQ(map.MapColor(0.25f).g, 0.25f) << "any other style is grey";
}

TEST(ToneMapNOP, LeavesEveryPixel) {
  ToneMapNOP nop;
  nop.InitSession(4, 3);
  nop.InitPass(-2);
  Image in(4, 3), out(4, 3, Color4fSSE(9, 9, 9, 9));
  // NaN in alpha and negative green would show any arithmetic or clamping on the way through.
  for (int i = 0; i < 12; ++i) in.pixels[i] = Color4fSSE(i, -i, 0.5f * i, kNaN);
  nop.MapColors(in.pixels, out.pixels);
  // Compared as bytes because a NaN is not equal to itself, even when copied exactly.
  EXPECT_EQ(std::memcmp(in.pixels, out.pixels, 12 * sizeof(Color4fSSE)), 0);
  nop.MapColors(out.pixels, out.pixels);
  EXPECT_EQ(std::memcmp(in.pixels, out.pixels, 12 * sizeof(Color4fSSE)), 0);
}

// A 4 x 2 image whose pixels carry the pass, dumped over the given passes.
class DataSpyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so nothing is dumped without a folder.
    ASSERT_TRUE(m_folder.Ok());
    m_spy.InitSession(4, 2);
  }
  void Run(int pass, const std::string& name = "frames.dump") {
    // An empty name is passed on as it is; joined to the folder it would become a path. The name
    // is set again before each pass, which must not restart the file.
    m_spy.SetFileName(name.empty() ? name : m_folder.Join(name));
    m_spy.InitPass(pass);
    // Red holds the pass number, so the first float of a dumped frame tells which pass wrote it.
    Image in(4, 2, Color4fSSE(pass, 0.5f, -1, 1)), out(4, 2);
    m_spy.MapColors(in.pixels, out.pixels);
    EXPECT_EQ(std::memcmp(in.pixels, out.pixels, 8 * sizeof(Color4fSSE)), 0) << "pass " << pass;
  }
  // The first float of every frame in the dump.
  std::vector<float> FramePasses(const std::string& bytes) {
    std::vector<float> passes;
    // Frames follow a 20-byte header and take 4 x 2 pixels x 16 bytes = 128 bytes. A file shorter
    // than 148 bytes gives an empty list, and an incomplete frame at the end is ignored.
    for (size_t at = 20; at + 128 <= bytes.size(); at += 128) {
      float value;
      std::memcpy(&value, bytes.data() + at, sizeof value);
      passes.push_back(value);
    }
    return passes;
  }

  TempFolder m_folder;
  ToneMapDataSpy m_spy;
};

TEST_F(DataSpyTest, PassZeroStartsTheFileAndLaterPassesAppend) {
  for (int pass = 0; pass <= 2; ++pass) Run(pass);
  const std::string bytes = m_folder.Read("frames.dump");
  ASSERT_EQ(bytes.size(), 20u + 3 * 128);
  // The 4 and the 2 at bytes 8 and 12 are the image's width and height as little-endian 32-bit
  // integers.
  const unsigned char header[20] = {0x02, 0xf0, 0x01, 0xf0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 20), 0);
  EXPECT_EQ(FramePasses(bytes), (std::vector<float>{0, 1, 2}));

  Run(0);
  EXPECT_EQ(FramePasses(m_folder.Read("frames.dump")), (std::vector<float>{0})) << "a new frame starts afresh";
}

TEST_F(DataSpyTest, SingleFrameModeWritesOnlyTheChosenPass) {
  m_spy.SetSingleFrameOnly(true);
  m_spy.SetFrameNoToSave(5);
  for (int pass = 0; pass <= 4; ++pass) Run(pass);
  EXPECT_FALSE(m_folder.Exists("frames.dump"));
  // Passes 6 and 7 run on after the chosen one and must neither append to the file nor replace it.
  for (int pass = 5; pass <= 7; ++pass) Run(pass);
  EXPECT_EQ(FramePasses(m_folder.Read("frames.dump")), (std::vector<float>{5}));
  EXPECT_EQ(m_folder.Read("frames.dump").size(), 20u + 128);
}

// Run compares input with output by itself, so both calls also prove the copy when no dump can be
// written.
TEST_F(DataSpyTest, WithoutAUsableFileTheImageStillPassesThrough) {
  Run(0, "");
  EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
  testing::internal::CaptureStdout();
  // The subfolder does not exist, so opening fails with ENOENT. The captured text must be the bare
  // error string, without a prefix or a line end.
  Run(0, "missing/frames.dump");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::strerror(ENOENT));
}

}  // namespace
