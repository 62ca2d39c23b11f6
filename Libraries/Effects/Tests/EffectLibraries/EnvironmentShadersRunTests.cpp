// The plug-in's sky, fog and background textures run on the ray-tracing
// stand-in from the libraries' own code: every case one pixel. The physical
// sky is checked against the render library's daylight model it must match.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <Orvex/Render/PhysicalSky.h>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

using Rgb = std::array<float, 3>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------------------
// Physical sky: pixel i shows the sky along q[i].xyz for ray class n[i].x.

constexpr const char* kSkyEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  accumulate(0, TexturePhysicalSky_SkyColor(q[i].xyz, n[i].x));
}
)";

constexpr int kCamera = 5, kGI = 2, kReflect = 0;

struct SkySetting {
  const char* name;
  Vector3f sun;
  float turbidity;
};

class PhysicalSkyShader : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code, {{"TexturePhysicalSky", "SkyColor"}}, kSkyEntry);
    sky_ = Render::CreateNewPhysicalSky();
    ASSERT_NE(sky_, nullptr);
  }
  void TearDown() override {
    if (sky_ != nullptr) sky_->DeleteThis();
    StandInRun::TearDown();
  }

  // The model set up as the environment translator does (horizon 0, no
  // fade, black ground, no saturation change or shift) and its numbers
  // handed to the shader with the colour scale.
  void Hand(const SkySetting& setting, float scale, bool sunDisc) {
    sky_->InitParams(setting.sun, setting.turbidity, 0.0f, 0.0f, Color3f(0.0f, 0.0f, 0.0f), 1.0f, 0.0f);
    Color3f perez[5];
    ASSERT_TRUE(sky_->GetPerezConstants_xyY(perez));
    const char* names[5] = {"A", "B", "C", "D", "E"};
    for (int k = 0; k < 5; ++k) Set(std::string("TexturePhysicalSky_m_vPerez") + names[k], Rgb{perez[k].r, perez[k].g, perez[k].b});
    const Vector3f sun = sky_->GetSunDirection();
    const Color3f zenith = sky_->GetZenithColor_xyY();
    const Color3f solar = sky_->GetSolarRadiance_rgb();
    Set("TexturePhysicalSky_m_fAzimuthOffset", 0.0f);
    Set("TexturePhysicalSky_m_vSunDir", Rgb{sun.x, sun.y, sun.z});
    Set("TexturePhysicalSky_m_vZenithColor", Rgb{zenith.r, zenith.g, zenith.b});
    Set("TexturePhysicalSky_m_fColorScale", scale);
    Set("TexturePhysicalSky_m_sunColor", Rgb{solar.r, solar.g, solar.b});
    Set("TexturePhysicalSky_m_sunColorIndirect", Rgb{solar.r * scale, solar.g * scale, solar.b * scale});
    Set("TexturePhysicalSky_m_cosSunGamma", sunDisc ? std::cos(sky_->GetSunAngularRadius()) : 1.1f);
    Set("TexturePhysicalSky_m_iZenithAxis", 2);
  }

  std::vector<Rgb> Sky(const std::vector<Vector3f>& directions, int rayClass = kCamera) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (const Vector3f& d : directions) {
      q.push_back({d.x, d.y, d.z, 0.0f});
      n.push_back({rayClass});
    }
    return RunCases(q, n);
  }

  Rgb Model(const Vector3f& d, bool sunDisc = false) {
    Color3f c(0.0f, 0.0f, 0.0f);
    sky_->ComputeSkyColor(d, c, sunDisc);
    return {c.r, c.g, c.b};
  }

  Render::PhysicalSky* sky_ = nullptr;
};

// Twenty directions over the upper hemisphere (a spiral from the horizon to
// near the zenith, all around).
std::vector<Vector3f> TwentyDirections() {
  std::vector<Vector3f> directions;
  for (int i = 0; i < 20; ++i) {
    const float z = 0.999f * float(i) / 19.0f;
    const float phi = 2.39996323f * float(i);
    const float r = std::sqrt(1.0f - z * z);
    directions.emplace_back(r * std::cos(phi), r * std::sin(phi), z);
  }
  return directions;
}

void ExpectRelative(const Rgb& actual, const Rgb& expected, double relative, const std::string& where) {
  const double largest = std::max({std::abs(expected[0]), std::abs(expected[1]), std::abs(expected[2])});
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(actual[c], expected[c], relative * std::max(largest, 1e-6)) << where << " channel " << c;
}

