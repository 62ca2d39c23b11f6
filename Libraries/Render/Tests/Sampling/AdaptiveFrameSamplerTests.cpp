#include <cstdint>
#include <string>
#include <vector>

#include <Orvex/IQVTexImage2D.h>

#include "Images/ToneMapTestSupport.h"
#include "SamplerFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::RecordingAssertHandler;
using Orvex::Render::Testing::SamplerTest;

namespace {

// The records of every pixel of the sampler, checked against one record.
void ExpectAllRecords(AdaptiveFrameSamplerNSucceed& sampler, int samples, int successes, int total, int pass) {
  const AFSampleData* records = sampler.GetAFSampleData();
  for (int i = 0; i < sampler.GetWidth() * sampler.GetHeight(); ++i) {
    ASSERT_EQ(records[i].samples, samples) << "pixel " << i << " after pass " << pass;
    ASSERT_EQ(records[i].successesLeft, successes) << "pixel " << i << " after pass " << pass;
    ASSERT_EQ(records[i].total, total) << "pixel " << i << " after pass " << pass;
  }
}

}  // namespace

TEST_F(SamplerTest, DefaultsAndChannelNames) {
  EXPECT_FLOAT_EQ(m_sampler.GetTestThreshold(), 0.001f);
  EXPECT_EQ(m_sampler.GetMinPasses(), 8);
  EXPECT_EQ(m_sampler.GetTestInterval(), 8);
  EXPECT_FALSE(m_sampler.GetTagSpreadON());
  EXPECT_EQ(m_sampler.GetLastPass(), -1);
  m_sampler.SetTestThreshold(0.005f);
  m_sampler.SetMinPasses(3);
  m_sampler.SetTestInterval(5);
  m_sampler.SetTagSpreadOn(true);
  EXPECT_FLOAT_EQ(m_sampler.GetTestThreshold(), 0.005f);
  EXPECT_EQ(m_sampler.GetMinPasses(), 3);
  EXPECT_EQ(m_sampler.GetTestInterval(), 5);
  EXPECT_TRUE(m_sampler.GetTagSpreadON());

  std::vector<std::string> channels = {"left over"};
  m_sampler.GetDisplayChanList(channels);
  EXPECT_EQ(channels, (std::vector<std::string>{"Compare Image", "Sample Density", "Tagged Pixels"}));
}

TEST_F(SamplerTest, NeverChangingImageConvergesAfterTheAllowance) {
  Make(4, 3);
  for (int pass = 0; pass <= 16; ++pass) {
    ASSERT_EQ(m_sampler.SetPassResult(pass, m_frameBuffer), 1);
    const int successes = pass < 8 ? 8 : pass <= 15 ? 15 - pass : 0;
    ExpectAllRecords(m_sampler, pass < 16 ? 1 : 0, successes, pass + 1, pass);
    EXPECT_EQ(m_sampler.GetLastPass(), pass);
  }
  RunPasses(17, 18);
  ExpectAllRecords(m_sampler, 0, 0, 17, 18);

  m_sampler.InitPassSequence(2);
  EXPECT_EQ(m_sampler.GetLastPass(), -1);
  ExpectAllRecords(m_sampler, 2, 8, 0, -1);
  RunPasses(0, 0, 2);
  ExpectAllRecords(m_sampler, 2, 8, 2, 0);
}

