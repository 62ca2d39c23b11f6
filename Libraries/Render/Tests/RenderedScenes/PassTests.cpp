// What the standard multi-pass renderer's passes take: fractional passes
// that together give every pixel exactly one sample by pass 0, adaptive
// passes that give a pixel its control byte times the samples per pass (none
// for byte 0), and noise that falls as passes add up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IShader.h>

#include "SceneBuilder.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
const Vector3f kSky(0.25f, 0.5f, 1.0f);

// An empty scene whose every camera ray sees the sky, so a pixel's sum is
// its sample count times the sky.
class EmptySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(scene.SetEnvironmentColor(kSky));
    scene.LookAt(Vector3f(0, -5, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    ASSERT_TRUE(scene.Open(kWidth, kHeight));
  }
  // Every pixel's sum is samples(x, y) times the sky.
  template <class Samples>
  void ExpectSamples(Samples samples, const std::string& when) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Color4f sum = scene.Sum(x, y);
        const float n = static_cast<float>(samples(x, y));
        ASSERT_EQ(sum.a, n) << when << ": pixel " << x << ", " << y;
        ASSERT_NEAR(sum.b, n * kSky.z, 1e-5f) << when << ": pixel " << x << ", " << y;
      }
    }
  }
  SceneBuilder scene;
};

class FractionalPassTest : public EmptySceneTest, public ::testing::WithParamInterface<int> {};

std::string InitialPassName(const ::testing::TestParamInfo<int>& info) {
  return "From" + std::to_string(-info.param) + "Below";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, FractionalPassTest, ::testing::Values(-3, -2, -1), InitialPassName);

// Pass P < 0 adds the corners of blocks of 2^-P pixels that no earlier pass
// took; pass 0 the rest; pass 1 one more sample everywhere.
TEST_P(FractionalPassTest, EveryPixelHoldsOneSampleAfterPassZero) {
  const int initial = GetParam();
  for (int pass = initial; pass <= 1; ++pass) {
    ASSERT_TRUE(scene.RenderPass(pass, initial, 4, 1)) << pass;
    const int block = pass < 0 ? 1 << -pass : 1;
    ExpectSamples([&](int x, int y) { return (x % block == 0 && y % block == 0 ? 1 : 0) + (pass >= 1 ? 1 : 0); },
                  "after pass " + std::to_string(pass));
  }
}

// The control byte of a pixel in the test's own texture: 0, 1 or 2.
int ControlByte(int x, int y) { return (x + 2 * y) % 3; }

TEST_F(EmptySceneTest, AdaptivePassesTakeTheControlByteTimesTheSamples) {
  std::vector<unsigned char> bytes(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bytes[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4] =
        static_cast<unsigned char>(ControlByte(x, y));
  IQuarvelContext* context = scene.Manager().GetQuarvelContext();
  IQVTexImage2D* control = context->CreateTexImage2D();
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(control->SetImage(kWidth, kHeight, IQVTexImage::kTF_RGBA8, QV_REPEAT, QV_NEAREST, QV_NEAREST,
                                bytes.data(), false));
  // The renderer reads the control bytes from pass 1 (its minimum passes) on.
  const int samplesPerPass = 2;
  auto adaptive = [&] {
    Effects::IShader* renderer = scene.RendererShader();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->SetParameter(nullptr, "m_iAdaptiveSamplingEnabled", 1));
    ASSERT_TRUE(renderer->SetParameter(nullptr, "m_sAdaptSampler", control->GetQVTexture()));
  };
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(scene.RenderPass(pass, 0, 3, samplesPerPass, adaptive)) << pass;
    ExpectSamples([&](int x, int y) { return samplesPerPass * (1 + pass * ControlByte(x, y)); },
                  "after pass " + std::to_string(pass));
  }
  context->DestroyTexImage2D(control);
}

namespace {

// Root-mean-square difference of two pictures' green channel.
float RmsDifference(const std::vector<Color4f>& a, const std::vector<Color4f>& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i].g - b[i].g) * static_cast<double>(a[i].g - b[i].g);
  return static_cast<float>(std::sqrt(sum / static_cast<double>(a.size())));
}

}  // namespace

namespace {

// A grey sphere on a grey floor under the sky, lit by indirect diffuse rays
// of two bounces: where floor and sphere see each other, each pass's
// estimate differs.
void AddNoisyScene(SceneBuilder& scene) {
  ASSERT_TRUE(scene.SetEnvironmentColor(Vector3f(1, 1, 1)));
  Entities::MaterialEffect* grey =
      scene.AddMaterial(scene.Lambert(Vector3f(0.6f, 0.6f, 0.6f)), {{"m_iMaxRayDepthGI", 2}});
  ASSERT_NE(scene.AddMesh(MakePlane(3.0f), grey), nullptr);
  ASSERT_NE(scene.AddMesh(MakeSphere(0.8f, 24, 12), grey, Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.0f, 0.0f, 0.8f)),
            nullptr);
  scene.LookAt(Vector3f(0, -4, 3), Vector3f(0, 0, 0.5f), Vector3f(0, 0, 1));
}

}  // namespace