const SkySetting kSkies[] = {{"high sun, clear", Vector3f(0.3f, 0.4f, 0.6f).Normalized(), 3.0f},
                             {"low sun, hazy", Vector3f(-0.7f, 0.6f, 0.17f).Normalized(), 6.0f},
                             {"zenith sun, very clear", Vector3f(0.0f, 0.0f, 1.0f), 2.0f}};

// The shader's sky equals the render library's at twenty directions (within
// 1e-3 of the colour's largest channel), at colour scale 1 and scaled.
TEST_F(PhysicalSkyShader, MatchesTheRenderLibrarysSkyAtTwentyDirections) {
  for (const SkySetting& setting : kSkies) {
    for (float scale : {1.0f, 0.05f}) {
      SCOPED_TRACE(::testing::Message() << setting.name << ", scale " << scale);
      Hand(setting, scale, false);
      const std::vector<Vector3f> directions = TwentyDirections();
      const std::vector<Rgb> colours = Sky(directions);
      for (size_t i = 0; i < directions.size(); ++i) {
        Rgb expected = Model(directions[i]);
        for (float& c : expected) c *= scale;
        ASSERT_GT(expected[1], 0.0f) << i;
        ExpectRelative(colours[i], expected, 1e-3, "direction " + std::to_string(i));
      }
    }
  }
}

// Below the horizon the ground is black; exactly at the horizon the sky
// colour shows (no fade).
TEST_F(PhysicalSkyShader, BelowTheHorizonIsBlackAndTheHorizonTakesTheSky) {
  Hand(kSkies[0], 1.0f, true);
  const std::vector<Vector3f> below = {{1.0f, 0.0f, -0.001f}, {0.0f, 0.6f, -0.8f}, {0.0f, 0.0f, -1.0f}, {-0.3f, -0.3f, -0.2f}};
  for (const Rgb& c : Sky(below)) EXPECT_EQ(c, (Rgb{0.0f, 0.0f, 0.0f}));
  const Vector3f horizon(0.6f, -0.8f, 0.0f);
  const Rgb atHorizon = Sky({horizon})[0];
  EXPECT_GT(atHorizon[1], 0.0f);
  ExpectRelative(atHorizon, Model(horizon), 1e-3, "horizon");
}

// Inside the sun disc camera and specular rays see the solar radiance
// times the scale, indirect diffuse rays the indirect sun colour; with the
// disc off (cosine 1.1) the sky shows there.
TEST_F(PhysicalSkyShader, TheSunDiscShowsTheSolarRadianceByRayClass) {
  const float scale = 0.05f;
  Hand(kSkies[0], scale, true);
  const Vector3f sun = sky_->GetSunDirection();
  const Color3f solar = sky_->GetSolarRadiance_rgb();
  ASSERT_GT(solar.g, 0.0f);
  const Rgb scaled{solar.r * scale, solar.g * scale, solar.b * scale};
  for (int rayClass : {kCamera, kReflect}) ExpectRelative(Sky({sun}, rayClass)[0], scaled, 1e-5, "class " + std::to_string(rayClass));
  ExpectRelative(Sky({sun}, kGI)[0], scaled, 1e-5, "indirect");
  // The indirect colour is the one handed over, not the scaled radiance.
  Set("TexturePhysicalSky_m_sunColorIndirect", Rgb{1.0f, 2.0f, 3.0f});
  ExpectRelative(Sky({sun}, kGI)[0], Rgb{1.0f, 2.0f, 3.0f}, 1e-6, "indirect colour");
  // Just outside the disc, and anywhere with the disc off: the sky.
  Hand(kSkies[0], scale, false);
  Rgb expected = Model(sun);
  for (float& c : expected) c *= scale;
  ExpectRelative(Sky({sun})[0], expected, 1e-3, "disc off");
}

// An infinite or not-a-number colour scale (an energy scale of 0) and
// non-finite numbers from the model give 0, never a non-number.
TEST_F(PhysicalSkyShader, NonFiniteResultsAreWrittenAsZero) {
  for (float scale : {kInf, kNaN}) {
    Hand(kSkies[0], scale, true);
    const Vector3f sun = sky_->GetSunDirection();
    std::vector<Vector3f> directions = TwentyDirections();
    directions.push_back(sun);
    for (int rayClass : {kCamera, kGI})
      for (const Rgb& c : Sky(directions, rayClass))
        for (float channel : c) {
          EXPECT_TRUE(std::isfinite(channel)) << "scale " << scale;
          EXPECT_GE(channel, 0.0f);
        }
  }
  Hand(kSkies[0], 1.0f, false);
  Set("TexturePhysicalSky_m_vZenithColor", Rgb{kNaN, 0.3f, kInf});
  for (const Rgb& c : Sky(TwentyDirections())) EXPECT_EQ(c, (Rgb{0.0f, 0.0f, 0.0f}));
}

