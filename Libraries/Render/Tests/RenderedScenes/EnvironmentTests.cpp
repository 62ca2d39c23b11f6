// What the environment shows in pictures: depth fog over glowing strips at
// near, middle and far distances and over the background; an elevation
// gradient and the daylight sky seen through a perspective frustum, each
// pixel within the range its footprint's directions give, and the sun disc
// with the solar radiance; a screen wallpaper stretched over the picture or
// centred at its own size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>

#include <Orvex/Result.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/PhysicalSky.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
  }
  SceneBuilder scene;
};

// Fog from 10 % at distance 2 to 70 % at distance 8.
float FogAmount(float distance) { return (10.0f + 60.0f * std::clamp((distance - 2.0f) / 6.0f, 0.0f, 1.0f)) / 100.0f; }

}  // namespace

// Blue glowing strips at distances 1, 5 and 9 from the camera (before the
// fog starts, in the middle, past its end) and a green background with the
// fog on: each shows its colour mixed towards the fog colour by the fog's
// amount at its distance, the background by the far amount.
TEST_F(EnvironmentTest, FogFollowsTheRampBetweenItsPercentagesAndCoversTheBackground) {
  const TopDownView view{1.5f, 1.125f, 32, 24};
  ASSERT_TRUE(view.Apply(scene));
  const Vector3f fogColor(1.0f, 0.5f, 0.0f);
  const Vector3f glow(0.0f, 0.0f, 1.0f);
  const Vector3f background(0.0f, 1.0f, 0.0f);
  Effects::IShader* fog = scene.Make("TolvekAtmosphereFog", {{"m_vFogColor", fogColor},
                                                            {"m_fNearPct", 10.0f},
                                                            {"m_fFarPct", 70.0f},
                                                            {"m_fFarMinusNearPct", 60.0f},
                                                            {"m_fNearDist", 2.0f},
                                                            {"m_fFarDist", 8.0f},
                                                            {"m_fFarMinusNearDistInv", 1.0f / 6.0f}});
  ASSERT_NE(fog, nullptr);
  ASSERT_TRUE(scene.SetEnvironmentColor(background));
  ASSERT_TRUE(scene.Set(scene.Environment(), {{"m_iDoAtmosphere", 1}, {"m_rAtmosphereShader", fog}}));
  const float distance[3] = {1.0f, 5.0f, 9.0f};
  for (int k = 0; k < 3; ++k) {
    Entities::MaterialEffect* material = scene.AddMaterial(
        scene.Glow(scene.Color(glow)), {{"m_iMaxGIRays", 0}, {"m_iDoAtmosphere", 1}, {"m_rAtmosphereShader", fog}});
    ASSERT_NE(scene.AddMesh(MakePlane(0.5f), material,
                            Matrix34f(1, 0, 0, 0, 1.5f, 0, 0, 0, 1, -1.0f + static_cast<float>(k), 0, 10.0f - distance[k])),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(view.width, view.height));
  ASSERT_TRUE(scene.RenderPasses(1));

  int strips[3] = {};
  int around = 0;
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x) {
      Vector3f expected;
      if (view.Outside(x, y, -1.5f, 1.5f, -0.75f, 0.75f)) {
        expected = background * (1.0f - FogAmount(1.0e30f)) + fogColor * FogAmount(1.0e30f);
        ++around;
      } else {
        int k = 0;
        while (k < 3 && !view.Inside(x, y, -1.5f + static_cast<float>(k), -0.5f + static_cast<float>(k), -0.75f, 0.75f)) ++k;
        if (k == 3) continue;
        const float f = FogAmount(distance[k]);
        expected = glow * (1.0f - f) + fogColor * f;
        ++strips[k];
      }
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, expected.x, 1e-5f) << x << ", " << y;
      ASSERT_NEAR(mean.g, expected.y, 1e-5f) << x << ", " << y;
      ASSERT_NEAR(mean.b, expected.z, 1e-5f) << x << ", " << y;
    }
  for (int k = 0; k < 3; ++k) EXPECT_GE(strips[k], 40) << "strip " << k;
  EXPECT_GE(around, 100);
}

