// Direct light on rendered planes: a Lambertian plane of albedo rho under a
// directional light of colour E at angle theta shows rho E cos(theta) / pi;
// a box casts a sharp shadow with "ShadowSharp" (no acne on the lit plane),
// none with "ShadowNull", 40 % of the light passes a shadow of intensity 0.6
// and half of it a sheet of transmittance 0.5; a point light without decay
// lights the plane by the cosine alone whatever its distance, with
// inverse-square decay by cos / d^2, and a cone focus fades it from the
// hotspot to the falloff; square and disc area lights give their
// closed-form irradiance below their centre.

#include <gtest/gtest.h>

#include <algorithm>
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

// What stands between the light and the plane: a unit cube on the plane, or
// a unit square sheet at height 1 that lets half the light through (its
// refraction colour 0.5, no reflection).
enum class Occluder { kCube, kHalfTransparentSheet };

struct ShadowCase {
  const char* name;
  Occluder occluder;
  const char* shadowClass;
  float intensity;  // the shadow shader's m_fIntensity (not set when negative)
  float kept;       // the share of the light the shadowed plane receives
};
const ShadowCase kShadowCases[] = {
    {"Sharp", Occluder::kCube, "ShadowSharp", -1.0f, 0.0f},
    {"None", Occluder::kCube, "ShadowNull", -1.0f, 1.0f},
    {"Intensity60", Occluder::kCube, "ShadowSharp", 0.6f, 0.4f},
    {"ThroughHalfTransparentSheet", Occluder::kHalfTransparentSheet, "ShadowSharp", -1.0f, 0.5f},
};

class ShadowTest : public DirectLightTest, public ::testing::WithParamInterface<ShadowCase> {
 protected:
  bool AddOccluder(Occluder occluder, Entities::MaterialEffect* matte) {
    if (occluder == Occluder::kCube)
      return scene.AddMesh(MakeBox(Vector3f(0.5f, 0.5f, 0.5f)), matte, Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.5f)) !=
             nullptr;
    Effects::IShader* refract = scene.Make("RayProbeSpecularRefract", {{"m_fRefractIOR", 1.0f}});
    Effects::IShader* sheet = scene.Lambert(Vector3f(1, 1, 1), {{"m_iDoRefract", 1},
                                                                {"m_rRefractProbe", refract},
                                                                {"m_rRefractColor", scene.Color(Vector3f(0.5f, 0.5f, 0.5f))}});
    return scene.AddMesh(MakePlane(0.5f), scene.AddMaterial(sheet, {{"m_iMaxGIRays", 0}}),
                         Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.0f)) != nullptr;
  }
};

std::string ShadowName(const ::testing::TestParamInfo<ShadowCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, ShadowTest, ::testing::ValuesIn(kShadowCases), ShadowName);

// The light falls at 45 degrees towards +x: the occluder's shadow on the
// plane is the square x in [0.5, 1.5], y in [-0.5, 0.5]; seen from above,
// everything else (the cube's top included) is lit at cos 45.
TEST_P(ShadowTest, ShadowedPlaneKeepsTheShareTheShadowLetsThrough) {
  const ShadowCase& c = GetParam();
  Entities::MaterialEffect* matte = DirectOnlyMaterial(scene, 1.0f);
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), matte), nullptr);
  ASSERT_TRUE(AddOccluder(c.occluder, matte));
  Effects::IShader* shadow = c.shadowClass == std::string("ShadowNull") ? scene.Make("ShadowNull")
                                                                          : scene.Shadow(c.shadowClass);
  if (c.intensity >= 0.0f) { ASSERT_TRUE(scene.Set(shadow, {{"m_fIntensity", c.intensity}})); }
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
        EXPECT_NEAR(value, c.kept * lit, 1e-4f) << "in the shadow: " << x << ", " << y;
      } else if (kView.Outside(x, y, -0.5f, 1.5f, -0.5f, 0.5f)) {
        // Beside both the occluder and its shadow, no acne.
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

struct PointCase {
  const char* name;
  float height;
  bool inverseSquare;  // "LightDecayInvSquare" (start 0, scale 1) or no decay
  bool cone;           // "LightFocusCone" of hotspot cos 0.95 and falloff cos 0.8, or none
};

const PointCase kPointCases[] = {
    {"NoDecayAt1", 1.0f, false, false},   {"NoDecayAt4", 4.0f, false, false},
    {"NoDecayAt16", 16.0f, false, false}, {"InverseSquareAt2", 2.0f, true, false},
    {"InverseSquareAt3", 3.0f, true, false}, {"ConeAt2", 2.0f, false, true},
};

class PointLightTest : public DirectLightTest, public ::testing::WithParamInterface<PointCase> {};

std::string PointName(const ::testing::TestParamInfo<PointCase>& info) { return info.param.name; }

float SmoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, PointLightTest, ::testing::ValuesIn(kPointCases), PointName);