// With zenith axis 1 the zenith is the second axis (model (x, y, z) is seen
// along (x, z, -y)); the azimuth offset turns the sky about the zenith.
TEST_F(PhysicalSkyShader, ZenithAxisAndAzimuthOffsetMoveTheSky) {
  Hand(kSkies[1], 1.0f, false);
  const std::vector<Vector3f> model = TwentyDirections();
  std::vector<Vector3f> yUp, turned;
  const float offset = 0.7f;
  for (const Vector3f& m : model) {
    yUp.emplace_back(m.x, m.z, -m.y);
    // Turned back by the offset: the shader turns it forward again.
    turned.emplace_back(std::cos(offset) * m.x + std::sin(offset) * m.y, -std::sin(offset) * m.x + std::cos(offset) * m.y, m.z);
  }
  Set("TexturePhysicalSky_m_iZenithAxis", 1);
  const std::vector<Rgb> seenYUp = Sky(yUp);
  Set("TexturePhysicalSky_m_iZenithAxis", 2);
  Set("TexturePhysicalSky_m_fAzimuthOffset", offset);
  const std::vector<Rgb> seenTurned = Sky(turned);
  for (size_t i = 0; i < model.size(); ++i) {
    ExpectRelative(seenYUp[i], Model(model[i]), 1e-3, "y up " + std::to_string(i));
    ExpectRelative(seenTurned[i], Model(model[i]), 1e-3, "turned " + std::to_string(i));
  }
}

// ---------------------------------------------------------------------------
// Fog and the environment gradient: pixel i computes case n[i].x at q[i].

constexpr const char* kFogEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  vec3 r = vec3(-1.0);
  if (n[i].x == 0) r = vec3(TolvekAtmosphereFog_Transmittance(q[i].x), 0.0, 0.0);
  if (n[i].x == 1) r = TolvekAtmosphereFog_Color();
  if (n[i].x == 2) r = TextureEnvironmentGradientColor_ColorOf(q[i].xyz);
  accumulate(0, r);
}
)";

class FogAndGradient : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {{"TextureEnvironmentGradientColor.m_vColors", 3}, {"TextureEnvironmentGradientColor.m_fAngle", 3}});
    Use(code,
        {{"TolvekAtmosphereFog", "Transmittance"},
         {"TolvekAtmosphereFog", "Color"},
         {"TextureEnvironmentGradientColor", "ColorOf"}},
        kFogEntry);
  }
  // The fog as the translator sets it (the near distance, both percentages
  // and the inverse of the ranges' difference; the far values themselves
  // are not read).
  void Fog(float near, float nearPct, float farPct, float inverse, int exponential = 0) {
    Set("TolvekAtmosphereFog_m_fNearDist", near);
    Set("TolvekAtmosphereFog_m_fNearPct", nearPct);
    Set("TolvekAtmosphereFog_m_fFarMinusNearPct", farPct - nearPct);
    Set("TolvekAtmosphereFog_m_fFarMinusNearDistInv", inverse);
    Set("TolvekAtmosphereFog_m_iDoExponential", exponential);
  }
  std::vector<float> Transmittances(const std::vector<float>& distances) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (float d : distances) {
      q.push_back({d, 0.0f, 0.0f, 0.0f});
      n.push_back({0});
    }
    std::vector<float> result;
    for (const Rgb& c : RunCases(q, n)) result.push_back(c[0]);
    return result;
  }
  // The gradient's colour at each elevation (degrees).
  std::vector<Rgb> Gradient(const std::vector<float>& elevations) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (float e : elevations) {
      const float a = e * kPi / 180.0f;
      q.push_back({0.6f * std::cos(a), 0.8f * std::cos(a), std::sin(a), 0.0f});
      n.push_back({2});
    }
    return RunCases(q, n);
  }
  void Stops(const std::vector<Rgb>& colours, const std::vector<float>& angles, int count) {
    std::vector<float> c, a;
    for (const Rgb& colour : colours) c.insert(c.end(), colour.begin(), colour.end());
    SetVec3s("TextureEnvironmentGradientColor_m_vColors", c);
    qvUniform1fv(At("TextureEnvironmentGradientColor_m_fAngle"), static_cast<QVsizei>(angles.size()), angles.data());
    Set("TextureEnvironmentGradientColor_m_iColorCount", count);
  }
};

