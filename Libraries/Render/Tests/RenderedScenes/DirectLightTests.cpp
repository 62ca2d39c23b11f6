// Direct light on rendered planes: a Lambertian plane of albedo rho under a
// directional light of colour E at angle theta shows rho E cos(theta) / pi;
// a box casts a sharp shadow with "ShadowSharp" (no acne on the lit plane)
// and none with "ShadowNull"; a point light without decay lights the plane
// by the cosine alone, whatever its distance.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWidth = 32;
constexpr int kHeight = 24;
const TopDownView kView{2.0f, 1.5f, kWidth, kHeight};

// The plane's material: Lambert of the albedo, lit directly only (no GI).
Entities::MaterialEffect* DirectOnlyMaterial(SceneBuilder& scene, float albedo) {
  return scene.AddMaterial(scene.Lambert(Vector3f(albedo, albedo, albedo)), {{"m_iMaxGIRays", 0}});
}

class DirectLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(kView.Apply(scene));
  }
  SceneBuilder scene;
};

struct DirectCase {
  const char* name;
  float albedo;
  Vector3f color;
  float degrees;  // angle between the light's direction and the plane's normal
};

const DirectCase kDirectCases[] = {
    {"Overhead", 0.8f, Vector3f(1.0f, 1.0f, 1.0f), 0.0f},
    {"Slanted30", 0.5f, Vector3f(2.0f, 1.0f, 0.5f), 30.0f},
    {"Slanted60", 1.0f, Vector3f(3.0f, 3.0f, 3.0f), 60.0f},
    {"Grazing85", 0.25f, Vector3f(4.0f, 2.0f, 1.0f), 85.0f},
};

class DirectIrradianceTest : public DirectLightTest, public ::testing::WithParamInterface<DirectCase> {};

std::string DirectName(const ::testing::TestParamInfo<DirectCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, DirectIrradianceTest, ::testing::ValuesIn(kDirectCases), DirectName);

TEST_P(DirectIrradianceTest, PlaneShowsAlbedoTimesIrradianceOverPi) {
  const DirectCase& c = GetParam();
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), DirectOnlyMaterial(scene, c.albedo)), nullptr);
  const float theta = c.degrees * kPi / 180.0f;
  const Vector3f direction(std::sin(theta), 0.0f, -std::cos(theta));
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", c.color}}), LightFrame(Vector3f(0, 0, 5), direction)),
            nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(2));
  const Vector3f expected = c.color * (c.albedo * std::cos(theta) / kPi);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, expected.x, 1e-4f) << x << ", " << y;
      ASSERT_NEAR(mean.g, expected.y, 1e-4f) << x << ", " << y;
      ASSERT_NEAR(mean.b, expected.z, 1e-4f) << x << ", " << y;
    }
  }
}

namespace {

struct ShadowCase {
  const char* name;
  const char* shadowClass;
  bool casts;
};
const ShadowCase kShadowCases[] = {{"Sharp", "ShadowSharp", true}, {"None", "ShadowNull", false}};

class BoxShadowTest : public DirectLightTest, public ::testing::WithParamInterface<ShadowCase> {};

std::string ShadowName(const ::testing::TestParamInfo<ShadowCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, BoxShadowTest, ::testing::ValuesIn(kShadowCases), ShadowName);

// A unit cube on the plane, light at 45 degrees towards +x: its shadow on
// the plane is the square x in [0.5, 1.5], y in [-0.5, 0.5]; seen from
// above, everything else (the cube's top included) is lit at cos 45.
TEST_P(BoxShadowTest, BoxShadowIsSharpWithTheSharpShadowAndAbsentWithout) {
  const ShadowCase& c = GetParam();
  Entities::MaterialEffect* matte = DirectOnlyMaterial(scene, 1.0f);
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), matte), nullptr);
  ASSERT_NE(scene.AddMesh(MakeBox(Vector3f(0.5f, 0.5f, 0.5f)), matte,
                          Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.0f, 0.0f, 0.5f)),
            nullptr);
  Effects::IShader* shadow = c.shadowClass == std::string("ShadowNull") ? scene.Make("ShadowNull")
                                                                          : scene.Shadow(c.shadowClass);
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_rShadow", shadow}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(1, 0, -1))),
            nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(2));
  const float lit = std::cos(kPi / 4.0f) / kPi;
  int shadowed = 0;
  int open = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float value = scene.Mean(x, y).g;
      if (kView.Inside(x, y, 0.5f, 1.5f, -0.5f, 0.5f)) {
        ++shadowed;
        EXPECT_NEAR(value, c.casts ? 0.0f : lit, 1e-4f) << "in the shadow: " << x << ", " << y;
      } else if (kView.Outside(x, y, 0.5f, 1.5f, -0.5f, 0.5f)) {
        ++open;
        EXPECT_NEAR(value, lit, 1e-4f) << "lit: " << x << ", " << y;
      }
    }
  }
  // The picture has pixels of both kinds.
  EXPECT_GE(shadowed, 20);
  EXPECT_GE(open, 500);
}

namespace {

class PointLightTest : public DirectLightTest, public ::testing::WithParamInterface<float> {};

std::string HeightName(const ::testing::TestParamInfo<float>& info) {
  return "Height" + std::to_string(static_cast<int>(info.param));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, PointLightTest, ::testing::Values(1.0f, 4.0f, 16.0f), HeightName);

// Intensity I at height h above the origin: a plane point at distance r from
// the origin receives I cos(theta) with cos(theta) = h / sqrt(h^2 + r^2).
TEST_P(PointLightTest, PointLightWithoutDecayLightsByTheCosineAlone) {
  const float height = GetParam();
  const float albedo = 0.5f;
  const Vector3f intensity(2.0f, 1.0f, 4.0f);
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), DirectOnlyMaterial(scene, albedo)), nullptr);
  ASSERT_NE(scene.AddLight(scene.Make("LightPoint", {{"m_vColor", intensity}}),
                           LightFrame(Vector3f(0, 0, height), Vector3f(0, 0, -1))),
            nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  // Anti-aliasing spreads a pixel's samples over its footprint, where the
  // cosine changes a little: many samples average it.
  ASSERT_TRUE(scene.RenderPasses(16));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vector3f p = kView.Centre(x, y);
      const float cosine = height / std::sqrt(height * height + p.x * p.x + p.y * p.y);
      const Color4f mean = scene.Mean(x, y);
      const float tolerance = 0.02f * intensity.z * albedo / kPi;
      EXPECT_NEAR(mean.r, intensity.x * albedo * cosine / kPi, tolerance) << x << ", " << y;
      EXPECT_NEAR(mean.b, intensity.z * albedo * cosine / kPi, tolerance) << x << ", " << y;
    }
  }
}
