#include <Orvex/Render/ImgOpWorkDispatch.h>
#include <Orvex/Render/ToneMapDenoise.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ToneMapTestSupport.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::Image;
using Orvex::Render::Testing::RecordingAssertHandler;

namespace {

void FillRandom(Image& image, unsigned seed, float low, float high) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(low, high);
  for (int i = 0; i < image.width * image.height; ++i)
    image.pixels[i] = Color4fSSE(value(random), value(random), value(random), value(random));
}

double MeanSquaredError(const Image& a, const Image& b) {
  double sum = 0.0;
  for (int i = 0; i < a.width * a.height; ++i)
    for (int c = 0; c < 4; ++c) sum += std::pow(double(a.pixels[i][c]) - double(b.pixels[i][c]), 2.0);
  return sum / (a.width * a.height * 4);
}

}  // namespace

TEST(Wavelet, PaddingAndLevels) {
  struct Case {
    int width, height, paddedWidth, paddedHeight, maxLevels;
  };
  const Case cases[] = {
      {100, 50, 128, 64, 6}, {64, 64, 64, 64, 6}, {65, 64, 128, 64, 6}, {1, 1, 64, 64, 6}, {192, 64, 192, 64, 6},
  };
  for (const Case& c : cases) {
    Wavelet_Daub97_Fast<Color4fSSE> wavelet;
    ASSERT_TRUE(wavelet.Init(c.width, c.height, 6));
    EXPECT_EQ(wavelet.GetPaddedWidth(), c.paddedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(wavelet.GetPaddedHeight(), c.paddedHeight) << c.width << "x" << c.height;
    EXPECT_EQ(wavelet.GetMaxLevels(), c.maxLevels) << c.width << "x" << c.height;
    EXPECT_EQ(wavelet.GetLevelsTransformed(), 0);
  }
}

TEST(Wavelet, ConstantImageHasNoDetailAndMisuseIsReported) {
  Wavelet_Daub97_Fast<Color4fSSE> wavelet;
  ASSERT_TRUE(wavelet.Init(64, 64, 6));
  const Color4fSSE c(0.25f, 0.5f, 2.0f, 1.0f);
  for (int i = 0; i < 64 * 64; ++i) wavelet.GetData()[i] = c;
  ASSERT_TRUE(wavelet.Forward(6));
  EXPECT_EQ(wavelet.GetLevelsTransformed(), 6);
  float largestDetail = 0.0f;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (x > 0 || y > 0)
        for (int ch = 0; ch < 4; ++ch) largestDetail = std::max(largestDetail, std::fabs(wavelet.GetData()[y * 64 + x][ch]));
  EXPECT_LT(largestDetail, 1e-4f);
  // Each 1-D level has a DC gain of sqrt(2), so six 2-D levels gather 2^6 c
  // in the coarsest low-pass coefficient.
  EXPECT_NEAR(wavelet.GetData()[0].b, 64.0f * c.b, 1e-2f);
  EXPECT_NEAR(wavelet.GetData()[0].r, 64.0f * c.r, 1e-2f);

  EXPECT_FALSE(wavelet.Threshold(0.1f, 6));
  EXPECT_TRUE(wavelet.Threshold(0.1f, 5));

  RecordingAssertHandler asserts;
  wavelet.Forward(1);
  ASSERT_EQ(asserts.expressions.size(), 1u);
  EXPECT_EQ(asserts.expressions[0], "_levels_transformed==0");
  wavelet.Inverse(1);
  wavelet.Inverse(2);
  ASSERT_EQ(asserts.expressions.size(), 2u);
  EXPECT_EQ(asserts.expressions[1], "nLevels <= _levels_transformed");
}

TEST(ToneMapDenoise, ZeroThresholdReconstructsTheImage) {
  const std::pair<int, int> sizes[] = {{100, 50}, {64, 64}, {65, 64}, {3, 130}};
  for (const auto& [width, height] : sizes) {
    ToneMapDenoise denoise;
    denoise.InitSession(width, height);
    Image in(width, height), out(width, height);
    FillRandom(in, width * 31 + height, -1.0f, 4.0f);
    denoise.MapColors(in.pixels, out.pixels);
    float worst = 0.0f;
    for (int i = 0; i < width * height; ++i)
      for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::fabs(out.pixels[i][c] - in.pixels[i][c]) / std::max(1.0f, std::fabs(in.pixels[i][c])));
    EXPECT_LT(worst, 1e-5f) << width << "x" << height;
  }
}