TEST_F(SamplerTest, CompareImageIsTakenAtThePassBeforeTheFirstTest) {
  Make(2, 2);
  std::vector<float> floats(16, -1.0f);
  IDisplayDataServer* channels = m_sampler.GetDisplayDataServer();
  RunPasses(0, 6);
  ASSERT_TRUE(channels->GetFloats(nullptr, 1.0f, floats.data(), IDisplayDataServer::kFloatFormat_RGBA));
  EXPECT_EQ(floats[0], 0.0f) << "no compare image before pass 7";
  RunPasses(7, 7);
  ASSERT_TRUE(channels->GetFloats(nullptr, 1.0f, floats.data(), IDisplayDataServer::kFloatFormat_RGBA));
  EXPECT_EQ(std::vector<float>(floats.begin(), floats.begin() + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

struct ChangeCase {
  const char* name;
  int channel;
  float delta;
  bool tagged;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SamplerChangeTest : public SamplerTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SamplerChangeTest, ChangeAboveTheThresholdRenewsTheAllowance) {
  const ChangeCase& c = GetParam();
  Make(4, 4);
  RunPasses(0, 9);  // tests at passes 8 and 9 leave 6 successes
  Pixel(2, 2)[c.channel] += c.delta;
  RunPasses(10, 10);
  EXPECT_EQ(Record(2, 2).successesLeft, c.tagged ? 8 : 5);
  EXPECT_EQ(Record(1, 1).successesLeft, 5);
  EXPECT_EQ(Record(2, 2).samples, 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, SamplerChangeTest,
                         ::testing::Values(ChangeCase{"RedUp", 0, 0.002f, true},
                                           ChangeCase{"GreenDown", 1, -0.002f, true},
                                           ChangeCase{"BlueUp", 2, 0.002f, true},
                                           ChangeCase{"RedBelowThreshold", 0, 0.0005f, false},
                                           ChangeCase{"AlphaIsNotCompared", 3, 0.5f, false}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// A 5 x 4 image whose pixels are all switched off; the tagged pixels are
// switched on again and change at the next test. Expected rows: '.' off,
// a digit the successes left of a pixel that is on.
struct SpreadCase {
  const char* name;
  std::vector<std::pair<int, int>> tagged;
  int interval;
  std::vector<std::string> expected;
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.name; }

class SamplerSpreadTest : public SamplerTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(SamplerSpreadTest, TaggedInteriorPixelsSwitchTheirNeighboursOn) {
  const SpreadCase& c = GetParam();
  Make(5, 4);
  RunPasses(0, 16);
  ExpectAllRecords(m_sampler, 0, 0, 17, 16);
  for (auto [x, y] : c.tagged) {
    Record(x, y).samples = 1;
    Pixel(x, y).r += 0.01f;
  }
  m_sampler.SetTestInterval(c.interval);
  RunPasses(17, 17);
  for (int y = 0; y < 4; ++y) {
    std::string row;
    for (int x = 0; x < 5; ++x) {
      const AFSampleData& record = Record(x, y);
      EXPECT_TRUE(record.samples == 0 || record.samples == 1) << x << "," << y;
      row += record.samples == 0 ? '.' : static_cast<char>('0' + record.successesLeft);
    }
    EXPECT_EQ(row, c.expected[y]) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spreading, SamplerSpreadTest,
    ::testing::Values(SpreadCase{"InteriorPixel", {{2, 1}}, 8, {".121.", ".282.", ".121.", "....."}},
                      SpreadCase{"TwoEdgeNeighbours", {{1, 1}, {3, 1}}, 8, {"12221", "28482", "12221", "....."}},
                      SpreadCase{"AllowanceCapsTheNeighbours", {{1, 1}, {3, 1}}, 3, {"12221", "23332", "12221", "....."}},
                      SpreadCase{"RowZero", {{2, 0}}, 8, {"..8..", ".....", ".....", "....."}},
                      SpreadCase{"LastRow", {{2, 3}}, 8, {".....", ".....", ".....", "..8.."}},
                      SpreadCase{"FirstColumn", {{0, 1}}, 8, {".....", "8....", ".....", "....."}},
                      SpreadCase{"LastColumn", {{4, 2}}, 8, {".....", ".....", "....8", "....."}}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) { return info.param.name; });

// An image tested by many threads at once: a row's spread reads the changes
// of the rows around it, which other threads test. Rows are long and few,
// so some spread rows are taken while the tests of their neighbours still
// run. Every third row holds one changed interior pixel near its end (which
// a row's test reaches last and its spread first), in another column at
// every pass, so changes left from the pass before would show the pattern
// at the wrong place; each block of three rows must show the single
// pixel's pattern of the InteriorPixel case around this pass's column.
TEST_F(SamplerTest, EveryRowSpreadsTheChangesOfItsNeighbouringRowsOfThisPass) {
  constexpr int kWidth = 4096, kHeight = 12;
  Make(kWidth, kHeight);
  RunPasses(0, 16);
  const std::vector<std::string> block = {"121", "282", "121"};
  for (int pass = 17; pass < 117; ++pass) {
    const int column = pass % 2 == 0 ? kWidth - 3 : kWidth - 7;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) Record(x, y) = AFSampleData{0, 0, Record(x, y).total};
    for (int y = 1; y < kHeight; y += 3) {
      Record(column, y).samples = 1;
      Pixel(column, y).r += 0.01f;
    }
    RunPasses(pass, pass);
    for (int y = 0; y < kHeight; ++y) {
      std::string expected(kWidth, '.');
      expected.replace(static_cast<size_t>(column - 1), 3, block[static_cast<size_t>(y % 3)]);
      std::string row;
      for (int x = 0; x < kWidth; ++x) {
        const AFSampleData& record = Record(x, y);
        row += record.samples == 0 ? '.' : static_cast<char>('0' + record.successesLeft);
      }
      ASSERT_EQ(row.substr(kWidth - 16), expected.substr(kWidth - 16)) << "row " << y << " of pass " << pass;
      ASSERT_EQ(row, expected) << "row " << y << " of pass " << pass;
    }
  }
}

struct TotalCase {
  const char* name;
  std::vector<int> passes;
  int total;
};

void PrintTo(const TotalCase& c, std::ostream* os) { *os << c.name; }

class SamplerTotalTest : public SamplerTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(SamplerTotalTest, NonPositivePassesAccumulateOncePerFrame) {
  const TotalCase& c = GetParam();
  Make(3, 3, Color4fSSE(0.5f, 0.5f, 0.5f, 1.0f), 3);
  for (int pass : c.passes) ASSERT_EQ(m_sampler.SetPassResult(pass, m_frameBuffer), 3);
  EXPECT_EQ(Record(1, 1).total, c.total);
  m_sampler.InitPassSequence(3);
  for (int pass : c.passes) m_sampler.SetPassResult(pass, m_frameBuffer);
  EXPECT_EQ(Record(1, 1).total, c.total) << "a new frame accumulates afresh";
}

INSTANTIATE_TEST_SUITE_P(Totals, SamplerTotalTest,
                         ::testing::Values(TotalCase{"PassZeroTwice", {0, 0}, 3},
                                           TotalCase{"SubSampledThenZero", {-2, -1, 0}, 3},
                                           TotalCase{"FullPasses", {-1, 0, 1, 2}, 9},
                                           TotalCase{"RepeatedFullPass", {1, 1}, 6}),
                         [](const ::testing::TestParamInfo<TotalCase>& info) { return info.param.name; });

// Images the test cannot compare: the sampler only accumulates.
struct UnusableImageCase {
  const char* name;
  int kind;  // 0 no frame buffer, 1 one without attachments, 2 one of another size
};

void PrintTo(const UnusableImageCase& c, std::ostream* os) { *os << c.name; }

class SamplerUnusableImageTest : public SamplerTest, public ::testing::WithParamInterface<UnusableImageCase> {};

TEST_P(SamplerUnusableImageTest, OnlyAccumulates) {
  Make(4, 4);
  switch (GetParam().kind) {
    case 1:
      m_otherFrameBuffer = CreateFrameBuffer();
      break;
    case 2:
      m_otherFrameBuffer = MakeFrameBuffer(m_consoles, m_context, 2, 2);
      break;
  }
  for (int pass = 0; pass <= 12; ++pass) ASSERT_EQ(m_sampler.SetPassResult(pass, m_otherFrameBuffer), 1);
  ExpectAllRecords(m_sampler, 1, 8, 13, 12);
}

INSTANTIATE_TEST_SUITE_P(Images, SamplerUnusableImageTest,
                         ::testing::Values(UnusableImageCase{"NoFrameBuffer", 0},
                                           UnusableImageCase{"NoAttachment", 1},
                                           UnusableImageCase{"OtherSize", 2}),
                         [](const ::testing::TestParamInfo<UnusableImageCase>& info) { return info.param.name; });

TEST_F(SamplerTest, ControlTextureReadsTheRecordsInPlace) {
  Make(3, 2, Color4fSSE(0.5f, 0.5f, 0.5f, 1.0f), 3);
  IQVTexImage2D* texture = m_sampler.GetControlTexture();
  ASSERT_NE(texture, nullptr);
  QVcontext api = static_cast<QuarvelContextImp*>(m_context)->GetApiContext();
  QuarvelTestTextureInfo info{};
  ASSERT_TRUE(QuarvelTestGetTextureInfo(api, texture->GetQVTexture(), &info));
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.format, static_cast<QVenum>(QV_RGBA));
  EXPECT_EQ(info.type, static_cast<QVenum>(QV_UNSIGNED_BYTE));
  EXPECT_TRUE(info.clientStorage);
  EXPECT_EQ(info.pixels, m_sampler.GetAFSampleData());
  EXPECT_EQ(info.minFilter, QV_NEAREST);
  EXPECT_EQ(info.magFilter, QV_NEAREST);
  EXPECT_EQ(info.wrapS, QV_REPEAT);
  EXPECT_EQ(info.wrapT, QV_REPEAT);

  m_sampler.SetTestInterval(5);
  m_sampler.InitPassSequence(3);
  RunPasses(-1, 1, 3);
  Record(2, 1).total = 0x1234;
  ASSERT_TRUE(QuarvelTestGetTextureInfo(api, texture->GetQVTexture(), &info));
  const auto* texels = static_cast<const uint8_t*>(info.pixels);
  EXPECT_EQ(std::vector<uint8_t>(texels, texels + 4), (std::vector<uint8_t>{3, 5, 6, 0}));
  EXPECT_EQ(std::vector<uint8_t>(texels + 20, texels + 24), (std::vector<uint8_t>{3, 5, 0x34, 0x12}));
}

struct InitFailureCase {
  const char* name;
  bool withContext;
  int width;
  int height;
  bool failTexture;
};

void PrintTo(const InitFailureCase& c, std::ostream* os) { *os << c.name; }

class SamplerInitFailureTest : public SamplerTest, public ::testing::WithParamInterface<InitFailureCase> {};

TEST_P(SamplerInitFailureTest, LeavesNothingAllocated) {
  const InitFailureCase& c = GetParam();
  const int texturesBefore = LiveTextures();
  ASSERT_TRUE(m_sampler.Init(m_context, 4, 4));
  EXPECT_EQ(LiveTextures(), texturesBefore + 1);
  if (c.failTexture) QuarvelTestFailNextTextureCreation();
  EXPECT_FALSE(m_sampler.Init(c.withContext ? m_context : nullptr, c.width, c.height));
  EXPECT_EQ(LiveTextures(), texturesBefore);
  EXPECT_EQ(m_sampler.GetControlTexture(), nullptr);
  EXPECT_EQ(m_sampler.GetAFSampleData(), nullptr);
  EXPECT_EQ(m_sampler.GetDisplayDataServer(), nullptr);
  EXPECT_EQ(m_sampler.GetWidth(), 0);
  // A sampler without records answers its sequence value and touches nothing.
  m_sampler.InitPassSequence(4);
  EXPECT_EQ(m_sampler.SetPassResult(9, nullptr), 4);
  m_sampler.SetDisplayChan(1);
}

INSTANTIATE_TEST_SUITE_P(Failures, SamplerInitFailureTest,
                         ::testing::Values(InitFailureCase{"NoContext", false, 4, 4, false},
                                           InitFailureCase{"ZeroWidth", true, 0, 4, false},
                                           InitFailureCase{"NegativeHeight", true, 4, -1, false},
                                           InitFailureCase{"TextureCreation", true, 4, 4, true}),
                         [](const ::testing::TestParamInfo<InitFailureCase>& info) { return info.param.name; });

// A test started before its pass renders (StartPassTest) against the same
// test made after it (SetPassResult alone), over an image whose pixels move
// now and then above the threshold and converge otherwise: the same records,
// compare image and tags after every pass. While the pass renders, the
// records it reads (the control texture's) stay as they were. A pass whose
// render failed and is retried takes the test made for it once; a frame
// started again while a test runs drops it.
struct AheadCase {
  const char* name;
  int width;
  int height;
  int interval;
  int minPasses;
  int retryEvery;    // every so many passes the first render fails (0: never)
  int restartAfter;  // the frame starts again after this pass, its test under way (-1: never)
};

void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.name; }

class SamplerAheadTest : public SamplerTest, public ::testing::WithParamInterface<AheadCase> {
 protected:
  // The normalised image the pass before left: a few pixels move at each pass.
  void PaintImageBefore(int pass) {
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) {
        const bool moves = (x * 7 + y * 3 + pass) % 11 == 0 || (x + y + pass / 4) % 9 == 0;
        Pixel(x, y) = Color4fSSE(0.25f + (moves ? 0.01f * static_cast<float>(pass % 5) : 0.0f), 0.5f, 0.75f, 1.0f);
      }
  }

  static std::vector<float> Channel(AdaptiveFrameSamplerNSucceed& sampler, int channel) {
    std::vector<float> floats(static_cast<size_t>(sampler.GetWidth() * sampler.GetHeight()) * 4, -1.0f);
    sampler.SetDisplayChan(channel);
    EXPECT_TRUE(sampler.GetDisplayDataServer()->GetFloats(nullptr, 1.0f, floats.data(), IDisplayDataServer::kFloatFormat_RGBA));
    return floats;
  }

  static std::vector<uint8_t> Bytes(const AFSampleData* records, int count) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(records);
    return std::vector<uint8_t>(bytes, bytes + 4 * count);
  }
};

TEST_P(SamplerAheadTest, GivesWhatTheTestAfterThePassGives) {
  const AheadCase& c = GetParam();
  Make(c.width, c.height);
  AdaptiveFrameSamplerNSucceed ahead;
  ASSERT_TRUE(ahead.Init(m_context, c.width, c.height));
  const int count = c.width * c.height;
  QVcontext api = static_cast<QuarvelContextImp*>(m_context)->GetApiContext();
  for (AdaptiveFrameSamplerNSucceed* sampler : {&m_sampler, &ahead}) {
    sampler->SetTestInterval(c.interval);
    sampler->SetMinPasses(c.minPasses);
    sampler->InitPassSequence(1);
  }
  int tested = 0, mixed = 0;
  for (int pass = 0; pass <= 40; ++pass) {
    PaintImageBefore(pass);
    ASSERT_EQ(m_sampler.SetPassResult(pass, m_frameBuffer), 1);

    const std::vector<uint8_t> before = Bytes(ahead.GetAFSampleData(), count);
    ahead.StartPassTest(pass, m_frameBuffer);
    if (pass == c.restartAfter) {
      // The frame starts again while the test runs: both samplers begin anew.
      ahead.InitPassSequence(1);
      m_sampler.InitPassSequence(1);
      continue;
    }
    if (c.retryEvery > 0 && pass % c.retryEvery == 0) {
      ahead.WaitPassTest();  // the render failed; the pass is rendered again
      ahead.StartPassTest(pass, m_frameBuffer);
    }
    // What the pass renders with, once the test has surely finished.
    ahead.WaitPassTest();
    ASSERT_EQ(Bytes(ahead.GetAFSampleData(), count), before) << "records changed while pass " << pass << " rendered";
    ASSERT_EQ(ahead.SetPassResult(pass, m_frameBuffer), 1);

    ASSERT_EQ(Bytes(ahead.GetAFSampleData(), count), Bytes(m_sampler.GetAFSampleData(), count)) << "after pass " << pass;
    for (int channel : {0, 2}) ASSERT_EQ(Channel(ahead, channel), Channel(m_sampler, channel)) << channel << ", pass " << pass;
    QuarvelTestTextureInfo info{};
    ASSERT_TRUE(QuarvelTestGetTextureInfo(api, ahead.GetControlTexture()->GetQVTexture(), &info));
    ASSERT_EQ(info.pixels, ahead.GetAFSampleData()) << "the control texture reads other records after pass " << pass;
    if (pass < c.minPasses) continue;
    ++tested;
    // Passes after which the image had converged in places and moved in others.
    int off = 0;
    for (int i = 0; i < count; ++i) off += ahead.GetAFSampleData()[i].samples == 0 ? 1 : 0;
    mixed += off > 0 && off < count ? 1 : 0;
  }
  EXPECT_GT(tested, 10);
  EXPECT_GT(mixed, 3);
  ahead.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Passes, SamplerAheadTest,
                         ::testing::Values(AheadCase{"EveryPassAhead", 13, 9, 3, 4, 0, -1},
                                           AheadCase{"OneRow", 29, 1, 2, 2, 0, -1},
                                           AheadCase{"FailedRendersRetried", 13, 9, 3, 4, 3, -1},
                                           AheadCase{"FrameStartedAgainWhileTesting", 13, 9, 3, 4, 0, 12}),
                         [](const ::testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

// A test started for a pass whose result never comes (the next result is of
// another pass) is dropped; it wrote the compare image already, so the next
// pass that would test takes the image as its compare image instead, as the
// pass before the first test does, and the one after it tests again.
TEST_F(SamplerTest, TestOfAPassThatNeverEndedIsDropped) {
  Make(6, 5);
  m_sampler.SetTestInterval(3);
  m_sampler.SetMinPasses(2);
  m_sampler.InitPassSequence(1);
  RunPasses(0, 3);
  m_sampler.StartPassTest(4, m_frameBuffer);
  m_sampler.WaitPassTest();  // pass 4 did not render, and is not rendered again
  Pixel(3, 2)[0] += 0.5f;
  const AFSampleData kept = Record(3, 2);
  ASSERT_EQ(m_sampler.SetPassResult(5, m_frameBuffer), 1);
  // Pass 5 only took the image: the change is not counted yet.
  EXPECT_EQ(Record(3, 2).successesLeft, kept.successesLeft);
  EXPECT_EQ(Record(3, 2).total, kept.total + 1);
  std::vector<float> compare(6 * 5 * 4, -1.0f);
  ASSERT_TRUE(m_sampler.GetDisplayDataServer()->GetFloats(nullptr, 1.0f, compare.data(), IDisplayDataServer::kFloatFormat_RGBA));
  EXPECT_EQ(compare[4 * (2 * 6 + 3)], Pixel(3, 2)[0]);
  // Pass 6 tests against it: nothing moved since.
  RunPasses(6, 6);
  EXPECT_EQ(Record(3, 2).successesLeft, kept.successesLeft - 1);
  // Nothing runs ahead of a sampler without records.
  AdaptiveFrameSamplerNSucceed empty;
  empty.StartPassTest(9, m_frameBuffer);
  empty.WaitPassTest();
  EXPECT_EQ(empty.SetPassResult(9, m_frameBuffer), 1);
}