// Near 10, far 30, from 20 % to 80 %: the fog amount ramps linearly between
// them and stays constant beyond; transmittance is 1 - amount.
TEST_F(FogAndGradient, FogRampsLinearlyBetweenNearAndFar) {
  Fog(10.0f, 20.0f, 80.0f, 1.0f / 20.0f);
  const std::vector<float> distances = {0.0f, 10.0f, 15.0f, 20.0f, 30.0f, 500.0f, kInf};
  const std::vector<float> expected = {0.8f, 0.8f, 0.65f, 0.5f, 0.2f, 0.2f, 0.2f};
  const std::vector<float> kept = Transmittances(distances);
  for (size_t i = 0; i < distances.size(); ++i) EXPECT_NEAR(kept[i], expected[i], 1e-5f) << "distance " << distances[i];
}

// Exponential: (1 - e^(-3 r)) / (1 - e^-3) of the same ramp r, the same end
// values.
TEST_F(FogAndGradient, ExponentialFogKeepsTheEndValues) {
  Fog(10.0f, 20.0f, 80.0f, 1.0f / 20.0f, 1);
  const std::vector<float> distances = {5.0f, 10.0f, 15.0f, 20.0f, 30.0f, 40.0f};
  const std::vector<float> kept = Transmittances(distances);
  for (size_t i = 0; i < distances.size(); ++i) {
    const double r = std::clamp((distances[i] - 10.0) / 20.0, 0.0, 1.0);
    const double shaped = (1.0 - std::exp(-3.0 * r)) / (1.0 - std::exp(-3.0));
    EXPECT_NEAR(kept[i], 1.0 - (0.2 + 0.6 * shaped), 1e-5) << "distance " << distances[i];
  }
}

// Equal near and far ranges: the inverse arrives huge, infinite or not a
// number; each is a step at the near distance, never a non-number.
TEST_F(FogAndGradient, EqualRangesGiveAStepAtTheNearDistance) {
  for (float inverse : {1.0e6f, 1.0e30f, kInf, kNaN}) {
    SCOPED_TRACE(inverse);
    Fog(10.0f, 20.0f, 80.0f, inverse);
    const std::vector<float> kept = Transmittances({0.0f, 9.99f, 10.0f, 10.01f, 1000.0f, kInf});
    const std::vector<float> expected = {0.8f, 0.8f, 0.8f, 0.2f, 0.2f, 0.2f};
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_NEAR(kept[i], expected[i], 1e-5f) << i;
  }
  // A distance that is not a number fades no further than the near amount.
  EXPECT_NEAR(Transmittances({kNaN})[0], 0.8f, 1e-6f);
}

// With 100 % at the far end the background (infinite distance) keeps
// nothing and takes the fog colour; non-numbers in the colour are 0.
TEST_F(FogAndGradient, TheBackgroundTakesTheFogColour) {
  Fog(0.0f, 0.0f, 100.0f, 0.01f);
  EXPECT_EQ(Transmittances({kInf})[0], 0.0f);
  Set("TolvekAtmosphereFog_m_vFogColor", Rgb{0.25f, kNaN, 2.0f});
  const Rgb colour = RunCases({{0.0f, 0.0f, 0.0f, 0.0f}}, {{1}})[0];
  EXPECT_EQ(colour, (Rgb{0.25f, 0.0f, 2.0f}));
}

