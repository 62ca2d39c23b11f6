/*
 * Checks an analytic sky through its public calls: colours for single directions, a bake into a
 * texture and an importance sampler with or without the sun disc. InitParams sets the sun,
 * turbidity, horizon, ground and colour adjustments, and later calls read that state, so a test
 * initialises again whenever it changes a parameter. Expected values come from relations the model
 * must satisfy, such as the zenith luminance, or from ComputeSkyColor itself, which serves as the
 * reference for the baked pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IQVTexImage2D.h>

#include "Orvex/Render/PhysicalSky.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

// Normalised, this is about (0.384, 0.512, 0.768), a sun some 40 degrees from the zenith and well
// clear of the horizon.
const Vector3f kSun = Vector3f(0.3f, 0.4f, 0.6f).Normalized();

class PhysicalSkyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveAssertHandler(0, nullptr);
    sky = CreateNewPhysicalSky();
    ASSERT_NE(sky, nullptr);
  }
  void TearDown() override { sky->DeleteThis(); }
  // The defaults give a horizon at height 0, a narrow fade, full saturation and no colour shift.
  // It may be called repeatedly on the same sky, each call replacing the parameters.
  void Init(float horizon = 0.0f, float fade = 0.1f, float saturation = 1.0f, float shift = 0.0f) {
    sky->InitParams(kSun, 3.0f, horizon, fade, Color3f(0.2f, 0.3f, 0.4f), saturation, shift);
  }
  PhysicalSky* sky = nullptr;
};

}  // namespace

TEST_F(PhysicalSkyTest, HorizonRemappingAndSunBelowIt) {
  Init(0.0f);
  for (float z : {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f}) EXPECT_FLOAT_EQ(sky->RemapHeight(z), z);
  Init(0.5f);
  // Heights above and below the horizon are stretched separately, so that the horizon lands on 0
  // while 1 and -1 stay put. With the horizon at 0.5, 0.75 becomes 0.25 / 0.5 = 0.5, and -0.25
  // becomes -0.75 / 1.5 = -0.5.
  EXPECT_FLOAT_EQ(sky->RemapHeight(0.75f), 0.5f);
  EXPECT_FLOAT_EQ(sky->RemapHeight(0.5f), 0.0f);
  EXPECT_FLOAT_EQ(sky->RemapHeight(-0.25f), -0.5f);
  EXPECT_GT(sky->GetSolarRadiance_rgb().g, 0.0f);
  EXPECT_NEAR(sky->GetSunAngularRadius(), 0.0046524f, 1e-6f);

  // A sun at the horizon height: zenith angle π/2, no solar radiance.
  sky->InitParams(Vector3f(0.8f, 0.0f, 0.5f), 3.0f, 0.5f, 0.1f, Color3f(), 1.0f, 0.0f);
  EXPECT_EQ(sky->GetSolarRadiance_rgb(), Color3f(0, 0, 0));
  EXPECT_EQ(sky->GetSolarRadiance_xyY(), Color3f(0, 0, 0));
}

TEST_F(PhysicalSkyTest, ZenithAndSunDiscColours) {
  Init();
  // At the zenith the Perez ratio is 1: the luminance is the zenith luminance.
  Color3f zenith;
  EXPECT_FALSE(sky->ComputeSkyColor(Vector3f(0, 0, 1), zenith, true));
  Color3f xyz = zenith;
  xyz.RGBToXYZ();
  // The xyY colours keep luminance in b and the chromaticity x in r, whereas after RGBToXYZ the
  // luminance Y is in g. That is why g is compared with b here.
  EXPECT_NEAR(xyz.g, sky->GetZenithColor_xyY().b, 1e-3f * xyz.g);
  EXPECT_NEAR(xyz.r / (xyz.r + xyz.g + xyz.b), sky->GetZenithColor_xyY().r, 1e-4f);

  Color3f inDisc;
  // The return value tells whether the direction hit the sun disc. With the last argument false,
  // the same direction returns false and gives the sky colour alone.
  EXPECT_TRUE(sky->ComputeSkyColor(kSun, inDisc, true));
  EXPECT_EQ(inDisc, sky->GetSolarRadiance_rgb());
  Color3f nearSun, awayFromSun;
  EXPECT_FALSE(sky->ComputeSkyColor(kSun, nearSun, false));
  // Same height as the sun but the opposite azimuth, so only the angle to the sun differs, here
  // about 80 degrees. Any difference in brightness comes from the glow around the sun.
  EXPECT_FALSE(sky->ComputeSkyColor(Vector3f(-0.3f, -0.4f, 0.6f).Normalized(), awayFromSun, false));
  EXPECT_GT(nearSun.Intensity(), awayFromSun.Intensity());
  EXPECT_LT(nearSun.Intensity(), inDisc.Intensity());

  // The turbidity form with the sky's own turbidity gives the same colour.
  Color3f same;
  sky->ComputeSkyColor(kSun, 3.0f, same, false);
  EXPECT_EQ(same, nearSun);
  Color3f hazy;
  sky->ComputeSkyColor(Vector3f(0, 0, 1), 8.0f, hazy, false);
  EXPECT_FALSE(hazy == zenith);
}

TEST_F(PhysicalSkyTest, GroundFadeSaturationAndShift) {
  const Vector3f below = Vector3f(0.5f, 0.0f, -0.5f).Normalized();
  const Vector3f atHorizon(1.0f, 0.0f, 0.0f);
  // The sky must be initialised before its zenith colour is read, hence the lambda. The value
  // stays valid for the cases below, which vary only the fade and the shift.
  const float zenithY = [&] {
    Init();
    return sky->GetZenithColor_xyY().b;
  }();
  // A shift of 0.5 multiplies red by 1.5 and blue by 0.5 and leaves green alone. The last case
  // starts from white, to show that the ground colour replaces the given one even without a fade.
  const struct {
    float fade;
    float shift;
    Vector3f direction;
    Color3f given;
    Color3f expected;
  } cases[] = {
      // Far below the horizon: the ground radiance.
      {0.1f, 0.0f, below, Color3f(), Color3f(0.2f, 0.3f, 0.4f) * zenithY},
      {0.1f, 0.5f, below, Color3f(), Color3f(0.2f * 1.5f, 0.3f, 0.4f * 0.5f) * zenithY},
      {0.0f, 0.0f, below, Color3f(1, 1, 1), Color3f(0.2f, 0.3f, 0.4f) * zenithY},
  };
  for (const auto& c : cases) {
    Init(0.0f, c.fade, 1.0f, c.shift);
    Color3f colour = c.given;
    EXPECT_FALSE(sky->ComputeSkyColor(c.direction, colour, true));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], c.expected[i], 1e-4f * (1.0f + std::fabs(c.expected[i])));
  }
  // A direction at the horizon is sky, with a fade or without one.
  for (float shift : {0.5f, -0.5f}) {
    Init(0.0f, 0.1f, 1.0f, shift);
    Color3f faded;
    sky->ComputeSkyColor(atHorizon, faded, true);
    Init(0.0f, 0.0f, 1.0f, shift);
    // Starts from white, unlike the faded colour, so a direction at the horizon that left its
    // output untouched would be noticed.
    Color3f sharp(1, 1, 1);
    sky->ComputeSkyColor(atHorizon, sharp, true);
    EXPECT_GT(faded.g, 0.0f) << shift;
    EXPECT_EQ(sharp, faded) << shift;
  }
  // Inside the fade the colour lies between sky and ground.
  Init(0.0f, 0.5f);
  Color3f sky0, fading, ground;
  sky->ComputeSkyColor(Vector3f(1.0f, 0.0f, 0.001f).Normalized(), sky0, false);
  sky->ComputeSkyColor(Vector3f(1.0f, 0.0f, -0.2f).Normalized(), fading, false);
  sky->ComputeSkyColor(below, ground, false);
  // Sky or ground may be the brighter one, so the bounds are taken with fmin and fmax.
  EXPECT_GT(fading.g, std::fmin(sky0.g, ground.g));
  EXPECT_LT(fading.g, std::fmax(sky0.g, ground.g));
  // Saturation 0 leaves a grey.
  Init(0.0f, 0.1f, 0.0f);
  sky->ComputeSkyColor(Vector3f(0, 0, 1), sky0, false);
  EXPECT_NEAR(sky0.r, sky0.b, 1e-3f * sky0.g);
}

namespace {

// Records what the sky hands to a texture.
class RecordingTexture : public IQVTexImage2D {
 public:
  void Shutdown() override {}
  bool GenerateMipMaps() override { return true; }
  bool SetImage(int w, int h, TextureFormat f, int wrap_, int minF, int magF, void* data, bool) override {
    width = w, height = h, format = f, wrap = wrap_, minFilter = minF, magFilter = magF;
    const Color3f* c = static_cast<const Color3f*>(data);
    // Copies the pixels so the test can read them after the bake has returned. The data is taken
    // as three floats per pixel whatever the format says, which is why the test checks the format
    // as well.
    pixels.assign(c, c + static_cast<size_t>(w) * h);
    return true;
  }
  void SetWrapMode(int, int) override {}
  void SetMinFilter(int) override {}
  void SetMagFilter(int) override {}
  int GetWidth() override { return width; }
  int GetHeight() override { return height; }
  TextureFormat GetTextureFormat() override { return format; }
  _QVtexture* GetQVTexture() override { return nullptr; }

  int width = 0, height = 0, wrap = 0, minFilter = 0, magFilter = 0;
  TextureFormat format = kTF_None;
  std::vector<Color3f> pixels;
};

}  // namespace

TEST_F(PhysicalSkyTest, BakeSamplesRowsByZenithAngleAndColumnsByAzimuth) {
  Init();
  RecordingTexture texture;
  ASSERT_TRUE(sky->BakeToTexture(&texture, 4, 2, 0.5f, false, PhysicalSky::kZenithZ));
  EXPECT_EQ(texture.width, 4);
  EXPECT_EQ(texture.height, 2);
  EXPECT_EQ(texture.format, IQVTexImage::kTF_RGBFloat);
  EXPECT_EQ(texture.wrap, 0x2901);
  EXPECT_EQ(texture.minFilter, 0x2703);
  EXPECT_EQ(texture.magFilter, 0x2601);
  const float pi = 3.14159265f;
  // Rows are sampled at their centres: two rows over a zenith angle of pi give (i + 0.5) * pi / 2.
  const float thetas[] = {pi / 4, 3 * pi / 4};
  // Columns run against the azimuth, also at their centres: 2 pi - (j + 0.5) * pi / 2, so column 0
  // is at 7 pi / 4.
  const float phis[] = {7 * pi / 4, 5 * pi / 4, 3 * pi / 4, pi / 4};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Azimuth 0 points along -y and grows towards +x.
      const Vector3f dir(std::sin(phis[j]) * std::sin(thetas[i]), -std::cos(phis[j]) * std::sin(thetas[i]),
                         std::cos(thetas[i]));
      Color3f expected;
      sky->ComputeSkyColor(dir, expected, false);
      const Color3f& got = texture.pixels[static_cast<size_t>(i) * 4 + j];
      // The factor 0.5 is the scale passed to the bake.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k] * 0.5f, 1e-3f * (1.0f + expected[k])) << i << j;
    }
  }
  EXPECT_FALSE(sky->BakeToTexture(nullptr, 4, 2, 1.0f, false, PhysicalSky::kZenithZ));
}

TEST_F(PhysicalSkyTest, SamplerDrawsSkyAndSunDisc) {
  // Before initialisation the update asserts but still builds.
  EXPECT_TRUE(sky->UpdateImportanceSampler(1.0f, false, PhysicalSky::kZenithZ, true));
  Init();
  const int sequences = 4, length = 64;
  std::vector<Vector2f> samples;
  for (int i = 0; i < sequences * length; ++i)
    samples.emplace_back(std::fmod(i * 0.618034f, 2.0f) - 1.0f, std::fmod(i * 0.414214f, 2.0f) - 1.0f);
  std::vector<Vector3f> dirs(samples.size());
  std::vector<Color3f> colours(samples.size());
  // Fetched once and used after both updates below, so an update must refill this sampler rather
  // than replace it.
  IImportanceSamplerDirColor* sampler = sky->GetImportanceSampler();

  ASSERT_TRUE(sky->UpdateImportanceSampler(0.001f, false, PhysicalSky::kZenithZ, false));
  ASSERT_TRUE(sampler->WarpSamples(sequences, length, samples.data(), dirs.data(), colours.data()));
  for (size_t i = 0; i < dirs.size(); ++i) {
    EXPECT_NEAR(dirs[i].Length(), 1.0f, 1e-4f);
    EXPECT_LE(colours[i].r, 0.0f);  // sign flag cleared: red negated
    EXPECT_GE(colours[i].g, 0.0f);
  }

  ASSERT_TRUE(sky->UpdateImportanceSampler(0.001f, true, PhysicalSky::kZenithY, true));
  ASSERT_TRUE(sampler->WarpSamples(sequences, length, samples.data(), dirs.data(), colours.data()));
  // The second update puts the zenith on the y axis, which maps (x, y, z) to (x, z, -y). The sun
  // has to be turned the same way before it is compared with the drawn directions.
  const Vector3f sunYUp(kSun.x, kSun.z, -kSun.y);
  const float discCosine = std::cos(sky->GetSunAngularRadius());
  int suns = 0;
  for (size_t i = 0; i < dirs.size(); ++i) {
    // A direction lies in the disc when its cosine to the sun is at least that of the disc's
    // radius. The small slack absorbs float rounding.
    if (dirs[i].DotProd(sunYUp) >= discCosine - 1e-6f) {
      ++suns;
      EXPECT_GT(colours[i].g, 0.0f);
    }
    EXPECT_GE(colours[i].r, 0.0f);
  }
  // Some samples must hit the sun but not all, or the sky would never be drawn.
  EXPECT_GT(suns, 0);
  EXPECT_LT(suns, static_cast<int>(dirs.size()));
}
