// Tiles, samples, blend modes and the viewport of a frame.
#include "FrameFixture.h"

#include "trace/FloatMode.h"
#include "trace/Random.h"

#include <cmath>
#include <limits>

namespace quarvel::trace {
namespace {

constexpr const char* kEmptyProgram = "void main() { }\n";

// accumulate(0, vec3(vec2(qv_PixelCoord), 1.0))
void PixelCoordMain(QvInvocation* invocation) {
  const int32_t* p = invocation->builtins->pixelCoord;
  Accumulate(invocation, 0, static_cast<float>(p[0]), static_cast<float>(p[1]), 1.0f);
}

TEST_F(FrameTest, PixelCoordReachesEveryPixelOfTheViewportAndNothingElse) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 4, 3);
  Viewport(1, 1, 2, 2);
  Run(&PixelCoordMain);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      const std::vector<float> expected =
          inside ? std::vector<float>{float(x), float(y), 1.0f, 1.0f} : std::vector<float>{0, 0, 0, 0};
      EXPECT_EQ(PixelOf(memory, 4, x, y), expected) << "pixel " << x << "," << y;
    }
  // A second frame adds to the first.
  Run(&PixelCoordMain);
  EXPECT_EQ(PixelOf(memory, 4, 2, 1), (std::vector<float>{4.0f, 2.0f, 2.0f, 2.0f}));
  EXPECT_EQ(PixelOf(memory, 4, 0, 0), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(FrameTest, TheViewportIsClippedToTheAttachmentsAndToTheOrigin) {
  UseProgram(kEmptyProgram);
  std::vector<float>& small = Attach(0, 3, 2);
  std::vector<float>& large = Attach(1, 5, 4);
  Viewport(-2, -1, 40, 40);
  const PixelRegion region = FrameRegion(snapshot_);
  EXPECT_EQ(region.x0, 0);
  EXPECT_EQ(region.y0, 0);
  EXPECT_EQ(region.x1, 5);
  EXPECT_EQ(region.y1, 4);
  Run([](QvInvocation* invocation) {
    Accumulate(invocation, 0, 1, 1, 1);
    Accumulate(invocation, 1, 1, 1, 1);
  });
  for (float channel : small) EXPECT_EQ(channel, 1.0f);
  for (float channel : large) EXPECT_EQ(channel, 1.0f);
}

TEST_F(FrameTest, ManyTilesOnManyWorkersGiveTheSameResultAsOne) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 70, 37);
  Viewport(0, 0, 70, 37);
  Run(&PixelCoordMain, nullptr, 1);
  const std::vector<float> single = memory;
  std::fill(memory.begin(), memory.end(), 0.0f);
  Run(&PixelCoordMain, nullptr, 6);
  EXPECT_EQ(memory, single);
  EXPECT_EQ(PixelOf(memory, 70, 69, 36), (std::vector<float>{69.0f, 36.0f, 1.0f, 1.0f}));
}

TEST_F(FrameTest, SampleWeightsScaleTheValuesAndAddUpInAlpha) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 1, 1);
  std::vector<float>& other = Attach(2, 1, 1);
  Viewport(0, 0, 1, 1);
  Run([](QvInvocation* invocation) {
    qvrt_begin_sample(invocation, 0.25f, 0.25f, 0.25f);
    EXPECT_EQ(invocation->builtins->sampleIndex, 0);
    Accumulate(invocation, 0, 4, 8, 12);
    qvrt_begin_sample(invocation, 0.75f, 0.75f, 0.75f);
    EXPECT_EQ(invocation->builtins->sampleIndex, 1);
    EXPECT_EQ(invocation->builtins->samplePosition[0], 0.75f);
    Accumulate(invocation, 0, 1, 1, 1);
    qvrt_accumulate(invocation, 0, 0, 0, 0, 2.0f, 4);
  });
  EXPECT_EQ(PixelOf(memory, 1, 0, 0), (std::vector<float>{1.75f, 2.75f, 3.75f, 2.5f}));
  // The weights reach every add-mode attachment, written or not.
  EXPECT_EQ(PixelOf(other, 1, 0, 0), (std::vector<float>{0, 0, 0, 1.0f}));
}