// Two stops (10 and 60 degrees): constant below the first and above the
// last, linear between; three stops given out of order are taken by angle.
TEST_F(FogAndGradient, EnvironmentGradientFollowsTheElevation) {
  const Rgb red{1.0f, 0.0f, 0.0f}, blue{0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f};
  Stops({red, blue, green}, {10.0f, 60.0f, -90.0f}, 2);
  const std::vector<Rgb> two = Gradient({-45.0f, 0.0f, 10.0f, 35.0f, 60.0f, 85.0f});
  const std::vector<Rgb> twoExpected = {red, red, red, {0.5f, 0.0f, 0.5f}, blue, blue};
  for (size_t i = 0; i < two.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(two[i][c], twoExpected[i][c], 1e-4f) << "two stops, case " << i;
  Stops({blue, red, green}, {60.0f, 10.0f, 30.0f}, 3);
  const std::vector<Rgb> three = Gradient({0.0f, 20.0f, 30.0f, 45.0f, 70.0f});
  const std::vector<Rgb> threeExpected = {red, {0.5f, 0.5f, 0.0f}, green, {0.0f, 0.5f, 0.5f}, blue};
  for (size_t i = 0; i < three.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(three[i][c], threeExpected[i][c], 1e-4f) << "three stops, case " << i;
  Stops({green, red, blue}, {0.0f, 0.0f, 0.0f}, 1);
  for (const Rgb& c : Gradient({-30.0f, 0.0f, 50.0f})) EXPECT_EQ(c, green);
}

// ---------------------------------------------------------------------------
// Four-point gradient and wallpaper at screen positions.

constexpr const char* kScreenEntry = R"(
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  vec4 r = vec4(-1.0);
  if (n[i].x == 0) r = TolvekShaders_FourCorners(q[i].xy, vec4(1.0, 0.0, 0.0, 1.0), vec4(0.0, 1.0, 0.0, 1.0),
                                                 vec4(0.0, 0.0, 1.0, 1.0), vec4(1.0, 1.0, 1.0, 1.0));
  if (n[i].x == 1) r = TextureScreenWallpaper_Wallpaper(q[i].xy, q[i].zw);
  accumulate(0, r.rgb);
}
)";

class ScreenBackgrounds : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code, {{"TolvekShaders", "FourCorners"}, {"TextureScreenWallpaper", "Wallpaper"}}, kScreenEntry);
  }
  std::vector<float> Wallpaper(const std::vector<std::array<float, 2>>& screen, float width, float height) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (const auto& s : screen) {
      q.push_back({s[0], s[1], width, height});
      n.push_back({1});
    }
    std::vector<float> result;
    for (const Rgb& c : RunCases(q, n)) result.push_back(c[0]);
    return result;
  }
};

// Colour 0 top-right, 1 bottom-right, 2 top-left, 3 bottom-left; bilinear
// between (v up).
TEST_F(ScreenBackgrounds, FourPointGradientIsBilinearBetweenItsCorners) {
  const std::vector<std::array<float, 4>> q = {{1, 1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0, 0},
                                               {0.5f, 1, 0, 0}, {0.25f, 0, 0, 0}, {-1, 2, 0, 0}};
  const std::vector<Rgb> expected = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f},
                                     {0.5f, 0, 0.5f}, {0.75f, 1, 0.75f}, {0, 0, 1}};
  const std::vector<Rgb> colours = RunCases(q, std::vector<std::vector<int>>(q.size(), {0}));
  for (size_t i = 0; i < q.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(colours[i][c], expected[i][c], 1e-6f) << "case " << i;
}

// Stretched, the bitmap covers the image; centred, it sits at its pixel
// size in the middle with the background colour around; without a bitmap
// the background colour shows.
TEST_F(ScreenBackgrounds, WallpaperStretchedCentredOrAbsent) {
  Set("TextureScreenWallpaper_m_vBackgroundColor", Rgb{0.5f, 0.5f, 0.5f});
  const std::vector<float> empty = Wallpaper({{0.5f, 0.5f}, {0.1f, 0.9f}}, 100.0f, 50.0f);
  for (float v : empty) EXPECT_EQ(v, 0.5f);

  // Texel (x, y), y from the bottom row, holds 10 y + x + 1.
  SetTable("TextureScreenWallpaper_m_sBitmap", 4, 2, {1, 2, 3, 4, 11, 12, 13, 14});
  SetVec2s("TextureScreenWallpaper_m_vBitmapDimension", {4.0f, 2.0f});
  Set("TextureScreenWallpaper_m_iStretchToFit", 1);
  const std::vector<float> stretched = Wallpaper({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}, {0.6f, 0.7f}}, 100.0f, 50.0f);
  EXPECT_EQ(stretched, (std::vector<float>{1.0f, 4.0f, 11.0f, 13.0f}));

  // Centred on a 100 x 50 image: pixels 48 to 52 across, 24 to 26 up.
  Set("TextureScreenWallpaper_m_iStretchToFit", 0);
  const std::vector<float> centred =
      Wallpaper({{0.485f, 0.49f}, {0.515f, 0.49f}, {0.485f, 0.51f}, {0.515f, 0.51f}, {0.475f, 0.5f}, {0.525f, 0.5f},
                 {0.5f, 0.47f}, {0.5f, 0.53f}, {0.1f, 0.1f}},
                100.0f, 50.0f);
  EXPECT_EQ(centred, (std::vector<float>{1.0f, 4.0f, 11.0f, 14.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