namespace {

// A camera at the origin looking along +y (z up) through the frustum
// [-0.8, 0.8] x [-0.6, 0.6] at distance 1: the picture point (X, Y) looks
// along (X, 1, Y).
const TopDownView kWindow{0.8f, 0.6f, 32, 24};

using DirectionColor = std::function<Vector3f(const Vector3f&)>;

struct BackgroundCase {
  const char* name;
  // Sets the environment texture; answers the colour of a direction.
  std::function<DirectionColor(SceneBuilder&)> setUp;
};

DirectionColor Gradient(SceneBuilder& scene) {
  // Stops at -10, 20 and 60 degrees, handed in a shuffled order; every
  // channel runs one way only, so a footprint's range lies between its
  // extreme elevations.
  const Vector3f colors[3] = {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
  const float angles[3] = {20.0f, 60.0f, -10.0f};
  Effects::IShader* gradient = scene.Make("TextureEnvironmentGradientColor", {{"m_iColorCount", 3}});
  for (int i = 0; i < 3 && gradient != nullptr; ++i) {
    Result result;
    EXPECT_TRUE(gradient->SetParameter(&result, "m_vColors", colors[i], i)) << result.ToString();
    EXPECT_TRUE(gradient->SetParameter(&result, "m_fAngle", angles[i], i)) << result.ToString();
  }
  EXPECT_TRUE(scene.Set(scene.Environment(), {{"m_rEnvironmentTexture", gradient}}));
  return [](const Vector3f& direction) {
    const Vector3f d = direction.Normalized();
    const float elevation = std::asin(std::clamp(d.z, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    const Vector3f low(0.0f, 0.0f, 1.0f), middle(0.5f, 0.5f, 0.5f), high(1.0f, 1.0f, 0.0f);
    if (elevation <= -10.0f) return low;
    if (elevation >= 60.0f) return high;
    if (elevation < 20.0f) return low + (middle - low) * ((elevation + 10.0f) / 30.0f);
    return middle + (high - middle) * ((elevation - 20.0f) / 40.0f);
  };
}

// The render library's sky model for a low hazy sun to the left of the
// view, handed to a "TexturePhysicalSky" as the environment translator does
// (colour scale 1/20), with or without the sun disc.
struct HandedSky {
  std::shared_ptr<Render::PhysicalSky> model;
  Effects::IShader* texture = nullptr;
  float scale = 0.05f;
};

HandedSky HandSky(SceneBuilder& scene, bool sunDisc) {
  HandedSky sky;
  sky.model = std::shared_ptr<Render::PhysicalSky>(Render::CreateNewPhysicalSky(), [](Render::PhysicalSky* s) {
    if (s != nullptr) s->DeleteThis();
  });
  if (sky.model == nullptr) {
    ADD_FAILURE() << "no sky model";
    return sky;
  }
  sky.model->InitParams(Vector3f(-0.7f, 0.6f, 0.17f).Normalized(), 6.0f, 0.0f, 0.0f, Color3f(0, 0, 0), 1.0f, 0.0f);
  Color3f perez[5];
  EXPECT_TRUE(sky.model->GetPerezConstants_xyY(perez));
  const Color3f zenith = sky.model->GetZenithColor_xyY();
  const Color3f solar = sky.model->GetSolarRadiance_rgb();
  ShaderInputs inputs = {{"m_vSunDir", sky.model->GetSunDirection()},
                         {"m_vZenithColor", Vector3f(zenith.r, zenith.g, zenith.b)},
                         {"m_fColorScale", sky.scale},
                         {"m_sunColor", Vector3f(solar.r, solar.g, solar.b)},
                         {"m_sunColorIndirect", Vector3f(solar.r, solar.g, solar.b) * sky.scale},
                         {"m_cosSunGamma", sunDisc ? std::cos(sky.model->GetSunAngularRadius()) : 1.1f}};
  const char* names[5] = {"m_vPerezA", "m_vPerezB", "m_vPerezC", "m_vPerezD", "m_vPerezE"};
  for (int k = 0; k < 5; ++k) inputs.emplace_back(names[k], Vector3f(perez[k].r, perez[k].g, perez[k].b));
  sky.texture = scene.Make("TexturePhysicalSky", inputs);
  EXPECT_TRUE(scene.Set(scene.Environment(), {{"m_rEnvironmentTexture", sky.texture}}));
  return sky;
}

DirectionColor Sky(SceneBuilder& scene) {
  const HandedSky sky = HandSky(scene, false);
  return [sky](const Vector3f& d) {
    Color3f c(0, 0, 0);
    if (sky.model != nullptr) sky.model->ComputeSkyColor(d.Normalized(), c, false);
    return Vector3f(c.r, c.g, c.b) * sky.scale;
  };
}

const BackgroundCase kBackgroundCases[] = {{"ElevationGradient", Gradient}, {"DaylightSky", Sky}};

class BackgroundTest : public EnvironmentTest, public ::testing::WithParamInterface<BackgroundCase> {};

std::string BackgroundName(const ::testing::TestParamInfo<BackgroundCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, BackgroundTest, ::testing::ValuesIn(kBackgroundCases), BackgroundName);

// Every pixel lies within the range of the colours of the directions its
// samples can take (a 5 x 5 grid over the pixel and the filter's reach),
// within a thousandth of that range's top.
TEST_P(BackgroundTest, PictureShowsTheColourOfEachPixelsDirections) {
  scene.LookAt(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
  ASSERT_NE(scene.UseLens("LensFrustumBased", {{"m_fFrustumLeft", -kWindow.halfWidth},
                                               {"m_fFrustumRight", kWindow.halfWidth},
                                               {"m_fFrustumBottom", -kWindow.halfHeight},
                                               {"m_fFrustumTop", kWindow.halfHeight},
                                               {"m_fFrustumNear", 1.0f}}),
            nullptr);
  const DirectionColor color = GetParam().setUp(scene);
  ASSERT_TRUE(scene.Open(kWindow.width, kWindow.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  // Also the picture's own range over the pixel centres, so that the
  // footprints' ranges can be seen to be narrow against it.
  double footprints = 0.0;
  float lowest = 1e30f;
  float highest = -1e30f;
  for (int y = 0; y < kWindow.height; ++y)
    for (int x = 0; x < kWindow.width; ++x) {
      const Vector3f centre = kWindow.Centre(x, y);
      Vector3f low(1e30f, 1e30f, 1e30f);
      Vector3f high(-1e30f, -1e30f, -1e30f);
      for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
          const Vector3f c = color(Vector3f(centre.x + 0.5f * static_cast<float>(i) * kWindow.PixelWidth(), 1.0f,
                                            centre.y + 0.5f * static_cast<float>(j) * kWindow.PixelHeight()));
          low = Vector3f(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
          high = Vector3f(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
        }
      const float slack = 1e-3f * std::max({high.x, high.y, high.z, 1e-3f});
      const Color4f mean = scene.Mean(x, y);
      const float seen[3] = {mean.r, mean.g, mean.b};
      const float lows[3] = {low.x, low.y, low.z};
      const float highs[3] = {high.x, high.y, high.z};
      float widest = 0.0f;
      for (int c = 0; c < 3; ++c) {
        ASSERT_GE(seen[c], lows[c] - slack) << x << ", " << y << " channel " << c;
        ASSERT_LE(seen[c], highs[c] + slack) << x << ", " << y << " channel " << c;
        widest = std::max(widest, highs[c] - lows[c]);
      }
      footprints += widest / static_cast<double>(kWindow.width * kWindow.height);
      const Vector3f at = color(Vector3f(centre.x, 1.0f, centre.y));
      lowest = std::min({lowest, at.x, at.y, at.z});
      highest = std::max({highest, at.x, at.y, at.z});
    }
  EXPECT_LT(footprints, 0.1 * (highest - lowest));
}

namespace {

struct WallpaperCase {
  const char* name;
  int stretch;
  int left, bottom, width, height;  // where the bitmap lies, in pixels (rows counted from the bottom)
};

const WallpaperCase kWallpaperCases[] = {{"Stretched", 1, 0, 0, 32, 24}, {"Centred", 0, 12, 9, 8, 6}};

class WallpaperTest : public EnvironmentTest, public ::testing::WithParamInterface<WallpaperCase> {};

std::string WallpaperName(const ::testing::TestParamInfo<WallpaperCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, WallpaperTest, ::testing::ValuesIn(kWallpaperCases), WallpaperName);

// A 2 x 2 bitmap as the screen's wallpaper in an empty scene: its quadrants
// over the picture (stretched) or over its own 8 x 6 pixels in the middle
// with the background colour around (centred). Pixels next to a border are
// left out (the filter reaches into the neighbours).
TEST_P(WallpaperTest, WallpaperCoversThePictureOrItsOwnSizeInTheMiddle) {
  const WallpaperCase& c = GetParam();
  const Vector3f texels[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 0)};
  const Vector3f background(0.2f, 0.3f, 0.4f);
  std::vector<float> rgba;
  for (const Vector3f& t : texels) rgba.insert(rgba.end(), {t.x, t.y, t.z, 1.0f});
  Effects::IShader* wallpaper = scene.Make("TextureScreenWallpaper", {{"m_sBitmap", scene.Bitmap(2, 2, rgba, QV_CLAMP_TO_EDGE)},
                                                                     {"m_vBackgroundColor", background},
                                                                     {"m_iStretchToFit", c.stretch},
                                                                     {"m_vBitmapDimension", Vector2f(8.0f, 6.0f)}});
  ASSERT_NE(wallpaper, nullptr);
  ASSERT_TRUE(scene.Set(scene.Environment(), {{"m_rEnvironmentTexture", wallpaper}}));
  ASSERT_TRUE((TopDownView{1.0f, 0.75f, 32, 24}).Apply(scene));
  ASSERT_TRUE(scene.Open(32, 24));
  ASSERT_TRUE(scene.RenderPasses(1));
  int quadrants[4] = {};
  int around = 0;
  for (int row = 0; row < 24; ++row)
    for (int x = 0; x < 32; ++x) {
      const int fromBottom = 23 - row;
      const int u = x - c.left;
      const int v = fromBottom - c.bottom;
      const bool inside = u >= 0 && u < c.width && v >= 0 && v < c.height;
      const bool nearBorder = u == -1 || u == 0 || u == c.width - 1 || u == c.width || u == c.width / 2 - 1 ||
                              u == c.width / 2 || v == -1 || v == 0 || v == c.height - 1 || v == c.height ||
                              v == c.height / 2 - 1 || v == c.height / 2;
      if (nearBorder && (inside || c.stretch == 0)) continue;
      Vector3f expected = background;
      if (inside) {
        const int q = (v < c.height / 2 ? 0 : 2) + (u < c.width / 2 ? 0 : 1);
        expected = texels[q];
        ++quadrants[q];
      } else {
        ++around;
      }
      const Color4f mean = scene.Mean(x, row);
      ASSERT_NEAR(mean.r, expected.x, 1e-5f) << x << ", " << row;
      ASSERT_NEAR(mean.g, expected.y, 1e-5f) << x << ", " << row;
      ASSERT_NEAR(mean.b, expected.z, 1e-5f) << x << ", " << row;
    }
  for (int q = 0; q < 4; ++q) EXPECT_GE(quadrants[q], 1) << "quadrant " << q;
  if (c.stretch == 0) { EXPECT_GE(around, 400); }
}

// A parallel view straight at the sun with the disc on: every camera ray
// lies inside the disc and sees the solar radiance times the scale.
TEST_F(EnvironmentTest, SunDiscShowsTheSolarRadianceToCameraRays) {
  const HandedSky sky = HandSky(scene, true);
  ASSERT_NE(sky.texture, nullptr);
  scene.LookAt(Vector3f(0, 0, 0), sky.model->GetSunDirection(), Vector3f(0, 0, 1));
  const TopDownView window{0.01f, 0.0075f, 8, 6};
  ASSERT_TRUE(window.UseLens(scene));
  ASSERT_TRUE(scene.Open(window.width, window.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  const Color3f solar = sky.model->GetSolarRadiance_rgb();
  const Vector3f expected = Vector3f(solar.r, solar.g, solar.b) * sky.scale;
  const float tolerance = 1e-5f * std::max({expected.x, expected.y, expected.z});
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, expected.x, tolerance) << x << ", " << y;
      ASSERT_NEAR(mean.g, expected.y, tolerance) << x << ", " << y;
      ASSERT_NEAR(mean.b, expected.z, tolerance) << x << ", " << y;
    }
}