// The built-ins main may change (the budget, in code that names it, and the
// sample's index, which beginning a sample sets) start every pixel as setup
// left them, whatever the pixel before wrote: one member runs all pixels
// of several rows, so each starts where the last one ended.
TEST_F(FrameTest, EveryPixelStartsFromTheBuiltinsSetupLeft) {
  UseProgram("void setup() { qv_OutputRayCount = 5; }\nvoid main() { qv_OutputRayCount = qv_OutputRayCount + 1; }\n");
  std::vector<float>& memory = Attach(0, 3, 2);
  Viewport(0, 0, 3, 2);
  Run(
      [](QvInvocation* invocation) {
        QvBuiltins& builtins = *invocation->builtins;
        const float budget = static_cast<float>(builtins.outputRayCount[0]);
        const float sample = static_cast<float>(builtins.sampleIndex);
        builtins.outputRayCount[0] = 9000;
        qvrt_begin_sample(invocation, 0.5f, 0.5f, 1.0f);
        qvrt_begin_sample(invocation, 0.5f, 0.5f, 1.0f);
        Accumulate(invocation, 0, budget, sample, static_cast<float>(builtins.sampleIndex));
      },
      [](QvInvocation* invocation) { invocation->builtins->outputRayCount[0] = 5; }, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(PixelOf(memory, 3, x, y), (std::vector<float>{5, -1, 1, 2})) << "pixel " << x << "," << y;
}

// Pixels of several tiles (the viewport away from the origin, the last
// tiles partial) begin 0 to 3 samples of weights that include -0 and sums of
// zero, adding each sample's weight times one to point 0: every add-mode
// point's alpha holds the pixel's weights added in order, the written point
// and the never-written one alike, and a point of another blend mode gets
// none.
constexpr float kWeights[4] = {0.5f, -0.0f, 2.0f, -0.5f};

void WeightedSamplesMain(QvInvocation* invocation) {
  const int32_t x = invocation->builtins->pixelCoord[0], y = invocation->builtins->pixelCoord[1];
  for (int s = 0; s < (x + 2 * y) % 4; ++s) {
    qvrt_begin_sample(invocation, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, kWeights[(x + y + s) % 4]);
    Accumulate(invocation, 0, 1.0f, 1.0f, 1.0f);
  }
}

TEST_F(FrameTest, APixelsSampleWeightsAddUpInTheAlphaOfEveryAddPoint) {
  UseProgram(kEmptyProgram);
  const int width = 2 * TileFilm::kTileSize + 7, height = TileFilm::kTileSize + 5;
  std::vector<float>& written = Attach(0, width, height);
  std::vector<float>& unwritten = Attach(3, width, height);
  std::vector<float>& maximum = Attach(5, width, height, QV_BLEND_MAXIMUM);
  Viewport(3, 2, width - 3, height - 2);
  Run(&WeightedSamplesMain);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float sum = 0.0f;
      if (x >= 3 && y >= 2)
        for (int s = 0; s < (x + 2 * y) % 4; ++s) sum += kWeights[(x + y + s) % 4];
      ASSERT_EQ(PixelOf(written, width, x, y), (std::vector<float>{sum, sum, sum, sum})) << "pixel " << x << "," << y;
      ASSERT_EQ(PixelOf(unwritten, width, x, y), (std::vector<float>{0, 0, 0, sum})) << "pixel " << x << "," << y;
      ASSERT_EQ(PixelOf(maximum, width, x, y), (std::vector<float>{0, 0, 0, 0})) << "pixel " << x << "," << y;
    }
}

TEST_F(FrameTest, AnInvocationThatAccumulatesNothingAddsNothing) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 2, 2);
  Viewport(0, 0, 2, 2);
  Run([](QvInvocation* invocation) {
    qvrt_begin_sample(invocation, 0.5f, 0.5f, 1.0f);
    // Outside 0-16 or at an empty point: ignored.
    for (int point : {-1, 1, 17, 1000}) Accumulate(invocation, point, 5, 5, 5);
  });
  for (float channel : memory) EXPECT_EQ(channel, 0.0f);
}

// Two numbers of the invocation's stream, as qvRandom draws them: (first, second, 1).
void TwoNumbersMain(QvInvocation* invocation) {
  uint64_t state = *invocation->random;
  const float first = NextRandomFloat(state);
  const float second = NextRandomFloat(state);
  *invocation->random = state;
  Accumulate(invocation, 0, first, second, 1.0f);
}