// Against a picture of many passes, the difference after n passes falls
// about as 1 / sqrt(n).
TEST(RenderedNoise, NoiseFallsAsPassesAddUp) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_NO_FATAL_FAILURE(AddNoisyScene(scene));
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  constexpr int kPasses = 48;
  std::vector<std::vector<Color4f>> after;  // after 1, 4 and 16 passes
  for (int pass = 0; pass < kPasses; ++pass) {
    ASSERT_TRUE(scene.RenderPass(pass, 0, kPasses, 1)) << pass;
    if (pass == 0 || pass == 3 || pass == 15) after.push_back(scene.MeanImage());
  }
  const std::vector<Color4f> reference = scene.MeanImage();
  const float one = RmsDifference(after[0], reference);
  const float four = RmsDifference(after[1], reference);
  const float sixteen = RmsDifference(after[2], reference);
  // There is noise to fall, and it falls at least as fast as 0.7 per
  // fourfold of passes (1 / sqrt(4) = 0.5 expected).
  EXPECT_GT(one, 0.01f);
  EXPECT_LT(four, 0.7f * one);
  EXPECT_LT(sixteen, 0.7f * four);
}

// A black plane whose edge runs slanted across the picture under a white
// sky: a pixel the edge crosses holds the share of its samples that missed
// the plane, which lies strictly between 0 and 1 only when the passes put
// their samples at different places in the pixel (each pass's first sample
// takes the sample index of that pass).
TEST(RenderedPixelSamples, EachPassPutsItsSampleElsewhereInThePixel) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_TRUE(scene.SetEnvironmentColor(Vector3f(1, 1, 1)));
  Entities::MaterialEffect* black = scene.AddMaterial(scene.Lambert(Vector3f(0, 0, 0)));
  ASSERT_NE(scene.AddMesh(MakePlane(3.0f), black), nullptr);
  // Straight down at the plane's edge x = 3, the picture turned so that the
  // edge crosses the rows at a slant.
  scene.LookAt(Vector3f(3.1f, 0, 4), Vector3f(3.1f, 0, 0), Vector3f(0.3f, 1, 0));
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  constexpr int kPasses = 16;
  ASSERT_TRUE(scene.RenderPasses(kPasses));
  int plane = 0, sky = 0, between = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Color4f mean = scene.Mean(x, y);
      ASSERT_EQ(scene.Sum(x, y).a, static_cast<float>(kPasses)) << x << ", " << y;
      if (mean.g == 0.0f) ++plane;
      else if (mean.g == 1.0f) ++sky;
      else ++between;
    }
  EXPECT_GT(plane, kWidth * kHeight / 4) << "the plane covers part of the picture";
  EXPECT_GT(sky, kWidth * kHeight / 4) << "the sky covers part of the picture";
  // The edge crosses every row at least once.
  EXPECT_GE(between, kHeight);
}

// Fractional passes and pass 0 use the same sample of a pixel, so after
// pass 0 the bake renderer, which takes every pixel in every pass, shows the
// multi-pass renderer's picture with three samples a pixel instead of one.
TEST(RenderedBake, TextureBakeShowsTheMultiPassPictureAfterPassZero) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_NO_FATAL_FAILURE(AddNoisyScene(scene));
  std::vector<std::vector<Color4f>> pictures;
  for (Render::IView::RenderStyle style : {Render::IView::kRenderStyle_MultiPass, Render::IView::kRenderStyle_TextureBake}) {
    ASSERT_TRUE(scene.Open(kWidth, kHeight, Render::IView::kAFStyle_None, style));
    ASSERT_TRUE(scene.RenderPasses(3, 1, -2));
    const float samples = style == Render::IView::kRenderStyle_TextureBake ? 3.0f : 1.0f;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(scene.Sum(x, y).a, samples) << x << ", " << y;
    pictures.push_back(scene.MeanImage());
  }
  float largest = 0.0f;
  for (size_t i = 0; i < pictures[0].size(); ++i) {
    EXPECT_NEAR(pictures[1][i].r, pictures[0][i].r, 1e-5f) << i;
    EXPECT_NEAR(pictures[1][i].g, pictures[0][i].g, 1e-5f) << i;
    largest = std::max(largest, pictures[0][i].g);
  }
  EXPECT_GT(largest, 0.1f) << "the picture shows the scene";
}
