// The plug-in's frustum lens on rendered pictures: a glowing sphere on the
// view axis is centred where the frustum puts the axis, and with depth of
// field a sphere at the focus distance stays sharp while a nearer one blurs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;

// A scene of one sphere of radius r at distance d in front of the camera
// (which looks along +y from the origin), glowing with radiance 1 in a black
// environment.
class GlowingSphereTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    scene.LookAt(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
  }
  void AddSphere(float radius, float distance) {
    Effects::IShader* glow = scene.Glow(scene.Color(Vector3f(1, 1, 1)));
    ASSERT_NE(scene.AddMesh(MakeSphere(radius, 32, 16), scene.AddMaterial(glow, {{"m_iMaxGIRays", 0}}),
                            Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.0f, distance, 0.0f)),
              nullptr);
  }
  // A frustum lens of the window [left, right] x [bottom, top] at near 1.
  Effects::IShader* Frustum(float left, float right, float bottom, float top, const ShaderInputs& more = {}) {
    Effects::IShader* lens = scene.UseLens("LensFrustumBased", {{"m_fFrustumLeft", left},
                                                                {"m_fFrustumRight", right},
                                                                {"m_fFrustumBottom", bottom},
                                                                {"m_fFrustumTop", top},
                                                                {"m_fFrustumNear", 1.0f}});
    return lens != nullptr && scene.Set(lens, more) ? lens : nullptr;
  }
  SceneBuilder scene;
};

struct CentreCase {
  const char* name;
  float left, right, bottom, top;
};

const CentreCase kCentreCases[] = {
    {"Symmetric", -0.4f, 0.4f, -0.3f, 0.3f},
    {"ShiftedRightAndDown", -0.2f, 0.6f, -0.45f, 0.15f},
    {"ShiftedLeftAndUp", -0.7f, 0.1f, -0.1f, 0.5f},
};

class LensCentreTest : public GlowingSphereTest, public ::testing::WithParamInterface<CentreCase> {};

std::string CentreName(const ::testing::TestParamInfo<CentreCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, LensCentreTest, ::testing::ValuesIn(kCentreCases), CentreName);

// The sphere's outline is a circle about the axis' image point, which lies
// at the fraction -left / (right - left) of the width from the left and
// top / (top - bottom) of the height from the top.
TEST_P(LensCentreTest, ViewAxisLandsWhereTheFrustumPutsIt) {
  const CentreCase& c = GetParam();
  AddSphere(0.5f, 6.0f);
  ASSERT_NE(Frustum(c.left, c.right, c.bottom, c.top), nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(8));
  double weight = 0.0;
  double sumX = 0.0;
  double sumY = 0.0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double value = scene.Mean(x, y).g;
      weight += value;
      sumX += value * (x + 0.5);
      sumY += value * (y + 0.5);
    }
  }
  ASSERT_GT(weight, 10.0) << "the sphere covers some pixels";
  EXPECT_NEAR(sumX / weight, kWidth * -c.left / (c.right - c.left), 0.1);
  EXPECT_NEAR(sumY / weight, kHeight * c.top / (c.top - c.bottom), 0.1);
}

namespace {

struct FocusCase {
  const char* name;
  float distance;  // of a sphere that looks the same size (radius / distance 1 / 12)
  bool blurs;
};

// Focus at 6 with a lens radius of 0.6 (1000 x 1e-4 x 6): a point at 3 spreads
// over a disc of radius 0.6 x (1/3 - 1/6) = 0.1 of the window, 4 pixels.
const FocusCase kFocusCases[] = {{"AtTheFocus", 6.0f, false}, {"Nearer", 3.0f, true}};

class DepthOfFieldTest : public GlowingSphereTest, public ::testing::WithParamInterface<FocusCase> {};

std::string FocusName(const ::testing::TestParamInfo<FocusCase>& info) { return info.param.name; }

// Pixels neither dark nor fully lit: the sphere's blurred or anti-aliased rim.
int RimPixels(const std::vector<Color4f>& picture) {
  int rim = 0;
  for (const Color4f& pixel : picture) rim += pixel.g > 0.05f && pixel.g < 0.95f;
  return rim;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, DepthOfFieldTest, ::testing::ValuesIn(kFocusCases), FocusName);

TEST_P(DepthOfFieldTest, TheFocusedSphereStaysSharpANearerOneBlurs) {
  const FocusCase& c = GetParam();
  AddSphere(c.distance / 12.0f, c.distance);
  Effects::IShader* lens = Frustum(-0.4f, 0.4f, -0.3f, 0.3f, {{"m_fFocusDistance", 6.0f}, {"m_fFocusRadius", 1000.0f}});
  ASSERT_NE(lens, nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  std::vector<std::vector<Color4f>> pictures;
  for (bool depthOfField : {false, true}) {
    ASSERT_TRUE(scene.Set(lens, {{"m_bDoDepthOfField", depthOfField}}));
    ASSERT_TRUE(scene.RenderPasses(16));
    pictures.push_back(scene.MeanImage());
  }
  // The light spreads but is not lost.
  double total[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i)
    for (const Color4f& pixel : pictures[static_cast<size_t>(i)]) total[i] += pixel.g;
  EXPECT_NEAR(total[1], total[0], 0.05 * total[0]);
  const int sharpRim = RimPixels(pictures[0]);
  const int rim = RimPixels(pictures[1]);
  if (c.blurs) {
    EXPECT_GT(rim, 2 * sharpRim);
  } else {
    EXPECT_LE(rim, sharpRim + 4);
  }
}