// Code that draws numbers (all code, unless its object says it draws none)
// starts every pixel from that pixel's stream of the frame, not from where
// the last pixel's or the frame before left it: across tiles and members,
// and frame after frame.
TEST_F(FrameTest, ADrawingFrameProgramStartsEachPixelFromItsOwnStream) {
  UseProgram(kEmptyProgram);
  const int width = 2 * TileFilm::kTileSize + 3, height = TileFilm::kTileSize + 2;
  std::vector<float>& memory = Attach(0, width, height);
  Viewport(0, 0, width, height);
  for (int frame : {4, 5}) {
    SCOPED_TRACE(frame);
    std::fill(memory.begin(), memory.end(), 0.0f);
    snapshot_.frameNumber = frame;
    Run(&TwoNumbersMain);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint64_t state = FrameInvocationState(x, y, frame);
        const float first = NextRandomFloat(state);
        const float second = NextRandomFloat(state);
        ASSERT_EQ(PixelOf(memory, width, x, y), (std::vector<float>{first, second, 1.0f, 1.0f}))
            << "pixel " << x << "," << y;
      }
  }
}

TEST_F(FrameTest, NonFiniteValuesAreDroppedAndReported) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 2, 1);
  Viewport(0, 0, 2, 1);
  const FrameOutcome outcome = Run([](QvInvocation* invocation) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Accumulate(invocation, 0, std::numeric_limits<float>::quiet_NaN(), 1, 1);
    Accumulate(invocation, 0, 1, kInf, 1);
    Accumulate(invocation, 0, 1, 1, -kInf);
    qvrt_accumulate(invocation, 0, 1, 1, 1, kInf, 4);  // four channels: the alpha counts
    qvrt_accumulate(invocation, 0, 3, 3, 3, kInf, 3);  // three: the alpha is not read
  });
  EXPECT_EQ(outcome.counts.nonFiniteDropped, 8);
  EXPECT_EQ(PixelOf(memory, 2, 1, 0), (std::vector<float>{3, 3, 3, 1}));
}

struct BlendCase {
  const char* name;
  QVenum mode;
  std::vector<float> start;
  std::vector<float> expected;  // after accumulating vec3(2, 0.5, 3) then vec4(4, 1, 1, 0.5) in one frame
};

class BlendModeTest : public FrameTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendModeTest, ValuesCombineInTheAttachmentsMode) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 1, 1, GetParam().mode);
  memory = GetParam().start;
  snapshot_.attachments[0].pixels = memory.data();
  Viewport(0, 0, 1, 1);
  Run([](QvInvocation* invocation) {
    Accumulate(invocation, 0, 2.0f, 0.5f, 3.0f);
    qvrt_accumulate(invocation, 0, 4.0f, 1.0f, 1.0f, 0.5f, 4);
  });
  EXPECT_EQ(memory, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BlendModeTest,
    ::testing::Values(BlendCase{"Add", QV_BLEND_ADD, {1, 1, 1, 1}, {7, 2.5f, 5, 2.5f}},
                      BlendCase{"Multiply", QV_BLEND_MULTIPLY, {1, 2, 1, 3}, {8, 1, 3, 1.5f}},
                      BlendCase{"Minimum", QV_BLEND_MINIMUM, {3, 3, 3, 3}, {2, 0.5f, 1, 0.5f}},
                      BlendCase{"Maximum", QV_BLEND_MAXIMUM, {3, 3, 3, 0}, {4, 3, 3, 0.5f}}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

void PrintTo(const BlendCase& value, std::ostream* out) { *out << value.name; }

#ifdef QUARVEL_HAS_MXCSR
// Invocations run with denormals flushed to zero (a denormal product reads
// 0) on every worker, and the calling thread leaves the frame in the mode it
// came with.
TEST_F(FrameTest, InvocationsFlushDenormalsAndTheCallerKeepsItsFloatMode) {
  UseProgram(kEmptyProgram);
  std::vector<float>& memory = Attach(0, 40, 20);
  Viewport(0, 0, 40, 20);
  const unsigned before = _mm_getcsr();
  ASSERT_EQ(before & DenormalsAsZero::kBits, 0u) << "the test starts in the default mode";
  Run(
      [](QvInvocation* invocation) {
        volatile float small = 1e-30f, factor = 1e-10f;  // the product, 1e-40, is denormal
        const float product = small * factor;
        Accumulate(invocation, 0, product == 0.0f ? 1.0f : 0.0f, 0.0f, 0.0f);
      },
      nullptr, 4);
  EXPECT_EQ(_mm_getcsr(), before);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(PixelOf(memory, 40, x, y)[0], 1.0f) << "pixel " << x << "," << y;
}
#endif

}  // namespace
}  // namespace quarvel::trace