TEST(ToneMapDenoise, ThresholdRemovesNoiseButKeepsFlatImages) {
  const int w = 64, h = 64;
  Image clean(w, h, Color4fSSE(0.5f, 0.4f, 0.3f, 1.0f));
  Image noisy(w, h);
  FillRandom(noisy, 7, -0.004f, 0.004f);
  for (int i = 0; i < w * h; ++i) noisy.pixels[i] += clean.pixels[i];

  ToneMapDenoise denoise;
  denoise.SetThreshold(0.0099999f);
  denoise.InitSession(w, h);
  denoise.InitPass(4);
  Image flat(w, h);
  denoise.MapColors(clean.pixels, flat.pixels);
  EXPECT_LT(MeanSquaredError(flat, clean), 1e-10);

  const double before = MeanSquaredError(noisy, clean);
  denoise.MapColors(noisy.pixels, noisy.pixels);
  EXPECT_LT(MeanSquaredError(noisy, clean), before / 4.0);
}

TEST(ToneMapDenoise, SubSampledPassesPassTheImageThroughAndFullPassesFilter) {
  const int w = 20, h = 12;
  Image noisy(w, h);
  FillRandom(noisy, 11, 0.0f, 1.0f);
  struct Case {
    int pass;
    bool inPlace;
    bool filtered;
  } cases[] = {{-1, false, false}, {-4, false, false}, {-2, true, false}, {0, false, true}};
  for (const Case& c : cases) {
    ToneMapDenoise denoise;
    denoise.SetThreshold(0.5f);
    denoise.InitSession(w, h);
    denoise.InitPass(c.pass);
    Image in(w, h), out(w, h, Color4fSSE(9, 9, 9, 9));
    for (int i = 0; i < w * h; ++i) in.pixels[i] = noisy.pixels[i];
    denoise.MapColors(in.pixels, c.inPlace ? in.pixels : out.pixels);
    const double change = MeanSquaredError(c.inPlace ? in : out, noisy);
    if (c.filtered) {
      EXPECT_GT(change, 0.0) << c.pass;
    } else {
      EXPECT_EQ(change, 0.0) << c.pass;
    }
  }
}

// The bands on several threads compute every value as one thread does:
// the same bytes for sizes whose rows and noise blocks do not divide among
// the threads, at a first pass (noise from the details) and at the pass
// after it (noise from the change between the two).
TEST(ToneMapDenoise, BandsOnThreadsGiveTheBytesOfOneThread) {
  ImgOpWorkDispatch serial, threaded;
  ASSERT_TRUE(serial.InitWith(false, nullptr));
  ProcessorInfo processors;
  processors.processorPackageCount = 1;
  processors.processorCoreCount = 4;
  ASSERT_TRUE(threaded.InitWith(true, &processors));
  ASSERT_EQ(threaded.GetNumThreads(), 3);
  const std::pair<int, int> sizes[] = {{100, 50}, {3, 130}, {97, 211}};
  for (const auto& [width, height] : sizes) {
    ToneMapDenoise one, many;
    one.UsePool(&serial);
    many.UsePool(&threaded);
    for (ToneMapDenoise* denoise : {&one, &many}) {
      denoise->SetThreshold(0.5f);
      denoise->InitSession(width, height);
    }
    for (int pass = 3; pass <= 4; ++pass) {
      Image in(width, height), outOne(width, height), outMany(width, height);
      FillRandom(in, static_cast<unsigned>(width * 7 + height + pass), 0.0f, 1.0f);
      one.InitPass(pass);
      many.InitPass(pass);
      one.MapColors(in.pixels, outOne.pixels);
      many.MapColors(in.pixels, outMany.pixels);
      EXPECT_EQ(std::memcmp(outOne.pixels, outMany.pixels, sizeof(Color4fSSE) * width * height), 0)
          << width << "x" << height << " pass " << pass;
      EXPECT_GT(MeanSquaredError(outOne, in), 0.0) << "the threshold filters";
    }
  }
}

