// Bump textures on lit planes, with and without ray differentials: four
// white strips side by side under one slanted light, their coordinates
// turned so that u runs along world y (so a frame that does not come from
// the coordinates is wrong). The analytic bump over a grey ramp rising by 1
// along u tilts each strip's normal by atan(amount) towards -u, which a
// Lambert strip shows as the cosine of the light's angle to the tilted
// normal; a negative amount tilts it the other way; a normal map of
// (0.5, 0.5, 1) leaves the strip as plain as one without a bump. Without
// ray differentials the analytic bump reads the mesh's coordinates and
// tangent streams through its coordinate members, which the plug-in binds
// in that mode only.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include <quarvel/quarvel_test.h>

#include <Orvex/Result.h>
#include <Orvex/Effects/IShader.h>

#include "ProceduralTextures.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
const TopDownView kView{2.0f, 1.5f, 64, 48};
// The light shines towards +y, 40 degrees off straight down.
const float kLightAngle = 40.0f * kPi / 180.0f;

enum class Bump { kNone, kAnalytic, kFlatNormalMap };

struct Strip {
  const char* name;
  Bump bump;
  float amount;  // of the analytic bump
};

const Strip kStrips[] = {
    {"no bump", Bump::kNone, 0.0f},
    {"analytic bump 0.5", Bump::kAnalytic, 0.5f},
    {"analytic bump -0.5", Bump::kAnalytic, -0.5f},
    {"flat normal map", Bump::kFlatNormalMap, 0.0f},
};

// Strip k covers x in [k - 2, k - 1] and the picture's height. Its square
// mesh is turned a quarter turn about z and stretched: mesh x (u) runs
// along world y over 3 units, mesh y (v) along world -x over 1.
Matrix34f StripFrame(int k) {
  return Matrix34f(0, 3, 0, -1, 0, 0, 0, 0, 1, static_cast<float>(k) - 1.5f, 0, 0);
}

// A ramp whose grey is u: the linear gradient from black to white.
Effects::IShader* GreyRamp(SceneBuilder& scene) {
  return TwoColours(scene, "TextureMpxGradient", MeshCoordinates(scene, 1.0f), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                    {{"m_iGradientType", 0}, {"m_iFlipAlternate", 0}, {"m_iUseCustomCurve", 0}});
}

Effects::IShader* BumpTexture(SceneBuilder& scene, const Strip& strip, bool differentials) {
  if (strip.bump == Bump::kFlatNormalMap)
    return scene.Make("TextureNormalMap", {{"m_rSource", scene.Color(Vector3f(0.5f, 0.5f, 1.0f))}});
  Effects::IShader* bump = scene.Make("TextureAnalyticBump", {{"m_rSource", GreyRamp(scene)}, {"m_fAmount", strip.amount}});
  if (bump != nullptr && !differentials) {
    const std::pair<const char*, const char*> members[] = {
        {"m_vCoord", "Coord"}, {"m_vTangent", "CoordTangent"}, {"m_vBiTangent", "CoordBiTangent"}};
    for (const auto& [member, stream] : members) {
      Result result;
      EXPECT_TRUE(bump->SetCoord(&result, member, stream)) << member << ": " << result.ToString();
    }
  }
  return bump;
}

// The light's cosine on the normal tilted by atan(amount) towards -u (world
// -y): n = (0, -amount, 1) / |.|, towards the light (0, -sin, cos).
float ExpectedShade(float amount) {
  return (amount * std::sin(kLightAngle) + std::cos(kLightAngle)) / std::sqrt(1.0f + amount * amount);
}

class BumpPicture : public ::testing::TestWithParam<bool> {};

std::string ModeName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithDifferentials" : "WithoutDifferentials";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, BumpPicture, ::testing::Bool(), ModeName);

TEST_P(BumpPicture, BumpsTiltTheShadingByTheirAmountAndAFlatNormalMapLeavesIt) {
  const bool differentials = GetParam();
  QuarvelTestReset();
  SceneBuilder scene;
  SceneBuilder::Options options;
  options.differentials = differentials;
  ASSERT_TRUE(scene.Init(options));
  ASSERT_TRUE(kView.Apply(scene));
  for (int k = 0; k < 4; ++k) {
    Effects::IShader* bump = BumpTexture(scene, kStrips[k], differentials);
    ASSERT_NE(bump, nullptr) << kStrips[k].name;
    ShaderInputs surface;
    if (kStrips[k].bump != Bump::kNone) surface.push_back({"m_rBump", bump});
    TriangleMesh strip = MakePlane(0.5f);
    strip.tangents = true;
    ASSERT_NE(scene.AddMesh(strip, scene.AddMaterial(scene.Lambert(Vector3f(1, 1, 1), surface), {{"m_iMaxGIRays", 0}}),
                            StripFrame(k)),
              nullptr);
  }
  // Irradiance pi on a plane facing the light: a white Lambert strip shows
  // the cosine.
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(kPi, kPi, kPi)}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(0, std::sin(kLightAngle), -std::cos(kLightAngle)))),
            nullptr);
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));

  for (int k = 0; k < 4; ++k) {
    const float expected = ExpectedShade(kStrips[k].bump == Bump::kAnalytic ? kStrips[k].amount : 0.0f);
    const float x0 = static_cast<float>(k) - 2.0f;
    int count = 0;
    for (int y = 0; y < kView.height; ++y)
      for (int x = 0; x < kView.width; ++x) {
        // Away from the ramp's ends, where it starts again at 0.
        if (!kView.Inside(x, y, x0, x0 + 1, -1.2f, 1.2f)) continue;
        const Color4f mean = scene.Mean(x, y);
        ASSERT_NEAR(mean.r, expected, 2e-3f) << kStrips[k].name << " pixel " << x << ", " << y;
        ASSERT_NEAR(mean.g, expected, 2e-3f) << kStrips[k].name << " pixel " << x << ", " << y;
        ASSERT_NEAR(mean.b, expected, 2e-3f) << kStrips[k].name << " pixel " << x << ", " << y;
        ++count;
      }
    EXPECT_GE(count, 300) << kStrips[k].name;
  }
}