// Intensity I at height h above the origin, pointing down: a plane point at
// distance d from the light, at angle a from its axis, receives I cos(a)
// times the decay (1, or 1 / d^2 capped at 1) times the focus (1, or the
// cone's smooth step between its falloff and hotspot cosines).
TEST_P(PointLightTest, PlaneReceivesIntensityTimesCosineDecayAndFocus) {
  const PointCase& c = GetParam();
  const float albedo = 0.5f;
  const Vector3f intensity(2.0f, 1.0f, 4.0f);
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), DirectOnlyMaterial(scene, albedo)), nullptr);
  ShaderInputs inputs = {{"m_vColor", intensity}};
  if (c.inverseSquare) inputs.emplace_back("m_rShaderDecay", scene.Make("LightDecayInvSquare"));
  if (c.cone)
    inputs.emplace_back("m_rShaderFocus",
                        scene.Make("LightFocusCone", {{"m_fHotspotCos", 0.95f}, {"m_fFalloffCos", 0.8f}}));
  ASSERT_NE(scene.AddLight(scene.Make("LightPoint", inputs), LightFrame(Vector3f(0, 0, c.height), Vector3f(0, 0, -1))),
            nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  // Anti-aliasing spreads a pixel's samples over its footprint, where the
  // light changes a little: many samples average it.
  ASSERT_TRUE(scene.RenderPasses(16));
  int dark = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vector3f p = kView.Centre(x, y);
      const float distance = std::sqrt(c.height * c.height + p.x * p.x + p.y * p.y);
      const float cosine = c.height / distance;
      const float decay = c.inverseSquare ? std::min(1.0f, 1.0f / (distance * distance)) : 1.0f;
      const float focus = c.cone ? SmoothStep(0.8f, 0.95f, cosine) : 1.0f;
      dark += focus == 0.0f;
      const float factor = albedo * cosine * decay * focus / kPi;
      const float tolerance = 0.02f * intensity.z * albedo / kPi;
      const Color4f mean = scene.Mean(x, y);
      EXPECT_NEAR(mean.r, intensity.x * factor, tolerance) << x << ", " << y;
      EXPECT_NEAR(mean.b, intensity.z * factor, tolerance) << x << ", " << y;
    }
  }
  // The cone leaves the picture's corners dark.
  if (c.cone) { EXPECT_GT(dark, 100); }
}

namespace {

struct AreaCase {
  const char* name;
  Render::IMgrIntegrators::IntegratorType domain;  // square [-1, 1]^2 or the unit disc
  float halfSize;                                  // half width and half height, or the radius
  float height;
};

const AreaCase kAreaCases[] = {
    {"SquareNear", Render::IMgrIntegrators::kIntegrator_Rect, 0.5f, 0.5f},
    {"SquareFar", Render::IMgrIntegrators::kIntegrator_Rect, 0.5f, 2.0f},
    {"DiscNear", Render::IMgrIntegrators::kIntegrator_Disc, 0.5f, 0.5f},
    {"DiscFar", Render::IMgrIntegrators::kIntegrator_Disc, 1.0f, 3.0f},
};

class AreaLightTest : public DirectLightTest, public ::testing::WithParamInterface<AreaCase> {};

std::string AreaName(const ::testing::TestParamInfo<AreaCase>& info) { return info.param.name; }

// Irradiance under the centre of an emitter of radiance 1 parallel to the
// plane: a square of half side a at height h gives 4 s atan(s) with
// s = t / sqrt(1 + t^2), t = a / h (four corner patches), a disc of radius r
// gives pi r^2 / (r^2 + h^2).
float CentreIrradiance(const AreaCase& c) {
  if (c.domain == Render::IMgrIntegrators::kIntegrator_Disc)
    return kPi * c.halfSize * c.halfSize / (c.halfSize * c.halfSize + c.height * c.height);
  const float t = c.halfSize / c.height;
  const float s = t / std::sqrt(1.0f + t * t);
  return 4.0f * s * std::atan(s);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, AreaLightTest, ::testing::ValuesIn(kAreaCases), AreaName);

// The light faces the plane from above; the pixels around the picture's
// centre see the plane right below the emitter's centre.
TEST_P(AreaLightTest, PlaneBelowTheCentreReceivesTheClosedFormIrradiance) {
  const AreaCase& c = GetParam();
  const float albedo = 0.8f;
  const Vector3f radiance(1.0f, 2.0f, 0.5f);
  constexpr int kSamples = 4;
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), DirectOnlyMaterial(scene, albedo)), nullptr);
  Effects::IShader* light = scene.Make("LightPlanarArea", {{"m_vColor", radiance},
                                                           {"m_fWidthHalf", c.halfSize},
                                                           {"m_fHeightHalf", c.halfSize},
                                                           {"m_rIntegrator", scene.Integrator(c.domain, kSamples)},
                                                           {"m_iMaxSamplesPerShade", kSamples}});
  ASSERT_NE(scene.AddLight(light, LightFrame(Vector3f(0, 0, c.height), Vector3f(0, 0, -1))), nullptr);
  // A close view: the four pixels at the centre see the plane within 1/30
  // of the point below the light, where the irradiance is flat to 0.5 %;
  // the light's samples leave a few per cent of noise.
  const TopDownView closeView{0.25f, 0.1875f, kWidth, kHeight};
  ASSERT_TRUE(closeView.Apply(scene));
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(16));
  Vector3f centre;
  for (int y = kHeight / 2 - 1; y <= kHeight / 2; ++y)
    for (int x = kWidth / 2 - 1; x <= kWidth / 2; ++x) {
      const Color4f mean = scene.Mean(x, y);
      centre += Vector3f(mean.r, mean.g, mean.b) / 4.0f;
    }
  const float expected = albedo * CentreIrradiance(c) / kPi;
  EXPECT_NEAR(centre.x, radiance.x * expected, 0.03f * radiance.x * expected);
  EXPECT_NEAR(centre.y, radiance.y * expected, 0.03f * radiance.y * expected);
  EXPECT_NEAR(centre.z, radiance.z * expected, 0.03f * radiance.z * expected);
}
