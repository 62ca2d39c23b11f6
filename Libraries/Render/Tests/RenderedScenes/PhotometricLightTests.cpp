// A photometric point light on a rendered plane: a table read from file text
// by the translator and bound by the emission builder to the light's
// "EmissionGoniophotometric" shapes the light, so a Lambertian plane below
// the light shows albedo x I(angles) x cos / pi, I bilinear between the
// table's angles (type C: vertical from the light's axis, horizontal around
// it, folded by the table's symmetry); without a table the light shines
// alike in every direction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <quarvel/quarvel_test.h>

#include <Orvex/Render/AssetTranslatorIES.h>
#include <Orvex/Render/IESShaderWrapper.h>

#include "CaseName.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr float kLightHeight = 1.0f;
constexpr float kAlbedo = 0.5f;
// The plane out to 2 x 1.5 around the point below the light: vertical
// angles up to 68 degrees.
const TopDownView kView{2.0f, 1.5f, kWidth, kHeight};

struct PhotometricCase {
  const char* name;
  const char* table;  // file text; null for none
};

// Rotationally symmetric: one horizontal angle, a falling profile.
const char* const kRound =
    "IESNA:LM-63-1995\nTILT=NONE\n1 1000 1 4 1 1 1 0 0 0\n1 1 100\n"
    "0 30 60 90\n0\n100 80 30 0\n";
// Quadrant symmetry: horizontal angles 0 and 90 with different profiles.
const char* const kQuadrant =
    "IESNA:LM-63-1995\nTILT=NONE\n1 1000 1 3 2 1 1 0 0 0\n1 1 100\n"
    "0 45 90\n0 90\n100 70 10\n100 20 0\n";

const PhotometricCase kPhotometricCases[] = {
    {"RotationallySymmetric", kRound},
    {"QuadrantSymmetric", kQuadrant},
    {"WithoutTable", nullptr},
};

// Index plus fraction of an angle in ascending angles; the last index past
// them.
float Position(const float* angles, int count, float angle) {
  if (count <= 1 || angle <= angles[0]) return 0.0f;
  for (int i = 1; i < count; ++i)
    if (angle <= angles[i]) return static_cast<float>(i - 1) + (angle - angles[i - 1]) / (angles[i] - angles[i - 1]);
  return static_cast<float>(count - 1);
}

// The table's intensity towards light-space direction d (the light shines
// along its -z): vertical angle from -z, horizontal around it from +x, folded
// into [0, pi / 2] for a quadrant table.
float TableIntensity(const IAssetDataIES& table, const Vector3f& d) {
  const float vertical = std::acos(std::clamp(-d.z, -1.0f, 1.0f));
  float around = std::atan2(std::fabs(d.y), std::fabs(d.x));
  const int nv = table.GetNumAnglesVert();
  const int nh = table.GetNumAnglesHorz();
  const float v = Position(table.GetAnglesVert(), nv, vertical);
  const float h = Position(table.GetAnglesHorz(), nh, around);
  const int v0 = static_cast<int>(v);
  const int h0 = static_cast<int>(h);
  const int v1 = std::min(v0 + 1, nv - 1);
  const int h1 = std::min(h0 + 1, nh - 1);
  const float* values = table.GetIntensities();
  auto at = [&](int vi, int hi) { return values[hi * nv + vi]; };
  const float tv = v - static_cast<float>(v0);
  const float th = h - static_cast<float>(h0);
  const float low = at(v0, h0) + (at(v1, h0) - at(v0, h0)) * tv;
  const float high = at(v0, h1) + (at(v1, h1) - at(v0, h1)) * tv;
  return low + (high - low) * th;
}

class PhotometricLightTest : public ::testing::TestWithParam<PhotometricCase> {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(kView.Apply(scene));
  }
  void TearDown() override {
    if (emission != nullptr) emission->DeleteThis();
    scene.Shutdown();
    if (table != nullptr) table->Release();
    if (translator != nullptr) translator->DeleteThis();
  }

  SceneBuilder scene;
  IAssetTranslatorIES* translator = nullptr;
  IAssetDataIES* table = nullptr;
  IIESShaderWrapper* emission = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, PhotometricLightTest, ::testing::ValuesIn(kPhotometricCases),
                         CaseName<PhotometricCase>);

TEST_P(PhotometricLightTest, PlaneShowsTheTableTimesTheCosine) {
  const PhotometricCase& c = GetParam();
  if (c.table != nullptr) {
    translator = CreateNewAssetTranslatorIES();
    ASSERT_NE(translator, nullptr);
    table = static_cast<IAssetDataIES*>(translator->Translate(c.table, std::string(c.table).size()));
    ASSERT_NE(table, nullptr) << "status " << translator->GetStatus();
  }
  emission = CreateNewIESShaderWrapper();
  ASSERT_NE(emission, nullptr);
  ASSERT_TRUE(emission->Init(scene.Manager().GetMgrEffects(), nullptr));
  ASSERT_TRUE(emission->SetData(table));

  // Intensity scaled so the brightest pixel stays near 1.
  const float scale = table != nullptr ? 1.0f / table->GetPeakIntensity() : 1.0f;
  const Vector3f peak(2.0f, 1.0f, 3.0f);  // the colour times the peak intensity
  const Vector3f color = peak * scale;
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), scene.AddMaterial(scene.Lambert(Vector3f(kAlbedo, kAlbedo, kAlbedo)),
                                                           {{"m_iMaxGIRays", 0}})),
            nullptr);
  const Matrix44f lightToWorld = LightFrame(Vector3f(0, 0, kLightHeight), Vector3f(0, 0, -1));
  Matrix44f worldToLight;
  ASSERT_TRUE(lightToWorld.Inverse(worldToLight));
  ASSERT_NE(scene.AddLight(scene.Make("LightPoint", {{"m_vColor", color}, {"m_rShaderEmission", emission->GetShader()}}),
                           lightToWorld),
            nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  // The profile changes across a pixel's footprint: many samples average it.
  ASSERT_TRUE(scene.RenderPasses(16));

  float brightest = 0.0f;
  float darkest = 1e30f;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vector3f p = kView.Centre(x, y);
      const Vector3f toPoint = p - Vector3f(0, 0, kLightHeight);
      const float distance = std::sqrt(DotProd(toPoint, toPoint));
      const Vector4f local = Vector4f(toPoint.x, toPoint.y, toPoint.z, 0.0f) * worldToLight;
      const float intensity =
          table != nullptr ? TableIntensity(*table, Vector3f(local.x, local.y, local.z) / distance) : 1.0f;
      const float factor = kAlbedo * intensity * (kLightHeight / distance) / kPi;
      const Color4f mean = scene.Mean(x, y);
      // The anti-aliasing spreads a pixel's samples over its footprint,
      // where the table's slope and the cosine change by a few per cent of
      // the peak.
      EXPECT_NEAR(mean.r, color.x * factor, 0.02f * peak.x * kAlbedo / kPi) << x << ", " << y;
      EXPECT_NEAR(mean.b, color.z * factor, 0.02f * peak.z * kAlbedo / kPi) << x << ", " << y;
      brightest = std::max(brightest, mean.g);
      darkest = std::min(darkest, mean.g);
    }
  }
  // The profile shows: a table darkens the picture's edge against its
  // centre far more than the cosine alone.
  if (table != nullptr) { EXPECT_LT(darkest, 0.3f * brightest); }
}