TEST(ToneMapDenoise, SessionLifecycle) {
  ToneMapDenoise denoise;
  EXPECT_EQ(denoise.GetLevels(), 6);
  EXPECT_EQ(denoise.GetThreshold(), 0.0f);
  Image in(4, 4, Color4fSSE(1, 1, 1, 1)), out(4, 4, Color4fSSE(9, 9, 9, 9));
  denoise.MapColors(in.pixels, out.pixels);
  EXPECT_EQ(out.At(2, 2).r, 9.0f) << "nothing before InitSession";

  denoise.InitSession(4, 4);
  ASSERT_NE(denoise.GetWavelet(), nullptr);
  denoise.InitSession(100, 50);
  EXPECT_EQ(denoise.GetWavelet()->GetWidth(), 100);
  EXPECT_EQ(denoise.GetWavelet()->GetPaddedWidth(), 128);
  EXPECT_EQ(denoise.GetWavelet()->GetPaddedHeight(), 64);

  denoise.Shutdown();
  EXPECT_EQ(denoise.GetWavelet(), nullptr);
  denoise.MapColors(in.pixels, out.pixels);
  EXPECT_EQ(out.At(2, 2).r, 9.0f) << "nothing after Shutdown";
}

// From the second pass of a run on, the noise is measured by how much each
// block changed since the pass before: a fine checker that no longer
// changes (texture detail, converged pixels) keeps every value, while the
// same checker under noise that changes from pass to pass loses most of it.
TEST(ToneMapDenoise, ChangesSinceThePassBeforeMeasureTheNoise) {
  const int w = 64, h = 64;
  Image checker(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = (x + y) % 2 == 0 ? 0.8f : 0.2f;
      checker.At(x, y) = Color4fSSE(v, v, v, 1.0f);
    }
  ToneMapDenoise denoise;
  denoise.SetThreshold(0.0099999f);
  denoise.InitSession(w, h);
  Image out(w, h);
  for (int pass = 4; pass <= 5; ++pass) {
    denoise.InitPass(pass);
    Image in(w, h);
    for (int i = 0; i < w * h; ++i) in.pixels[i] = checker.pixels[i];
    denoise.MapColors(in.pixels, out.pixels);
  }
  EXPECT_LT(MeanSquaredError(out, checker), 1e-10);

  Image noise(w, h);
  double before = 0.0;
  for (int pass = 6; pass <= 7; ++pass) {
    FillRandom(noise, pass, -0.002f, 0.002f);
    Image in(w, h);
    for (int i = 0; i < w * h; ++i) in.pixels[i] = checker.pixels[i] + noise.pixels[i];
    before = MeanSquaredError(in, checker);
    denoise.InitPass(pass);
    denoise.MapColors(in.pixels, out.pixels);
  }
  EXPECT_LT(MeanSquaredError(out, checker), before / 2.0);
}

// A pass number that does not grow starts a new run, whose pictures are
// never measured against the run before: a run restarted at 0 and mapped
// first at pass 5, or a pass mapped again after a restart, is filtered as
// a fresh tone map filters it.
TEST(ToneMapDenoise, ARestartedRunForgetsThePicturesOfTheRunBefore) {
  struct Case {
    const char* name;
    std::vector<int> restart;  // the passes set after the run before; the last is mapped
  };
  const Case cases[] = {{"FromZero", {0, 1, 2, 5}}, {"SamePass", {4}}};
  const int w = 64, h = 64;
  for (const Case& c : cases) {
    ToneMapDenoise restarted, fresh;
    for (ToneMapDenoise* denoise : {&restarted, &fresh}) {
      denoise->SetThreshold(10.0f);  // the measured noise bounds it
      denoise->InitSession(w, h);
    }
    Image in(w, h), out(w, h), expected(w, h);
    for (int pass = 3; pass <= 4; ++pass) {
      restarted.InitPass(pass);
      FillRandom(in, pass, 0.2f, 0.4f);
      restarted.MapColors(in.pixels, out.pixels);
    }
    for (int pass : c.restart) restarted.InitPass(pass);
    FillRandom(in, 9, 0.2f, 0.4f);
    restarted.MapColors(in.pixels, out.pixels);
    fresh.InitPass(c.restart.back());
    FillRandom(in, 9, 0.2f, 0.4f);
    fresh.MapColors(in.pixels, expected.pixels);
    EXPECT_EQ(0, std::memcmp(out.pixels, expected.pixels, sizeof(Color4fSSE) * w * h)) << c.name;
  }
}
